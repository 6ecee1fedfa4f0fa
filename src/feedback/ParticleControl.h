// The coin flight: a burst of spinning coins springs up at a screen position and settles into a
// heap, then the coins leave one after another, each along its own curve, and pay as they
// arrive at a HUD element. Lives on the object of a screen-space particle system (pixels).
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
    // Raised once for every coin particle that pays (one coin, or a share of a capped flight).
    static inline engine::Event<> OnCoinAddedAction;

    // Scene settings.
    engine::Ref<engine::AudioSource> releaseCoinsSound;
    engine::Ref<engine::AudioSource> coinSound;
    float pTime = 0.f;  // seconds one coin takes along its curve to the target
    float waitBeforeMove = 1.0f;
    float streamSeconds = 0.8f;       // from the first coin's departure to the last one's
    float curveBend = 0.35f;          // the widest side offset of a curve, as a share of its length
    float burstSettleSeconds = 0.5f;  // time constant the burst's spread slows down with
    float arrivalScale = 0.7f;        // a coin shrinks to this share of its size on the way in
    float spinTurnsMin = 1.2f;        // turns per second about its vertical axis, per coin
    float spinTurnsMax = 2.4f;
    float creditIntervalSeconds = 0.15f;  // arrivals are credited together at most this often

    bool fountainSoundPlayed = false;

    // A flight shows at most the system's maxParticles coins, and never more than this: a larger
    // reward splits over them, so a huge count costs no more to simulate and draw.
    static constexpr int kMaxCoinParticles = 4096;

    // Starts a flight of `particleCount` coins from `pos` (pixels) to `targetUI`. A flight
    // still running is settled first: its unpaid coins are credited at once.
    void PlayControlledParticles(glm::vec2 pos, engine::RectTransform* targetUI, int particleCount) override;
    bool IsPlaying() const;

    // The running flight's coins: requested and paid so far (0 and 0 when idle); paid counts
    // arrivals not yet credited to the balance.
    bool flightActive() const { return flight_.active; }
    int flightRequested() const { return flight_.requested; }
    int flightPaid() const { return flight_.paid; }
    // The particles the running flight flies its coins on.
    int flightParticles() const { return flight_.slots; }
    // Seconds from a flight's burst until coin `slot` leaves the heap.
    float DepartureSeconds(int slot) const;
    // Coins that particle `slot` of the running flight pays.
    int CoinsOfSlot(int slot) const;

    void OnDisable() override;
    void OnDestroy() override;

  private:
    struct Coin {
        uint8_t state = 0;
        glm::vec2 start{0.f};  // where it left the heap
        float size = 0.f;      // its size then
    };
    struct Flight {
        bool active = false;
        int requested = 0;
        int paid = 0;
        int pending = 0;           // paid by arrivals, not yet credited to the balance
        float creditedAt = -1e9f;  // elapsed time of the last credit
        uint32_t firstId = 0;      // id of the burst's first particle
        int slots = 0;             // particles the burst may hold
        float elapsed = 0.f;       // game seconds since the burst
        std::vector<Coin> coins;   // by slot
        engine::Ref<engine::ParticleSystem> system;
        engine::EventConnection diedHook;
        engine::RoutineHandle routine;
    };

    engine::Routine FlightRoutine(engine::Ref<engine::ParticleSystem> system,
                                  engine::Ref<engine::RectTransform> target, int particleCount);
    // Moves every coin one frame of `dt` on, to the flight's elapsed time; returns the coin
    // particles still alive.
    int Pass(engine::ParticleSystem* system, glm::vec2 target, float dt);
    void Steer(engine::Particle& p, Coin& coin, glm::vec2 target, float age) const;
    // The flight's slot for a particle id, or -1 for a particle that is not one of its coins.
    int SlotOf(uint32_t id) const;
    // Marks a slot paid; returns the coins it owed (0 if it was paid already).
    int CreditSlot(int slot);
    // Pays arrived coins (credited now or with the next credit) and tells the listeners.
    void PayArrivals(int coins, int particles, bool now);
    void CreditPending();
    // Ends the flight's bookkeeping and pays, in one go, every coin not paid yet.
    void Settle();

    Flight flight_;
    std::vector<int> arrived_;  // slots of the coins a pass brought in
};
