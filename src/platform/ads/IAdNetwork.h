// The ad network behind the SDK. The app picks one (the development network of the local
// backend, or none); game code only sees the SDK's ad objects. Answers come on the main thread,
// never from inside the call that asked.
#pragma once
#include <functional>
#include <string>

#include "platform/ads/AdTypes.h"

namespace engine {

struct AdLoadQuery {
    AdFormat format = AdFormat::Interstitial;
    std::string unitId;
    AdSize size;  // banners only
    AdOrientation orientation = AdOrientation::Portrait;
};

struct AdLoadAnswer {
    enum class Result { Fill, NoFill, Error };
    Result result = Result::Error;
    std::string message;  // Error: why, for the log
    std::string adId;     // Fill: the network's id of this ad, at most 64 bytes
    AdCreative creative;
    Reward reward;                   // rewarded ads
    AdValue paid;                    // reported with the impression
    double expiresInSeconds = 3600;  // a loaded ad may be shown until then (1 s .. 48 h)
    std::string showError;           // not empty: showing fails with this message
    bool rewardAfterClose = false;   // the network grants the reward only after the close
};

enum class AdReportKind { Impression, Click, Open, Close, Reward, Paid, ShowFailed };
const char* AdReportKindName(AdReportKind kind);  // "impression", "click", ...

class IAdNetwork {
  public:
    virtual ~IAdNetwork() = default;
    // done(true) when the network is reachable and ready; the SDK completes its initialisation
    // either way (loads then fail with the network's message).
    virtual void Initialize(std::function<void(bool ready, const std::string& message)> done) = 0;
    virtual void Load(const AdLoadQuery& query, std::function<void(const AdLoadAnswer&)> done) = 0;
    // Fire and forget: what happened to a shown ad, for the network's records.
    virtual void Report(const std::string& adId, const std::string& unitId, AdReportKind kind) = 0;
    // Drops every pending answer without calling it (SDK reset).
    virtual void CancelAll() = 0;
};

}  // namespace engine
