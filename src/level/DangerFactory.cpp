// Procedural dangers: a toothed blade and a cone made here, boxes from the mesh library, each
// part scaled on its own child so colliders stay unscaled and shared materials batch.
#include "level/DangerFactory.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "level/CircularSaw.h"
#include "level/Enemy.h"
#include "level/GroupSpawner.h"
#include "level/SpikeRise.h"
#include "level/Spike_Move.h"
#include "platform/core/GameObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Animator.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshLibrary.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/PartBuilder.h"

namespace {

// The blade's face marks, in blade radii: the hub's diameter, the slots' place and size.
constexpr float kSawHubShare = 0.45f;
constexpr int kSawSlots = 3;
// With a length of 0.3, a slot centred at 0.45 covers 0.3 to 0.6 of the blade's radius. The hub
// ends at 0.225, so the slots stay clear of it.
constexpr float kSawSlotRadius = 0.45f;
constexpr float kSawSlotLength = 0.3f;
constexpr float kSawSlotWidth = 0.08f;

using engine::PartBuilder;

// Adds three vertices of its own per triangle, all with the face normal, so edges stay sharp
// instead of being smoothed across neighbours. The corner order decides which way the normal
// points, and the corners must not lie on one line, or there is no normal to normalize.
void DfTriangle(std::vector<engine::Vertex>& v, std::vector<uint32_t>& idx, glm::vec3 a, glm::vec3 b,
                glm::vec3 c) {
    const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
    // Taken before the vertices are pushed, so the new indices point at this triangle's corners.
    const auto base = static_cast<uint32_t>(v.size());
    for (const glm::vec3& p : {a, b, c}) v.push_back(engine::Vertex{p, n});
    idx.insert(idx.end(), {base, base + 1, base + 2});
}

}  // namespace

// The count is clamped before the name is made, so all requests above kMaxTeeth share one library
// entry. Blades with the same tooth count share one mesh, and editing a returned mesh would change
// every saw that uses it.
std::shared_ptr<engine::Mesh> DangerFactory::SawBladeMesh(int teeth) {
    const int n = std::clamp(teeth, PartBuilder::kMinTeeth, kMaxTeeth);
    const std::string name = "SawBlade" + std::to_string(n);
    if (auto m = engine::MeshLibrary::Find(name)) return m;
    auto mesh = PartBuilder::ToothedDisc(n);
    mesh->name = name;
    engine::MeshLibrary::Register(name, mesh);
    return mesh;
}

std::shared_ptr<engine::Mesh> DangerFactory::SawHubMesh() {
    if (auto m = engine::MeshLibrary::Find("SawHub")) return m;
    std::vector<engine::Vertex> v;
    std::vector<uint32_t> idx;
    // Unit blade space (radius 0.5, one thick): a hub that bulges out of both faces, and dark
    // slots through the face, spaced unevenly to the teeth: a round blade looks the same at every
    // angle, the slots show it turning even when the teeth blur.
    auto append = [&](const engine::Mesh& shape, glm::vec3 center, glm::vec3 scale, float angle) {
        const glm::quat turn = glm::angleAxis(angle, glm::vec3(0.f, 0.f, 1.f));
        // Each shape's own indices start at 0, so they are shifted by the number of vertices
        // already merged.
        const auto base = static_cast<uint32_t>(v.size());
        for (engine::Vertex x : shape.vertices()) {
            // The order matters: scale in the shape's own axes, then turn, then move into place.
            // Scaling after the turn would skew the slots that are not aligned with an axis.
            x.position = center + turn * (x.position * scale);
            // Normals are divided by the scale, because an uneven scale would otherwise tilt them
            // off the surface. For the hub's scale (0.225, 0.225, 2.5), a normal of (0.707, 0,
            // 0.707) becomes (3.14, 0, 0.283) before it is normalized, leaning outwards as the
            // stretched side does. No scale component may be 0.
            x.normal = glm::normalize(turn * (x.normal / scale));
            v.push_back(x);
        }
        for (uint32_t i : shape.indices()) idx.push_back(base + i);
    };
    // The hub is 2.5 blade thicknesses deep against the blade's 1, so with a sphere of radius 0.5
    // it stands out 0.75 of a thickness on each face.
    append(*engine::Mesh::Sphere(0.5f, 16, 8), glm::vec3(0.f),
           {kSawHubShare * 0.5f, kSawHubShare * 0.5f, 2.5f}, 0.f);
    const auto box = engine::Mesh::Box(glm::vec3(1.f));
    for (int i = 0; i < kSawSlots; ++i) {
        // Three slots give angles of 0, 120 and 240 degrees. The same angle places the slot and
        // turns it, so its length runs along the radius.
        const float a = 2.f * glm::pi<float>() * float(i) / float(kSawSlots);
        // At 1.4 thicknesses the box passes 0.2 beyond each face, so its ends do not lie in the
        // same plane as the blade's and flicker against it.
        append(*box, glm::vec3(std::cos(a), std::sin(a), 0.f) * (0.5f * kSawSlotRadius),
               {0.5f * kSawSlotLength, 0.5f * kSawSlotWidth, 1.4f}, a);
    }
    auto mesh = std::make_shared<engine::Mesh>("SawHub");
    mesh->SetData(std::move(v), std::move(idx));
    engine::MeshLibrary::Register("SawHub", mesh);
    return mesh;
}

std::shared_ptr<engine::Mesh> DangerFactory::SpikeMesh() {
    if (auto m = engine::MeshLibrary::Find("SpikeCone")) return m;
    // Unit cone: base of radius 0.5 at y = 0, tip at y = 1.
    constexpr int kSides = 10;
    std::vector<engine::Vertex> v;
    std::vector<uint32_t> idx;
    const glm::vec3 tip(0.f, 1.f, 0.f);
    // Each step adds one side triangle and one base triangle, 20 in all. The last step's second
    // angle is the full turn, which closes the ring on the first point.
    for (int i = 0; i < kSides; ++i) {
        const float a0 = 2.f * glm::pi<float>() * float(i) / kSides,
                    a1 = 2.f * glm::pi<float>() * float(i + 1) / kSides;
        const glm::vec3 p(0.5f * std::cos(a0), 0.f, 0.5f * std::sin(a0));
        const glm::vec3 q(0.5f * std::cos(a1), 0.f, 0.5f * std::sin(a1));
        // This corner order makes the side normal point outwards and up; swapping tip and q would
        // turn it inwards. The base triangle below is ordered so that its normal points down.
        DfTriangle(v, idx, p, tip, q);
        DfTriangle(v, idx, p, q, glm::vec3(0.f));
    }
    auto mesh = std::make_shared<engine::Mesh>("SpikeCone");
    mesh->SetData(std::move(v), std::move(idx));
    engine::MeshLibrary::Register("SpikeCone", mesh);
    return mesh;
}

// Three levels keep the motions apart: the track root holds the still slot, Saw carries the
// collider and the patrol, and Blade holds only what spins. The root is returned, so the caller
// places the whole track at once.
engine::GameObject* DangerFactory::BuildSaw(const SawBuildSettings& s, engine::Transform* parent) {
    auto bladeMat = PartBuilder::MaterialOr(s.bladeMaterial, "lit", "SawBlade", s.bladeColor);
    auto hubMat = PartBuilder::MaterialOr(s.hubMaterial, "lit", "SawHub", s.hubColor);
    auto slotMat = PartBuilder::MaterialOr(s.slotMaterial, "lit", "SawSlot", s.slotColor);
    const float r = PartBuilder::Size(s.radius), thick = PartBuilder::Size(s.thickness);
    const float minX = PartBuilder::Finite(s.minX), maxX = PartBuilder::Finite(s.maxX);
    // The fallback of half the radius leaves part of the blade below the road: with a radius of 1
    // it reaches from -0.5 to 1.5.
    const float cy = PartBuilder::Finite(s.centerHeight, r * 0.5f);

    auto* root = engine::GameObject::Create("SawTrack", parent);
    // The slot the blade runs in: from end to end plus the blade's reach, just above the road.
    const float span = std::fabs(maxX - minX) + 2.f * r;
    // With ends at -2 and 2 and a radius of 0.5, the span is 5, centred on 0. The absolute value
    // keeps the span positive if the ends are given in reverse. At 0.01 high and centred at 0.005,
    // the strip rests on y = 0.
    PartBuilder::Part("Slot", engine::MeshLibrary::Find("Box"), root->transform(),
                      {(minX + maxX) * 0.5f, 0.005f, 0.f}, {span, 0.01f, PartBuilder::Size(s.slotWidth)},
                      slotMat);

    auto* saw = engine::GameObject::Create("Saw", root->transform());
    saw->SetLayer(PartBuilder::Layer(s.obstacleLayer));
    saw->transform()->SetLocalPosition({minX, 0.f, 0.f});
    // Only the part above the road can be touched; the box spans the blade's width there.
    auto* box = saw->AddComponent<engine::BoxCollider>();
    const float top = cy + r;
    // The box runs from the road to the blade's top: a centre at 0.5 and a radius of 1 give a
    // height of 1.5 centred at 0.75. A depth of at least 0.3 keeps a very thin blade from having
    // an equally thin collider.
    box->SetSize({2.f * r, top, std::max(thick, 0.3f)});
    box->SetCenter({0.f, top * 0.5f, 0.f});

    // CircularSaw turns this object about its own position, so it must sit at the blade's centre
    // for the disc and hub to spin in place.
    auto* blade = engine::GameObject::Create("Blade", saw->transform());
    blade->transform()->SetLocalPosition({0.f, cy, 0.f});
    PartBuilder::Part("Disc", SawBladeMesh(s.teeth), blade->transform(), glm::vec3(0.f),
                      {2.f * r, 2.f * r, thick}, bladeMat);
    // The hub and its slots share the hub's colour and one mesh, in the blade's own units.
    PartBuilder::Part("Hub", SawHubMesh(), blade->transform(), glm::vec3(0.f), {2.f * r, 2.f * r, thick},
                      hubMat);

    auto* mover = saw->AddComponent<CircularSaw>();
    mover->renderer = blade;
    mover->rotationSpeed = PartBuilder::Finite(s.rotationSpeed);
    mover->minMaxX = {minX, maxX};
    // A negative duration is brought up to 0.
    mover->patrolDuration = std::max(0.f, PartBuilder::Finite(s.patrolDuration));
    return root;
}

// Collider, rise and patrol all sit on the root, beside the plate and cones as its children, so
// moving the root carries the whole strip along.
engine::GameObject* DangerFactory::BuildSpikes(const SpikeBuildSettings& s, engine::Transform* parent) {
    auto spikeMat = PartBuilder::MaterialOr(s.spikeMaterial, "lit", "Spike", s.spikeColor);
    auto plateMat = PartBuilder::MaterialOr(s.plateMaterial, "lit", "SpikePlate", s.plateColor);
    const float w = PartBuilder::Size(s.width), d = PartBuilder::Size(s.depth),
                h = PartBuilder::Size(s.spikeHeight), ph = PartBuilder::Size(s.plateHeight);
    // At least one spike, since the width is divided by this count below.
    const int n = std::clamp(s.spikes, 1, kMaxSpikes);

    auto* root = engine::GameObject::Create("Spikes", parent);
    root->SetLayer(PartBuilder::Layer(s.obstacleLayer));
    auto* box = root->AddComponent<engine::BoxCollider>();
    // Covers the plate and the cones at their full height.
    box->SetSize({w, ph + h, d});
    box->SetCenter({0.f, (ph + h) * 0.5f, 0.f});
    PartBuilder::Part("Plate", engine::MeshLibrary::Find("Box"), root->transform(), {0.f, ph * 0.5f, 0.f},
                      {w, ph, d}, plateMat);
    const float pitch = w / float(n);
    // The smaller of spacing and depth limits the base, so cones neither overlap nor hang over the
    // plate's edge, and 0.9 leaves a gap between them.
    const float base = std::min(pitch, d) * 0.9f;
    std::vector<engine::Ref<engine::GameObject>> cones;
    // Each cone stands in the middle of its share of the width. With a width of 2 and 4 spikes the
    // spacing is 0.5 and the centres are -0.75, -0.25, 0.25 and 0.75. The cone mesh has its base
    // at 0, so placing it at ph sets it on the plate.
    for (int i = 0; i < n; ++i)
        cones.push_back(PartBuilder::Part("Spike", SpikeMesh(), root->transform(),
                                          {-w * 0.5f + pitch * (float(i) + 0.5f), ph, 0.f}, {base, h, base},
                                          spikeMat)
                            ->gameObject());
    if (s.rise) {
        auto* rise = root->AddComponent<SpikeRise>();
        // The list is moved out here, so it must not be read after this block.
        rise->cones = std::move(cones);
        rise->baseHeight = ph;
        rise->coneHeight = h;
        rise->lowShare = std::clamp(PartBuilder::Finite(s.lowShare, 0.4f), 0.f, 1.f);
        rise->cycle = std::max(0.f, PartBuilder::Finite(s.riseCycle));
        rise->stagger = PartBuilder::Finite(s.riseStagger);
    }
    // Independent of the rise above: a strip may do both, either or neither.
    if (s.patrol) {
        auto* mover = root->AddComponent<Spike_Move>();
        mover->minMaxX = {PartBuilder::Finite(s.minX), PartBuilder::Finite(s.maxX)};
        mover->patrolDuration = std::max(0.f, PartBuilder::Finite(s.patrolDuration));
    }
    return root;
}

engine::GameObject* DangerFactory::BuildEnemy(const EnemyBuildSettings& s, engine::Transform* parent) {
    auto mat = PartBuilder::MaterialOr(s.material, "lit", "Enemy", s.color);
    auto* root = engine::GameObject::Create("Enemy", parent);
    root->SetLayer(PartBuilder::Layer(s.enemyLayer));
    // Moved by its velocity along the road, never by gravity: it has nothing to stand on but
    // the road, and a fall would send its charge past its runner.
    root->AddComponent<engine::Rigidbody>()->useGravity = false;
    auto* col = root->AddComponent<engine::SphereCollider>();
    col->SetRadius(PartBuilder::Size(s.colliderRadius));
    col->SetCenter(s.colliderCenter);

    auto* figure = engine::GameObject::Create("Figure", root->transform());
    auto* anim = figure->AddComponent<engine::Animator>();
    anim->SetInteger("State", 0);
    auto* renderer = figure->AddComponent<engine::MeshRenderer>();
    if (s.mesh) {
        renderer->mesh = s.mesh;
    } else {
        renderer->mesh = engine::MeshLibrary::Find("Sphere");
        // For a sphere one unit across, a scale of 0.6 and a lift of 0.35 put its lowest point
        // 0.05 above the root.
        figure->transform()->SetLocalPosition({0.f, 0.35f, 0.f});
        figure->transform()->SetLocalScale(glm::vec3(0.6f));
    }
    renderer->sharedMaterial = mat;

    auto* enemy = root->AddComponent<Enemy>();
    enemy->runnersLayer = s.runnersLayerMask;
    enemy->detectionDistance = PartBuilder::Size(s.detectionDistance);
    enemy->moveSpeed = std::max(0.f, PartBuilder::Finite(s.moveSpeed));
    enemy->animator = anim;
    enemy->renderer = renderer;
    return root;
}

// Creates no enemies itself: it leaves an empty root whose GroupSpawner holds the template, the
// count and the layout factors.
engine::GameObject* DangerFactory::BuildEnemyGroup(const EnemyGroupBuildSettings& s,
                                                   const engine::Template* enemyTemplate,
                                                   engine::Transform* parent) {
    auto* root = engine::GameObject::Create("EnemyGroup", parent);
    auto* spawner = root->AddComponent<GroupSpawner>();
    spawner->objectToSpawn = enemyTemplate;
    // A negative amount becomes 0, and a huge one stops at the spawner's own limit.
    spawner->amount = std::clamp(s.amount, 0, GroupSpawner::kMaxAmount);
    spawner->parent = root->transform();
    spawner->angleFactor = PartBuilder::Finite(s.angleFactor, 1.f);
    spawner->radiusFactor = PartBuilder::Finite(s.radiusFactor, 0.324f);
    return root;
}
