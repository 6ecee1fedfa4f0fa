// Moves the whole squad: forward along the road while playing, sideways from the finger
// slide within the road's edges, slowed while enemies are near; reports level progress.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

class SquadFormation;

class SquadController : public engine::Component {
  public:
    // Scene settings.
    engine::Ref<SquadFormation> squadFormation;
    float moveSpeed = 0.f;        // world units per second
    float moveCoefficient = 0.f;  // sideways world units per unit of slide
    float platformWidth = 0.f;    // road width, world units

    float currentMoveSpeed = 0.f;
    glm::vec3 clickedPosition{0.f};
    glm::vec3 initialPosition{0.f};
    bool canControl = false;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void MoveForward();
    void UpdateProgressBar();
    // Bound by the scene to the slide input's press and drag events.
    void StoreClickedPosition();
    void GetSlideValue(glm::vec2 slideInput);

    void SpeedUp();
    void SlowDown();
    void FinishLineCrossedCallback();
    void PreventControl();
};
