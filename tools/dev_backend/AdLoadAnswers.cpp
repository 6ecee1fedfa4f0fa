#include "dev_backend/AdLoadAnswers.h"

namespace dev_backend {

namespace {

struct FormatLook {
    const char* headline;
    const char* background;
    const char* accent;
    long long paidMicros;
};

// Each format its own colours, so a screenshot shows which one is up.
FormatLook LookOf(AdFormatKind format) {
    switch (format) {
        case AdFormatKind::kBanner:
            return {"Test banner \u00b7 Tumbleguard", "#1c70d9", "#ffffff", 1500};
        case AdFormatKind::kInterstitial:
            return {"Tumbleguard test ad", "#2a2f45", "#ffc83d", 12000};
        case AdFormatKind::kRewarded:
            return {"Tumbleguard test ad", "#1e6b3a", "#ffe066", 25000};
        case AdFormatKind::kAppOpen:
            return {"Tumbleguard test ad", "#6b2fa3", "#ffffff", 8000};
    }
    return {"Tumbleguard test ad", "#1c70d9", "#ffffff", 1500};
}

std::string MessageOr(const std::string& message, const char* fallback) {
    return message.empty() ? fallback : message;
}

nlohmann::json Creative(AdFormatKind format, const std::string& unit, AdCreativeKind kind,
                        const std::string& videoUrl) {
    const FormatLook look = LookOf(format);
    nlohmann::json creative = {
        {"kind", kind == AdCreativeKind::kVideo ? "video" : "card"},
        {"headline", look.headline},
        {"body", std::string("A test ") +
                     (format == AdFormatKind::kAppOpen ? "app-open" : AdFormatKindName(format)) + " ad for " +
                     unit},
        {"background", look.background},
        {"accent", look.accent},
    };
    if (kind == AdCreativeKind::kVideo) {
        creative["video_url"] = videoUrl;
        creative["seconds"] = 0;  // the video's own length
    } else {
        creative["seconds"] = format == AdFormatKind::kRewarded ? kRewardedCardSeconds : 0;
    }
    return creative;
}

}  // namespace

nlohmann::json LoadErrorJson(const std::string& message) {
    return {{"result", "error"}, {"message", message}};
}

nlohmann::json LoadAnswerJson(const AdNetworkConfig::Decision& decision, AdFormatKind format,
                              const std::string& unit, const std::string& videoUrl) {
    const AdUnitSettings& settings = decision.settings;
    if (settings.mode == AdMode::kError) return LoadErrorJson(MessageOr(settings.message, kDefaultLoadError));
    if (!decision.filled) return {{"result", "no_fill"}};
    nlohmann::json answer = {
        {"result", "fill"},
        {"ad_id", decision.adId},
        {"creative", Creative(format, unit, EffectiveCreative(settings, format), videoUrl)},
        {"paid", {{"currency", "USD"}, {"micros", LookOf(format).paidMicros}}},
        {"expires_in", kAdExpiresInSeconds},
        {"show_error",
         settings.mode == AdMode::kShowFail ? MessageOr(settings.message, kDefaultShowError) : std::string()},
        {"reward_after_close", settings.mode == AdMode::kLateReward},
    };
    if (format == AdFormatKind::kRewarded) answer["reward"] = {{"type", "coins"}, {"amount", kRewardAmount}};
    return answer;
}

}  // namespace dev_backend
