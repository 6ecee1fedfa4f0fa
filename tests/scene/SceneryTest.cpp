// Scenery beside the road: the same level always gets the same props, none stands on the road
// or the stairs, the budget holds on any road, and what is built has no colliders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "EngineFixture.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "scene/LevelData.h"
#include "scene/SceneryBuilder.h"
#include "scene/SceneryMeshes.h"

namespace {

using tumbleguard::SceneryArea;
using tumbleguard::SceneryKind;
using tumbleguard::SceneryPiece;

constexpr SceneryKind kKinds[] = {SceneryKind::Water, SceneryKind::Meadow, SceneryKind::Desert,
                                  SceneryKind::Snow};

const tumbleguard::LevelData& Shipped() {
    static const tumbleguard::LevelDataResult r =
        tumbleguard::LoadLevelData(std::filesystem::path(TG_ASSETS_DIR) / "levels.json");
    if (!r.data) ADD_FAILURE() << r.error;
    static const tumbleguard::LevelData empty;
    return r.data ? *r.data : empty;
}

bool SamePieces(const std::vector<SceneryPiece>& a, const std::vector<SceneryPiece>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].mesh != b[i].mesh || a[i].tint != b[i].tint || a[i].position != b[i].position ||
            a[i].rotation != b[i].rotation || a[i].scale != b[i].scale)
            return false;
    return true;
}

TEST(Scenery, SameLevelSamePropsAndNeighboursDiffer) {
    const SceneryArea area{10.f, -20.f, 300.f};
    for (SceneryKind kind : kKinds) {
        const auto first = PlanScenery(kind, area, tumbleguard::ScenerySeed(3));
        EXPECT_FALSE(first.empty());
        EXPECT_TRUE(SamePieces(first, PlanScenery(kind, area, tumbleguard::ScenerySeed(3))));
        EXPECT_FALSE(SamePieces(first, PlanScenery(kind, area, tumbleguard::ScenerySeed(4))));
    }
    std::set<uint32_t> seeds;
    for (int level : {0, 1, 2, 3, -1, std::numeric_limits<int>::max()})
        seeds.insert(tumbleguard::ScenerySeed(level));
    EXPECT_EQ(seeds.size(), 6u);
}

// Every piece fits in a ball of half its box's diagonal: that ball must stay clear of the road
// and the wider stairs, and the pieces must dress the whole area, its far end included, within
// the budget.
TEST(Scenery, PropsStayOffTheRoadAndCoverItWithinTheBudget) {
    const float roadWidth = 10.f;
    const float stairsHalfWidth = roadWidth * 1.6f * 0.5f;
    const SceneryArea areas[] = {
        {roadWidth, -20.f, 150.f}, {roadWidth, -20.f, 900.f}, {roadWidth, 0.f, 1.0e6f}};
    for (SceneryKind kind : kKinds) {
        for (const SceneryArea& area : areas) {
            const auto pieces = PlanScenery(kind, area, tumbleguard::ScenerySeed(7));
            ASSERT_FALSE(pieces.empty());
            EXPECT_LE(pieces.size(), static_cast<size_t>(tumbleguard::kSceneryMaxPieces));
            float farthest[2] = {area.startZ, area.startZ};  // left, right
            for (const SceneryPiece& p : pieces) {
                const float reach = 0.5f * glm::length(p.scale);
                EXPECT_GE(std::abs(p.position.x) - reach, stairsHalfWidth)
                    << p.mesh << " at " << p.position.x;
                EXPECT_TRUE(std::isfinite(p.position.z));
                float& side = farthest[p.position.x < 0.f ? 0 : 1];
                side = std::max(side, p.position.z);
            }
            // Both sides reach the last tenth of the area: a long road is thinned, not cut short.
            const float lastTenth = area.endZ - 0.1f * (area.endZ - area.startZ);
            EXPECT_GT(farthest[0], lastTenth) << static_cast<int>(kind) << " to " << area.endZ;
            EXPECT_GT(farthest[1], lastTenth) << static_cast<int>(kind) << " to " << area.endZ;
        }
    }
}

TEST(Scenery, EmptyOrBrokenAreasPlaceNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const SceneryArea areas[] = {
        {10.f, 50.f, 50.f}, {10.f, 80.f, 20.f}, {10.f, nan, 100.f}, {10.f, 0.f, inf}, {nan, 0.f, 100.f}};
    for (const SceneryArea& area : areas)
        EXPECT_TRUE(PlanScenery(SceneryKind::Meadow, area, 1).empty()) << area.startZ << ".." << area.endZ;
}

TEST(Scenery, AreaCoversTheLevelItsFinishAndStairs) {
    const auto& data = Shipped();
    ASSERT_FALSE(data.levels.empty());
    const auto& first = data.levels.front();
    const SceneryArea area = tumbleguard::SceneryAreaForLevel(data, 0);
    EXPECT_LT(area.startZ, 0.f);
    EXPECT_GE(area.endZ,
              data.LevelLength(first) + data.finish.length +
                  static_cast<float>(tumbleguard::FlightStairs(data, first)) * data.finish.stairDepth);
    // Past the designed list the road is drawn at random: dress the longest.
    float longest = 0.f;
    for (const auto& level : data.levels) longest = std::max(longest, data.LevelLength(level));
    const SceneryArea past = tumbleguard::SceneryAreaForLevel(data, static_cast<int>(data.levels.size()) + 5);
    EXPECT_GE(past.endZ, longest + data.finish.length);
}

// The shapes props are made of: inside their unit box, and every triangle facing the way its
// vertices' normals point (outward), or the backend would cull the visible side and light the
// hidden one.
TEST(SceneryMeshes, ShapesFitTheirBoxAndFaceOutward) {
    struct Shape {
        const char* name;
        std::shared_ptr<engine::Mesh> mesh;
        glm::vec3 min, max;
    };
    const Shape shapes[] = {
        {"cone", tumbleguard::MakeConeMesh(14, false), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {"pyramid", tumbleguard::MakeConeMesh(4, true), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {"cylinder", tumbleguard::MakeCylinderMesh(14), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {"dome",
         tumbleguard::MakeDomeMesh(18, 5),
         {-0.5f, 0.f, -0.5f},
         {0.5f, tumbleguard::kSceneryDomeHeight, 0.5f}},
        {"cone of too few sides",
         tumbleguard::MakeConeMesh(-5, false),
         {-0.5f, -0.5f, -0.5f},
         {0.5f, 0.5f, 0.5f}},
    };
    for (const Shape& shape : shapes) {
        ASSERT_TRUE(shape.mesh) << shape.name;
        const auto& v = shape.mesh->vertices();
        const auto& idx = shape.mesh->indices();
        ASSERT_GE(shape.mesh->triangleCount(), 3) << shape.name;
        for (const engine::Vertex& vertex : v) {
            EXPECT_TRUE(glm::all(glm::greaterThanEqual(vertex.position, shape.min - 1e-5f))) << shape.name;
            EXPECT_TRUE(glm::all(glm::lessThanEqual(vertex.position, shape.max + 1e-5f))) << shape.name;
            EXPECT_NEAR(glm::length(vertex.normal), 1.f, 1e-4f) << shape.name;
        }
        int inward = 0;
        for (size_t t = 0; t + 2 < idx.size(); t += 3) {
            const glm::vec3 a = v[idx[t]].position, b = v[idx[t + 1]].position, c = v[idx[t + 2]].position;
            const glm::vec3 face = glm::cross(b - a, c - a);
            if (glm::length(face) < 1e-9f) continue;  // a degenerate sliver at a pole
            const glm::vec3 normals = v[idx[t]].normal + v[idx[t + 1]].normal + v[idx[t + 2]].normal;
            if (glm::dot(face, normals) <= 0.f) ++inward;
        }
        EXPECT_EQ(inward, 0) << shape.name;
    }
}

class SceneryBuildTest : public EngineTest {};

// Built: pieces of a handful of shared meshes, one material family (so one batch a shape), as
// planned for the level, and nothing physics could meet.
TEST_F(SceneryBuildTest, BuildsSharedStaticPiecesWithoutColliders) {
    const auto& data = Shipped();
    for (int level = 0; level < static_cast<int>(data.levels.size()); level += 3) {
        engine::Engine::ResetForTests();
        engine::GameObject* root = tumbleguard::BuildScenery(data, level);
        ASSERT_TRUE(root);
        EXPECT_TRUE(root->GetComponentsInChildren<engine::Collider>(true).empty());
        const auto renderers = root->GetComponentsInChildren<engine::MeshRenderer>(true);
        ASSERT_GT(renderers.size(), 2u);
        std::set<const engine::Mesh*> meshes;
        std::set<uint64_t> families;
        for (const engine::MeshRenderer* r : renderers) {
            ASSERT_TRUE(r->mesh) << "level " << level;
            ASSERT_TRUE(r->sharedMaterial);
            meshes.insert(r->mesh.get());
            families.insert(r->sharedMaterial->family());
        }
        EXPECT_LE(meshes.size(), 6u);
        EXPECT_EQ(families.size(), 1u);
        const auto plan =
            PlanScenery(data.PaletteForLevel(level).scenery, tumbleguard::SceneryAreaForLevel(data, level),
                        tumbleguard::ScenerySeed(level));
        EXPECT_EQ(renderers.size(), plan.size() + 2);  // and the two strips along the road
        Frames(2);
        EXPECT_TRUE(root->GetComponentsInChildren<engine::Collider>(true).empty());
    }
}

}  // namespace
