// Camera rig: the brain follows the highest-priority live virtual camera, blends to a newly
// activated one over its blend time, and a group camera backs off until the group fits.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/camera/CameraBrain.h"
#include "platform/camera/CameraTargetGroup.h"
#include "platform/camera/VirtualCamera.h"

using namespace engine;

// Runs whole frames on real game objects, then reads back where the camera object ended up. Each
// test puts a CameraBrain on one object and VirtualCamera components on others; the brain picks
// one of these and moves its own object to match. Damping is zero on every virtual camera here, so
// no lag is left in the positions compared.
class CameraRigTest : public EngineTest {};

// With the squad at x 4 and z 20, the camera has to stand at x 2, y 8, z 11: half the sideways
// offset, 8 up and 9 behind.
TEST_F(CameraRigTest, FollowsTargetWithHalfTheSidewaysMotion) {
    GameObject* squad = GameObject::Create("squad");
    GameObject* vcamObj = GameObject::Create("follow");
    auto* vcam = vcamObj->AddComponent<VirtualCamera>();
    vcam->follow = squad->transform();
    vcam->lookAt = squad->transform();
    vcam->damping = 0.f;
    GameObject* camObj = GameObject::Create("camera");
    auto* brain = camObj->AddComponent<CameraBrain>();
    squad->transform()->SetPosition({4.f, 0.f, 20.f});
    Frames(2);
    EXPECT_EQ(brain->activeCamera(), vcam);
    glm::vec3 p = camObj->transform()->position();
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
        // Spreads the five members over x -4 to 4 and y 0 to 4, all at z 50.
        m->transform()->SetPosition({float(i * 2 - 4), float(i), 50.f});
        group->targets.push_back({m->transform(), 1.f, 1.f});
    }
    bonusCam->frameGroup = group;
    // While its object is inactive the bonus camera cannot be chosen, despite its priority of 20,
    // so the follow camera leads first.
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
    // One frame into a one second blend, the camera must have covered less than the full way to
    // the bonus pose.
    EXPECT_LT(glm::length(mid - before), glm::length(bonusCam->pose().position - before))
        << "eases, does not jump";
    Frames(70);
    EXPECT_FALSE(brain->isBlending());
    EXPECT_LT(glm::length(camObj->transform()->position() - bonusCam->pose().position), 1e-3f);
    float distance = glm::length(camObj->transform()->position() - group->center());
    EXPECT_GE(distance, group->boundingRadius()) << "the whole group is in front of the camera";
}
