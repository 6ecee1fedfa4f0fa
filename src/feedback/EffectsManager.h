// Death splashes: one reused particle system per kind of victim, moved to where it died and
// tinted with its colour.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class ParticleSystem;
}

class Runner;

class EffectsManager : public engine::Component {
  public:
    // Scene settings.
    engine::Ref<engine::ParticleSystem> runnerSplashParticles;
    engine::Ref<engine::ParticleSystem> enemySplashParticles;

    // Just above the ground, so the splash is not buried in the road.
    static constexpr float kSplashLift = 0.01f;

    void Awake() override;
    void OnDestroy() override;

    void PlaySplashParticle(Runner* runner);
    void PlaySplashParticle(glm::vec3 position, glm::vec4 color);
    void PlayEnemySplashParticle(glm::vec3 position, glm::vec4 color);

  private:
    static void Splash(engine::ParticleSystem* system, glm::vec3 position, glm::vec4 color);
};
