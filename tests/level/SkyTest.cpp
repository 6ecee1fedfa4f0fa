// The sky keeps to its target's world position and leaves its own rotation alone.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "EngineFixture.h"
#include "level/Sky.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

namespace {

class SkyTest : public EngineTest {};

// The target sits under a rig that has itself been moved, so its local and world positions differ.
// Following the local position would put the sky at (1, 2, 3) instead of the expected (6, 2, 13).
TEST_F(SkyTest, FollowsANestedTargetInWorldSpaceEveryFrame) {
    auto* rig = engine::GameObject::Create("Rig");
    rig->transform()->SetPosition({5.f, 0.f, 10.f});
    auto* squad = engine::GameObject::Create("Squad", rig->transform());
    squad->transform()->SetLocalPosition({1.f, 2.f, 3.f});

    auto* skyObject = engine::GameObject::Create("Sky");
    // A turn of 30 degrees about Y, because an untouched identity rotation could not be told from
    // one the sky had reset.
    const glm::quat tilt = glm::angleAxis(glm::radians(30.f), glm::vec3(0, 1, 0));
    skyObject->transform()->SetRotation(tilt);
    auto* sky = skyObject->AddComponent<Sky>();
    sky->target = squad->transform();

    Frames(1);
    EXPECT_NEAR(glm::distance(skyObject->transform()->position(), glm::vec3(6.f, 2.f, 13.f)), 0.f, 1e-5f);

    for (int i = 0; i < 10; ++i) {
        // The first pass repeats the starting position and each later one adds 1, so world z is
        // the rig's 10 plus 3 + i, running from 13 to 22.
        squad->transform()->SetLocalPosition({1.f, 2.f, 3.f + float(i)});
        Frames(1);
        EXPECT_NEAR(skyObject->transform()->position().z, 13.f + float(i), 1e-5f);
    }
    EXPECT_NEAR(glm::dot(skyObject->transform()->rotation(), tilt), 1.f, 1e-5f);
}

TEST_F(SkyTest, StaysPutWithoutTargetOrOnceTheTargetIsGone) {
    auto* skyObject = engine::GameObject::Create("Sky");
    skyObject->transform()->SetPosition({0.f, 50.f, 0.f});
    auto* sky = skyObject->AddComponent<Sky>();
    // These frames run before any target is set.
    Frames(2);
    EXPECT_EQ(skyObject->transform()->position(), glm::vec3(0.f, 50.f, 0.f));

    auto* target = engine::GameObject::Create("Target");
    target->transform()->SetPosition({0.f, 0.f, 40.f});
    sky->target = target->transform();
    Frames(1);
    // One frame of following has already moved the sky to z 40, so the last copied position must
    // remain once the target is destroyed, not the starting height of 50.
    engine::Destroy(target);
    Frames(3);
    EXPECT_EQ(skyObject->transform()->position(), glm::vec3(0.f, 0.f, 40.f));
}

}  // namespace
