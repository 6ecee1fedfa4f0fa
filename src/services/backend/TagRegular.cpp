/*
 * Reads one regular ad tag from its JSON node and prints it, both through JsonFields.
 */
#include "services/backend/TagRegular.h"

#include "services/backend/JsonFields.h"

namespace Nembra::OrvDigital {

TagRegular::TagRegular(const engine::Json& node) : tag(JsonFields::Text(node, "tag")) {}

std::string TagRegular::ToString() const {
    return "tag: " + JsonFields::Printed(tag);
}

}  // namespace Nembra::OrvDigital
