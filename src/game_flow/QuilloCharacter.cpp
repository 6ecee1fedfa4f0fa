// Size changes add to the local scale on all three axes.
#include "game_flow/QuilloCharacter.h"

#include "platform/core/Transform.h"

namespace Quillo {

void QuilloCharacter::IncreaseSize(float value) {
    transform()->SetLocalScale(transform()->localScale() + glm::vec3(value));
}
void QuilloCharacter::DecreaseSize(float value) {
    transform()->SetLocalScale(transform()->localScale() - glm::vec3(value));
}

}  // namespace Quillo
