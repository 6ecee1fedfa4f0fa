// One rewarded-ad tag of the document: a VAST URL that may hold the placeholders {UA}, {IP},
// {CB} and {ADVERTISERID}, filled when an ad is requested.
#pragma once
#include <optional>
#include <string>

#include "platform/json/Json.h"

namespace Nembra::OrvDigital {

class TagReward {
  public:
    TagReward() = default;
    explicit TagReward(const engine::Json& node);

    // "tag: " followed by the URL
    std::string ToString() const;

    std::optional<std::string> tag;
};

}  // namespace Nembra::OrvDigital
