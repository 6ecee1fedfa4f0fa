/*
 * Builds scene content out of unit meshes. Part applies centre and size to the transform as given,
 * so callers pass raw numbers through Size and Finite first, whereas Burst sanitises its numeric
 * settings itself. Part hangs a new child under the parent and puts mesh and material on it; its
 * name-based form looks the mesh up in MeshLibrary first. ToothedDisc generates its geometry
 * through PartTriangle, which settles the winding, and makes a new mesh on each call, so a caller
 * wanting many equal discs should keep and share one.
 */
#include "platform/render/PartBuilder.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshLibrary.h"
#include "platform/render/MeshRenderer.h"

namespace engine {
namespace {

constexpr float kPartPi = 3.14159265f;

// Appends a triangle wound so that it faces `outward`, with the given corner normals.
void PartTriangle(std::vector<Vertex>& v, std::vector<uint32_t>& idx, const Vertex& a, Vertex b, Vertex c,
                  const glm::vec3& outward) {
    // A cross product pointing against `outward` means the corners run the wrong way round;
    // swapping two whole vertices turns the triangle over while each normal stays with its
    // position.
    if (glm::dot(glm::cross(b.position - a.position, c.position - a.position), outward) < 0.f)
        std::swap(b, c);
    // Taken before the insert, so it indexes the first of the three new vertices. Corners are
    // never shared between triangles.
    const auto base = static_cast<uint32_t>(v.size());
    v.insert(v.end(), {a, b, c});
    idx.insert(idx.end(), {base, base + 1, base + 2});
}

}  // namespace

std::shared_ptr<Mesh> PartBuilder::ToothedDisc(int teeth) {
    const int n = std::clamp(teeth, kMinTeeth, kMaxTeeth);
    // The rim: per tooth a valley point and, a little further round, its tip.
    std::vector<glm::vec2> rim;
    for (int i = 0; i < n; ++i) {
        const float a0 = 2.f * kPartPi * float(i) / float(n);
        // The tip sits a fifth of the way to the next valley. With 10 teeth, valleys are 36
        // degrees apart and the tip comes 7.2 degrees after its valley: a steep rise, then a 28.8
        // degree slope back.
        const float a1 = 2.f * kPartPi * (float(i) + 0.2f) / float(n);
        rim.push_back(kToothValley * glm::vec2(std::cos(a0), std::sin(a0)));
        rim.push_back(0.5f * glm::vec2(std::cos(a1), std::sin(a1)));
    }
    std::vector<Vertex> v;
    std::vector<uint32_t> idx;
    const float hz = 0.5f;
    for (float side : {-1.f, 1.f}) {
        const glm::vec3 face(0.f, 0.f, side);
        // Blades are far thinner than wide, so the scale that sizes the part flattens normals
        // towards the rim: a small radial lean here becomes a clear bevel on the blade.
        auto bevel = [&](glm::vec2 p) { return glm::normalize(glm::vec3(0.06f * glm::normalize(p), side)); };
        for (size_t i = 0; i < rim.size(); ++i) {
            // The modulo joins the last rim point to the first and closes the outline.
            const glm::vec2 p = rim[i], q = rim[(i + 1) % rim.size()];
            // The inner ring keeps the rim's angles at a radius below kToothValley, so the bevel
            // has width even at the valleys.
            const glm::vec2 pi = glm::normalize(p) * kBevelInner, qi = glm::normalize(q) * kBevelInner;
            PartTriangle(v, idx, {{0.f, 0.f, side * hz}, face}, {{pi, side * hz}, face},
                         {{qi, side * hz}, face}, face);
            // Same positions as the flat face's corners but with leaning normals; the duplicates
            // keep a crisp shading edge between face and bevel.
            const Vertex ip{{pi, side * hz}, bevel(pi)}, iq{{qi, side * hz}, bevel(qi)};
            const Vertex op{{p, side * hz}, bevel(p)}, oq{{q, side * hz}, bevel(q)};
            PartTriangle(v, idx, ip, op, oq, face);
            PartTriangle(v, idx, ip, oq, iq, face);
        }
    }
    for (size_t i = 0; i < rim.size(); ++i) {
        const glm::vec2 p = rim[i], q = rim[(i + 1) % rim.size()];
        const glm::vec2 e = q - p;
        // The rim runs counterclockwise, so an edge turned clockwise points away from the disc:
        // from (1,0) to (0,1), e is (-1,1) and the normal leans along (1,1).
        const glm::vec3 out = glm::normalize(glm::vec3(e.y, -e.x, 0.f));
        const Vertex a{{p, -hz}, out}, b{{q, -hz}, out}, c{{q, hz}, out}, d{{p, hz}, out};
        PartTriangle(v, idx, a, b, c, out);
        PartTriangle(v, idx, a, c, d, out);
    }
    auto mesh = std::make_shared<Mesh>("ToothedDisc" + std::to_string(n));
    // Each triangle added three vertices and three matching indices, so the data meets SetData's
    // conditions and the result needs no check.
    mesh->SetData(std::move(v), std::move(idx));
    return mesh;
}

float PartBuilder::Size(float v) {
    // Finiteness is tested first because std::max would let infinity or NaN through. -2 gives 2,
    // and 0 gives 0.01.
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
    // A given material is shared as it is; shader, name and colour then have no effect.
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
    // An unknown name yields a null mesh; the child and its renderer are still created.
    return Part(name, MeshLibrary::Find(meshName), parent, center, size, material);
}

ParticleSystem* PartBuilder::Burst(GameObject* go, const BurstSettings& s) {
    auto* ps = go->AddComponent<ParticleSystem>();
    // Not on awake: it would start when it went live outside a template build.
    ps->playOnAwake = false;
    ps->looping = false;
    ps->duration = Size(s.duration);
    // With no steady rate, the burst at time 0 is the only emission set here.
    ps->rateOverTime = 0.f;
    const int n = std::clamp(s.count, 0, kMaxBurstParticles);
    ps->bursts = {ParticleBurst{0.f, n}};
    // A count of zero still leaves room for one particle, so the limit is never zero.
    ps->maxParticles = std::max(n, 1);
    ps->startLifetime = ParticleRange(Size(s.lifetime));
    // Speeds go through Finite, not Size, so zero and negative values survive and only NaN or
    // infinity becomes 0.
    ps->startSpeed = ParticleRange(Finite(s.speedMin), Finite(s.speedMax));
    ps->startSize = ParticleRange(Size(s.sizeMin), Size(s.sizeMax));
    ps->gravityModifier = Finite(s.gravity);
    ps->startColor = s.color;
    ps->shape = s.shape;
    ps->simulationSpace = ParticleSpace::World;
    ps->Stop(true);
    return ps;
}

}  // namespace engine
