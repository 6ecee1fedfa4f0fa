// Death splashes: one reused particle system per kind of victim, moved to where it died and
// tinted with its colour. Fights: sparks in both sides' colours where an enemy meets its runner,
// and a flash and a puff where the pair is lost, all in one system on the manager's object.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class ParticleSystem;
}

class Runner;

// How a fight looks: counts per event (bounded by the system's maxParticles), speeds in units
// per second, sizes in units, lives in seconds.
struct ClashLook {
    int sparksPerSide = 10;
    float sparkSpeedMin = 1.5f, sparkSpeedMax = 3.2f;
    float sparkSize = 0.13f;
    float sparkLifeMin = 0.3f, sparkLifeMax = 0.5f;
    int puffParticles = 6;
    float puffSpeedMin = 0.3f, puffSpeedMax = 0.8f;
    float puffSizeMin = 0.22f, puffSizeMax = 0.34f;
    float puffLife = 0.45f;
    float puffWhiten = 0.55f;  // share of white mixed into the two colours
    float flashSize = 0.9f;
    float flashLife = 0.12f;
    float gravity = 0.5f;  // times Physics::gravity: sparks arc, puffs barely sink
    int maxParticles = 3000;
};

class EffectsManager : public engine::Component {
  public:
    // Scene settings.
    engine::Ref<engine::ParticleSystem> runnerSplashParticles;
    engine::Ref<engine::ParticleSystem> enemySplashParticles;
    // Made in Awake when the scene gives none.
    engine::Ref<engine::ParticleSystem> clashParticles;
    ClashLook clashLook;

    // Just above the ground, so the splash is not buried in the road.
    static constexpr float kSplashLift = 0.01f;
    static constexpr int kMaxClashParticles = 20000;

    void Awake() override;
    void OnDestroy() override;

    void PlaySplashParticle(Runner* runner);
    void PlaySplashParticle(glm::vec3 position, glm::vec4 color);
    void PlayEnemySplashParticle(glm::vec3 position, glm::vec4 color);
    // Sparks of both colours flying out from the contact point.
    void PlayClash(glm::vec3 position, glm::vec4 enemyColor, glm::vec4 runnerColor);
    // A white flash and a soft puff of both colours where a pair vanishes.
    void PlayPairLost(glm::vec3 position, glm::vec4 enemyColor, glm::vec4 runnerColor);

  private:
    static void Splash(engine::ParticleSystem* system, glm::vec3 position, glm::vec4 color);
    // Particles are written straight into the system, drawn from the effects' stream: the game's
    // own numbers also deal gameplay (random gate bonuses), and how many sparks a fight shows must
    // not change what the next gate offers.
    void AddParticle(glm::vec3 position, glm::vec3 velocity, glm::vec4 color, float size, float life);
    static glm::vec3 RandomDirection(float minUp);

    uint32_t nextParticleId_ = 0;
};
