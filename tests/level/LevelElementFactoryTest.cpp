// The built gate, finish line and coin work as the squad and the scene expect them to.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "EngineFixture.h"
#include "level/Coin.h"
#include "level/Door.h"
#include "level/FinishLine.h"
#include "level/LevelElementFactory.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Template.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Text3D.h"

namespace {

// Gates, finish lines and coins are built from settings and then used the way the game uses them:
// found by a sphere query on their layer, resolved to their component and triggered. A frame is
// run after building so that the components have started before they are checked. Other tests feed
// in out-of-range settings and check that the result is still usable. Gates, finish lines and
// coins are queried on different layers, so a mask finds one kind of element.
constexpr int kFactoryTestGateLayer = 8;
constexpr int kFactoryTestFinishLayer = 10;

class LevelElementFactoryTest : public EngineTest {};

TEST_F(LevelElementFactoryTest, GateAppliesTheDoorTheSquadRunsInto) {
    GateBuildSettings s;
    s.gateLayer = kFactoryTestGateLayer;
    s.leftBonus = Bonus(BonusType::Add, 20);
    s.rightBonus = Bonus(BonusType::Multiply, 3);
    auto* chunk = engine::GameObject::Create("Chunk");
    chunk->transform()->SetPosition({0.f, 0.f, 100.f});
    auto* gate = LevelElementFactory::BuildGate(s, chunk->transform());
    // A local position: the chunk stands at z = 100, so the gate is at world z = 118, where the
    // queries below look for it.
    gate->transform()->SetLocalPosition({0.f, 0.f, 18.f});
    Frames(1);

    auto* door = gate->GetComponent<Door>();
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->leftDoorText->text, "+20");
    EXPECT_EQ(door->rightDoorText->text, "x3");

    // A squad of radius 1 a little right of centre, as the squad's own query sees the gate.
    const uint32_t mask = engine::LayerBit(kFactoryTestGateLayer);
    // The sphere covers x from 0.5 to 2.5 and so touches the right door alone, although the squad
    // stands close to the middle.
    const auto& hits = engine::Physics::OverlapSphere({1.5f, 0.f, 118.f}, 1.f, mask);
    ASSERT_EQ(hits.size(), 1u);
    engine::Collider* touched = hits.front();
    // The collider sits below the gate's root, so the squad reaches the Door by walking up from
    // what it touched.
    ASSERT_EQ(touched->gameObject()->GetComponentInParent<Door>(), door);
    // The result is the number to add, not the new total: 12 runners times 3 are 36, which is 24
    // more.
    EXPECT_EQ(door->GetRunnersAmountToAdd(touched, 12), 24);
    // This sphere is wide enough to reach both doors. Finding nothing shows that taking one door
    // switches off the other too, so a gate pays once.
    EXPECT_TRUE(engine::Physics::OverlapSphere({0.f, 1.f, 118.f}, 4.f, mask).empty());

    // Nothing else of the gate sits on the gate layer or carries a collider.
    EXPECT_EQ(gate->GetComponentsInChildren<engine::Collider>().size(), 2u);
}

TEST_F(LevelElementFactoryTest, PaidGateSinksAsAWholeWhileItsCollidersStay) {
    GateBuildSettings s;
    s.gateLayer = kFactoryTestGateLayer;
    auto* gate = LevelElementFactory::BuildGate(s, nullptr);
    gate->transform()->SetPosition({0.f, 0.f, 30.f});
    Frames(1);
    auto* door = gate->GetComponent<Door>();
    const std::vector<engine::MeshRenderer*> parts = gate->GetComponentsInChildren<engine::MeshRenderer>();
    ASSERT_EQ(parts.size(), 5u) << "two panels and three posts";
    std::vector<float> heights;
    for (const engine::MeshRenderer* r : parts) heights.push_back(r->transform()->position().y);
    // Collider positions are kept from before the payment, because the panels must sink without
    // dragging the colliders along.
    std::vector<glm::vec3> colliders;
    for (const engine::Collider* c : gate->GetComponentsInChildren<engine::Collider>())
        colliders.push_back(c->transform()->position());

    ASSERT_GT(door->GetRunnersAmountToAdd(door->doorsColliders[0].Get(), 10), 0);
    EXPECT_FALSE(door->leftDoorText->enabled());
    EXPECT_FALSE(door->rightDoorText->enabled());
    // Half the sinking time at 60 frames a second: the parts must be on their way down but still
    // drawn.
    Frames(static_cast<int>(s.sinkSeconds * 60.f * 0.5f));
    for (size_t i = 0; i < parts.size(); ++i) {
        EXPECT_TRUE(parts[i]->enabled()) << parts[i]->gameObject()->name << " still sinking";
        EXPECT_LT(parts[i]->transform()->position().y, heights[i]) << parts[i]->gameObject()->name;
    }
    // Goes on for a full sinking time plus two frames, so the end is passed with room for rounding
    // in the frame count.
    Frames(static_cast<int>(s.sinkSeconds * 60.f) + 2);
    for (const engine::MeshRenderer* r : parts)
        EXPECT_FALSE(r->enabled()) << r->gameObject()->name << " gone";
    // Below the road by then, in case anything switched it back on.
    for (const engine::MeshRenderer* r : parts)
        EXPECT_LT(r->transform()->position().y + r->transform()->lossyScale().y * 0.5f, 0.f)
            << r->gameObject()->name;
    // Passing true includes inactive objects, so both colliders are listed even if switched off,
    // in the same order as before.
    const std::vector<engine::Collider*> after = gate->GetComponentsInChildren<engine::Collider>(true);
    ASSERT_EQ(after.size(), colliders.size());
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i]->transform()->position(), colliders[i]);
}

TEST_F(LevelElementFactoryTest, GatePanelsAreColouredByBonusAndShareMaterials) {
    auto addMat = std::make_shared<engine::Material>("transparent", "Add");
    auto mulMat = std::make_shared<engine::Material>("transparent", "Mul");
    GateBuildSettings s;
    s.addMaterial = addMat;
    s.multiplyMaterial = mulMat;
    // Multiply is on the left here and Add on the left in the plain gate further down, so a colour
    // tied to the side instead of the bonus would fail one of them.
    s.leftBonus = Bonus(BonusType::Multiply, 2);
    s.rightBonus = Bonus(BonusType::Add, 10);
    auto* a = LevelElementFactory::BuildGate(s)->GetComponent<Door>();
    auto* b = LevelElementFactory::BuildGate(s)->GetComponent<Door>();
    Frames(1);
    for (Door* d : {a, b}) {
        // Compares pointers, not colours: two gates built from the same settings must use the very
        // material they were given, not a copy.
        EXPECT_EQ(d->leftDoorPanel->sharedMaterial, mulMat);
        EXPECT_EQ(d->rightDoorPanel->sharedMaterial, addMat);
    }

    // Own materials from the colours when none are given: blue add, green multiply.
    GateBuildSettings plain;
    plain.leftBonus = Bonus(BonusType::Add, 10);
    plain.rightBonus = Bonus(BonusType::Multiply, 2);
    auto* d = LevelElementFactory::BuildGate(plain)->GetComponent<Door>();
    Frames(1);
    EXPECT_EQ(d->leftDoorPanel->sharedMaterial->color(), plain.addColor);
    EXPECT_EQ(d->rightDoorPanel->sharedMaterial->color(), plain.multiplyColor);
    EXPECT_TRUE(d->leftDoorPanel->sharedMaterial->isTransparent());
}

TEST_F(LevelElementFactoryTest, RandomGatePanelsFollowTheDrawnBonus) {
    // A fixed seed makes the 20 gates draw the same bonuses on every run, so a failure can be
    // repeated.
    engine::Random::InitState(31);
    GateBuildSettings s;
    s.randomBonuses = true;
    for (int i = 0; i < 20; ++i) {
        auto* d = LevelElementFactory::BuildGate(s)->GetComponent<Door>();
        Frames(1);
        // The drawn bonus is not known beforehand, so the expected colour and label sign are
        // derived from what the door holds after its first frame.
        const auto expectLeft = d->leftBonus.GetBonusType() == BonusType::Add ? s.addColor : s.multiplyColor;
        EXPECT_EQ(d->leftDoorPanel->sharedMaterial->color(), expectLeft);
        EXPECT_EQ(d->leftDoorText->text.substr(0, 1),
                  d->leftBonus.GetBonusType() == BonusType::Add ? "+" : "x");
    }
}

TEST_F(LevelElementFactoryTest, BadGateSettingsStillBuildTwoSeparateDoors) {
    GateBuildSettings s;
    s.doorCenterX = -3.f;  // sign slip: the doors must not swap sides
    s.doorWidth = 0.f;
    // NaN fails every comparison, so a simple lower or upper limit can let it through to the
    // collider's size.
    s.doorHeight = std::numeric_limits<float>::quiet_NaN();
    s.gateLayer = 99;
    s.leftBonus = Bonus(BonusType::Add, 1);
    // The two doors add different amounts, so the 2 paid at the end proves that the right collider
    // still leads to the right bonus.
    s.rightBonus = Bonus(BonusType::Add, 2);
    auto* gate = LevelElementFactory::BuildGate(s);
    auto* door = gate->GetComponent<Door>();
    Frames(1);
    auto* left = door->doorsColliders[0].Get();
    auto* right = door->doorsColliders[1].Get();
    EXPECT_LT(left->transform()->position().x, 0.f);
    EXPECT_GT(right->transform()->position().x, 0.f);
    // Layers are bits of a 32-bit mask, so 99 is brought down to the highest one, 31.
    EXPECT_EQ(left->gameObject()->layer(), 31);
    const auto size = static_cast<engine::BoxCollider*>(left)->size();
    EXPECT_TRUE(std::isfinite(size.y) && size.x > 0.f && size.y > 0.f);
    EXPECT_EQ(door->GetRunnersAmountToAdd(right, 5), 2);
}

TEST_F(LevelElementFactoryTest, FinishLineIsFoundByTheSquadAndCelebratesOnce) {
    FinishLineBuildSettings s;
    s.finishLayer = kFactoryTestFinishLayer;
    auto* finishObject = LevelElementFactory::BuildFinishLine(s);
    finishObject->transform()->SetPosition({0.f, 0.f, 300.f});
    Frames(2);
    auto* finish = finishObject->GetComponent<FinishLine>();
    ASSERT_NE(finish, nullptr);
    ASSERT_EQ(finish->confettis.size(), 3u);
    for (const auto& c : finish->confettis) EXPECT_FALSE(c->isPlaying());

    const uint32_t mask = engine::LayerBit(kFactoryTestFinishLayer);
    // Reaches no further than z = 298, so the line must not be found 2 units early.
    EXPECT_TRUE(engine::Physics::OverlapSphere({0.f, 0.f, 297.f}, 1.f, mask).empty());
    // Checks both sides and the middle of the road: a squad running at the edge must meet the line
    // too, and a single collider must answer so that it is found once.
    for (float x : {-4.5f, 0.f, 4.5f})
        EXPECT_EQ(engine::Physics::OverlapSphere({x, 0.f, 300.f}, 1.f, mask).size(), 1u) << x;

    finish->PlayConfettiParticles();
    for (const auto& c : finish->confettis) {
        EXPECT_TRUE(c->isPlaying());
        c->Simulate(1.f / 60.f);
        EXPECT_EQ(c->particleCount(), s.confettiPerBurst);
        // Shot upward from the arch beam.
        EXPECT_GT(c->transform()->forward().y, 0.99f);
    }
}

TEST_F(LevelElementFactoryTest, FinishStripIsChequeredAndItsCountsAreBounded) {
    FinishLineBuildSettings s;
    s.checkerColumns = 4;
    s.checkerRows = 2;
    auto* finish = LevelElementFactory::BuildFinishLine(s);
    engine::Transform* strip = finish->transform()->GetChild(0);
    ASSERT_EQ(strip->childCount(), 8);
    // Tiles are laid row by row, so with 4 columns index 5 is row 1, column 1 and index 4 is row
    // 1, column 0. A tile's colour depends on whether row plus column is even.
    auto matOf = [&](int i) {
        return strip->GetChild(i)->gameObject()->GetComponent<engine::MeshRenderer>()->sharedMaterial;
    };
    EXPECT_NE(matOf(0), matOf(1));  // neighbours across
    EXPECT_EQ(matOf(0), matOf(5));  // diagonal
    EXPECT_NE(matOf(0), matOf(4));  // neighbour along the road

    FinishLineBuildSettings wild;
    wild.checkerColumns = 100000;
    wild.checkerRows = -3;
    wild.confettiEmitters = 1000;
    wild.confettiPerBurst = 1 << 30;
    // With no colours to choose from, building must still work and not index into the empty list.
    wild.confettiColors.clear();
    auto* big = LevelElementFactory::BuildFinishLine(wild);
    // Columns are cut to the maximum and the negative row count is raised to 1, so the number of
    // tiles equals the column limit.
    EXPECT_EQ(big->transform()->GetChild(0)->childCount(), LevelElementFactory::kMaxCheckerColumns);
    auto* line = big->GetComponent<FinishLine>();
    EXPECT_EQ(line->confettis.size(), size_t(LevelElementFactory::kMaxConfettiEmitters));
    EXPECT_EQ(line->confettis[0]->bursts[0].count, LevelElementFactory::kMaxParticlesPerBurst);

    FinishLineBuildSettings none;
    // Zero emitters is a valid choice and is not raised to 1; the celebration then has to cope
    // with an empty list.
    none.confettiEmitters = 0;
    auto* quiet = LevelElementFactory::BuildFinishLine(none)->GetComponent<FinishLine>();
    EXPECT_TRUE(quiet->confettis.empty());
    quiet->PlayConfettiParticles();
}

TEST_F(LevelElementFactoryTest, TemplateCopiesWaitForTheSquadBeforeCelebrating) {
    FinishLineBuildSettings s;
    const engine::Template* t = engine::TemplateRegistry::Register(
        "FactoryTestFinish", [s] { return LevelElementFactory::BuildFinishLine(s); });
    auto* placed = engine::Instantiate(t, glm::vec3(0.f, 0.f, 50.f), glm::quat(1.f, 0.f, 0.f, 0.f));
    Frames(3);
    for (const auto& c : placed->GetComponent<FinishLine>()->confettis) {
        EXPECT_FALSE(c->isPlaying());
        // Zero particles as well as not playing: an effect that burst on creation and was then
        // stopped would still show some.
        EXPECT_EQ(c->particleCount(), 0);
    }
}

TEST_F(LevelElementFactoryTest, BuiltCoinIsTakenOnce) {
    CoinBuildSettings s;
    s.coinLayer = 12;
    auto* coinObject = LevelElementFactory::BuildCoin(s);
    // The coin destroys itself later, so its end is checked through a Ref; coinObject must not be
    // used after that.
    engine::Ref<engine::GameObject> handle = coinObject;
    Frames(1);
    auto* coin = coinObject->GetComponent<Coin>();
    const uint32_t mask = engine::LayerBit(12);
    ASSERT_EQ(engine::Physics::OverlapSphere({0.f, s.hoverHeight, 0.f}, 0.1f, mask).size(), 1u);
    EXPECT_FALSE(coin->explodeParticles->isPlaying());
    coin->Collect();
    // Collider and picture go at once, so the coin cannot be taken again, while the object stays
    // alive for its particles.
    EXPECT_TRUE(engine::Physics::OverlapSphere({0.f, s.hoverHeight, 0.f}, 0.1f, mask).empty());
    EXPECT_FALSE(coin->renderer->enabled());
    EXPECT_TRUE(coin->explodeParticles->isPlaying());
    // 185 frames are just over three seconds at 60 a second, by which time the object itself must
    // be gone.
    Frames(185);
    EXPECT_FALSE(handle);
}

}  // namespace
