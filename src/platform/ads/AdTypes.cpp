/*
 * Gives ad formats and report kinds their fixed lower-case names and works out the anchored
 * banner's size. The name switches have no default case, so a compiler can warn about an
 * enumerator left out, and an unmatched value gets "unknown".
 */
#include "platform/ads/AdTypes.h"

#include <algorithm>

#include "platform/ads/IAdNetwork.h"

namespace engine {

const char* AdFormatName(AdFormat format) {
    switch (format) {
        case AdFormat::Banner:
            return "banner";
        case AdFormat::Interstitial:
            return "interstitial";
        case AdFormat::Rewarded:
            return "rewarded";
        case AdFormat::AppOpen:
            return "app_open";
    }
    return "unknown";
}

const char* AdReportKindName(AdReportKind kind) {
    switch (kind) {
        case AdReportKind::Impression:
            return "impression";
        case AdReportKind::Click:
            return "click";
        case AdReportKind::Open:
            return "open";
        case AdReportKind::Close:
            return "close";
        case AdReportKind::Reward:
            return "reward";
        case AdReportKind::Paid:
            return "paid";
        case AdReportKind::ShowFailed:
            return "show_failed";
    }
    return "unknown";
}

// The orientation is ignored. A negative width becomes 0: 320 gives 320x50, -20 gives 0x50.
AdSize AdSize::AnchoredAdaptive(AdOrientation, int width) {
    return AdSize{std::max(width, 0), kAdaptiveBannerHeight};
}

}  // namespace engine
