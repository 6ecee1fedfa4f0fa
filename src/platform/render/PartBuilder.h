// Scene content built from unit meshes, one way for every factory: a part scaled to size on a
// child of its own, a material made only where none was given, a one-shot particle burst, and
// the sanitising every factory applies to designer values (sizes, layers, non-finite numbers).
#pragma once
#include <glm/glm.hpp>
#include <memory>

#include "platform/render/ParticleSystem.h"

namespace engine {

class GameObject;
class Material;
class Mesh;
class MeshRenderer;
class Transform;

struct BurstSettings {
    int count = 10;
    float duration = 1.f;
    float lifetime = 1.f;
    float speedMin = 1.f, speedMax = 1.f;
    float sizeMin = 0.1f, sizeMax = 0.1f;
    float gravity = 0.f;
    glm::vec4 color{1.f};
    ParticleShape shape = ParticleShape::Cone;
};

class PartBuilder {
  public:
    static constexpr float kMinSize = 0.01f;
    static constexpr int kMaxBurstParticles = 5000;

    // |v|, and at least kMinSize; NaN and infinity read as kMinSize.
    static float Size(float v);
    static float Finite(float v, float fallback = 0.f);
    static int Layer(int layer);  // one of the 32 physics layers

    static std::shared_ptr<Material> MaterialOr(const std::shared_ptr<Material>& given, const char* shader,
                                                const char* name, const glm::vec4& color);
    // A unit mesh scaled to `size` on its own child, so colliders on the parent stay unscaled.
    static MeshRenderer* Part(const char* name, std::shared_ptr<Mesh> mesh, Transform* parent,
                              const glm::vec3& center, const glm::vec3& size,
                              const std::shared_ptr<Material>& material);
    // The same with a mesh of the mesh library.
    static MeshRenderer* Part(const char* name, const char* meshName, Transform* parent,
                              const glm::vec3& center, const glm::vec3& size,
                              const std::shared_ptr<Material>& material);
    // A toothed disc of radius 0.5 (tooth tips) in the x-y plane, one unit thick along z: a flat
    // face, a bevelled rim whose normals lean outwards so it shades unlike the face, and `teeth`
    // (clamped to [kMinTeeth, kMaxTeeth]) teeth that rise steeply and slope back, so a spin reads.
    static constexpr int kMinTeeth = 3;
    static constexpr int kMaxTeeth = 64;
    static constexpr float kToothValley = 0.41f;  // radius between teeth
    static constexpr float kBevelInner = 0.34f;   // where the flat face turns into the bevel
    static std::shared_ptr<Mesh> ToothedDisc(int teeth);
    // A burst that waits to be played (not on awake, not looping), in world space, at most
    // kMaxBurstParticles strong.
    static ParticleSystem* Burst(GameObject* go, const BurstSettings& settings);
};

}  // namespace engine
