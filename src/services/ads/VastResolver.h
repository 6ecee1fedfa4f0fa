// Follows a VAST document's Wrapper chain through the engine's HTTP client (VASTAdTagURI, up to
// kMaxWrappers levels) to the inline ad, gathering every level's tracking. A loop, a deeper
// chain, a failed download or a level that is neither wrapper nor playable ad ends it with
// no media. The answer comes on the main thread, once, never from inside Resolve.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "services/ads/VastDocument.h"

namespace Nembra::OrvDigital {

struct VastResolution {
    VastDocument ad;    // the inline ad, its tracking merged with the wrappers'
    int wrappers = 0;   // levels followed
    std::string error;  // empty when ad.hasMedia()
};

class VastResolver {
  public:
    static constexpr int kMaxWrappers = 4;
    using Done = std::function<void(const VastResolution&)>;

    // Starts from a downloaded document. Returns an id for Cancel; the callback runs on a later poll.
    static uint64_t Resolve(const std::string& xml, Done done);
    // The callback of a resolution that is still running never comes.
    static void Cancel(uint64_t id);
};

}  // namespace Nembra::OrvDigital
