// Blade spin: only the visual part turns, so the body's collider and patrol stay upright.
#include "level/CircularSaw.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

void CircularSaw::Update() {
    Rotate();
}

void CircularSaw::Rotate() {
    engine::GameObject* blade = renderer.Get();
    if (!blade) return;
    engine::Transform* t = blade->transform();
    t->RotateAround(t->position(), glm::vec3(0.f, 0.f, 1.f), rotationSpeed * engine::Time::deltaTime);
}
