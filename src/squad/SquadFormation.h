// Owns the crowd: creates runners, steers each toward its Fermat-spiral slot around the squad
// centre, shows the runner count and hands the runners to the bonus pyramid at the finish.
#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class GameObject;
class Rigidbody;
class Template;
class Text3D;
}  // namespace engine

class BonusRunnersParent;

class SquadFormation : public engine::Component {
  public:
    // Scene settings.
    engine::Ref<engine::GameObject> groupAmountBubble;
    engine::Ref<engine::Text3D> squadAmountText;
    engine::Ref<BonusRunnersParent> bonusRunnersParent;
    float radiusFactor = 0.f;  // slot n lies at radiusFactor * sqrt(n) from the centre
    float angleFactor = 0.f;   // multiplies the 137.5 degree step between slots
    const engine::Template* runnerPrefab = nullptr;
    // The most runners the squad holds: every runner is a live object, so a run of lucky
    // multipliers would otherwise grow it without bound. The scene passes the designer's value.
    int maxRunners = kDefaultMaxRunners;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    float GetSquadRadius() const;
    glm::vec3 GetFermatPosition(int index) const;
    // Amounts below 1 add nothing; the squad grows only up to maxRunners.
    void AddRunners(int amount);
    // The same, standing idle until the squad starts running.
    void AddInitialRunners(int amount);
    void FermatSpiralPlacement();
    void EnableBonusParentScript();

    // Slot `index` in the squad's own frame.
    glm::vec3 GetLocalFermatPosition(int index) const;

    // Runners that can still join before the squad is full (0 when it is).
    int RoomForRunners() const;

    static constexpr int kDefaultMaxRunners = 10000;
    static constexpr float kGoldenAngleDegrees = 137.5f;
    static constexpr float kDegToRad = 0.017453292f;
    static constexpr float kSteering = 0.1f;

  private:
    void Add(int amount, bool running);
    void RefreshCount();
    // Slots and bodies are cached by child index so a frame stays linear in the runner count.
    // The slots of the first `count` children, worked out once for the current factors.
    const std::vector<glm::vec3>& CachedSlots(size_t count);

    struct ChildBody {
        const engine::Transform* child = nullptr;  // compared only, never dereferenced
        engine::Ref<engine::Rigidbody> body;
        // The body as found; used only while no body has been destroyed since (see
        // Rigidbody::destroyedCount), otherwise only prefetched.
        engine::Rigidbody* found = nullptr;
    };
    uint64_t seenBodyDestructions_ = ~uint64_t{0};
    static constexpr size_t kPrefetchAhead = 8;
    std::vector<glm::vec3> slots_;
    float slotsRadius_ = 0.f;
    float slotsAngle_ = 0.f;
    std::vector<ChildBody> bodies_;
    int shownCount_ = -1;
};
