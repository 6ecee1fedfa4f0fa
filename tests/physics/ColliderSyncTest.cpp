// Collider bounds after moves: a collider moved with an ancestor and on its own in the same frame,
// in either order and across reparenting, is found at its final place once; transforms destroyed
// while waiting for the sync are dropped from it; an object's colliders follow it as they come
// and go; a body rests on its first collider in component order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "EngineFixture.h"
#include "platform/core/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

using namespace engine;

namespace {

// Moves colliders through their own transforms and through their ancestors', then asks sphere
// queries where they ended up. The tests build small trees, run one query first so that a synced
// state exists, make changes that leave transforms waiting, and probe again. Where a probe counts
// hits, a collider that is lost, left behind or reported twice changes the number. Tests that loop
// over cases reset the engine at the top of each pass, so no object pointer may be carried from
// one pass to the next. The last test steps frames instead, to see which collider holds a body up.
class ColliderSyncTest : public EngineTest {};

// The position is set before the collider is added, so the collider first enters physics at its
// starting place and not at the parent's origin. With a null parent the local position is also the
// world position.
GameObject* Ball(const char* name, Transform* parent, glm::vec3 local, float radius = 0.25f) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform()->SetLocalPosition(local);
    go->AddComponent<SphereCollider>()->SetRadius(radius);
    return go;
}

// The probe's radius is 0.05, so an unscaled ball of the default radius 0.25 counts only if its
// centre lies within 0.30 of the point. The balls here are placed far enough apart for a result of
// 1 to mean one particular ball.
size_t HitsAt(glm::vec3 p) {
    return Physics::OverlapSphere(p, 0.05f).size();
}

}  // namespace

// Each case runs its steps with no query between them, so all its moves wait for the same sync.
// Cases with the same moves in opposite order share one expected place, because the result must
// not depend on which transform was queued first.
TEST_F(ColliderSyncTest, AColliderMovedOnItsOwnAndWithItsAncestorsIsFoundWhereItEnds) {
    enum class Step { MoveLeaf, MoveMiddle, MoveRoot, LeafToRoot, LeafOutOfTree };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        // World position of the leaf after the last step. For "leaf then root" the leaf's local x
        // goes from 1 to 2, the middle adds z = 10 and the root adds z = 100, which gives (2, 0,
        // 110).
        glm::vec3 expected;
    };
    // Leaf at local (1,0,0) under middle at local (0,0,10) under root at the origin.
    const Case cases[] = {
        {"leaf then root", {Step::MoveLeaf, Step::MoveRoot}, {2.f, 0.f, 110.f}},
        {"root then leaf", {Step::MoveRoot, Step::MoveLeaf}, {2.f, 0.f, 110.f}},
        {"leaf, middle and root", {Step::MoveLeaf, Step::MoveMiddle, Step::MoveRoot}, {2.f, 0.f, 120.f}},
        {"root, middle and leaf", {Step::MoveRoot, Step::MoveMiddle, Step::MoveLeaf}, {2.f, 0.f, 120.f}},
        {"leaf moved, then hung under the moved root",
         {Step::MoveLeaf, Step::MoveRoot, Step::LeafToRoot},
         {2.f, 0.f, 100.f}},
        {"root moved, leaf then taken out of the tree",
         {Step::MoveRoot, Step::LeafOutOfTree},
         {1.f, 0.f, 0.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::ResetForTests();
        GameObject* root = GameObject::Create("root");
        GameObject* middle = GameObject::Create("middle", root->transform());
        middle->transform()->SetLocalPosition({0.f, 0.f, 10.f});
        GameObject* leaf = Ball("leaf", middle->transform(), {1.f, 0.f, 0.f});
        GameObject* other = Ball("other", middle->transform(), {-1.f, 0.f, 0.f});
        ASSERT_EQ(HitsAt({1.f, 0.f, 10.f}), 1u);  // synced once before the moves
        for (Step s : c.steps) {
            switch (s) {
                case Step::MoveLeaf:
                    leaf->transform()->SetLocalPosition(leaf->transform()->localPosition() +
                                                        glm::vec3(1.f, 0.f, 0.f));
                    break;
                case Step::MoveMiddle:
                    middle->transform()->SetLocalPosition({0.f, 0.f, 20.f});
                    break;
                case Step::MoveRoot:
                    root->transform()->SetPosition({0.f, 0.f, 100.f});
                    break;
                case Step::LeafToRoot:
                    // Passing false keeps the local values: the leaf's (2, 0, 0) now hangs
                    // directly under the root at z = 100, so the middle's 10 drops out and the
                    // leaf lands at z = 100, not 110.
                    leaf->transform()->SetParent(root->transform(), false);
                    break;
                case Step::LeafOutOfTree:
                    // The root's move is still waiting when the leaf leaves its tree. The kept
                    // local (1, 0, 0) becomes the world position, so the sync must not apply the
                    // root's z = 100 to it.
                    leaf->transform()->SetParent(nullptr, false);
                    break;
            }
        }
        EXPECT_EQ(HitsAt(c.expected), 1u);
        EXPECT_EQ(HitsAt({1.f, 0.f, 10.f}), 0u) << "nothing left where it started";
        // The sibling never moves by itself. It shows that handling the leaf separately does not
        // cut short the update of the rest of the subtree.
        EXPECT_EQ(HitsAt(other->transform()->position()), 1u) << "its sibling follows the ancestors too";
        // Moving and reparenting must neither register a collider again nor drop one: the leaf and
        // its sibling make two throughout.
        EXPECT_EQ(Physics::ColliderCount(), 2u);
    }
}

TEST_F(ColliderSyncTest, ACollidersBoundsUnderTurnedUnevenlyScaledAncestorsFollowItsTransform) {
    // Three levels, each turned, the upper two scaled unevenly: composing the parents' frames in
    // the wrong order, or as rotation times lossy scale, puts the leaf elsewhere.
    GameObject* root = GameObject::Create("root");
    root->transform()->SetPosition({3.f, 1.f, 40.f});
    root->transform()->SetEulerAngles({0.f, 30.f, 10.f});
    root->transform()->SetLocalScale({2.f, 1.f, 0.5f});
    GameObject* middle = GameObject::Create("middle", root->transform());
    middle->transform()->SetLocalPosition({1.f, 2.f, -3.f});
    middle->transform()->SetLocalEulerAngles({45.f, 0.f, 20.f});
    middle->transform()->SetLocalScale({1.f, 3.f, 1.f});
    GameObject* leaf = GameObject::Create("leaf", middle->transform());
    leaf->transform()->SetLocalPosition({0.5f, -1.f, 2.f});
    leaf->transform()->SetLocalEulerAngles({0.f, 60.f, 0.f});
    auto* ball = leaf->AddComponent<SphereCollider>();
    ball->SetRadius(0.1f);
    // An offset centre makes the leaf's rotation matter as well; a ball centred on its transform
    // would be in the right place even if that rotation were ignored.
    ball->SetCenter({0.2f, 0.f, 0.f});
    auto* box = middle->AddComponent<BoxCollider>();
    box->SetSize({0.2f, 0.2f, 0.2f});
    // The first pass checks the pose as built, and the next two check it after the root has turned
    // by 35 degrees and shifted by 7 along z, so bounds are recomputed from a new parent frame
    // each time.
    for (int move = 0; move < 3; ++move) {
        SCOPED_TRACE(move);
        // The expected point comes from the transform itself, independently of the collider's
        // bounds. The centre of a sphere's box is the sphere's centre, so the two can be compared
        // without knowing how the scale affects the radius.
        const glm::vec3 ballAt = leaf->transform()->TransformPoint(ball->center());
        const glm::vec3 boxAt = middle->transform()->position();
        const Aabb b = ball->WorldBounds();
        for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(b.Center()[axis], ballAt[axis], 1e-4f);
        // Found through the broadphase boxes the subtree walk wrote, not just by the exact test.
        const auto& hits = Physics::OverlapSphere(ballAt, 0.01f);
        // Looks for this collider instead of counting hits, so the check does not depend on
        // whether the other shape also reaches the probe.
        EXPECT_NE(std::find(hits.begin(), hits.end(), ball), hits.end());
        const auto& boxHits = Physics::OverlapSphere(boxAt, 0.01f);
        EXPECT_NE(std::find(boxHits.begin(), boxHits.end(), box), boxHits.end());
        root->transform()->Rotate({0.f, 1.f, 0.f}, 35.f);
        root->transform()->Translate({0.f, 0.f, 7.f}, true);
    }
}

TEST_F(ColliderSyncTest, AQueryOfALayerThatCameIntoAWaitingSubtreeSeesItsMoves) {
    // Queries of layers no waiting subtree holds skip the sync. A layer that arrives in a subtree
    // already waiting must still count, or its colliders would be found where they were.
    enum class Arrival { NewCollider, LayerChange, HungUnder };
    struct Case {
        const char* name;
        Arrival arrival;
    };
    const Case cases[] = {
        {"a collider added under it", Arrival::NewCollider},
        {"an object under it changing layer", Arrival::LayerChange},
        {"an object hung under it", Arrival::HungUnder},
    };
    constexpr int kOld = 1, kNew = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::ResetForTests();
        GameObject* root = GameObject::Create("root");
        Ball("member", root->transform(), {0.f, 0.f, 0.f})->SetLayer(kOld);
        // For HungUnder the object starts outside the tree, so its layer is unknown to the root's
        // subtree until it is reparented. In the other two cases it is a child from the start.
        GameObject* arriving =
            GameObject::Create("arriving", c.arrival == Arrival::HungUnder ? nullptr : root->transform());
        arriving->transform()->SetLocalPosition({3.f, 0.f, 0.f});
        // In the LayerChange case everything under the root starts on kOld, so kNew first appears
        // there after the root has begun to wait.
        arriving->SetLayer(c.arrival == Arrival::LayerChange ? kOld : kNew);
        if (c.arrival != Arrival::NewCollider) arriving->AddComponent<SphereCollider>()->SetRadius(0.25f);
        ASSERT_FALSE(Physics::OverlapSphere({0.f, 0.f, 0.f}, 0.05f).empty());  // synced

        root->transform()->SetPosition({0.f, 0.f, 10.f});  // now waiting for the sync
        switch (c.arrival) {
            case Arrival::NewCollider:
                arriving->AddComponent<SphereCollider>()->SetRadius(0.25f);
                break;
            case Arrival::LayerChange:
                arriving->SetLayer(kNew);
                break;
            case Arrival::HungUnder:
                arriving->transform()->SetParent(root->transform(), false);
                break;
        }
        root->transform()->SetPosition({0.f, 0.f, 20.f});  // already waiting: queued once
        // The mask holds only kNew. If the waiting subtree were not known to contain that layer,
        // this query would skip the sync and miss the collider at z = 20.
        EXPECT_EQ(Physics::OverlapSphere({3.f, 0.f, 20.f}, 0.05f, LayerBit(kNew)).size(), 1u);
        // z = 10 is where the root stood when the arrival happened, so bounds taken at that moment
        // and never refreshed would show up here.
        EXPECT_TRUE(Physics::OverlapSphere({3.f, 0.f, 10.f}, 0.05f, LayerBit(kNew)).empty());
        EXPECT_EQ(Physics::OverlapSphere({0.f, 0.f, 20.f}, 0.05f, LayerBit(kOld)).size(), 1u);
        // Synced now; the subtree itself must remember the layer for its next move.
        root->transform()->SetPosition({0.f, 0.f, 30.f});
        EXPECT_EQ(Physics::OverlapSphere({3.f, 0.f, 30.f}, 0.05f, LayerBit(kNew)).size(), 1u);
    }
}

TEST_F(ColliderSyncTest, ATransformDestroyedWhileWaitingForTheSyncIsDroppedFromIt) {
    enum class Gone { Lone, ChildOfMovedParent, ParentWithMovedChildren };
    for (Gone gone : {Gone::Lone, Gone::ChildOfMovedParent, Gone::ParentWithMovedChildren}) {
        SCOPED_TRACE(static_cast<int>(gone));
        Engine::ResetForTests();
        GameObject* squad = GameObject::Create("squad");
        GameObject* a = Ball("a", squad->transform(), {1.f, 0.f, 0.f});
        GameObject* b = Ball("b", squad->transform(), {-1.f, 0.f, 0.f});
        GameObject* lone = Ball("lone", nullptr, {0.f, 0.f, 50.f});
        ASSERT_EQ(HitsAt({0.f, 0.f, 50.f}), 1u);
        switch (gone) {
            case Gone::Lone:
                lone->transform()->SetPosition({0.f, 0.f, 60.f});
                // Destroys at once, while the move to z = 60 is still waiting. Destroy would act
                // only at the end of the frame, after the queries below.
                DestroyImmediate(lone);
                // Queues another transform after the destroyed one was dropped, so the sync still
                // has work and must not lose it.
                squad->transform()->SetPosition({0.f, 0.f, 5.f});
                EXPECT_EQ(HitsAt({0.f, 0.f, 60.f}), 0u);
                EXPECT_EQ(HitsAt({1.f, 0.f, 5.f}), 1u);
                break;
            case Gone::ChildOfMovedParent:
                a->transform()->SetLocalPosition({2.f, 0.f, 0.f});
                squad->transform()->SetPosition({0.f, 0.f, 5.f});
                // Both the child and its parent are waiting. Removing the child must leave the
                // parent queued, or b would not be found at its new place.
                DestroyImmediate(a);
                EXPECT_EQ(HitsAt({2.f, 0.f, 5.f}), 0u);
                EXPECT_EQ(HitsAt({-1.f, 0.f, 5.f}), 1u);
                break;
            case Gone::ParentWithMovedChildren:
                a->transform()->SetLocalPosition({2.f, 0.f, 0.f});
                b->transform()->SetLocalPosition({-2.f, 0.f, 0.f});
                squad->transform()->SetPosition({0.f, 0.f, 5.f});
                DestroyImmediate(squad);
                // A radius of 10 around z = 5 covers the places of both children before and after
                // their moves, while the lone ball at z = 50 stays well outside.
                EXPECT_EQ(Physics::OverlapSphere({0.f, 0.f, 5.f}, 10.f).size(), 0u);
                EXPECT_EQ(HitsAt({0.f, 0.f, 50.f}), 1u);
                break;
        }
        // What takes the freed places is queued and found like anything else.
        GameObject* next = Ball("next", nullptr, {0.f, 0.f, 0.f});
        next->transform()->SetPosition({0.f, 0.f, 80.f});
        EXPECT_EQ(HitsAt({0.f, 0.f, 80.f}), 1u);
    }
}

TEST_F(ColliderSyncTest, AnObjectsCollidersFollowItAsTheyAreSwitchedOffOnAndRemoved) {
    GameObject* go = GameObject::Create("two");
    auto* small = go->AddComponent<SphereCollider>();
    small->SetRadius(0.25f);
    auto* box = go->AddComponent<BoxCollider>();
    box->SetSize(glm::vec3(0.2f));
    // The offset of 3 separates the two shapes: with the object at z, the sphere answers at z and
    // the box at z + 3, so each probe tells which one followed.
    box->SetCenter({0.f, 0.f, 3.f});
    auto at = [](float z) { return Physics::OverlapSphere({0.f, 0.f, z}, 0.05f).size(); };
    ASSERT_EQ(at(0.f), 1u);
    ASSERT_EQ(at(3.f), 1u);

    small->SetEnabled(false);
    go->transform()->SetPosition({0.f, 0.f, 10.f});
    EXPECT_EQ(at(10.f), 0u);
    EXPECT_EQ(at(13.f), 1u);
    // The object moved while the sphere was off, so switching it on must register it at z = 10 and
    // not at the z = 0 where it was last active.
    small->SetEnabled(true);
    EXPECT_EQ(at(10.f), 1u);
    go->transform()->SetPosition({0.f, 0.f, 20.f});
    EXPECT_EQ(at(20.f), 1u);
    EXPECT_EQ(at(23.f), 1u);

    // Removes one of the object's two colliders; the next move must still carry the sphere and
    // must not touch the destroyed box.
    DestroyImmediate(box);
    go->transform()->SetPosition({0.f, 0.f, 30.f});
    EXPECT_EQ(at(30.f), 1u);
    EXPECT_EQ(at(33.f), 0u);
    EXPECT_EQ(Physics::ColliderCount(), 1u);
}

TEST_F(ColliderSyncTest, ABodyRestsOnItsFirstColliderInComponentOrderWhateverWasSwitchedLast) {
    GameObject* road = GameObject::Create("road");
    road->AddComponent<BoxCollider>()->SetSize({10.f, 1.f, 100.f});  // top at y = 0.5
    GameObject* runner = GameObject::Create("runner");
    runner->transform()->SetPosition({0.f, 3.f, 10.f});
    runner->AddComponent<SphereCollider>()->SetRadius(0.25f);
    auto* wide = runner->AddComponent<BoxCollider>();
    wide->SetSize(glm::vec3(2.f));
    runner->AddComponent<Rigidbody>();
    // The box registering again last must not make it the one the body stands on.
    wide->SetEnabled(false);
    wide->SetEnabled(true);
    Frames(120);
    // Road top 0.5 plus sphere radius 0.25 gives 0.75. Standing on the box, whose half height is
    // 1, the body would stop at 1.5.
    EXPECT_NEAR(runner->transform()->position().y, 0.75f, 1e-3f);
}
