// Splash effects on runner and enemy deaths, and the look of a fight.
#include "feedback/EffectsManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "level/Enemy.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Transform.h"
#include "platform/render/ParticleSystem.h"
#include "squad/Runner.h"

void EffectsManager::Awake() {
    Runner::OnRunnerDied.Add(
        this, static_cast<void (EffectsManager::*)(Runner*)>(&EffectsManager::PlaySplashParticle));
    Enemy::OnEnemyDied.Add(this, &EffectsManager::PlayEnemySplashParticle);
    Enemy::OnClash.Add(this, &EffectsManager::PlayClash);
    Enemy::OnPairLost.Add(this, &EffectsManager::PlayPairLost);
    if (!clashParticles) {
        // On this object rather than a new one: particles are placed in world space one by one,
        // and the scene keeps the same objects it had without the fight effects.
        auto* ps = gameObject()->AddComponent<engine::ParticleSystem>();
        ps->playOnAwake = false;
        ps->looping = false;
        ps->rateOverTime = 0.f;
        ps->simulationSpace = engine::ParticleSpace::World;
        clashParticles = ps;
    }
}

void EffectsManager::OnDestroy() {
    Runner::OnRunnerDied.Remove(
        this, static_cast<void (EffectsManager::*)(Runner*)>(&EffectsManager::PlaySplashParticle));
    Enemy::OnEnemyDied.Remove(this, &EffectsManager::PlayEnemySplashParticle);
    Enemy::OnClash.Remove(this, &EffectsManager::PlayClash);
    Enemy::OnPairLost.Remove(this, &EffectsManager::PlayPairLost);
}

void EffectsManager::PlaySplashParticle(Runner* runner) {
    if (!runner) return;
    PlaySplashParticle(runner->transform()->position(), runner->GetColor());
}

void EffectsManager::PlaySplashParticle(glm::vec3 position, glm::vec4 color) {
    Splash(runnerSplashParticles.Get(), position, color);
}

void EffectsManager::PlayEnemySplashParticle(glm::vec3 position, glm::vec4 color) {
    Splash(enemySplashParticles.Get(), position, color);
}

void EffectsManager::Splash(engine::ParticleSystem* system, glm::vec3 position, glm::vec4 color) {
    if (!system) return;
    system->transform()->SetPosition(position + glm::vec3(0.f, kSplashLift, 0.f));
    system->startColor = color;
    // The template's bursts come out at once, here and in this colour: several deaths in one
    // frame (a saw through the crowd) each get their own splash, where playing would restart
    // one emitter that is already busy, or start it later at the last victim's place.
    int burst = 0;
    for (const engine::ParticleBurst& b : system->bursts) burst += std::max(0, b.count);
    if (burst > 0)
        system->Emit(burst);
    else
        system->Play();
}

void EffectsManager::PlayClash(glm::vec3 position, glm::vec4 enemyColor, glm::vec4 runnerColor) {
    const ClashLook& k = clashLook;
    for (int i = 0; i < 2 * std::max(0, k.sparksPerSide); ++i) {
        const float speed =
            k.sparkSpeedMin + (k.sparkSpeedMax - k.sparkSpeedMin) * engine::Random::EffectValue();
        const float life = k.sparkLifeMin + (k.sparkLifeMax - k.sparkLifeMin) * engine::Random::EffectValue();
        AddParticle(position, RandomDirection(0.2f) * speed, i % 2 == 0 ? enemyColor : runnerColor,
                    k.sparkSize, life);
    }
}

void EffectsManager::PlayPairLost(glm::vec3 position, glm::vec4 enemyColor, glm::vec4 runnerColor) {
    const ClashLook& k = clashLook;
    AddParticle(position, glm::vec3(0.f), glm::vec4(1.f), k.flashSize, k.flashLife);
    for (int i = 0; i < std::max(0, k.puffParticles); ++i) {
        const glm::vec4 side = i % 2 == 0 ? enemyColor : runnerColor;
        const glm::vec4 color(glm::mix(glm::vec3(side), glm::vec3(1.f), k.puffWhiten), 1.f);
        const float speed =
            k.puffSpeedMin + (k.puffSpeedMax - k.puffSpeedMin) * engine::Random::EffectValue();
        const float size = k.puffSizeMin + (k.puffSizeMax - k.puffSizeMin) * engine::Random::EffectValue();
        AddParticle(position, RandomDirection(0.5f) * speed, color, size, k.puffLife);
    }
}

void EffectsManager::AddParticle(glm::vec3 position, glm::vec3 velocity, glm::vec4 color, float size,
                                 float life) {
    engine::ParticleSystem* system = clashParticles.Get();
    if (!system) return;
    system->gravityModifier = clashLook.gravity;
    system->maxParticles = std::clamp(clashLook.maxParticles, 0, kMaxClashParticles);
    std::vector<engine::Particle>& live = system->EditParticles();
    // A fight through a huge crowd stops adding sparks at the cap rather than growing without end.
    if (live.size() >= static_cast<size_t>(system->maxParticles)) return;
    engine::Particle p;
    p.position = position;
    p.velocity = velocity;
    p.color = color;
    p.size = size;
    p.remainingLifetime = p.startLifetime = life;
    p.id = nextParticleId_++;
    live.push_back(p);
}

glm::vec3 EffectsManager::RandomDirection(float minUp) {
    // Out to every side and upwards, never into the road.
    const float a = 6.2831853f * engine::Random::EffectValue();
    const float up = minUp + (1.f - minUp) * engine::Random::EffectValue();
    const float flat = std::sqrt(std::max(0.f, 1.f - up * up));
    return {flat * std::cos(a), up, flat * std::sin(a)};
}
