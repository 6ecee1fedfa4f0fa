// Plain values of the ads SDK: requests, errors, rewards, paid values, sizes and creatives.
#pragma once
#include <cstdint>
#include <glm/vec4.hpp>
#include <string>

namespace engine {

enum class AdFormat { Banner, Interstitial, Rewarded, AppOpen };
enum class AdPosition { Top, Bottom };
enum class AdOrientation { Portrait, Landscape };

const char* AdFormatName(AdFormat format);  // "banner", "interstitial", "rewarded", "app_open"

// A default request: the development network takes no targeting extras.
struct AdRequest {};

struct AdError {
    std::string message;
};

// What an impression earned, in micros of the currency (1,000,000 micros = 1 unit).
struct AdValue {
    std::string currencyCode;
    int64_t valueMicros = 0;
};

struct Reward {
    std::string type;
    double amount = 0;
};

// Banner size in screen pixels.
struct AdSize {
    int width = 0;
    int height = 0;
    static constexpr int kAdaptiveBannerHeight = 50;
    // The anchored adaptive banner for the current orientation at the given width: the full
    // width and a fixed strip height.
    static AdSize AnchoredAdaptive(AdOrientation orientation, int width);
};

// What the network gave to draw: a still card, or a video streamed from a URL.
struct AdCreative {
    enum class Kind { Card, Video };
    Kind kind = Kind::Card;
    std::string headline;  // at most 80 bytes
    std::string body;      // at most 200 bytes
    glm::vec4 background{0.11f, 0.44f, 0.85f, 1.f};
    glm::vec4 accent{1.f, 1.f, 1.f, 1.f};
    std::string videoUrl;  // http(s), for Kind::Video
    float seconds = 0.f;   // a rewarded countdown (a video's length when 0), 1..120
};

}  // namespace engine
