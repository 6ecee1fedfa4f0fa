// One member of the crowd: its state (running, climbing into the bonus pyramid, stopped on a
// stair), its own obstacle check and its death.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/physics/Rigidbody.h"

namespace engine {
class Collider;
class ParticleSystem;
}  // namespace engine

class RunnerSkinManager;

// Stored as int in scene data.
enum class RunnerState : int { Running = 0, Bonus = 1, Stopped = 2 };

class Runner : public engine::Component {
  public:
    RunnerState runnerState = RunnerState::Running;
    // Raised once per runner, when it dies.
    static inline engine::Event<Runner*> OnRunnerDied;

    // Scene settings (the runner template).
    engine::Ref<RunnerSkinManager> skinManager;
    engine::Ref<engine::Collider> collider;
    engine::Ref<engine::ParticleSystem> explodeParticles;
    bool targeted = false;
    uint32_t obstaclesLayer = 0;

    void Awake() override;
    void Start() override;
    void Update() override;

    void Explode();
    bool IsDead() const { return dead_; }

    void SetAsTarget() { targeted = true; }
    bool IsTargeted() const { return targeted; }
    void Stop();
    void AssignPyramidLocalPosition(glm::vec3 position);
    bool IsStopped() const { return runnerState == RunnerState::Stopped; }

    void StartRunning();
    void StopRunning();
    void SetSkin(int skinIndex);
    int GetSkinIndex() const;
    glm::vec4 GetColor() const;

    // The body the formation steers; looked up once, the template never swaps it.
    engine::Rigidbody* body() const { return body_.Get(); }

    static constexpr float kObstacleRadius = 0.1f;
    static constexpr float kFallLimit = -0.5f;
    static constexpr float kPyramidApproach = 0.025f;
    static constexpr float kDestroyDelay = 3.f;

  private:
    void RunningStep();
    void BonusStep();

    bool dead_ = false;
    // The collider setting as last looked up, reused while the setting names the same collider
    // and no collider has been destroyed since: a crowd's frame then reads no handle slot.
    // With the fields above, what a running step reads fills the line after the header.
    engine::Collider* OwnCollider();
    engine::Collider* colliderFound_ = nullptr;
    uint64_t colliderKey_ = 0;
    uint64_t colliderDestructions_ = ~uint64_t{0};

    engine::Ref<engine::Rigidbody> body_;

  public:
    // Where the bonus pyramid wants this runner, in the squad's frame; read only in that state.
    glm::vec3 targetPyramidLocalPosition{0.f};
};
