// Mesh data validation, bounds and the procedural shapes' winding.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Log.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshLibrary.h"

using namespace engine;

namespace {

// Feeds vertex and index data to Mesh and checks what it accepts, the bounds it derives and the
// shapes it can build itself. SetData is all or nothing: refused data leaves vertices, triangle
// count and version as they were and logs a line with the mesh name. The shape test relies on the
// same vertices, indices and bounds to check winding and size. MeshLibrary is a static registry on
// top, so its test resets it before use and again to show that registered meshes go.
TEST(MeshTest, RefusesIndicesThatWouldReadPastTheVertices) {
    Mesh m("tri");
    ASSERT_TRUE(m.SetData({{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}}, {0, 1, 2}));
    const uint32_t version = m.version();
    struct Case {
        const char* what;
        std::vector<uint32_t> indices;
    };
    // With three vertices the highest valid index is 2, so 3 is out of range. Four indices make
    // one triangle and a leftover.
    const Case cases[] = {{"index past the end", {0, 1, 3}}, {"not whole triangles", {0, 1, 2, 0}}};
    for (const Case& c : cases) {
        LogCapture log;
        // These positions differ from the accepted ones, so even a partial write would show in the
        // checks on vertex 0 below.
        EXPECT_FALSE(m.SetData({{{5, 5, 5}}, {{6, 5, 5}}, {{5, 6, 5}}}, c.indices)) << c.what;
        EXPECT_TRUE(log.Contains("tri")) << c.what;
        EXPECT_EQ(m.triangleCount(), 1) << c.what;
        EXPECT_EQ(m.vertices()[0].position, glm::vec3(0, 0, 0)) << c.what;
        EXPECT_EQ(m.version(), version) << c.what;
    }
}

TEST(MeshTest, BoundsFollowTheVertices) {
    Mesh m;
    m.SetData({{{-1, 2, 0}}, {{3, -4, 1}}, {{0, 0, 5}}}, {0, 1, 2});
    EXPECT_EQ(m.bounds().min, glm::vec3(-1, -4, 0));
    EXPECT_EQ(m.bounds().max, glm::vec3(3, 2, 5));
    // Empty data must give a box of zero size instead of keeping the old bounds or leaving an
    // inverted one.
    m.SetData({}, {});
    EXPECT_EQ(m.bounds().size(), glm::vec3(0.f));
}

TEST(MeshTest, ShapesFaceOutwardAndFitTheirSize) {
    struct Case {
        const char* what;
        std::shared_ptr<Mesh> mesh;
        glm::vec3 extent;
    };
    // Extents are half sizes around the origin: Box({2, 4, 6}) reaches 1, 2 and 3 each way. A pill
    // 0.5 wide and 2 high is widened to its height, hence 1 by 1, and a NaN width falls back to
    // the height in the same way.
    const Case cases[] = {
        {"box", Mesh::Box({2, 4, 6}), {1, 2, 3}},
        {"plane", Mesh::Plane(2, 4), {1, 0, 2}},
        {"sphere", Mesh::Sphere(1.5f, 12, 6), {1.5f, 1.5f, 1.5f}},
        {"pill", Mesh::Pill(3.f, 1.f, 8), {1.5f, 0.5f, 0.f}},
        // Narrower than high, it is a disc; a broken size still makes a valid small shape.
        {"pill narrower than high", Mesh::Pill(0.5f, 2.f, 8), {1.f, 1.f, 0.f}},
        {"pill of NaN width", Mesh::Pill(std::nanf(""), 1.f, 8), {0.5f, 0.5f, 0.f}},
    };
    for (const Case& c : cases) {
        const Mesh& m = *c.mesh;
        ASSERT_GT(m.triangleCount(), 0) << c.what;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(m.bounds().max[k], c.extent[k], 1e-4f) << c.what;
            EXPECT_NEAR(m.bounds().min[k], -c.extent[k], 1e-4f) << c.what;
        }
        for (size_t t = 0; t < m.indices().size(); t += 3) {
            const Vertex& a = m.vertices()[m.indices()[t]];
            // The cross product of the two edges leaving corner a points to the side from which
            // the winding runs counter-clockwise. It has to agree with the stored normal, so
            // swapping two indices of a triangle would turn the dot product negative.
            const glm::vec3 n = glm::cross(m.vertices()[m.indices()[t + 1]].position - a.position,
                                           m.vertices()[m.indices()[t + 2]].position - a.position);
            // Triangles with no area have no direction to compare.
            if (glm::length(n) < 1e-6f) continue;  // sphere poles
            EXPECT_GT(glm::dot(n, a.normal), 0.f) << c.what << " triangle " << t / 3;
        }
    }
}

TEST(MeshTest, LibraryMakesBasicShapesOnceAndKeepsRegisteredOnes) {
    MeshLibrary::Reset();
    auto box = MeshLibrary::Find("Box");
    ASSERT_TRUE(box);
    EXPECT_EQ(MeshLibrary::Find("Box"), box);
    EXPECT_EQ(MeshLibrary::Find("Runner"), nullptr);
    auto runner = std::make_shared<Mesh>("Runner");
    MeshLibrary::Register("Runner", runner);
    // The library returns the registered object itself, not a copy.
    EXPECT_EQ(MeshLibrary::Find("Runner"), runner);
    MeshLibrary::Reset();
    EXPECT_EQ(MeshLibrary::Find("Runner"), nullptr);
    // Mesh::Box() builds a separate mesh with its own id, unlike the library, which returns the
    // same box for repeated lookups.
    EXPECT_NE(Mesh::Box()->id(), box->id());
}

}  // namespace
