// Finding a figure's limbs for the vertex shader's running motion.
#include <gtest/gtest.h>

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
    EXPECT_LT(mesh->triangleCount(), 100);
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

TEST(FigureRig, ShapesWithoutLimbsAreNotPosed) {
    FigureRigData rig;
    EXPECT_FALSE(FigureRig::Build(*engine::Mesh::Box(), rig));  // faces join along shared corners
    EXPECT_FALSE(FigureRig::Build(*engine::Mesh::Sphere(), rig));
    engine::Mesh empty("Runner");
    EXPECT_FALSE(FigureRig::Build(empty, rig));
    EXPECT_TRUE(rig.perVertex.empty());
}

}  // namespace
