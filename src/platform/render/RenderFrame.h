// Everything one frame draws, collected from the scene by RenderWorld and handed to the render
// backend. Pointers and views in it are valid only while the backend's Draw runs.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <span>
#include <string_view>
#include <vector>

#include "platform/render/ParticleSystem.h"
#include "platform/render/Text3D.h"

namespace engine {

class Camera;
class Material;
class Mesh;

struct RenderInstance {
    glm::mat4 model{1.f};
    glm::vec4 color{1.f};  // the renderer's material _BaseColor
    // From the renderer's Animator: x = the pose parameter, y = time, z = time since the state changed,
    // w = 1 when there is an animator (0: draw the rest pose).
    glm::vec4 pose{0.f};
};

// One instanced draw: instances [firstInstance, firstInstance + instanceCount) of the frame.
struct RenderBatch {
    const Mesh* mesh = nullptr;
    // The first renderer's material; every instance shares all of it but _BaseColor.
    const Material* material = nullptr;
    int shaderId = 0;
    bool transparent = false;
    // A blob shadow under each instance (Material::blobShadow); all such batches of a frame
    // are drawn as one.
    bool blobShadow = false;
    // Drawn into the sun's shadow map: opaque, lit, not blob-shadowed, and the material allows it.
    bool castsShadow = false;
    // Darkened where the sun's shadow map says so: opaque and lit; crowds keep their blob.
    bool receivesShadow = false;
    uint32_t firstInstance = 0;
    uint32_t instanceCount = 0;
};

struct RenderView {
    const Camera* camera = nullptr;
    glm::mat4 view{1.f};
    glm::mat4 projection{1.f};
    glm::vec3 position{0.f};
    glm::vec4 backgroundColor{0.f, 0.f, 0.f, 1.f};
    float depth = 0.f;
};

struct RenderLight {
    glm::vec3 direction{0.f, 0.f, 1.f};
    glm::vec4 color{1.f};
    float intensity = 1.f;
};

struct RenderText {
    std::string_view text;
    glm::vec3 position{0.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};  // ignored when faceCamera
    glm::vec4 color{1.f};
    float fontSize = 1.f;
    Text3DAlignment alignment = Text3DAlignment::Center;
    bool faceCamera = true;
};

struct RenderParticles {
    const ParticleSystem* system = nullptr;
    std::span<const Particle> particles;
    glm::mat4 toWorld{1.f};    // simulation space to world (or screen pixels)
    bool screenSpace = false;  // draw after the UI, in pixels
    ParticleSprite sprite = ParticleSprite::Disc;
};

struct RenderEnvironment {
    glm::vec4 ambientColor{0.f};
    bool fog = false;
    glm::vec4 fogColor{0.f};
    float fogStart = 0.f;
    float fogEnd = 0.f;
    bool skyGradient = false;
    glm::vec4 skyTopColor{0.f};
    glm::vec4 skyBottomColor{0.f};
};

struct RenderStats {
    int batches = 0;
    int instances = 0;
    int64_t triangles = 0;
    int texts = 0;
    int particleSystems = 0;
    int particles = 0;
    int blobShadows = 0;  // instances of blob-shadowed batches
    int shadowCasterBatches = 0;
};

struct RenderFrame {
    int frameCount = 0;             // Time::frameCount when collected
    std::vector<RenderView> views;  // ascending depth; views.front() is Camera::main()
    std::vector<RenderLight> lights;
    RenderEnvironment environment;
    // Opaque batches first, then transparent ones, each group in order of first appearance.
    std::vector<RenderBatch> batches;
    std::vector<RenderInstance> instances;
    std::vector<RenderText> texts;
    std::vector<RenderParticles> particles;
    RenderStats stats;

    // Keeps capacity, so a steady scene collects without allocating.
    void Clear() {
        views.clear();
        lights.clear();
        batches.clear();
        instances.clear();
        texts.clear();
        particles.clear();
        stats = RenderStats{};
    }
};

}  // namespace engine
