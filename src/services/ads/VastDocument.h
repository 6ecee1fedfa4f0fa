// What the ad player needs from one VAST document (2.0 to 4.x): the media file to play, or the
// next tag of a wrapper, and the URLs ad players report to. Parsed as XML; a document that is not
// well-formed, or names no playable file, reads as "no media".
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Nembra::OrvDigital {

// A larger document is refused: real ones are a few kilobytes.
inline constexpr size_t kMaxVastDocumentBytes = size_t{1} << 20;
// Longer URLs are skipped, and each tracking list keeps its first URLs only.
inline constexpr size_t kMaxVastUrlBytes = 4096;
inline constexpr size_t kMaxVastUrlsPerList = 64;

enum class VastMediaFormat { None, Video, Audio };

struct VastMedia {
    std::string url;  // trimmed, http or https; empty with format None
    VastMediaFormat format = VastMediaFormat::None;
    // From the MediaFile element's width and height attributes, when both read as numbers.
    std::optional<float> width;
    std::optional<float> height;
};

// Tracking events ad players report during a linear ad.
struct VastTracking {
    std::vector<std::string> impression;
    std::vector<std::string> start;
    std::vector<std::string> firstQuartile;
    std::vector<std::string> midpoint;
    std::vector<std::string> thirdQuartile;
    std::vector<std::string> complete;
    // Appends other's URLs (a wrapper's tracking adds to the ad it wraps), within the list bound.
    void Merge(const VastTracking& other);
};

struct VastDocument {
    bool wellFormed = false;
    std::string error;  // why nothing playable was found, for the log; empty when media was
    VastMedia media;    // the first Linear .mp4 MediaFile, else the first .mp3 one
    std::optional<std::string> wrapperUri;  // VASTAdTagURI of a Wrapper ad
    VastTracking tracking;
    bool hasMedia() const { return media.format != VastMediaFormat::None; }

    static VastDocument Parse(std::string_view xml);
};

}  // namespace Nembra::OrvDigital
