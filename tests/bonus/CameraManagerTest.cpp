// Camera switch at the finish line and the bonus framing of the runners still in the pyramid.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "bonus/CameraManager.h"
#include "platform/camera/CameraTargetGroup.h"
#include "platform/camera/VirtualCamera.h"
#include "platform/core/Engine.h"
#include "platform/render/RenderSettings.h"
#include "squad/SquadDetection.h"

namespace {

// Drives a camera manager through the finish line event and checks which camera is active, what
// the target group holds and where the fog begins and ends. Each test starts from the same scene:
// four runners under a squad object, the follow camera on, the bonus camera off and a group aimed
// at the squad. Invoking the event switches cameras at once, while the group and the fog are read
// only after another frame has run. The event is static and so shared between tests, which is why
// it is cleared both before and after each one.
class CameraManagerTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        SquadDetection::OnFinishLineCrossed.Clear();
        squad = engine::GameObject::Create("Squad");
        for (int i = 0; i < 4; ++i) {
            auto* r = engine::GameObject::Create("Runner", squad->transform());
            r->transform()->SetLocalPosition({static_cast<float>(i), 0.f, 0.f});
        }
        follow = engine::GameObject::Create("FollowCamera");
        follow->AddComponent<engine::VirtualCamera>();
        bonusCam = engine::GameObject::Create("BonusCamera");
        bonusCam->AddComponent<engine::VirtualCamera>();
        bonusCam->SetActive(false);
        auto* groupGo = engine::GameObject::Create("TargetGroup");
        group = groupGo->AddComponent<engine::CameraTargetGroup>();
        // Starting with the squad as the one target lets a test tell an untouched group from one
        // refilled with the four runners.
        group->targets.push_back(engine::CameraTarget{squad->transform(), 1.f, 1.f});

        manager = engine::GameObject::Create("Cameras")->AddComponent<CameraManager>();
        manager->followCam = follow;
        manager->bonusCam = bonusCam;
        manager->targetGroup = group;
        manager->runnersParent = squad->transform();
    }
    void TearDown() override {
        SquadDetection::OnFinishLineCrossed.Clear();
        EngineTest::TearDown();
    }

    engine::GameObject* squad = nullptr;
    engine::GameObject* follow = nullptr;
    engine::GameObject* bonusCam = nullptr;
    engine::CameraTargetGroup* group = nullptr;
    CameraManager* manager = nullptr;
};

TEST_F(CameraManagerTest, FollowsUntilTheFinishLineLeavingTheGroupAlone) {
    Frames(5);
    EXPECT_EQ(manager->cameraState, CameraState::Following);
    EXPECT_TRUE(follow->activeSelf());
    EXPECT_FALSE(bonusCam->activeSelf());
    ASSERT_EQ(group->targets.size(), 1u);
    EXPECT_EQ(group->targets[0].target.Get(), squad->transform());
}

TEST_F(CameraManagerTest, FinishLineSwitchesToTheBonusCameraFramingEveryRunner) {
    Frames(1);
    SquadDetection::OnFinishLineCrossed.Invoke();
    EXPECT_EQ(manager->cameraState, CameraState::Bonus);
    EXPECT_FALSE(follow->activeSelf());
    EXPECT_TRUE(bonusCam->activeSelf());
    Frames(1);
    // Four targets means the squad entry from SetUp was replaced, not added to; the runners then
    // appear in child order with equal weight and radius.
    ASSERT_EQ(group->targets.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(group->targets[static_cast<size_t>(i)].target.Get(), squad->transform()->GetChild(i));
        EXPECT_EQ(group->targets[static_cast<size_t>(i)].weight, 1.f);
        EXPECT_EQ(group->targets[static_cast<size_t>(i)].radius, 1.f);
    }
}

TEST_F(CameraManagerTest, ReleasedRunnersLeaveTheFramingTheNextFrame) {
    Frames(1);
    SquadDetection::OnFinishLineCrossed.Invoke();
    Frames(1);
    engine::Transform* left = squad->transform()->GetChild(0);
    left->SetParent(nullptr, true);
    // Child 0 is a different runner this time: releasing the first moved the second down to index
    // 0, so the third and fourth stay in the squad.
    squad->transform()->GetChild(0)->SetParent(nullptr, true);
    Frames(1);
    ASSERT_EQ(group->targets.size(), 2u);
    for (const engine::CameraTarget& t : group->targets) EXPECT_NE(t.target.Get(), left);
    EXPECT_EQ(manager->cameraState, CameraState::Bonus) << "stays on the bonus camera until the reload";
}

TEST_F(CameraManagerTest, WithEveryLineLeftBehindTheViewHoldsOnTheLastOnes) {
    squad->transform()->SetPosition({0.f, 0.f, 300.f});
    Frames(1);
    SquadDetection::OnFinishLineCrossed.Invoke();
    Frames(1);
    squad->transform()->GetChild(0)->SetParent(nullptr, true);
    squad->transform()->GetChild(0)->SetParent(nullptr, true);
    // This frame matters: it lets the group take in the third and fourth runners as the last ones
    // left, before they are released too.
    Frames(1);
    engine::Transform* third = squad->transform()->GetChild(0);
    engine::Transform* fourth = squad->transform()->GetChild(1);
    // The last line stays on its stair: the squad is empty from here on.
    third->SetParent(nullptr, true);
    fourth->SetParent(nullptr, true);
    Frames(3);
    ASSERT_EQ(group->targets.size(), 2u);
    EXPECT_EQ(group->targets[0].target.Get(), third);
    EXPECT_EQ(group->targets[1].target.Get(), fourth);
    // An empty group would send the bonus camera to its rig's own place at the road's start.
    auto* cam = bonusCam->GetComponent<engine::VirtualCamera>();
    cam->frameGroup = group;
    // The runners stand at z 300, so a view above 250 is still framing them, while one fallen back
    // to the start would sit near 0.
    EXPECT_GT(cam->Desired().position.z, 250.f);

    // Runners gone as well: the squad object itself, where the pyramid ended.
    engine::DestroyImmediate(third->gameObject());
    // The held targets shrink as their runners are destroyed: two, then one, then the squad
    // transform as the last resort, so the group is never empty.
    Frames(1);
    ASSERT_EQ(group->targets.size(), 1u);
    EXPECT_EQ(group->targets[0].target.Get(), fourth);
    engine::DestroyImmediate(fourth->gameObject());
    Frames(1);
    ASSERT_EQ(group->targets.size(), 1u);
    EXPECT_EQ(group->targets[0].target.Get(), squad->transform());
    EXPECT_GT(cam->Desired().position.z, 250.f);
}

TEST_F(CameraManagerTest, FogMovesOutBehindATallPyramidAndNeverIn) {
    engine::RenderSettings::fogStartDistance = 45.f;
    engine::RenderSettings::fogEndDistance = 120.f;
    auto* cam = bonusCam->GetComponent<engine::VirtualCamera>();
    // Desired() has to frame this group, because the expected fog distance below is worked out
    // from the camera position it returns.
    cam->frameGroup = group;
    Frames(1);
    SquadDetection::OnFinishLineCrossed.Invoke();
    Frames(1);
    EXPECT_FLOAT_EQ(engine::RenderSettings::fogStartDistance, 45.f)
        << "four runners fit well inside the run's fog";
    EXPECT_FLOAT_EQ(engine::RenderSettings::fogEndDistance, 120.f);

    // Sixty lines stacked up: the camera backs off past the run's fog end.
    for (int line = 0; line < 60; ++line) {
        auto* r = engine::GameObject::Create("Runner", squad->transform());
        // Lines are 1.7 apart, so the top one stands at 59 x 1.7 = 100.3 above the squad.
        r->transform()->SetLocalPosition({0.f, 1.7f * static_cast<float>(line), 0.f});
    }
    Frames(1);
    // Distance from the camera to the group's centre plus the group's radius, which is the far
    // side of the framed sphere.
    const float reach = glm::length(cam->Desired().position - group->center()) + group->boundingRadius();
    ASSERT_GT(reach, 120.f);
    EXPECT_FLOAT_EQ(engine::RenderSettings::fogStartDistance, reach)
        << "every framed runner in front of the fog";
    // The run's fog is 120 - 45 = 75 deep, and that depth is kept when the start moves out.
    EXPECT_FLOAT_EQ(engine::RenderSettings::fogEndDistance, reach + 75.f) << "as deep as the run's";
    // The finish event again must not take the moved fog for the run's.
    SquadDetection::OnFinishLineCrossed.Invoke();
    // Index 4 is destroyed over and over because later children move down into it; the immediate
    // form is needed so that childCount drops inside the loop.
    while (squad->transform()->childCount() > 4)
        engine::DestroyImmediate(squad->transform()->GetChild(4)->gameObject());
    Frames(1);
    // With four runners again the fog returns to the run's own values, which shows the second
    // event did not store the moved ones.
    EXPECT_FLOAT_EQ(engine::RenderSettings::fogStartDistance, 45.f);
    EXPECT_FLOAT_EQ(engine::RenderSettings::fogEndDistance, 120.f);
}

TEST_F(CameraManagerTest, DestroyedManagerNoLongerListens) {
    // The cameras outlive the manager here, so a handler still connected after its destruction
    // would show up as a switch.
    engine::DestroyImmediate(manager->gameObject());
    SquadDetection::OnFinishLineCrossed.Invoke();
    EXPECT_TRUE(follow->activeSelf());
    EXPECT_FALSE(bonusCam->activeSelf());
}

}  // namespace
