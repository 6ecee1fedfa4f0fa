// The development ad network's load answers: a test creative per format, its reward, paid value
// and expiry, or the unit's no-fill or error.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "dev_backend/AdNetworkConfig.h"

namespace dev_backend {

inline constexpr int kAdExpiresInSeconds = 3600;
inline constexpr int kRewardedCardSeconds = 10;
inline constexpr int kRewardAmount = 10;
inline constexpr const char* kDefaultLoadError = "test load error of the development network";
inline constexpr const char* kDefaultShowError = "test show failure of the development network";

// What the load of this decision answers; videoUrl is the test video for video creatives.
nlohmann::json LoadAnswerJson(const AdNetworkConfig::Decision& decision, AdFormatKind format,
                              const std::string& unit, const std::string& videoUrl);

// {"result":"error","message":...}, also the body of a refused request.
nlohmann::json LoadErrorJson(const std::string& message);

}  // namespace dev_backend
