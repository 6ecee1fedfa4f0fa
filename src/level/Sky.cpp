// Follows the target's world position; the sky's own orientation is left alone.
#include "level/Sky.h"

void Sky::Update() {
    if (engine::Transform* t = target.Get()) transform()->SetPosition(t->position());
}
