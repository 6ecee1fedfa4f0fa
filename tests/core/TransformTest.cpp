// Transform: hierarchy order, reparenting with and without keeping the world pose, pose round trips
// under rotated and scaled parents, Euler angles in Z-X-Y order, and rotating about a point.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "EngineFixture.h"
#include "platform/core/Engine.h"

using namespace engine;

namespace {

// Builds small hierarchies of game objects, sets poses in world or local space and reads them back
// through the other, so a mistake in either direction of the conversion shows up as a mismatch.
// Rotations are compared with ones composed here by Euler from axis turns, and the fixed cases use
// results worked out by hand. Two parameterised suites repeat the round trips over a table of
// parent poses and a table of angles. The last test turns from poses to searching the hierarchy
// for components, where child order decides the answer.
class TransformTest : public EngineTest {};

// Absolute tolerance in world units, which suits the small coordinates used here; checks in
// degrees pass a looser one.
constexpr float kEps = 1e-4f;

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = kEps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Same rotation (q and -q are the same turn).
void ExpectSameRotation(const glm::quat& a, const glm::quat& b) {
    // The dot product of unit quaternions is the cosine of half the angle between them, and abs
    // makes q and -q agree. Near 1 the cosine is flat, so 1e-5 here still admits a turn of about
    // half a degree.
    EXPECT_NEAR(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.f, 1e-5f);
}

// The rightmost factor acts first: roll about z, then pitch about x, then yaw about y. Swapping
// factors would change the order that the Euler tests hold Transform to.
glm::quat Euler(float x, float y, float z) {
    return glm::angleAxis(glm::radians(y), glm::vec3(0, 1, 0)) *
           glm::angleAxis(glm::radians(x), glm::vec3(1, 0, 0)) *
           glm::angleAxis(glm::radians(z), glm::vec3(0, 0, 1));
}

TEST_F(TransformTest, ChildrenKeepOrderAndSiblingIndexFollowsMoves) {
    Transform* root = GameObject::Create("root")->transform();
    std::vector<Transform*> kids;
    for (int i = 0; i < 4; ++i)
        kids.push_back(GameObject::Create("k" + std::to_string(i), root)->transform());
    ASSERT_EQ(root->childCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(root->GetChild(i), kids[static_cast<size_t>(i)]);
        EXPECT_EQ(kids[static_cast<size_t>(i)]->GetSiblingIndex(), i);
    }
    // Starting from 0 1 2 3, moving k3 first gives 3 0 1 2, putting k0 at index 2 gives 3 1 0 2,
    // and moving k1 last gives 3 0 2 1. So k0 ends at index 1, because k1 left from in front of
    // it.
    kids[3]->SetAsFirstSibling();
    kids[0]->SetSiblingIndex(2);
    kids[1]->SetAsLastSibling();
    const Transform* expected[] = {kids[3], kids[0], kids[2], kids[1]};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(root->GetChild(i), expected[i]) << i;
    EXPECT_EQ(kids[0]->GetSiblingIndex(), 1);
    EXPECT_EQ(kids[0]->parent(), root);
    EXPECT_EQ(kids[0]->root(), root);
    EXPECT_TRUE(kids[0]->IsChildOf(root));
    EXPECT_FALSE(root->IsChildOf(kids[0]));
}

TEST_F(TransformTest, DetachDropsTheChildCountAtOnce) {
    Transform* a = GameObject::Create("a")->transform();
    Transform* b = GameObject::Create("b")->transform();
    Transform* kid = GameObject::Create("kid", a)->transform();
    GameObject::Create("other", a);
    // No frame runs between these calls and the counts, so both the old and the new parent must be
    // up to date as soon as SetParent returns.
    kid->SetParent(b);
    EXPECT_EQ(a->childCount(), 1);
    EXPECT_EQ(b->childCount(), 1);
    kid->SetParent(nullptr);
    EXPECT_EQ(b->childCount(), 0);
    EXPECT_EQ(kid->parent(), nullptr);
    a->DetachChildren();
    EXPECT_EQ(a->childCount(), 0);
}

struct ParentPose {
    const char* name;
    glm::vec3 position;
    glm::quat rotation;
    float scale;  // uniform, so every world pose is representable below it
};

class TransformPoseTest : public EngineTest, public ::testing::WithParamInterface<ParentPose> {};

// The grandparent is turned and shifted but not scaled, so the parent's scale is the whole scale
// above t and lossyScale must equal it. World pose is written first, then checked against the
// local pose through the parent's own point mapping.
TEST_P(TransformPoseTest, WorldAndLocalPoseRoundTrip) {
    const ParentPose pp = GetParam();
    Transform* grand = GameObject::Create("grand")->transform();
    grand->SetPosition({-1.f, 0.5f, 2.f});
    grand->SetRotation(Euler(0, 30, 0));
    Transform* parent = GameObject::Create("parent", grand)->transform();
    parent->SetPosition(pp.position);
    parent->SetRotation(pp.rotation);
    parent->SetLocalScale(glm::vec3(pp.scale));
    Transform* t = GameObject::Create("t", parent)->transform();

    const glm::vec3 worldPos(3.f, -2.f, 7.5f);
    const glm::quat worldRot = Euler(20, 110, -35);
    t->SetPosition(worldPos);
    t->SetRotation(worldRot);
    ExpectNear(t->position(), worldPos);
    ExpectSameRotation(t->rotation(), worldRot);
    ExpectNear(parent->TransformPoint(t->localPosition()), worldPos);
    ExpectNear(parent->InverseTransformPoint(worldPos), t->localPosition());
    ExpectNear(t->forward(), worldRot * glm::vec3(0, 0, 1));
    const glm::vec3 p(0.3f, -4.f, 1.25f);
    ExpectNear(t->InverseTransformPoint(t->TransformPoint(p)), p);
    ExpectNear(glm::vec3(t->localToWorldMatrix() * glm::vec4(p, 1.f)), t->TransformPoint(p));
    EXPECT_NEAR(t->lossyScale().x, pp.scale, kEps);

    // Keeping the world pose across a reparent, then not keeping it.
    Transform* other = GameObject::Create("other")->transform();
    other->SetPosition({10, 0, 0});
    other->SetRotation(Euler(0, -90, 45));
    other->SetLocalScale(glm::vec3(0.5f));
    // Keeping the world pose means the local scale has to change too: in the Scaled case t has
    // local scale 1 under 2.5, and needs 5 under this parent's 0.5 to stay at 2.5.
    t->SetParent(other, true);
    ExpectNear(t->position(), worldPos);
    ExpectSameRotation(t->rotation(), worldRot);
    EXPECT_NEAR(t->lossyScale().y, pp.scale, kEps);
    const glm::vec3 local = t->localPosition();
    // Without keeping the world pose the local numbers carry over unchanged, and the world
    // position becomes whatever the new parent maps them to.
    t->SetParent(parent, false);
    ExpectNear(t->localPosition(), local);
    ExpectNear(t->position(), parent->TransformPoint(local));
}

INSTANTIATE_TEST_SUITE_P(
    Parents, TransformPoseTest,
    ::testing::Values(ParentPose{"Identity", glm::vec3(0.f), glm::quat(1, 0, 0, 0), 1.f},
                      ParentPose{"Moved", glm::vec3(4, 5, -6), glm::quat(1, 0, 0, 0), 1.f},
                      ParentPose{"Rotated", glm::vec3(1, 2, 3), Euler(35, -70, 15), 1.f},
                      ParentPose{"Scaled", glm::vec3(0, 1, 0), glm::quat(1, 0, 0, 0), 2.5f},
                      ParentPose{"RotatedAndScaled", glm::vec3(-3, 0, 8), Euler(-60, 200, 90), 0.4f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransformTest, NonUniformParentScaleMapsPointsBothWays) {
    Transform* parent = GameObject::Create("p")->transform();
    parent->SetLocalScale({2.f, 0.5f, 3.f});
    parent->SetRotation(Euler(0, 90, 0));
    Transform* t = GameObject::Create("t", parent)->transform();
    t->SetLocalPosition({1, 1, 1});
    // Scale applies before rotation: (1, 1, 1) becomes (2, 0.5, 3), and the 90 degree yaw takes
    // that to (3, 0.5, -2). The other order would stretch along the wrong axes.
    ExpectNear(t->position(), Euler(0, 90, 0) * glm::vec3(2.f, 0.5f, 3.f));
    t->SetPosition({4, -1, 2});
    ExpectNear(t->position(), {4, -1, 2});
}

struct EulerCase {
    glm::vec3 in;
    glm::vec3 out;  // what reading back gives: the same turn, each angle in [0, 360)
};

class TransformEulerTest : public EngineTest, public ::testing::WithParamInterface<EulerCase> {};

TEST_P(TransformEulerTest, EulerAnglesRoundTripInZXYOrder) {
    const EulerCase c = GetParam();
    Transform* t = GameObject::Create("t")->transform();
    t->SetEulerAngles(c.in);
    ExpectSameRotation(t->rotation(), Euler(c.in.x, c.in.y, c.in.z));
    const glm::vec3 e = t->eulerAngles();
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(e[i], 0.f);
        // The upper bound is strict, which the -1e-5 case puts to the test: in float, 360 - 1e-5
        // rounds to exactly 360, so simply adding 360 to a negative angle would fail here.
        EXPECT_LT(e[i], 360.f);
    }
    ExpectSameRotation(Euler(e.x, e.y, e.z), t->rotation());
    // Compares around the circle, so 359.995 and 0 differ by 0.005 rather than almost a full turn.
    auto angleNear = [](float a, float b) {
        float d = std::fmod(std::abs(a - b), 360.f);
        return std::min(d, 360.f - d) < 0.01f;
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(angleNear(e[i], c.out[i])) << i << ": " << e[i] << " vs " << c.out[i];
    ExpectNear(t->localEulerAngles(), e, 0.01f);
}

// Pitch 120 tips forward over the vertical to (0, -0.87, -0.5); pitch 60 with yaw 180 points the
// same way, and roll 180 turns the up axis to match.
INSTANTIATE_TEST_SUITE_P(
    Angles, TransformEulerTest,
    ::testing::Values(EulerCase{{0, 0, 0}, {0, 0, 0}}, EulerCase{{0, 90, 0}, {0, 90, 0}},
                      EulerCase{{30, 0, 0}, {30, 0, 0}}, EulerCase{{0, 0, 45}, {0, 0, 45}},
                      EulerCase{{10, 20, 30}, {10, 20, 30}}, EulerCase{{-10, -20, -30}, {350, 340, 330}},
                      EulerCase{{45, 270, 300}, {45, 270, 300}}, EulerCase{{0, 400, 0}, {0, 40, 0}},
                      EulerCase{{-1e-5f, -1e-5f, 0}, {0, 0, 0}},
                      // past the pole: the same turn reads with pitch under 90
                      EulerCase{{120, 0, 0}, {60, 180, 180}},
                      // at the pole roll folds into yaw
                      EulerCase{{90, 30, 0}, {90, 30, 0}}));

TEST_F(TransformTest, EulerAxesAreYawAboutYPitchAboutXRollAboutZ) {
    Transform* t = GameObject::Create("t")->transform();
    t->SetEulerAngles({0, 90, 0});
    ExpectNear(t->forward(), {1, 0, 0});
    t->SetEulerAngles({90, 0, 0});
    // Positive pitch turns forward downwards. Roll leaves forward where it is, so the last check
    // reads the right axis instead.
    ExpectNear(t->forward(), {0, -1, 0});
    t->SetEulerAngles({0, 0, 90});
    ExpectNear(t->right(), {0, 1, 0});
}

TEST_F(TransformTest, RotateAroundMovesAndTurns) {
    Transform* t = GameObject::Create("t")->transform();
    t->SetPosition({2, 1, 0});
    // The offset from the pivot is (1, 0, 0); a 90 degree yaw takes it to (0, 0, -1), giving (1,
    // 1, -1). The object's own facing turns by the same angle.
    t->RotateAround({1, 1, 0}, {0, 1, 0}, 90.f);
    ExpectNear(t->position(), {1, 1, -1});
    ExpectNear(t->forward(), {1, 0, 0});
    // Under a parent the world result is the same.
    Transform* parent = GameObject::Create("p")->transform();
    parent->SetPosition({5, 0, 5});
    parent->SetRotation(Euler(0, 45, 0));
    parent->SetLocalScale(glm::vec3(2.f));
    Transform* kid = GameObject::Create("kid", parent)->transform();
    kid->SetPosition({2, 1, 0});
    // Sets the world rotation to identity, cancelling the parent's 45 degree yaw, so the expected
    // forward is the same as without a parent.
    kid->SetRotation(glm::quat(1, 0, 0, 0));
    kid->RotateAround({1, 1, 0}, {0, 1, 0}, 90.f);
    ExpectNear(kid->position(), {1, 1, -1});
    ExpectNear(kid->forward(), {1, 0, 0});
}

TEST_F(TransformTest, CannotBecomeAChildOfItsOwnSubtree) {
#ifdef NDEBUG
    Transform* a = GameObject::Create("a")->transform();
    Transform* b = GameObject::Create("b", a)->transform();
    // Would close a loop between a and b; the call must leave both links as they were.
    a->SetParent(b);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(b->parent(), a);
#else
    GTEST_SKIP() << "asserts in debug builds";
#endif
}

}  // namespace

namespace {
class Marker : public Component {};
}  // namespace

TEST_F(TransformTest, FirstComponentInChildrenIsTheFirstOfTheFullSearch) {
    // root ─ hidden (inactive, marked) ─ hiddenKid (marked)
    //      └ shown ─ shownKid (marked), and a marked leaf after it
    GameObject* root = GameObject::Create("root");
    GameObject* hidden = GameObject::Create("hidden", root->transform());
    hidden->AddComponent<Marker>();
    GameObject::Create("hiddenKid", hidden->transform())->AddComponent<Marker>();
    // Only hidden is switched off; hiddenKid drops out of the active search because its parent is
    // inactive.
    hidden->SetActive(false);
    GameObject* shown = GameObject::Create("shown", root->transform());
    GameObject::Create("shownKid", shown->transform())->AddComponent<Marker>();
    GameObject::Create("leaf", root->transform())->AddComponent<Marker>();

    for (GameObject* from : {root, shown, hidden}) {
        for (const bool includeInactive : {false, true}) {
            SCOPED_TRACE(from->name + (includeInactive ? " with inactive" : ""));
            const std::vector<Marker*> all = from->GetComponentsInChildren<Marker>(includeInactive);
            Marker* first = from->GetComponentInChildren<Marker>(includeInactive);
            // The single search must agree with the full one, including returning null when the
            // list is empty, as when starting from hidden without inactive objects.
            EXPECT_EQ(first, all.empty() ? nullptr : all.front());
        }
    }
    EXPECT_EQ(root->GetComponentInChildren<Marker>(true), hidden->GetComponent<Marker>());
    // The search goes depth first: shownKid, two levels down, comes before leaf, which is a direct
    // child of root but a later sibling of shown.
    EXPECT_EQ(root->GetComponentInChildren<Marker>(false)->gameObject()->name, "shownKid");
    EXPECT_EQ(hidden->GetComponentInChildren<Marker>(false), nullptr);
}
