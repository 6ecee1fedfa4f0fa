// One regular (interstitial-style) ad tag of the document: a VAST URL that may hold the
// placeholders {UA}, {IP}, {CB} and {ADVERTISERID}, filled when an ad is requested.
#pragma once
#include <optional>
#include <string>

#include "platform/json/Json.h"

namespace Nembra::OrvDigital {

class TagRegular {
  public:
    TagRegular() = default;
    explicit TagRegular(const engine::Json& node);

    // "tag: " followed by the URL
    std::string ToString() const;

    std::optional<std::string> tag;
};

}  // namespace Nembra::OrvDigital
