/*
 * Reads one rewarded ad tag from its JSON node and prints it, both through JsonFields.
 */
#include "services/backend/TagReward.h"

#include "services/backend/JsonFields.h"

namespace Nembra::OrvDigital {

TagReward::TagReward(const engine::Json& node) : tag(JsonFields::Text(node, "tag")) {}

std::string TagReward::ToString() const {
    return "tag: " + JsonFields::Printed(tag);
}

}  // namespace Nembra::OrvDigital
