// Spin by rewriting the world Euler angles, so whatever the scene stored is replaced at start.
#include "level/Rotate.h"

#include "platform/core/Time.h"
#include "platform/core/Transform.h"

void Rotate::Start() {
    angle = transform()->eulerAngles();
}

void Rotate::Update() {
    angle.y += engine::Time::deltaTime * kDegreesPerSecond;
    transform()->SetEulerAngles(angle);
}
