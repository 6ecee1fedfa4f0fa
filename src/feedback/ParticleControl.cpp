// The coin flight routine: release, a heap that settles, a stream of coins along curves that
// pay on arrival, and the settling that keeps every requested coin paid exactly once.
#include "feedback/ParticleControl.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "game_flow/UIManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/ui/RectTransform.h"

namespace {
// Per-slot progress of a coin.
constexpr uint8_t kCoinUnseen = 0;  // not yet met in the live list
constexpr uint8_t kCoinHeaped = 1;  // in the heap, waiting for its turn
constexpr uint8_t kCoinFlying = 2;  // on its curve, start point recorded
constexpr uint8_t kCoinPaid = 3;

glm::vec2 CoinTargetPoint(const engine::RectTransform* target, glm::vec2 fallback) {
    return target ? target->screenRect().center() : fallback;
}

// A coin's own variety (curve side, spin) comes from its id, not from the game's seeded random:
// the flight must not change what the rest of the game draws.
float Hash01(uint32_t id, uint32_t salt) {
    uint32_t x = id * 0x9E3779B9u ^ salt * 0x85EBCA6Bu;
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return static_cast<float>(x >> 8) * (1.f / 16777216.f);
}

float EaseInOut(float u) {
    return 0.5f - 0.5f * std::cos(glm::pi<float>() * u);
}

glm::vec2 QuadraticBezier(glm::vec2 a, glm::vec2 control, glm::vec2 b, float u) {
    const float v = 1.f - u;
    return v * v * a + 2.f * v * u * control + u * u * b;
}

// Frame times summed over a second fall a hair short of it; a step within this counts as there.
constexpr float kTimeSlack = 1e-4f;

float NonNegative(float v) {
    return std::isfinite(v) ? std::max(0.f, v) : 0.f;
}
}  // namespace

void ParticleControl::PlayControlledParticles(glm::vec2 pos, engine::RectTransform* targetUI,
                                              int particleCount) {
    // The particle system and the counters are shared, so one flight at a time: the one still
    // running pays what it owes and makes way.
    if (flight_.active) {
        StopCoroutine(flight_.routine);
        Settle();
    }
    const int requested = std::max(0, particleCount);
    engine::ParticleSystem* system = gameObject()->GetComponent<engine::ParticleSystem>();

    flight_ = Flight{};
    flight_.active = true;
    flight_.requested = requested;
    flight_.system = system;
    const int burst =
        system ? std::min({requested, kMaxCoinParticles, std::max(0, system->maxParticles)}) : 0;
    if (burst == 0) {
        // Nothing to fly, or nothing to show the coins with: whatever was asked is still owed.
        Settle();
        return;
    }
    system->sprite = engine::ParticleSprite::Coin;
    if (system->bursts.empty()) system->bursts.push_back(engine::ParticleBurst{});
    system->bursts[0] = engine::ParticleBurst{0.f, burst};
    transform()->SetPosition(glm::vec3(pos.x, pos.y, 0.f));
    flight_.slots = burst;
    flight_.routine = StartCoroutine(FlightRoutine(system, targetUI, requested));
}

bool ParticleControl::IsPlaying() const {
    const engine::ParticleSystem* system = gameObject()->GetComponent<engine::ParticleSystem>();
    return system && system->isPlaying();
}

float ParticleControl::DepartureSeconds(int slot) const {
    const float hold = NonNegative(waitBeforeMove);
    if (flight_.slots <= 1) return hold;
    return hold +
           NonNegative(streamSeconds) * static_cast<float>(slot) / static_cast<float>(flight_.slots - 1);
}

int ParticleControl::CoinsOfSlot(int slot) const {
    if (flight_.slots <= 0 || slot < 0 || slot >= flight_.slots) return 0;
    // The reward split as evenly as whole coins allow; the first slots carry the remainder.
    return flight_.requested / flight_.slots + (slot < flight_.requested % flight_.slots ? 1 : 0);
}

engine::Routine ParticleControl::FlightRoutine(engine::Ref<engine::ParticleSystem> systemRef,
                                               engine::Ref<engine::RectTransform> target, int particleCount) {
    fountainSoundPlayed = false;
    flight_.coins.assign(static_cast<size_t>(flight_.slots), Coin{});
    if (engine::AudioSource* release = releaseCoinsSound.Get()) {
        release->Play();
        if (OnCoinsReleasedAction.HasHandlers()) OnCoinsReleasedAction.Invoke();
    }
    engine::ParticleSystem* system = systemRef.Get();
    // A fresh cycle, so burst 0 fires on the next step and nothing left over counts as a coin.
    system->Stop(true);
    flight_.firstId = system->nextParticleId();
    // A coin whose particle runs out of life before it arrives is paid as it dies.
    flight_.diedHook = system->onParticleDied.Connect([this](const engine::Particle& p) {
        const int slot = SlotOf(p.id);
        if (slot < 0) return;
        // Rare (a template whose coins do not live long enough), so paid at once.
        if (const int coins = CreditSlot(slot); coins > 0) PayArrivals(coins, 1, true);
    });
    system->Play();

    bool counted = false;
    glm::vec2 targetPoint(transform()->position());
    for (;;) {
        co_await engine::Wait::NextFrame();
        system = systemRef.Get();
        if (!system || !system->isActiveAndEnabled()) break;
        // The burst fires at the system's first step after Play, whenever in the frame that was.
        if (system->nextParticleId() == flight_.firstId && system->isEmitting()) continue;
        const float dt = NonNegative(engine::Time::deltaTime);
        flight_.elapsed += dt;
        if (!counted && flight_.elapsed + kTimeSlack >= waitBeforeMove) {
            engine::Log::Info(fmt::format("total coins: {};; particles created: {}", particleCount,
                                          system->particleCount()));
            counted = true;
            // The heap is out; a template that emits on its own adds nothing to the flight.
            system->Stop();
        }
        targetPoint = CoinTargetPoint(target.Get(), targetPoint);
        // Arrivals are paid inside the pass, and a listener may destroy this flight's system.
        if (Pass(system, targetPoint, dt) == 0) break;
    }
    Settle();
}

int ParticleControl::Pass(engine::ParticleSystem* system, glm::vec2 target, float dt) {
    const float drag = burstSettleSeconds > 0.f ? std::exp(-dt / burstSettleSeconds) : 0.f;
    const float age = flight_.elapsed + kTimeSlack;
    // The coins move in place; arrivals are credited once the pass is done, because a listener
    // of the credit may do anything, including to this system.
    std::vector<engine::Particle>& particles = system->EditParticles();
    arrived_.clear();
    size_t kept = 0;
    for (size_t r = 0; r < particles.size(); ++r) {
        engine::Particle p = particles[r];
        const int slot = SlotOf(p.id);
        // Not one of this flight's coins (a template that emits on its own): it would fly for nothing.
        if (slot < 0) continue;
        Coin& coin = flight_.coins[static_cast<size_t>(slot)];
        if (coin.state == kCoinUnseen) coin.state = kCoinHeaped;
        const float turns = spinTurnsMin + (spinTurnsMax - spinTurnsMin) * Hash01(p.id, 2);
        p.spin = std::fmod(glm::two_pi<float>() * (Hash01(p.id, 1) + turns * age), glm::two_pi<float>());
        if (age < DepartureSeconds(slot)) {
            // Still in the heap: the burst's spread slows to a stop, the engine moves it.
            p.velocity *= drag;
            particles[kept++] = p;
            continue;
        }
        if (coin.state == kCoinHeaped) {
            coin.state = kCoinFlying;
            coin.start = glm::vec2(p.position);
            coin.size = p.size;
            // The curve alone moves a coin now; the engine's own motion would carry it off.
            p.velocity = glm::vec3(0.f);
        }
        const float u = pTime > 0.f ? (age - DepartureSeconds(slot)) / pTime : 1.f;
        if (!(u < 1.f)) {
            arrived_.push_back(slot);  // taken in by the icon: the particle goes
            continue;
        }
        Steer(p, coin, target, u);
        particles[kept++] = p;
    }
    particles.resize(kept);

    int coins = 0;
    for (int slot : arrived_) coins += CreditSlot(slot);
    const int alive = static_cast<int>(kept);
    // The last arrivals are paid at once: the flight ends with this pass.
    if (coins > 0) PayArrivals(coins, static_cast<int>(arrived_.size()), alive == 0);
    return alive;
}

void ParticleControl::Steer(engine::Particle& p, Coin& coin, glm::vec2 target, float u) const {
    const glm::vec2 chord = target - coin.start;
    const glm::vec2 side(-chord.y, chord.x);  // as long as the chord
    const float bend = curveBend * (2.f * Hash01(p.id, 3) - 1.f);
    const glm::vec2 control = 0.5f * (coin.start + target) + side * bend;
    const float eased = EaseInOut(std::clamp(u, 0.f, 1.f));
    p.position = glm::vec3(QuadraticBezier(coin.start, control, target, eased), 0.f);
    p.size = coin.size * (1.f + (arrivalScale - 1.f) * eased);
}

void ParticleControl::PayArrivals(int coins, int particles, bool now) {
    // Arrivals are gathered into a credit every creditIntervalSeconds: each credit is a balance
    // update, a log line and a save of the progress file (a write and an fsync), which once per
    // frame of the stream cost more than the whole flight.
    flight_.pending += coins;
    if (now || flight_.elapsed - flight_.creditedAt >= creditIntervalSeconds) CreditPending();
    if (engine::AudioSource* sound = coinSound.Get(); sound && !fountainSoundPlayed) {
        sound->Play();
        fountainSoundPlayed = true;
    }
    // Last, and without touching this flight: a listener may end it.
    if (!OnCoinAddedAction.HasHandlers()) return;
    for (int i = 0; i < particles; ++i) OnCoinAddedAction.Invoke();
}

void ParticleControl::CreditPending() {
    const int coins = flight_.pending;
    flight_.pending = 0;
    flight_.creditedAt = flight_.elapsed;
    if (coins > 0) Quillo::UIManager::AddCoins(coins);
}

int ParticleControl::SlotOf(uint32_t id) const {
    if (!flight_.active) return -1;
    const uint32_t offset = id - flight_.firstId;  // wraps like the ids do
    return offset < static_cast<uint32_t>(flight_.slots) ? static_cast<int>(offset) : -1;
}

int ParticleControl::CreditSlot(int slot) {
    uint8_t& state = flight_.coins[static_cast<size_t>(slot)].state;
    if (state == kCoinPaid) return 0;
    const int coins = std::min(CoinsOfSlot(slot), flight_.requested - flight_.paid);
    // Marked before anyone hears of it, so a listener cannot make it pay twice.
    state = kCoinPaid;
    flight_.paid += coins;
    return coins;
}

void ParticleControl::Settle() {
    if (!flight_.active) return;
    flight_.active = false;
    if (engine::ParticleSystem* system = flight_.system.Get())
        system->onParticleDied.Disconnect(flight_.diedHook);
    flight_.diedHook = engine::EventConnection();
    // Coins that never got a particle, lost theirs unseen, or whose flight was cut short: the
    // reward is still owed, and paid in one go since none of them arrived.
    const int rest = flight_.requested - flight_.paid + flight_.pending;
    flight_.paid = flight_.requested;
    flight_.pending = 0;
    if (rest > 0) Quillo::UIManager::AddCoins(rest);
}

void ParticleControl::OnDisable() {
    // Deactivation and destruction end the routine: what the flight still owes is paid now.
    engine::GameObject* go = gameObject();
    if (!go->activeInHierarchy() || go->isDestroying()) Settle();
}

void ParticleControl::OnDestroy() {
    Settle();
}
