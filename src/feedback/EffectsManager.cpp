// Splash effects on runner and enemy deaths.
#include "feedback/EffectsManager.h"

#include <algorithm>

#include "level/Enemy.h"
#include "platform/core/Transform.h"
#include "platform/render/ParticleSystem.h"
#include "squad/Runner.h"

void EffectsManager::Awake() {
    Runner::OnRunnerDied.Add(
        this, static_cast<void (EffectsManager::*)(Runner*)>(&EffectsManager::PlaySplashParticle));
    Enemy::OnEnemyDied.Add(this, &EffectsManager::PlayEnemySplashParticle);
}

void EffectsManager::OnDestroy() {
    Runner::OnRunnerDied.Remove(
        this, static_cast<void (EffectsManager::*)(Runner*)>(&EffectsManager::PlaySplashParticle));
    Enemy::OnEnemyDied.Remove(this, &EffectsManager::PlayEnemySplashParticle);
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
