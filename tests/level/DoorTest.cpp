// The gate: labels at start, random draws, which door pays, and paying out only once.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <string>

#include "EngineFixture.h"
#include "level/BonusUtils.h"
#include "level/Door.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Text3D.h"

namespace {

// Builds gates in code and checks their life from start to payout and beyond. At start a gate
// settles its bonuses, drawing them if asked, and writes labels and panel materials; a touched
// collider then yields a runner count, once per gate, and the whole gate switches off. The last
// tests cover label opacity, which depends on the camera's distance and on which live, unpaid gate
// comes next, so gates left over from an earlier step would influence later ones.
constexpr int kDoorTestGateLayer = 9;

// A gate as the scene builds one: doors as children either side of the centre line, each
// with a collider on the gate layer, a panel and a label.
struct GateFixture {
    engine::GameObject* root = nullptr;
    Door* door = nullptr;
    engine::BoxCollider* left = nullptr;
    engine::BoxCollider* right = nullptr;
    engine::Text3D* leftText = nullptr;
    engine::Text3D* rightText = nullptr;
    engine::MeshRenderer* leftPanel = nullptr;
    engine::MeshRenderer* rightPanel = nullptr;

    explicit GateFixture(float leftX = -2.5f, float rightX = 2.5f, float gateZ = 20.f) {
        root = engine::GameObject::Create("Gate");
        root->transform()->SetPosition({0.f, 0.f, gateZ});
        door = root->AddComponent<Door>();
        left = MakeDoor("LeftDoor", leftX, leftText, leftPanel);
        right = MakeDoor("RightDoor", rightX, rightText, rightPanel);
        // Panels, posts and materials are left unset on the door; a test that needs them assigns
        // them itself.
        door->doorsColliders = {left, right};
        door->leftDoorText = leftText;
        door->rightDoorText = rightText;
    }

    // text and panel are references to the fixture's pointers, so one call fills in the members
    // for its side.
    engine::BoxCollider* MakeDoor(const char* name, float x, engine::Text3D*& text,
                                  engine::MeshRenderer*& panel) {
        auto* go = engine::GameObject::Create(name, root->transform());
        go->transform()->SetLocalPosition({x, 0.f, 0.f});
        go->SetLayer(kDoorTestGateLayer);
        auto* c = go->AddComponent<engine::BoxCollider>();
        // With centres at -2.5 and 2.5 and a width of 4, the doors span -4.5 to -0.5 and 0.5 to
        // 4.5. A sphere of radius 1 on the centre line therefore touches both.
        c->SetSize({4.f, 3.f, 1.f});
        text = engine::GameObject::Create("Label", go->transform())->AddComponent<engine::Text3D>();
        panel = go->AddComponent<engine::MeshRenderer>();
        return c;
    }
};

class DoorTest : public EngineTest {};

TEST_F(DoorTest, LabelsTheSceneBonusesAtStart) {
    GateFixture g;
    g.door->leftBonus = Bonus(BonusType::Add, 20);
    g.door->rightBonus = Bonus(BonusType::Multiply, 3);
    EXPECT_EQ(g.leftText->text, "");  // nothing before the gate starts
    Frames(1);
    EXPECT_EQ(g.leftText->text, "+20");
    EXPECT_EQ(g.rightText->text, "x3");
    EXPECT_EQ(g.door->leftBonus.GetValue(), 20);  // scene bonuses are kept
}

TEST_F(DoorTest, RandomGateDrawsRightThenLeftFromTheTables) {
    engine::Random::InitState(7);
    // Both draws advance the same random sequence, so the order matters: a gate that drew left
    // first would end up with the two bonuses swapped.
    const Bonus expectedRight = BonusUtils::GetRandomBonus();
    const Bonus expectedLeft = BonusUtils::GetRandomBonus();
    engine::Random::InitState(7);

    GateFixture g;
    g.door->randomBonuses = true;
    // A value found in no table, so a gate that kept its scene bonus would be noticed.
    g.door->leftBonus = Bonus(BonusType::Add, -999);
    Frames(1);
    EXPECT_EQ(g.door->rightBonus.GetBonusType(), expectedRight.GetBonusType());
    EXPECT_EQ(g.door->rightBonus.GetValue(), expectedRight.GetValue());
    EXPECT_EQ(g.door->leftBonus.GetBonusType(), expectedLeft.GetBonusType());
    EXPECT_EQ(g.door->leftBonus.GetValue(), expectedLeft.GetValue());
    EXPECT_EQ(g.rightText->text, BonusUtils::GetBonusString(expectedRight));
    EXPECT_EQ(g.leftText->text, BonusUtils::GetBonusString(expectedLeft));
}

TEST_F(DoorTest, RandomLabelsComeOnlyFromTheTables) {
    std::set<std::string> allowed;
    for (int v : BonusUtils::addValues) allowed.insert("+" + std::to_string(v));
    for (int v : BonusUtils::multiplyValues) allowed.insert("x" + std::to_string(v));
    engine::Random::InitState(2024);
    for (int i = 0; i < 50; ++i) {
        GateFixture g;
        g.door->randomBonuses = true;
        Frames(1);
        EXPECT_TRUE(allowed.count(g.leftText->text)) << g.leftText->text;
        EXPECT_TRUE(allowed.count(g.rightText->text)) << g.rightText->text;
        // Removed at once, so that the 50 gates do not pile up in the world.
        engine::DestroyImmediate(g.root);
    }
}

// The bonuses of 5 and 50 differ, so the amount paid tells which side was chosen.
struct SideCase {
    float colliderX;
    int expected;  // left +5, right +50
};

TEST_F(DoorTest, PicksTheDoorByTheColliderWorldX) {
    // x = 0 belongs to the left door; the gate's own offset counts, not the local x.
    const SideCase cases[] = {{-2.5f, 5}, {0.f, 5}, {-0.001f, 5}, {0.001f, 50}, {2.5f, 50}};
    for (const SideCase& c : cases) {
        GateFixture g;
        g.door->leftBonus = Bonus(BonusType::Add, 5);
        g.door->rightBonus = Bonus(BonusType::Add, 50);
        Frames(1);
        // The collider moves after the gate has started, so the side must be worked out at the
        // moment of payout and not remembered from the start. Moving just the left collider also
        // shows that its place in the list does not decide.
        g.left->transform()->SetLocalPosition({c.colliderX, 0.f, 0.f});
        EXPECT_EQ(g.door->GetRunnersAmountToAdd(g.left, 12), c.expected) << "x " << c.colliderX;
        engine::DestroyImmediate(g.root);
    }

    GateFixture shifted;
    shifted.root->transform()->SetPosition({-3.f, 0.f, 0.f});  // right door now at world x -0.5
    shifted.door->leftBonus = Bonus(BonusType::Add, 5);
    shifted.door->rightBonus = Bonus(BonusType::Add, 50);
    // 2.5 - 3 = -0.5 is left of the centre line, so the right-hand collider pays the left bonus.
    // No frame has run, so a payout does not depend on the gate having started.
    EXPECT_EQ(shifted.door->GetRunnersAmountToAdd(shifted.right, 12), 5);
}

TEST_F(DoorTest, MultiplyDoorUsesTheSquadCount) {
    GateFixture g;
    g.door->rightBonus = Bonus(BonusType::Multiply, 3);
    // The door returns the runners to add, not the new total: 12 * 3 - 12 = 24.
    EXPECT_EQ(g.door->GetRunnersAmountToAdd(g.right, 12), 24);

    GateFixture big;
    big.door->rightBonus = Bonus(BonusType::Multiply, 1000);
    // INT_MAX / 2 times 1000 is far beyond an int, so the amount stops at INT_MAX instead of
    // wrapping round.
    EXPECT_EQ(big.door->GetRunnersAmountToAdd(big.right, INT_MAX / 2), INT_MAX);
}

TEST_F(DoorTest, TouchingOneDoorSwitchesBothOffForTheSquadQuery) {
    GateFixture g;
    g.door->leftBonus = Bonus(BonusType::Add, 20);
    g.door->rightBonus = Bonus(BonusType::Multiply, 2);
    Frames(1);
    const uint32_t mask = engine::LayerBit(kDoorTestGateLayer);
    const glm::vec3 between{0.f, 1.f, 20.f};
    // Both doors must be within reach before the touch, otherwise the empty query afterwards would
    // prove nothing.
    ASSERT_EQ(engine::Physics::OverlapSphere(between, 1.f, mask).size(), 2u);

    EXPECT_EQ(g.door->GetRunnersAmountToAdd(g.right, 10), 10);
    EXPECT_FALSE(g.left->enabled());
    EXPECT_FALSE(g.right->enabled());
    // The radius is wider than before and no frame has passed, so a squad that queries again
    // within the same step cannot find the other door.
    EXPECT_TRUE(engine::Physics::OverlapSphere(between, 3.f, mask).empty());
    EXPECT_TRUE(g.door->used());

    // Reaching the left door afterwards (a caller holding an old query result) pays nothing.
    EXPECT_EQ(g.door->GetRunnersAmountToAdd(g.left, 20), 0);
    // The doors must stay off in later frames too.
    Frames(5);
    EXPECT_TRUE(engine::Physics::OverlapSphere(between, 3.f, mask).empty());
}

TEST_F(DoorTest, PaysOnceEvenWhenTheSceneForgotAColliderInTheList) {
    GateFixture g;
    // With the list incomplete, switching off the listed colliders is not enough to stop a second
    // payout; the gate's own used state has to do it.
    g.door->doorsColliders = {g.left};  // right collider missing from the list
    g.door->leftBonus = Bonus(BonusType::Add, 20);
    g.door->rightBonus = Bonus(BonusType::Add, 30);
    EXPECT_EQ(g.door->GetRunnersAmountToAdd(g.right, 10), 30);
    EXPECT_FALSE(g.right->enabled());  // the touched one goes off anyway
    EXPECT_EQ(g.door->GetRunnersAmountToAdd(g.right, 10), 0);
}

TEST_F(DoorTest, ToleratesMissingSceneReferences) {
    auto* go = engine::GameObject::Create("BareGate");
    auto* door = go->AddComponent<Door>();
    door->randomBonuses = true;
    // A list entry can itself be null, which differs from an empty list and has to be skipped when
    // walking it.
    door->doorsColliders = {nullptr};
    Frames(2);  // no labels, panels or colliders: start must not crash
    EXPECT_EQ(door->GetRunnersAmountToAdd(nullptr, 10), 0);

    GateFixture g;
    // These are destroyed after being assigned, so the door holds references to dead objects, not
    // plain nulls. The right side must still get its label and pay.
    engine::DestroyImmediate(g.leftText->gameObject());
    engine::DestroyImmediate(g.left->gameObject());
    g.door->rightBonus = Bonus(BonusType::Add, 15);
    Frames(1);
    EXPECT_EQ(g.rightText->text, "+15");
    EXPECT_EQ(g.door->GetRunnersAmountToAdd(g.right, 3), 15);
}

TEST_F(DoorTest, PanelsTakeTheMaterialOfTheirBonusType) {
    auto addMat = std::make_shared<engine::Material>("transparent", "GateAdd");
    auto mulMat = std::make_shared<engine::Material>("transparent", "GateMultiply");
    GateFixture g;
    g.door->leftBonus = Bonus(BonusType::Multiply, 2);
    g.door->rightBonus = Bonus(BonusType::Add, 10);
    g.door->leftDoorPanel = g.leftPanel;
    g.door->rightDoorPanel = g.rightPanel;
    g.door->addDoorMaterial = addMat;
    g.door->multiplyDoorMaterial = mulMat;
    Frames(1);
    // Compares pointers: the panel must share the given material rather than hold a copy.
    EXPECT_EQ(g.leftPanel->sharedMaterial, mulMat);
    EXPECT_EQ(g.rightPanel->sharedMaterial, addMat);
}

}  // namespace

namespace {

TEST_F(DoorTest, PayingGateHidesItsPanelsPostsAndLabels) {
    GateFixture g;
    g.door->leftBonus = Bonus(BonusType::Add, 5);
    g.door->rightBonus = Bonus(BonusType::Add, 10);
    g.door->leftDoorPanel = g.leftPanel;
    g.door->rightDoorPanel = g.rightPanel;
    auto* post =
        engine::GameObject::Create("Post", g.root->transform())->AddComponent<engine::MeshRenderer>();
    g.door->postRenderers = {post};
    Frames(1);
    ASSERT_TRUE(g.leftPanel->enabled());
    // The left door is touched, yet both sides must vanish, since the right bonus can no longer be
    // had either.
    EXPECT_EQ(g.door->GetRunnersAmountToAdd(g.left, 10), 5);
    for (const engine::Component* c : std::initializer_list<const engine::Component*>{
             g.leftPanel, g.rightPanel, g.leftText, g.rightText, post})
        EXPECT_FALSE(c->enabled());
}

// Past the opaque distance the value falls as 1 - (distance - opaque) / fadeLength: at 40 that is
// 1 - 10 / 20 = 0.5, and from 50 on it is 0. A fade length that is zero, negative or not a number,
// or a distance that is not a number, must give 1, so bad settings leave labels readable.
TEST(DoorLabelFadeTest, OpaqueUpToTheDistanceThenLinearToNothing) {
    struct Case {
        float distance, opaque, fadeLength, expected;
    };
    const Case cases[] = {
        {-5.f, 30.f, 20.f, 1.f},  // behind the camera: the gate being passed
        {30.f, 30.f, 20.f, 1.f},  {40.f, 30.f, 20.f, 0.5f},          {50.f, 30.f, 20.f, 0.f},
        {500.f, 30.f, 20.f, 0.f}, {500.f, 30.f, 0.f, 1.f},  // no fade length: never fades
        {500.f, 30.f, -4.f, 1.f}, {500.f, 30.f, std::nanf(""), 1.f}, {std::nanf(""), 30.f, 20.f, 1.f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Door::LabelFade(c.distance, c.opaque, c.fadeLength), c.expected)
            << c.distance << " ahead, opaque to " << c.opaque << ", fading over " << c.fadeLength;
}

TEST_F(DoorTest, OnlyTheNextGateReadsFullyAndTheOthersFadeWithDistance) {
    auto* camera = engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
    // Seen from z = 0 the gates are 20, 40 and 70 ahead: within the opaque distance, halfway
    // through the fade and beyond its end.
    GateFixture next(-2.5f, 2.5f, 20.f), after(-2.5f, 2.5f, 40.f), far(-2.5f, 2.5f, 70.f);
    for (GateFixture* g : {&next, &after, &far}) {
        g->door->labelOpaqueDistance = 30.f;
        g->door->labelFadeLength = 20.f;
        g->door->labelFarShare = 0.5f;
        g->leftText->color.w = 0.8f;  // the label's own opacity is kept as its most
    }
    Frames(1);
    EXPECT_EQ(Door::NextUnpaid(0.f), next.door);
    EXPECT_FLOAT_EQ(next.leftText->color.w, 0.8f);
    EXPECT_FLOAT_EQ(next.rightText->color.w, 1.f);
    // Label opacity times the share for gates that are not next times the distance fade: 0.8 * 0.5
    // * 0.5 = 0.2. The right label starts at 1 and so gets 0.25.
    EXPECT_FLOAT_EQ(after.leftText->color.w, 0.8f * 0.5f * 0.5f) << "half strong, half faded";
    EXPECT_FLOAT_EQ(after.rightText->color.w, 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(far.rightText->color.w, 0.f);

    // The next gate pays: the one after it is the next now and eases in to full strength.
    after.door->labelFadeSeconds = 0.25f;
    next.door->GetRunnersAmountToAdd(next.left, 1);
    Frames(1);
    EXPECT_EQ(Door::NextUnpaid(0.f), after.door);
    EXPECT_GT(after.rightText->color.w, 0.25f);
    EXPECT_LT(after.rightText->color.w, 1.f);
    // The gate is still 40 ahead, where distance alone would halve it; being next lifts both the
    // share and the distance fade.
    Frames(20);
    EXPECT_FLOAT_EQ(after.rightText->color.w, 1.f);
    EXPECT_FLOAT_EQ(after.leftText->color.w, 0.8f);

    // Gates the camera has passed no longer count as next.
    camera->transform()->SetPosition({0.f, 6.f, 45.f});
    Frames(1);
    // The gate at 40 has not paid but lies behind 45, so the search moves on to the one at 70.
    // That is 25 ahead, and with its fade time left at the default it reaches full strength within
    // one frame.
    EXPECT_EQ(Door::NextUnpaid(45.f), far.door);
    EXPECT_FLOAT_EQ(far.rightText->color.w, 1.f);
    EXPECT_FLOAT_EQ(far.leftText->color.w, 0.8f);
}

TEST_F(DoorTest, DestroyedOrInactiveGatesAreNeverTheNextOne) {
    GateFixture gone(-2.5f, 2.5f, 10.f), hidden(-2.5f, 2.5f, 20.f), kept(-2.5f, 2.5f, 30.f);
    Frames(1);
    // The list of live gates is shared by the whole process, so exactly 3 also shows that earlier
    // tests left none behind.
    EXPECT_EQ(Door::Live().size(), 3u);
    // Destroy takes effect at the end of the frame, so the count is checked only after the next
    // frame. The inactive gate still exists but has to leave the list as well.
    engine::Destroy(gone.root);
    hidden.root->SetActive(false);
    Frames(1);
    EXPECT_EQ(Door::Live().size(), 1u);
    EXPECT_EQ(Door::NextUnpaid(0.f), kept.door);
    // Seen from 31, the one remaining gate at 30 is already passed, so there is no next gate and
    // callers must be ready for null.
    EXPECT_EQ(Door::NextUnpaid(31.f), nullptr);
}

}  // namespace
