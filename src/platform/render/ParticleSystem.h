// A particle emitter simulated by the engine itself, headless too, because game code reads and
// rewrites live particles (the coin flight steers its coins to the coin icon).
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Event.h"

namespace engine {

struct Particle {
    glm::vec3 position{0.f};  // in the system's simulation space
    glm::vec3 velocity{0.f};
    glm::vec4 color{1.f};
    float size = 1.f;
    float remainingLifetime = 0.f;  // removed at the next step once <= 0
    float startLifetime = 0.f;
    // The sprite's turn about its own vertical axis, radians: a coin sprite shows its face at 0
    // and its edge at a quarter turn. Set by whoever animates the sprite.
    float spin = 0.f;
    // Unique within its system (in emission order), so game code can follow one particle
    // across steps even when others die and the list closes up.
    uint32_t id = 0;
};

struct ParticleBurst {
    float time = 0.f;  // seconds into the cycle; at or past duration means at its end
    int count = 0;
};

// A value drawn uniformly between two bounds per particle; one number means a constant.
struct ParticleRange {
    float min = 0.f;
    float max = 0.f;
    ParticleRange(float value = 0.f) : min(value), max(value) {}
    ParticleRange(float lo, float hi) : min(lo), max(hi) {}
};

// World: particles stay where they were born when the emitter moves. Local: they move with it.
enum class ParticleSpace { Local, World };
// Where new particles head: any direction, within shapeAngle of the emitter's forward (+z),
// or in the emitter's XY plane (bursts drawn on the screen).
enum class ParticleShape { Sphere, Cone, Circle };
// What each particle is drawn as: a soft disc, or a gold coin that turns with Particle::spin.
enum class ParticleSprite { Disc, Coin };

class ParticleSystem final : public Component {
  public:
    float duration = 5.f;  // one emission cycle, seconds
    bool looping = true;
    bool playOnAwake = true;
    ParticleRange startLifetime{5.f};
    ParticleRange startSpeed{5.f};
    ParticleRange startSize{1.f};
    glm::vec4 startColor{1.f};
    float gravityModifier = 0.f;  // times Physics::gravity
    int maxParticles = 1000;
    ParticleSpace simulationSpace = ParticleSpace::Local;
    // Drawn over the UI; positions, sizes and speeds are then screen pixels (bottom-left origin)
    // and gravity is Physics::gravity × gravityModifier in pixels per second squared.
    bool screenSpace = false;
    bool useUnscaledTime = false;  // keeps running while the game is paused by timeScale 0
    float rateOverTime = 10.f;     // particles per second while emitting
    std::vector<ParticleBurst> bursts;
    ParticleShape shape = ParticleShape::Cone;
    float shapeAngle = 25.f;  // cone half-angle, degrees
    float shapeRadius = 0.f;  // particles start up to this far from the emitter
    ParticleSprite sprite = ParticleSprite::Disc;

    // Starts emitting from the beginning of a cycle; no effect while already playing.
    void Play();
    // Ends emission; live particles carry on and die out unless clear is set.
    void Stop(bool clear = false);
    void Clear();
    // Emits at once, playing or not, up to maxParticles.
    void Emit(int count);

    // True from Play until emission has ended and the last particle has died
    // (false at once after Stop).
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    bool isAlive() const { return emitting_ || !particles_.empty(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    // The id the next emitted particle will get.
    uint32_t nextParticleId() const { return nextId_; }
    float time() const { return time_; }  // position in the current cycle

    // Copies the live particles into out (resized to fit); returns their count.
    int GetParticles(std::vector<Particle>& out) const;
    // Replaces the live particles (beyond maxParticles are dropped). Particles removed this way
    // do not count as died.
    void SetParticles(const std::vector<Particle>& in);
    const std::vector<Particle>& particles() const { return particles_; }
    // The live particles themselves, for a pass that moves, recolours or drops thousands of them
    // without copying them out and back. Hold it only while nothing can emit into or destroy
    // this system (no calls out).
    std::vector<Particle>& EditParticles() { return particles_; }

    // Particles that ran out of lifetime, as opposed to ones the game removed itself.
    uint64_t diedCount() const { return died_; }
    // Raised after a step for each particle that ran out of lifetime, with its last state.
    Event<const Particle&> onParticleDied;

    // Maps simulation space to world (or screen) space: identity for World.
    glm::mat4 simulationToWorld() const;

    // One simulation step: age and move the particles, remove the dead, emit.
    void Simulate(float dt);
    // Steps every live system once (frame step 6, after routines).
    static void TickAll();
    static const std::vector<ParticleSystem*>& Live();

    void OnEnable() override;
    void OnDisable() override;
    ~ParticleSystem() override;

  private:
    void Unlist();
    void EmitOne(const glm::vec3& origin, const glm::quat& rotation);
    void RunEmission(float dt);

    std::vector<Particle> particles_;
    std::vector<Particle> justDied_;
    float time_ = 0.f;
    double rateCarry_ = 0.0;
    uint64_t died_ = 0;
    uint32_t nextId_ = 0;
    bool playing_ = false;
    bool emitting_ = false;
    int liveIndex_ = -1;  // place in the live list, -1 when not in it; every runner carries an idle burst
};

}  // namespace engine
