// Runner figure made of scaled primitives. Pieces never share vertices: the limbs are found by
// the renderer as connected pieces of the mesh.
#include "scene/RunnerFigure.h"

#include <vector>

#include "platform/render/MeshLibrary.h"

namespace tumbleguard {
namespace {

struct FigurePiece {
    std::shared_ptr<engine::Mesh> shape;
    glm::vec3 center;
    glm::vec3 scale;
};

// Proportions of the figure (units; total height about 1.05).
constexpr float kFigureLegHeight = 0.32f;
constexpr float kFigureLegX = 0.095f;
constexpr float kFigureBodyY = 0.56f;
constexpr glm::vec3 kFigureBody{0.36f, 0.52f, 0.3f};
constexpr float kFigureHeadY = 0.9f;
constexpr float kFigureHeadDiameter = 0.3f;
constexpr float kFigureArmX = 0.235f;
constexpr float kFigureArmY = 0.56f;
constexpr glm::vec3 kFigureArm{0.09f, 0.3f, 0.09f};
constexpr glm::vec3 kFigureLeg{0.11f, kFigureLegHeight, 0.12f};
constexpr int kFigureSegments = 10;
constexpr int kFigureRings = 6;

void AppendFigurePiece(const FigurePiece& p, std::vector<engine::Vertex>& verts, std::vector<uint32_t>& idx) {
    const uint32_t base = static_cast<uint32_t>(verts.size());
    for (engine::Vertex v : p.shape->vertices()) {
        v.position = p.center + v.position * p.scale;
        // Normals of a scaled shape scale by the inverse.
        v.normal = glm::normalize(v.normal / p.scale);
        verts.push_back(v);
    }
    for (uint32_t i : p.shape->indices()) idx.push_back(base + i);
}

}  // namespace

std::shared_ptr<engine::Mesh> MakeRunnerFigure() {
    auto sphere = engine::Mesh::Sphere(0.5f, kFigureSegments, kFigureRings);
    auto box = engine::Mesh::Box(glm::vec3(1.f));
    const std::vector<FigurePiece> pieces = {
        {sphere, {0.f, kFigureBodyY, 0.f}, kFigureBody},
        {sphere, {0.f, kFigureHeadY, 0.f}, glm::vec3(kFigureHeadDiameter)},
        {box, {-kFigureLegX, kFigureLegHeight * 0.5f, 0.f}, kFigureLeg},
        {box, {kFigureLegX, kFigureLegHeight * 0.5f, 0.f}, kFigureLeg},
        {box, {-kFigureArmX, kFigureArmY, 0.f}, kFigureArm},
        {box, {kFigureArmX, kFigureArmY, 0.f}, kFigureArm},
    };
    std::vector<engine::Vertex> verts;
    std::vector<uint32_t> idx;
    for (const FigurePiece& p : pieces) AppendFigurePiece(p, verts, idx);
    auto mesh = std::make_shared<engine::Mesh>(kRunnerMeshName);
    mesh->SetData(std::move(verts), std::move(idx));
    return mesh;
}

std::shared_ptr<engine::Mesh> RunnerFigureMesh() {
    if (auto m = engine::MeshLibrary::Find(kRunnerMeshName)) return m;
    auto m = MakeRunnerFigure();
    engine::MeshLibrary::Register(kRunnerMeshName, m);
    return m;
}

}  // namespace tumbleguard
