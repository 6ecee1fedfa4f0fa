// The coin flight routine: release, record, passes that steer every coin to the target and
// pay it on arrival, and the settling that keeps every requested coin paid exactly once.
#include "feedback/ParticleControl.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "game_flow/UIManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/ui/RectTransform.h"

namespace {
// Per-slot progress of a coin.
constexpr uint8_t kCoinUnseen = 0;  // not yet met in the live list
constexpr uint8_t kCoinFlying = 1;  // start point recorded
constexpr uint8_t kCoinPaid = 2;

glm::vec2 CoinTargetPoint(const engine::RectTransform* target, glm::vec2 fallback) {
    return target ? target->screenRect().center() : fallback;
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
    const int burst = std::min(requested, kMaxBurst);

    flight_ = Flight{};
    flight_.active = true;
    flight_.requested = requested;
    flight_.system = system;
    if (!system) {
        // Nothing to show the coins with; they are still owed.
        Settle();
        return;
    }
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

engine::Routine ParticleControl::FlightRoutine(engine::Ref<engine::ParticleSystem> systemRef,
                                               engine::Ref<engine::RectTransform> target, int particleCount) {
    fountainSoundPlayed = false;
    flight_.startPoints.assign(static_cast<size_t>(flight_.slots), glm::vec2(0.f));
    flight_.credited.assign(static_cast<size_t>(flight_.slots), kCoinUnseen);
    if (engine::AudioSource* release = releaseCoinsSound.Get()) {
        release->Play();
        if (OnCoinsReleasedAction.HasHandlers()) OnCoinsReleasedAction.Invoke();
    }
    engine::ParticleSystem* system = systemRef.Get();
    // A fresh cycle, so burst 0 fires on the next step and nothing left over counts as a coin.
    system->Stop(true);
    emissionStopped_ = false;
    flight_.firstId = system->nextParticleId();
    // A coin whose particle runs out of life before it arrives is paid as it dies.
    flight_.diedHook = system->onParticleDied.Connect([this](const engine::Particle& p) {
        const int slot = SlotOf(p.id);
        if (slot >= 0) CreditSlot(slot);
    });
    system->Play();
    co_await engine::Wait::Seconds(waitBeforeMove);

    glm::vec2 targetPoint(transform()->position());
    if ((system = systemRef.Get())) {
        engine::Log::Info(
            fmt::format("total coins: {};; particles created: {}", particleCount, system->particleCount()));
        system->GetParticles(scratch_);
        for (const engine::Particle& p : scratch_) {
            const int slot = SlotOf(p.id);
            if (slot < 0 || flight_.credited[static_cast<size_t>(slot)] != kCoinUnseen) continue;
            flight_.startPoints[static_cast<size_t>(slot)] = glm::vec2(p.position);
            flight_.credited[static_cast<size_t>(slot)] = kCoinFlying;
        }
    }

    for (;;) {
        system = systemRef.Get();
        // The engine ends "playing" at once when emission is stopped; the flight goes on while
        // the coins it stopped are still alive.
        if (!system || !(system->isPlaying() || (emissionStopped_ && system->particleCount() > 0))) break;
        targetPoint = CoinTargetPoint(target.Get(), targetPoint);
        Pass(system, targetPoint);
        timer += engine::Time::deltaTime / 2.f;
        if (timer > 0.5f) {
            if ((system = systemRef.Get())) system->Stop();
            emissionStopped_ = true;
            co_await engine::Wait::NextFrame();
            co_await engine::Wait::Seconds(engine::Time::deltaTime / 2.f);
        } else {
            co_await engine::Wait::Seconds(engine::Time::deltaTime / 2.f);
        }
    }
    timer = 0.f;
    Settle();
    co_await engine::Wait::NextFrame();
}

void ParticleControl::Pass(engine::ParticleSystem* system, glm::vec2 target) {
    // The coins move in place; arrivals are credited once the pass is done, because a listener
    // of the credit may do anything, including to this system.
    std::vector<engine::Particle>& coins = system->EditParticles();
    arrived_.clear();
    const float dt = engine::Time::deltaTime;
    size_t kept = 0;
    for (size_t r = 0; r < coins.size(); ++r) {
        engine::Particle p = coins[r];
        const int slot = SlotOf(p.id);
        // Not one of this flight's coins (a template that emits on its own): it would fly for nothing.
        if (slot < 0) continue;
        const size_t s = static_cast<size_t>(slot);
        if (flight_.credited[s] == kCoinUnseen) {
            flight_.startPoints[s] = glm::vec2(p.position);
            flight_.credited[s] = kCoinFlying;
        }
        const glm::vec2 from(p.position);
        const float before = glm::length(target - from);
        const float step = pTime > 0.f ? glm::length(target - flight_.startPoints[s]) / pTime * dt
                                       : std::numeric_limits<float>::infinity();
        // Lands exactly on the target when this pass could reach it (also for a broken step).
        const glm::vec2 to = before > step ? from + (target - from) / before * step : target;
        p.position = glm::vec3(to, 0.f);
        // The flight alone moves a coin now; the engine's own motion would carry it off the target.
        p.velocity = glm::vec3(0.f);
        if (before < kArriveDistance) {
            p.color = glm::vec4(0.f);
            arrived_.push_back(slot);
        }
        coins[kept++] = p;
    }
    coins.resize(kept);
    for (int slot : arrived_) {
        CreditSlot(slot);
        if (engine::AudioSource* sound = coinSound.Get(); sound && !fountainSoundPlayed) {
            sound->Play();
            fountainSoundPlayed = true;
        }
    }
}

int ParticleControl::SlotOf(uint32_t id) const {
    if (!flight_.active) return -1;
    const uint32_t offset = id - flight_.firstId;  // wraps like the ids do
    return offset < static_cast<uint32_t>(flight_.slots) ? static_cast<int>(offset) : -1;
}

void ParticleControl::CreditSlot(int slot) {
    uint8_t& state = flight_.credited[static_cast<size_t>(slot)];
    if (state == kCoinPaid || flight_.paid >= flight_.requested) return;
    // Marked before anyone hears of it, so a listener cannot make it pay twice.
    state = kCoinPaid;
    ++flight_.paid;
    if (OnCoinAddedAction.HasHandlers()) OnCoinAddedAction.Invoke();
    Quillo::UIManager::AddCoins(1);
}

void ParticleControl::Settle() {
    if (!flight_.active) return;
    flight_.active = false;
    if (engine::ParticleSystem* system = flight_.system.Get())
        system->onParticleDied.Disconnect(flight_.diedHook);
    flight_.diedHook = engine::EventConnection();
    // Coins that never got a particle, lost theirs unseen, or whose flight was cut short: the
    // reward is still owed, and paid in one go since none of them arrived.
    const int rest = flight_.requested - flight_.paid;
    flight_.paid = flight_.requested;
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
