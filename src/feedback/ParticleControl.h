// The coin flight: a burst of coin particles springs up at a screen position, hangs for a
// moment, then every coin flies straight to a HUD element and pays one coin as it arrives.
// Lives on the object of a screen-space particle system (positions are pixels).
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "core/CoinFlight.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/render/ParticleSystem.h"

namespace engine {
class AudioSource;
class RectTransform;
}  // namespace engine

class ParticleControl : public CoinFlight {
  public:
    // Raised when a flight's release sound starts.
    static inline engine::Event<> OnCoinsReleasedAction;
    // Raised once for every coin a particle pays.
    static inline engine::Event<> OnCoinAddedAction;

    // Scene settings.
    engine::Ref<engine::AudioSource> releaseCoinsSound;
    engine::Ref<engine::AudioSource> coinSound;
    float pTime = 0.f;  // seconds a coin takes from its start point to the target
    float waitBeforeMove = 1.0f;

    bool fountainSoundPlayed = false;
    float timer = 0.f;

    // Burst counts are signed 16-bit numbers; coins beyond are paid without a particle.
    static constexpr int kMaxBurst = 32767;
    // A coin closer than this to the target has arrived.
    static constexpr float kArriveDistance = 0.05f;

    // Starts a flight of `particleCount` coins from `pos` (pixels) to `targetUI`. A flight
    // still running is settled first: its unpaid coins are credited at once.
    void PlayControlledParticles(glm::vec2 pos, engine::RectTransform* targetUI, int particleCount) override;
    bool IsPlaying() const;

    // The running flight's coins: requested and paid so far (0 and 0 when idle).
    bool flightActive() const { return flight_.active; }
    int flightRequested() const { return flight_.requested; }
    int flightPaid() const { return flight_.paid; }

    void OnDisable() override;
    void OnDestroy() override;

  private:
    struct Flight {
        bool active = false;
        int requested = 0;
        int paid = 0;
        uint32_t firstId = 0;                // id of the burst's first particle
        int slots = 0;                       // particles the burst may hold
        std::vector<glm::vec2> startPoints;  // by slot
        std::vector<uint8_t> credited;       // by slot
        engine::Ref<engine::ParticleSystem> system;
        engine::EventConnection diedHook;
        engine::RoutineHandle routine;
    };

    engine::Routine FlightRoutine(engine::Ref<engine::ParticleSystem> system,
                                  engine::Ref<engine::RectTransform> target, int particleCount);
    void Pass(engine::ParticleSystem* system, glm::vec2 target);
    // The flight's slot for a particle id, or -1 for a particle that is not one of its coins.
    int SlotOf(uint32_t id) const;
    void CreditSlot(int slot);
    // Ends the flight's bookkeeping and pays, in one go, every coin not paid yet.
    void Settle();

    Flight flight_;
    bool emissionStopped_ = false;
    std::vector<engine::Particle> scratch_;  // reused by every pass
    std::vector<int> arrived_;               // slots of the coins a pass brought in
};
