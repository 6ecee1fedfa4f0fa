// Finding a figure's limbs for the vertex shader's running motion.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "platform/desktop/FigureRig.h"
#include "scene/RunnerFigure.h"

namespace {

using engine::FigurePart;
using engine::FigureRig;
using engine::FigureRigData;

TEST(FigureRig, DefaultFigureIsCheapAndHasTwoLegsTwoArmsAndAHead) {
    // The game's runner, the one figure every backend draws, says it may be posed.
    auto mesh = tumbleguard::MakeRunnerFigure();
    EXPECT_TRUE(mesh->posable);
    EXPECT_FALSE(engine::Mesh::Box()->posable);
    EXPECT_LE(mesh->triangleCount(), 400);  // ten thousand of them in one instanced draw
    EXPECT_NEAR(mesh->bounds().min.y, 0.f, 1e-4f);
    EXPECT_NEAR(mesh->bounds().size().y, 1.f, 0.02f);
    FigureRigData rig;
    ASSERT_TRUE(FigureRig::Build(*mesh, rig));
    EXPECT_EQ(rig.legs, 2);
    EXPECT_EQ(rig.arms, 2);
    ASSERT_EQ(rig.perVertex.size(), mesh->vertices().size());
    // Legs swing against each other and each arm against the leg on its side; the head does not swing.
    float leftLeg = 0.f, rightLeg = 0.f, leftArm = 0.f, rightArm = 0.f;
    bool head = false;
    for (size_t i = 0; i < rig.perVertex.size(); ++i) {
        const glm::vec4 r = rig.perVertex[i];
        const float x = mesh->vertices()[i].position.x;
        const auto part = static_cast<FigurePart>(int(r.w));
        if (part == FigurePart::Leg) (x < 0.f ? leftLeg : rightLeg) = r.z;
        if (part == FigurePart::Arm) (x < 0.f ? leftArm : rightArm) = r.z;
        if (part == FigurePart::Head) {
            head = true;
            EXPECT_EQ(r.z, 0.f);
        }
        // Limbs turn about a joint at their top, inside the figure.
        if (part == FigurePart::Leg || part == FigurePart::Arm) {
            EXPECT_GE(r.x, mesh->vertices()[i].position.y - 0.2f);
        }
    }
    EXPECT_TRUE(head);
    EXPECT_EQ(leftLeg, -rightLeg);
    EXPECT_EQ(leftArm, -leftLeg);
    EXPECT_EQ(rightArm, -rightLeg);
}

// The body is convex, so a point is inside it when it is behind every face's plane; the depth
// is the distance to the nearest plane (negative outside).
float DepthInside(const std::vector<std::pair<glm::vec3, float>>& planes, glm::vec3 p) {
    float depth = 1e30f;
    for (const auto& [n, d] : planes) depth = std::min(depth, d - glm::dot(n, p));
    return depth;
}

std::vector<std::pair<glm::vec3, float>> BodyPlanes(const engine::Mesh& mesh, const FigureRigData& rig) {
    std::vector<std::pair<glm::vec3, float>> planes;
    const auto& v = mesh.vertices();
    const auto& idx = mesh.indices();
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        if (static_cast<FigurePart>(int(rig.perVertex[idx[t]].w)) != FigurePart::Body) continue;
        const glm::vec3 a = v[idx[t]].position, b = v[idx[t + 1]].position, c = v[idx[t + 2]].position;
        const glm::vec3 cr = glm::cross(b - a, c - a);
        if (glm::length(cr) < 1e-9f) continue;
        const glm::vec3 n = glm::normalize(cr);
        planes.emplace_back(n, glm::dot(n, a));
    }
    return planes;
}

// The shader's limb swing: about x, through the joint the rig gives the vertex.
glm::vec3 Swing(glm::vec3 p, const glm::vec4& rig, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const glm::vec3 d = p - glm::vec3(p.x, rig.x, rig.y);
    return glm::vec3(p.x, rig.x + c * d.y - s * d.z, rig.y + s * d.y + c * d.z);
}

TEST(FigureRig, RunnerFigureIsClosedWithOutwardFaces) {
    // Every directed edge once and its reverse once: no holes, no flipped triangles, so the
    // figure is solid from every side under back-face culling.
    auto mesh = tumbleguard::MakeRunnerFigure();
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    const auto& idx = mesh->indices();
    for (size_t t = 0; t + 2 < idx.size(); t += 3)
        for (int e = 0; e < 3; ++e) ++edges[{idx[t + e], idx[t + (e + 1) % 3]}];
    for (const auto& [edge, count] : edges) {
        ASSERT_EQ(count, 1) << edge.first << "-" << edge.second;
        ASSERT_EQ(edges.count({edge.second, edge.first}), 1u) << edge.first << "-" << edge.second;
    }
    // Smooth shading: normals point away from the piece's inside, never across it.
    FigureRigData rig;
    ASSERT_TRUE(FigureRig::Build(*mesh, rig));
    const auto planes = BodyPlanes(*mesh, rig);
    ASSERT_FALSE(planes.empty());
    EXPECT_GT(DepthInside(planes, glm::vec3(0.f, 0.5f, 0.f)), 0.1f);  // the body's faces look outwards
}

TEST(FigureRig, LimbsStayJoinedToTheBodyAtEverySwing) {
    auto mesh = tumbleguard::MakeRunnerFigure();
    FigureRigData rig;
    ASSERT_TRUE(FigureRig::Build(*mesh, rig));
    const auto planes = BodyPlanes(*mesh, rig);
    const auto& v = mesh->vertices();
    // The shader's ranges: legs and arms running, arms raised to cheer.
    struct Range {
        FigurePart part;
        float from, to;
    };
    const Range ranges[] = {
        {FigurePart::Leg, -0.8f, 0.8f}, {FigurePart::Arm, -0.9f, 0.9f}, {FigurePart::Arm, -2.95f, -2.45f}};
    for (const Range& range : ranges) {
        for (int side = 0; side < 2; ++side) {
            std::vector<size_t> limb;
            for (size_t i = 0; i < v.size(); ++i)
                if (static_cast<FigurePart>(int(rig.perVertex[i].w)) == range.part &&
                    (v[i].position.x < 0.f) == (side == 0))
                    limb.push_back(i);
            ASSERT_FALSE(limb.empty());
            // The joint itself lies inside the body: the limb's rounded top turns in place there.
            const glm::vec4 r = rig.perVertex[limb[0]];
            EXPECT_GT(DepthInside(planes, {v[limb[0]].position.x, r.x, r.y}), 0.f);
            for (int step = 0; step <= 8; ++step) {
                const float angle = range.from + (range.to - range.from) * float(step) / 8.f;
                float deepest = -1e30f, shallowest = 1e30f;
                for (size_t i : limb) {
                    const float d = DepthInside(planes, Swing(v[i].position, rig.perVertex[i], angle));
                    deepest = std::max(deepest, d);
                    shallowest = std::min(shallowest, d);
                }
                SCOPED_TRACE(testing::Message()
                             << "part " << int(range.part) << " side " << side << " angle " << angle);
                EXPECT_GT(deepest, 0.02f);      // sunk into the body, not touching it
                EXPECT_LT(shallowest, -0.03f);  // and still showing beside or below it
            }
        }
    }
    // The head sits on the body: no neck gap.
    float headLow = 1e30f;
    for (size_t i = 0; i < v.size(); ++i)
        if (static_cast<FigurePart>(int(rig.perVertex[i].w)) == FigurePart::Head)
            headLow = std::min(headLow, v[i].position.y);
    EXPECT_GT(DepthInside(planes, {0.f, headLow, 0.f}), 0.01f);
}

TEST(FigureRig, ShapesWithoutLimbsAreNotPosed) {
    FigureRigData rig;
    EXPECT_FALSE(FigureRig::Build(*engine::Mesh::Box(), rig));  // faces join along shared corners
    EXPECT_FALSE(FigureRig::Build(*engine::Mesh::Sphere(), rig));
    engine::Mesh empty("Runner");
    EXPECT_FALSE(FigureRig::Build(empty, rig));
    EXPECT_TRUE(rig.perVertex.empty());
}

}  // namespace
