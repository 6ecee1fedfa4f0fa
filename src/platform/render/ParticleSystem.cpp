// Particle emission (rate and bursts over looping cycles), ageing, motion and removal.
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "platform/core/InstanceRegistry.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"

namespace engine {

const std::vector<ParticleSystem*>& ParticleSystem::Live() {
    return InstanceRegistry<ParticleSystem>::AllOrdered<&ParticleSystem::liveIndex_>();
}

namespace {

float DrawParticleRange(const ParticleRange& r) {
    return r.min == r.max ? r.min : Random::EffectRange(r.min, r.max);
}

float FiniteOr(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

// Handles taken before stepping, so a handler that destroys or adds systems cannot upset the walk.
std::vector<Ref<ParticleSystem>> gParticleTickList;

}  // namespace

void ParticleSystem::Play() {
    if (playing_) return;
    playing_ = true;
    emitting_ = true;
    time_ = 0.f;
    rateCarry_ = 0.0;
}

void ParticleSystem::Stop(bool clear) {
    playing_ = false;
    emitting_ = false;
    time_ = 0.f;
    rateCarry_ = 0.0;
    if (clear) particles_.clear();
}

void ParticleSystem::Clear() {
    particles_.clear();
}

void ParticleSystem::Emit(int count) {
    const int room = std::max(0, maxParticles) - particleCount();
    count = std::min(count, room);
    if (count <= 0) return;
    glm::vec3 origin(0.f);
    glm::quat rotation(1.f, 0.f, 0.f, 0.f);
    if (simulationSpace == ParticleSpace::World) {
        origin = transform()->position();
        rotation = transform()->rotation();
    }
    for (int i = 0; i < count; ++i) EmitOne(origin, rotation);
}

void ParticleSystem::EmitOne(const glm::vec3& origin, const glm::quat& rotation) {
    // Draws happen in one fixed order so a seed replays the same particles; they come from the
    // effects' stream, so particles never shift the game's own numbers.
    Particle p;
    p.startLifetime = p.remainingLifetime = std::max(0.f, FiniteOr(DrawParticleRange(startLifetime), 0.f));
    const float speed = FiniteOr(DrawParticleRange(startSpeed), 0.f);
    p.size = FiniteOr(DrawParticleRange(startSize), 0.f);
    p.color = startColor;
    p.id = nextId_++;
    const float phi = Random::EffectRange(0.f, glm::two_pi<float>());
    glm::vec3 dir;
    switch (shape) {
        case ParticleShape::Sphere: {
            const float z = Random::EffectRange(-1.f, 1.f);
            const float r = std::sqrt(std::max(0.f, 1.f - z * z));
            dir = {r * std::cos(phi), r * std::sin(phi), z};
            break;
        }
        case ParticleShape::Cone: {
            const float half = glm::radians(std::clamp(FiniteOr(shapeAngle, 0.f), 0.f, 180.f));
            const float cosTheta = Random::EffectRange(std::cos(half), 1.f);
            const float sinTheta = std::sqrt(std::max(0.f, 1.f - cosTheta * cosTheta));
            dir = {sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta};
            break;
        }
        case ParticleShape::Circle:
        default:
            dir = {std::cos(phi), std::sin(phi), 0.f};
            break;
    }
    const float offset = std::max(0.f, FiniteOr(shapeRadius, 0.f)) * Random::EffectValue();
    dir = rotation * dir;
    p.position = origin + dir * offset;
    p.velocity = dir * speed;
    particles_.push_back(p);
}

int ParticleSystem::GetParticles(std::vector<Particle>& out) const {
    out.assign(particles_.begin(), particles_.end());
    return particleCount();
}

void ParticleSystem::SetParticles(const std::vector<Particle>& in) {
    const size_t keep = std::min(in.size(), static_cast<size_t>(std::max(0, maxParticles)));
    particles_.assign(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(keep));
}

glm::mat4 ParticleSystem::simulationToWorld() const {
    return simulationSpace == ParticleSpace::Local ? transform()->localToWorldMatrix() : glm::mat4(1.f);
}

void ParticleSystem::Simulate(float dt) {
    justDied_.clear();
    if (!isAlive()) {  // idle (every runner carries a burst that waits for its death)
        playing_ = false;
        return;
    }
    if (!(dt >= 0.f) || !std::isfinite(dt)) dt = 0.f;
    glm::vec3 gravity = Physics::gravity * FiniteOr(gravityModifier, 0.f);
    if (simulationSpace == ParticleSpace::Local) gravity = transform()->InverseTransformDirection(gravity);

    size_t w = 0;
    for (size_t r = 0; r < particles_.size(); ++r) {
        Particle p = particles_[r];
        p.remainingLifetime -= dt;
        // NaN lifetimes count as dead, or a corrupted particle would live for ever.
        if (!(p.remainingLifetime > 0.f)) {
            justDied_.push_back(p);
            continue;
        }
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        particles_[w++] = p;
    }
    particles_.resize(w);
    died_ += justDied_.size();

    if (emitting_) RunEmission(dt);
    if (playing_ && !emitting_ && particles_.empty()) playing_ = false;

    if (justDied_.empty() || !onParticleDied.HasHandlers()) return;
    const Ref<ParticleSystem> self(this);
    for (size_t i = 0; i < justDied_.size(); ++i) {
        const Particle p = justDied_[i];
        onParticleDied.Invoke(p);
        if (!self) return;  // a handler destroyed this system
    }
}

void ParticleSystem::RunEmission(float dt) {
    const float cycle = std::max(1e-3f, FiniteOr(duration, 1e-3f));
    const double rate = std::max(0.f, FiniteOr(rateOverTime, 0.f));
    float t = std::min(time_, cycle);
    float left = dt;
    // A frame longer than many cycles still ends; the cap only matters for absurd settings.
    for (int cycles = 0; cycles < 64; ++cycles) {
        const bool wraps = t + left >= cycle;
        const float end = wraps ? cycle : t + left;
        for (const ParticleBurst& b : bursts) {
            // Half-open [t, end) so a burst on a frame boundary fires once; bursts placed at or
            // past the end of the cycle fire as it ends, and ones before 0 at its start.
            const float at = std::max(0.f, b.time);
            if (at >= t && (at < end || wraps)) Emit(b.count);
        }
        rateCarry_ += rate * static_cast<double>(end - t);
        if (rateCarry_ >= 1.0) {
            const double whole = std::floor(rateCarry_);
            rateCarry_ -= whole;
            Emit(static_cast<int>(std::min(whole, static_cast<double>(std::max(0, maxParticles)))));
        }
        left -= end - t;
        if (!wraps) {
            t = end;
            break;
        }
        if (!looping) {
            t = cycle;
            emitting_ = false;
            break;
        }
        t = 0.f;
        if (left <= 0.f) break;
    }
    time_ = t;
}

void ParticleSystem::TickAll() {
    // Handles, as a died-particle handler may destroy systems; idle ones have nothing to do.
    gParticleTickList.clear();
    for (ParticleSystem* ps : Live())
        if (ps->isAlive()) gParticleTickList.emplace_back(ps);
    for (const Ref<ParticleSystem>& ref : gParticleTickList) {
        ParticleSystem* ps = ref.Get();
        if (!ps || !ps->isActiveAndEnabled()) continue;
        ps->Simulate(ps->useUnscaledTime ? Time::unscaledDeltaTime : Time::deltaTime);
    }
}

void ParticleSystem::OnEnable() {
    InstanceRegistry<ParticleSystem>::AddOrdered<&ParticleSystem::liveIndex_>(this);
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    // A hidden emitter neither simulates nor keeps stale particles for when it returns.
    Stop(true);
    Unlist();
}

ParticleSystem::~ParticleSystem() {
    Unlist();
}

void ParticleSystem::Unlist() {
    InstanceRegistry<ParticleSystem>::RemoveOrdered<&ParticleSystem::liveIndex_>(this);
}

}  // namespace engine
