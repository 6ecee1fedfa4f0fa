// Skin accessories built once per process as meshes in the library and shared materials, so a
// crowd of any size shares one mesh and one material per accessory.
#include "scene/RunnerSkins.h"

#include <cmath>
#include <memory>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/render/Animator.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshLibrary.h"
#include "platform/render/MeshRenderer.h"
#include "scene/RunnerFigure.h"
#include "scene/SceneTemplates.h"
#include "squad/RunnerSkinManager.h"

namespace tumbleguard {
namespace {

// Turns a skin number into a runner object: the plain figure, plus one accessory child for skins
// above 0. The number is an index into the table in RunnerSkinLooks, and the same number picks the
// case in SkinPieces. SkinPieces lists simple shapes placed on the figure, and
// BuildSkinAccessoryMesh bakes them into one mesh in the figure's own coordinates, so the child
// needs no offset. The mesh and material lists are filled for the whole table on first use, and
// UseLazyRunnerSkins hands the builder to the manager.
constexpr float kSkinPi = 3.14159265f;

// One shape of an accessory, applied as scale, then tilt, then move to center. For a sphere,
// center is its middle; for a cone it is the middle of the base, which is also the point it tilts
// about.
struct SkinPiece {
    std::shared_ptr<engine::Mesh> shape;
    glm::vec3 center;
    glm::vec3 scale;
    float tiltZ = 0.f;  // radians about z, for horns and ears
};

// A cone of height 1 and base radius 0.5, base at y = 0.
std::shared_ptr<engine::Mesh> SkinCone() {
    constexpr int kSides = 10;
    std::vector<engine::Vertex> v;
    std::vector<uint32_t> idx;
    for (int i = 0; i < kSides; ++i) {
        const float a0 = 2.f * kSkinPi * static_cast<float>(i) / kSides;
        const float a1 = 2.f * kSkinPi * static_cast<float>(i + 1) / kSides;
        const glm::vec3 p0(0.5f * std::cos(a0), 0.f, 0.5f * std::sin(a0));
        const glm::vec3 p1(0.5f * std::cos(a1), 0.f, 0.5f * std::sin(a1));
        const glm::vec3 tip(0.f, 1.f, 0.f);
        glm::vec3 n = glm::normalize(glm::cross(tip - p0, p1 - p0));
        // The cone narrows upward, so a side's outward normal has a positive y; a negative one
        // would point inward.
        if (n.y < 0.f) n = -n;
        // Each side has its own three vertices with one shared normal, which keeps the faces flat;
        // sharing vertices between sides would need blended normals.
        const auto base = static_cast<uint32_t>(v.size());
        v.push_back({p0, n});
        v.push_back({tip, n});
        v.push_back({p1, n});
        idx.insert(idx.end(), {base, base + 1, base + 2});
        const auto cap = static_cast<uint32_t>(v.size());
        v.push_back({p0, {0.f, -1.f, 0.f}});
        v.push_back({p1, {0.f, -1.f, 0.f}});
        v.push_back({glm::vec3(0.f), {0.f, -1.f, 0.f}});
        idx.insert(idx.end(), {cap, cap + 1, cap + 2});
    }
    auto mesh = std::make_shared<engine::Mesh>("SkinCone");
    mesh->SetData(std::move(v), std::move(idx));
    return mesh;
}

// Returns the pieces in figure units, feet at y = 0. Skin 0 and numbers without a case give an
// empty list.
std::vector<SkinPiece> SkinPieces(int skin) {
    auto sphere = engine::Mesh::Sphere(0.5f, 10, 6);
    auto box = engine::Mesh::Box(glm::vec3(1.f));
    auto cone = SkinCone();
    // Accessories sit on the figure's head and back (RunnerFigure), so they follow its shape.
    const FigureCapsule& head = RunnerFigureShape().head;
    const FigureCapsule& body = RunnerFigureShape().body;
    // The head is an ellipsoid of length 0, so center plus radius is its crown: 0.835 + 0.165 = 1.
    // A head with a length would need that added too.
    const float top = head.center.y + head.radii.y;
    // The figure faces +z, so its back is at the negative side: 0 - 0.14 = -0.14.
    const float back = body.center.z - body.radii.z;
    const float shoulders = body.center.y + body.length;
    std::vector<SkinPiece> p;
    switch (skin) {
        case 1:  // cap: a dome with a visor
            p.push_back({sphere, {0.f, top - 0.05f, 0.f}, {0.33f, 0.16f, 0.33f}});
            p.push_back({box, {0.f, top - 0.07f, 0.17f}, {0.22f, 0.025f, 0.14f}});
            break;
        case 2:  // crown: a band with five points
            p.push_back({box, {0.f, top - 0.01f, 0.f}, {0.27f, 0.07f, 0.27f}});
            // Sine goes to x and cosine to z, so the first point stands at the front and the
            // others follow every 72 degrees.
            for (int i = 0; i < 5; ++i) {
                const float a = 2.f * kSkinPi * static_cast<float>(i) / 5.f;
                p.push_back(
                    {cone, {0.11f * std::sin(a), top + 0.02f, 0.11f * std::cos(a)}, {0.07f, 0.11f, 0.07f}});
            }
            break;
        case 3:  // horns
            // A positive tilt leans the tip towards -x: at 0.5 the left horn's tip moves about
            // 0.08 outward, to x = -0.17. The right horn mirrors it with the opposite sign.
            p.push_back({cone, {-0.09f, top - 0.04f, 0.f}, {0.07f, 0.17f, 0.07f}, 0.5f});
            p.push_back({cone, {0.09f, top - 0.04f, 0.f}, {0.07f, 0.17f, 0.07f}, -0.5f});
            break;
        case 4:  // cape down the back
            p.push_back({box, {0.f, shoulders - 0.06f, back - 0.02f}, {0.34f, 0.46f, 0.03f}});
            p.push_back({box, {0.f, shoulders + 0.1f, back + 0.03f}, {0.26f, 0.05f, 0.1f}});
            break;
        case 5:  // wizard hat: a brim and a tall cone
            p.push_back({sphere, {0.f, top - 0.04f, 0.f}, {0.42f, 0.035f, 0.42f}});
            p.push_back({cone, {0.f, top - 0.04f, 0.f}, {0.26f, 0.38f, 0.26f}});
            break;
        case 6:  // halo: a ring of beads over the head
            // Neighbouring beads are about 0.087 apart and 0.06 wide, so small gaps remain between
            // them.
            for (int i = 0; i < 10; ++i) {
                const float a = 2.f * kSkinPi * static_cast<float>(i) / 10.f;
                p.push_back(
                    {sphere, {0.14f * std::sin(a), top + 0.12f, 0.14f * std::cos(a)}, glm::vec3(0.06f)});
            }
            break;
        case 7:  // bunny ears
            // Half the ear's height is 0.13 but its middle is only 0.1 above the crown, so the
            // lower end sinks into the head and leaves no gap.
            p.push_back({sphere, {-0.06f, top + 0.1f, 0.f}, {0.07f, 0.26f, 0.05f}, 0.15f});
            p.push_back({sphere, {0.06f, top + 0.1f, 0.f}, {0.07f, 0.26f, 0.05f}, -0.15f});
            break;
        default:
            break;
    }
    return p;
}

std::shared_ptr<engine::Mesh> BuildSkinAccessoryMesh(int skin) {
    const std::string name = "SkinAccessory" + std::to_string(skin);
    if (auto m = engine::MeshLibrary::Find(name)) return m;
    std::vector<engine::Vertex> verts;
    std::vector<uint32_t> idx;
    for (const SkinPiece& piece : SkinPieces(skin)) {
        const float c = std::cos(piece.tiltZ), s = std::sin(piece.tiltZ);
        auto tilt = [c, s](glm::vec3 q) { return glm::vec3(c * q.x - s * q.y, s * q.x + c * q.y, q.z); };
        // Taken before this piece's vertices are added, since its indices count from 0 and must be
        // shifted past the earlier pieces.
        const auto base = static_cast<uint32_t>(verts.size());
        // Copies each vertex, because several pieces can share one shape and it must stay unscaled
        // for the next.
        for (engine::Vertex v : piece.shape->vertices()) {
            v.position = piece.center + tilt(v.position * piece.scale);
            // Normals are divided by the scale, not multiplied, to stay perpendicular to an
            // unevenly scaled surface. No scale component may therefore be zero.
            v.normal = glm::normalize(tilt(v.normal / piece.scale));
            verts.push_back(v);
        }
        for (uint32_t i : piece.shape->indices()) idx.push_back(base + i);
    }
    auto mesh = std::make_shared<engine::Mesh>(name);
    mesh->SetData(std::move(verts), std::move(idx));
    engine::MeshLibrary::Register(name, mesh);
    return mesh;
}

// Looked up once per skin and kept, so building a runner does no name lookups.
const std::shared_ptr<engine::Mesh>& SkinAccessoryMesh(int skin) {
    static std::vector<std::shared_ptr<engine::Mesh>> meshes;
    // Fills an entry for skin 0 as well, though its mesh is empty, so that the skin number is the
    // index. The skin must be within the table; BuildRunnerSkin checks that before calling.
    if (meshes.empty())
        for (size_t k = 0; k < RunnerSkinLooks().size(); ++k)
            meshes.push_back(BuildSkinAccessoryMesh(static_cast<int>(k)));
    return meshes[static_cast<size_t>(skin)];
}

std::shared_ptr<engine::Material> SkinAccessoryMaterial(int skin) {
    static std::vector<std::shared_ptr<engine::Material>> materials;
    const auto& looks = RunnerSkinLooks();
    // Same indexing as the meshes: one material per table row, in table order, tinted with that
    // row's accent.
    if (materials.empty())
        for (size_t k = 0; k < looks.size(); ++k) {
            auto m = std::make_shared<engine::Material>("lit", std::string("Skin_") + looks[k].name);
            m->SetColor(engine::Material::kBaseColor, looks[k].accent);
            materials.push_back(m);
        }
    return materials[static_cast<size_t>(skin)];
}

}  // namespace

// The row order is the skin number and must match the cases in SkinPieces: row 3, Horns, is case
// 3. A new row without a case would get an accessory with an empty mesh.
const std::vector<RunnerSkinLook>& RunnerSkinLooks() {
    static const std::vector<RunnerSkinLook> looks = {
        {"Classic", {0.25f, 0.55f, 1.f, 1.f}, "circle"}, {"Cap", {0.92f, 0.2f, 0.22f, 1.f}, "circle"},
        {"Crown", {1.f, 0.8f, 0.15f, 1.f}, "star"},      {"Horns", {0.55f, 0.08f, 0.12f, 1.f}, "arrow"},
        {"Cape", {0.56f, 0.25f, 0.85f, 1.f}, "rounded"}, {"Wizard", {0.15f, 0.3f, 0.75f, 1.f}, "star"},
        {"Halo", {1.f, 0.95f, 0.55f, 1.f}, "circle"},    {"Bunny", {1.f, 0.62f, 0.8f, 1.f}, "pill"},
    };
    return looks;
}

// Returns null for a number outside the table and leaves renderers untouched. Otherwise it appends
// the body's renderer first and then the accessory's, if there is one; entries already in the list
// stay.
engine::GameObject* BuildRunnerSkin(engine::Transform* skinsParent, int skin,
                                    std::vector<engine::Ref<engine::MeshRenderer>>& renderers) {
    const auto& looks = RunnerSkinLooks();
    if (skin < 0 || skin >= static_cast<int>(looks.size())) return nullptr;
    auto* go = engine::GameObject::Create(std::string("Skin_") + std::to_string(skin), skinsParent);
    // Dormant until the manager shows it.
    go->SetActive(false);
    go->AddComponent<engine::Animator>()->SetInteger(kRunnerStateParameter, 0);
    auto* body = go->AddComponent<engine::MeshRenderer>();
    body->mesh = RunnerFigureMesh();
    // Every skin's body uses this same material; only the accessory carries the skin's accent
    // colour.
    body->sharedMaterial = SharedSceneMaterials().runner;
    renderers.emplace_back(body);
    if (skin == 0) return go;  // the plain figure
    auto* accessory =
        engine::GameObject::Create(std::string(looks[static_cast<size_t>(skin)].name), go->transform());
    auto* r = accessory->AddComponent<engine::MeshRenderer>();
    r->mesh = SkinAccessoryMesh(skin);
    r->sharedMaterial = SkinAccessoryMaterial(skin);
    renderers.emplace_back(r);
    return go;
}

// The limit equals the table size, so the numbers below it are exactly those BuildRunnerSkin
// accepts, 0 to 7 with the present eight rows. The pointer must not be null.
void UseLazyRunnerSkins(RunnerSkinManager* skins) {
    skins->buildSkin = &BuildRunnerSkin;
    skins->builtSkinLimit = static_cast<int>(RunnerSkinLooks().size());
}

}  // namespace tumbleguard
