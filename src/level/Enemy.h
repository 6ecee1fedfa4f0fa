// One member of an enemy group: waits, picks a runner no other enemy has picked, charges it
// and, at most a second after the pick, dies together with it.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"

namespace engine {
class Animator;
class MeshRenderer;
class Rigidbody;
}  // namespace engine

class Runner;

class Enemy : public engine::Component {
  public:
    // Stored as int in scene data.
    enum class State : int { Idle = 0, Running = 1, Attacking = 2, Dead = 3 };

    State state = State::Idle;
    // World position and colour of an enemy as it dies.
    static inline engine::Event<glm::vec3, glm::vec4> OnEnemyDied;
    // A fight, for the effects: where an enemy meets its runner (between the two, at chest
    // height) with the enemy's and the runner's colour; raised as it reaches the runner and
    // again as the pair is lost together.
    static inline engine::Event<glm::vec3, glm::vec4, glm::vec4> OnClash;
    static inline engine::Event<glm::vec3, glm::vec4, glm::vec4> OnPairLost;

    // Scene settings (the enemy template).
    uint32_t runnersLayer = 0;
    float detectionDistance = 0.f;
    engine::Ref<Runner> targetRunner;
    float moveSpeed = 0.f;
    float attackTimer = 0.f;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::MeshRenderer> renderer;

    static constexpr float kAttackDistance = 1.f;
    static constexpr float kAttackSeconds = 1.f;
    // The figure leans into the fight and flashes while it lasts (looks only: the body and its
    // collider stay as they are).
    static constexpr float kAttackLeanRadians = 0.45f;
    static constexpr float kFlashPerSecond = 6.f;
    static constexpr float kFlashStrength = 0.55f;
    static constexpr float kClashHeight = 0.45f;

    void Awake() override;
    void Update() override;

    void FindTargetRunner();
    void StartMoving();
    void GoTowardsTarget();
    void SetAttackingState();
    void AttackRunner();
    void Explode();

    // The colour it was made in, whatever a flash shows at the moment.
    glm::vec4 color() const;

  private:
    glm::vec3 ClashPoint(const Runner& runner) const;
    // The fight's look after `seconds` of it; zero seconds is the enemy's own look again.
    void ShowFight(float seconds);

    // True when a picked runner has died or gone; the enemy then stands and searches again.
    bool DropLostTarget();

    engine::Ref<engine::Rigidbody> body_;
    bool exploded_ = false;
    bool flashed_ = false;      // its renderer shows the fight's flash
    glm::vec4 baseColor_{1.f};  // its colour before the flash
};
