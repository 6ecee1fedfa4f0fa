/*
 * Turns designer numbers into scene objects and keeps no state between calls. Burst cleans its own
 * numeric settings through the helpers here, but Part writes centre and size to the transform
 * unchanged, so those must be cleaned before the call. Naming a mesh instead of passing one only
 * adds a library lookup.
 */
#include "platform/render/PartBuilder.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/GameObject.h"
#include "platform/render/Material.h"
#include "platform/render/MeshLibrary.h"
#include "platform/render/MeshRenderer.h"

namespace engine {

float PartBuilder::Size(float v) {
    // The finite test must come first, since std::max would pass NaN and infinity through. So -2
    // gives 2, and 0 gives 0.01.
    return std::isfinite(v) ? std::max(std::fabs(v), kMinSize) : kMinSize;
}

float PartBuilder::Finite(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

int PartBuilder::Layer(int layer) {
    return std::clamp(layer, 0, 31);
}

std::shared_ptr<Material> PartBuilder::MaterialOr(const std::shared_ptr<Material>& given, const char* shader,
                                                  const char* name, const glm::vec4& color) {
    // A given material is returned as is and stays shared; shader, name and colour are then
    // ignored.
    if (given) return given;
    auto m = std::make_shared<Material>(shader, name);
    m->SetColor(color);
    return m;
}

MeshRenderer* PartBuilder::Part(const char* name, std::shared_ptr<Mesh> mesh, Transform* parent,
                                const glm::vec3& center, const glm::vec3& size,
                                const std::shared_ptr<Material>& material) {
    auto* go = GameObject::Create(name, parent);
    go->transform()->SetLocalPosition(center);
    go->transform()->SetLocalScale(size);
    auto* r = go->AddComponent<MeshRenderer>();
    r->mesh = std::move(mesh);
    r->sharedMaterial = material;
    return r;
}

MeshRenderer* PartBuilder::Part(const char* name, const char* meshName, Transform* parent,
                                const glm::vec3& center, const glm::vec3& size,
                                const std::shared_ptr<Material>& material) {
    // An unknown mesh name still creates the child and its renderer, with a null mesh.
    return Part(name, MeshLibrary::Find(meshName), parent, center, size, material);
}

ParticleSystem* PartBuilder::Burst(GameObject* go, const BurstSettings& s) {
    auto* ps = go->AddComponent<ParticleSystem>();
    // Not on awake: it would start when it went live outside a template build.
    ps->playOnAwake = false;
    ps->looping = false;
    ps->duration = Size(s.duration);
    ps->rateOverTime = 0.f;
    const int n = std::clamp(s.count, 0, kMaxBurstParticles);
    ps->bursts = {ParticleBurst{0.f, n}};
    // The cap matches the burst, so emitting again while 4 of 10 particles live adds at most 6.
    ps->maxParticles = std::max(n, 1);
    ps->startLifetime = ParticleRange(Size(s.lifetime));
    ps->startSpeed = ParticleRange(Finite(s.speedMin), Finite(s.speedMax));
    ps->startSize = ParticleRange(Size(s.sizeMin), Size(s.sizeMax));
    ps->gravityModifier = Finite(s.gravity);
    ps->startColor = s.color;
    ps->shape = s.shape;
    ps->simulationSpace = ParticleSpace::World;
    // Undoes a Play from OnEnable, which may run inside AddComponent while playOnAwake still has
    // its default of true.
    ps->Stop(true);
    return ps;
}

}  // namespace engine
