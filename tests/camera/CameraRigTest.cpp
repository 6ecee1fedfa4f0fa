// Camera rig: the brain follows the highest-priority live virtual camera, blends to a newly
// activated one over its blend time, and a group camera backs off until the group fits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "EngineFixture.h"
#include "platform/camera/CameraBrain.h"
#include "platform/camera/CameraTargetGroup.h"
#include "platform/camera/VirtualCamera.h"
#include "platform/input/Input.h"

using namespace engine;

// Places targets, runs frames through the engine fixture and checks where the camera ends up. The
// first two tests go through a CameraBrain: it picks a VirtualCamera and moves its own object to
// that camera's pose, easing between poses when the pick changes. The parameterised test asks a
// VirtualCamera for its framing pose directly, so neither blending nor frame timing enters into
// it. Objects must be in place before the frames run or the pose is requested.
class CameraRigTest : public EngineTest {};

TEST_F(CameraRigTest, FollowsTargetWithHalfTheSidewaysMotion) {
    GameObject* squad = GameObject::Create("squad");
    GameObject* vcamObj = GameObject::Create("follow");
    auto* vcam = vcamObj->AddComponent<VirtualCamera>();
    vcam->follow = squad->transform();
    vcam->lookAt = squad->transform();
    // Zero damping lets the camera reach its exact pose within the two frames, so the position can
    // be checked to 1e-4.
    vcam->damping = 0.f;
    GameObject* camObj = GameObject::Create("camera");
    auto* brain = camObj->AddComponent<CameraBrain>();
    squad->transform()->SetPosition({4.f, 0.f, 20.f});
    Frames(2);
    EXPECT_EQ(brain->activeCamera(), vcam);
    glm::vec3 p = camObj->transform()->position();
    // The target stands at (4, 0, 20): x is halved to 2, while y and z take a fixed offset of 8 up
    // and 9 back, so z is 20 - 9 = 11.
    EXPECT_NEAR(p.x, 2.f, 1e-4f);
    EXPECT_NEAR(p.y, 8.f, 1e-4f);
    EXPECT_NEAR(p.z, 11.f, 1e-4f);
    EXPECT_GT(camObj->transform()->forward().z, 0.5f) << "looks down the road";
}

TEST_F(CameraRigTest, BlendsToTheNewCameraAndFramesTheGroup) {
    GameObject* squad = GameObject::Create("squad");
    auto* followCam = GameObject::Create("follow")->AddComponent<VirtualCamera>();
    followCam->follow = squad->transform();
    followCam->damping = 0.f;
    GameObject* bonusObj = GameObject::Create("bonus");
    auto* bonusCam = bonusObj->AddComponent<VirtualCamera>();
    bonusCam->priority = 20;
    bonusCam->damping = 0.f;
    auto* group = GameObject::Create("group")->AddComponent<CameraTargetGroup>();
    std::vector<GameObject*> members;
    for (int i = 0; i < 5; ++i) {
        GameObject* m = GameObject::Create("m");
        // The five members rise along a diagonal from (-4, 0, 50) to (4, 4, 50), so the group has
        // both width and height to fit.
        m->transform()->SetPosition({float(i * 2 - 4), float(i), 50.f});
        group->targets.push_back({m->transform(), 1.f, 1.f});
    }
    bonusCam->frameGroup = group;
    // Switched off before the brain first runs. With priority 20 it would otherwise be followed
    // from the start and there would be no change of camera to blend.
    bonusObj->SetActive(false);
    GameObject* camObj = GameObject::Create("camera");
    auto* brain = camObj->AddComponent<CameraBrain>();
    brain->blendSeconds = 1.f;
    Frames(3);
    EXPECT_EQ(brain->activeCamera(), followCam);
    glm::vec3 before = camObj->transform()->position();

    bonusObj->SetActive(true);
    Frames(1);
    EXPECT_EQ(brain->activeCamera(), bonusCam);
    EXPECT_TRUE(brain->isBlending());
    glm::vec3 mid = camObj->transform()->position();
    // One frame into a one-second blend the camera has covered part of the way. A jump would make
    // the two lengths equal and fail the strict comparison.
    EXPECT_LT(glm::length(mid - before), glm::length(bonusCam->pose().position - before))
        << "eases, does not jump";
    // Enough frames to outlast the one-second blend, after which the camera must sit on the bonus
    // pose itself.
    Frames(70);
    EXPECT_FALSE(brain->isBlending());
    EXPECT_LT(glm::length(camObj->transform()->position() - bonusCam->pose().position), 1e-3f);
    float distance = glm::length(camObj->transform()->position() - group->center());
    EXPECT_GE(distance, group->boundingRadius()) << "the whole group is in front of the camera";
}

// A crowd at the foot of a flight of stairs, framed the way the bonus frames it.
struct GroupFraming {
    // Becomes the suffix of the generated test name, so it must be unique and hold just letters,
    // digits and underscores.
    const char* name;
    glm::ivec2 screen;
    // Points from the aim towards the camera, so a negative z puts the camera behind the group. It
    // needn't have unit length.
    glm::vec3 direction;
    // Added to the group's centre to get the aim. A non-zero offset pushes the group off the view
    // axis, which makes it harder to fit.
    glm::vec3 lookOffset;
};

class CameraFramingTest : public EngineTest, public ::testing::WithParamInterface<GroupFraming> {
  protected:
    // The screen size is shared by the whole process, so the portrait size is put back before the
    // next test reads it.
    void TearDown() override {
        Screen::SetSize(1080, 1920);
        EngineTest::TearDown();
    }
};

TEST_P(CameraFramingTest, GroupFitsTheNarrowerAngleAroundTheAim) {
    const GroupFraming& c = GetParam();
    Screen::SetSize(c.screen.x, c.screen.y);
    auto* group = GameObject::Create("group")->AddComponent<CameraTargetGroup>();
    for (int i = 0; i < 9; ++i) {
        GameObject* m = GameObject::Create("runner");
        // A three by three wall of runners: x is -3, 0 or 3 and y is 0, 1.7 or 3.4. Runner 5, for
        // example, stands at (3, 1.7, 100).
        m->transform()->SetPosition({float(i % 3) * 3.f - 3.f, float(i / 3) * 1.7f, 100.f});
        group->targets.push_back({m->transform(), 1.f, 0.5f});
    }
    auto* cam = GameObject::Create("bonus")->AddComponent<VirtualCamera>();
    cam->frameGroup = group;
    cam->frameDirection = c.direction;
    cam->frameLookOffset = c.lookOffset;
    // A low minimum leaves the distance to be decided by fitting the group.
    cam->minFrameDistance = 1.f;
    const CameraPose pose = cam->Desired();
    const glm::vec3 aim = group->center() + c.lookOffset;

    // It looks straight at the aim, from the frame direction.
    const glm::vec3 forward = pose.rotation * glm::vec3(0.f, 0.f, 1.f);
    EXPECT_NEAR(glm::dot(forward, glm::normalize(aim - pose.position)), 1.f, 1e-4f);
    EXPECT_NEAR(glm::dot(glm::normalize(pose.position - aim), glm::normalize(c.direction)), 1.f, 1e-4f);
    EXPECT_LT(forward.y, -0.1f);  // looking down
    EXPECT_GT(forward.y, -0.9f);  // but never straight down
    // Every runner lies inside the narrower half angle, seen from the camera.
    const float half = cam->FrameHalfAngle();
    const float aspect = float(c.screen.x) / float(c.screen.y);
    const float vertical = glm::radians(cam->fieldOfView) * 0.5f;
    // The sideways half angle follows from the upright one through the aspect ratio. At 1080 by
    // 1920 the aspect is 0.5625 and the width is the tighter limit; at 1920 by 1080 it is about
    // 1.78 and the height is.
    EXPECT_NEAR(half, std::min(vertical, std::atan(std::tan(vertical) * aspect)), 1e-5f);
    for (const CameraTarget& t : group->targets) {
        const glm::vec3 to = t.target->position() - pose.position;
        // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN
        // and the comparison below would fail for a runner dead ahead.
        const float off = std::acos(std::clamp(glm::dot(glm::normalize(to), forward), -1.f, 1.f));
        EXPECT_LT(off, half);
    }
}

// clang-format off
const GroupFraming kGroupFramings[] = {
    {"portrait_behind", {1080, 1920}, {0.f, 0.8f, -1.f}, {0.f, 0.f, 0.f}},
    {"portrait_three_quarter_up_the_stairs", {1080, 1920}, {0.45f, 0.78f, -1.f}, {0.f, 2.55f, 4.5f}},
    {"landscape_uses_the_height", {1920, 1080}, {0.45f, 0.78f, -1.f}, {0.f, 2.55f, 4.5f}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Cases, CameraFramingTest, ::testing::ValuesIn(kGroupFramings),
                         [](const auto& info) { return std::string(info.param.name); });
