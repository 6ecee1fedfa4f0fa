// Sphere queries through collider components match a brute-force check, as objects move,
// reparent, change layer and switch on and off; bodies fall and come to rest on static boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "EngineFixture.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

using namespace engine;

namespace {

// Checks the physics queries and the body step from outside, through components and transforms.
// The random test builds a scene from a seed, compares each OverlapSphere result with a linear
// scan over the same colliders, changes the scene and compares again. The other tests use small
// scenes with heights and distances that can be worked out by hand, and advance time with Frames,
// where one frame is 1/60 s. Deferred destruction and body motion become visible only after such a
// step, while moved or switched colliders must show in the next query.
class PhysicsTest : public EngineTest {};

// The two vectors run in parallel: colliders[i] sits on objects[i]. The pointers do not own
// anything and are invalid once the engine is reset.
struct Scene {
    std::vector<GameObject*> objects;
    std::vector<Collider*> colliders;
};

Collider* AddRandomShape(GameObject* go, std::mt19937& rng) {
    std::uniform_real_distribution<float> size(0.05f, 2.5f);
    switch (rng() % 3) {
        case 0: {
            auto* c = go->AddComponent<SphereCollider>();
            c->SetRadius(size(rng));
            return c;
        }
        case 1: {
            auto* c = go->AddComponent<BoxCollider>();
            // A braced list is evaluated from left to right, so x, y and z take their random
            // values in a fixed order and a seed rebuilds the same box.
            c->SetSize({size(rng), size(rng), size(rng)});
            return c;
        }
        default: {
            auto* c = go->AddComponent<CapsuleCollider>();
            // Radius and height are drawn independently, from 0.025 to 1.25 and from 0.1 to 5, so
            // some capsules have a height below twice their radius and the queries must cope with
            // those too.
            c->SetRadius(size(rng) * 0.5f);
            c->SetHeight(size(rng) * 2.f);
            c->SetDirection(static_cast<int>(rng() % 3));
            return c;
        }
    }
}

Scene BuildRandomScene(std::mt19937& rng, int count) {
    std::uniform_real_distribution<float> x(-6.f, 6.f), z(-20.f, 200.f), y(-1.f, 2.f), ang(0.f, 360.f);
    Scene s;
    for (int i = 0; i < count; ++i) {
        // After the first object, about one in four hangs under an earlier one. Choosing only
        // among objects that already exist rules out cycles and lets chains grow several levels
        // deep.
        Transform* parent = (!s.objects.empty() && rng() % 4 == 0)
                                ? s.objects[rng() % s.objects.size()]->transform()
                                : nullptr;
        GameObject* go = GameObject::Create("c" + std::to_string(i), parent);
        go->SetLayer(static_cast<int>(rng() % 6));
        // Sets the world position, so a child lands inside the chosen ranges wherever its parent
        // is.
        go->transform()->SetPosition({x(rng), y(rng), z(rng)});
        go->transform()->SetEulerAngles({ang(rng), ang(rng), ang(rng)});
        // About one object in five is scaled, by the same 0.5, 1 or 1.5 on all axes, so this scene
        // brings in no uneven scale.
        if (rng() % 5 == 0) go->transform()->SetLocalScale(glm::vec3(0.5f + (rng() % 3) * 0.5f));
        s.objects.push_back(go);
        s.colliders.push_back(AddRandomShape(go, rng));
    }
    return s;
}

// The reference answer: no spatial structure, just each collider filtered by state and layer and
// then tested by its own OverlapsSphere. The result is sorted by physicsId because the caller
// compares whole vectors, so OverlapSphere must return its hits in that order too.
std::vector<Collider*> BruteForce(const Scene& s, glm::vec3 c, float r, uint32_t mask) {
    std::vector<Collider*> out;
    for (Collider* col : s.colliders) {
        if (!col->isActiveAndEnabled()) continue;
        if (!(mask & LayerBit(col->gameObject()->layer()))) continue;
        if (col->OverlapsSphere(c, r)) out.push_back(col);
    }
    std::sort(out.begin(), out.end(),
              [](Collider* a, Collider* b) { return a->physicsId() < b->physicsId(); });
    return out;
}

// Objects are picked with replacement, so one may be moved, switched off and switched on again
// within a single call. Nothing is destroyed, which keeps the scene's pointers valid between
// rounds.
void Mutate(Scene& s, std::mt19937& rng) {
    std::uniform_real_distribution<float> step(-3.f, 3.f);
    for (int k = 0; k < 20; ++k) {
        GameObject* go = s.objects[rng() % s.objects.size()];
        switch (rng() % 5) {
            case 0:
                go->transform()->Translate({step(rng), 0.f, step(rng)}, true);
                break;
            case 1:
                go->transform()->Rotate({0.f, 1.f, 0.f}, step(rng) * 30.f);
                break;
            case 2:
                go->SetActive(!go->activeSelf());
                break;
            case 3:
                go->SetLayer(static_cast<int>(rng() % 6));
                break;
            default: {
                // BuildRandomScene gave each object exactly one shape, so looking it up by the
                // base type is unambiguous.
                Collider* c = go->GetComponent<Collider>();
                c->SetEnabled(!c->enabled());
            }
        }
    }
}

}  // namespace

// Runs 12 seeds with 8 rounds of 40 queries, 3840 comparisons in all. The seeds are fixed and
// printed on failure, so a failing scene can be built again.
TEST_F(PhysicsTest, OverlapSphereMatchesBruteForceOnRandomScenes) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        Scene s = BuildRandomScene(rng, 150);
        std::uniform_real_distribution<float> x(-6.f, 6.f), z(-20.f, 200.f), r(0.f, 4.f);
        for (int round = 0; round < 8; ++round) {
            for (int q = 0; q < 40; ++q) {
                glm::vec3 c{x(rng), 0.5f, z(rng)};
                float radius = r(rng);
                // Layers run from 0 to 5, which is why the mask is cut to six bits. It can come
                // out as 0, and then both sides must return nothing.
                uint32_t mask = (q % 4 == 0) ? Physics::kAllLayers : static_cast<uint32_t>(rng() & 0x3F);
                const auto& got = Physics::OverlapSphere(c, radius, mask);
                std::vector<Collider*> hits(got.begin(), got.end());
                ASSERT_EQ(hits, BruteForce(s, c, radius, mask))
                    << "seed " << seed << " round " << round << " query " << q;
            }
            // Comes after the queries, so round 0 checks the scene as built and later rounds check
            // that updates keep up with it.
            Mutate(s, rng);
        }
        Engine::ResetForTests();
    }
}

TEST_F(PhysicsTest, MovingAParentMovesItsChildrensColliders) {
    GameObject* squad = GameObject::Create("squad");
    GameObject* runner = GameObject::Create("runner", squad->transform());
    runner->transform()->SetLocalPosition({1.f, 0.f, 0.f});
    runner->AddComponent<SphereCollider>()->SetRadius(0.3f);
    // Besides checking the start, this query settles the bounds there, so the next one shows that
    // the parent's move replaced them.
    EXPECT_EQ(Physics::OverlapSphere({1.f, 0.f, 0.f}, 0.1f).size(), 1u);
    squad->transform()->SetPosition({0.f, 0.f, 50.f});
    EXPECT_TRUE(Physics::OverlapSphere({1.f, 0.f, 0.f}, 0.1f).empty());
    EXPECT_EQ(Physics::OverlapSphere({1.f, 0.f, 50.f}, 0.1f).size(), 1u);
    runner->transform()->SetParent(nullptr, false);  // keeps local (1,0,0) as world
    EXPECT_EQ(Physics::OverlapSphere({1.f, 0.f, 0.f}, 0.1f).size(), 1u);
}

TEST_F(PhysicsTest, DestroyedAndDisabledCollidersAreNotReported) {
    GameObject* a = GameObject::Create("a");
    auto* col = a->AddComponent<SphereCollider>();
    col->SetEnabled(false);
    EXPECT_FALSE(Physics::CheckSphere({0, 0, 0}, 1.f));
    col->SetEnabled(true);
    EXPECT_TRUE(Physics::CheckSphere({0, 0, 0}, 1.f));
    Destroy(a);
    EXPECT_TRUE(Physics::CheckSphere({0, 0, 0}, 1.f)) << "destruction takes effect at the end of the frame";
    // Lets the frame end, which is when the pending destruction is carried out and the collider
    // leaves physics.
    Frames(1);
    EXPECT_FALSE(Physics::CheckSphere({0, 0, 0}, 1.f));
    EXPECT_EQ(Physics::ColliderCount(), 0u);
}

TEST_F(PhysicsTest, FallingBodyComesToRestOnAStaticBox) {
    GameObject* road = GameObject::Create("road");
    road->AddComponent<BoxCollider>()->SetSize({10.f, 1.f, 100.f});  // top at y = 0.5
    GameObject* runner = GameObject::Create("runner");
    runner->transform()->SetPosition({0.f, 3.f, 10.f});
    runner->AddComponent<SphereCollider>()->SetRadius(0.25f);
    auto* body = runner->AddComponent<Rigidbody>();
    Frames(120);
    EXPECT_NEAR(runner->transform()->position().y, 0.75f, 1e-3f);
    EXPECT_NEAR(body->velocity.y, 0.f, 1e-3f);

    body->velocity = {0.f, 0.f, 5.f};  // runs along the road and stays on it
    // 60 frames make 1 s, so at 5 units per second the runner goes from z = 10 to about 15.
    Frames(60);
    EXPECT_NEAR(runner->transform()->position().y, 0.75f, 1e-2f);
    EXPECT_NEAR(runner->transform()->position().z, 15.f, 0.2f);
}

TEST_F(PhysicsTest, KinematicBodiesAreNotMovedAndBodiesOffTheRoadFall) {
    GameObject* a = GameObject::Create("kinematic");
    a->AddComponent<SphereCollider>();
    auto* ka = a->AddComponent<Rigidbody>();
    ka->velocity = {1.f, 0.f, 0.f};
    ka->SetKinematic(true);
    GameObject* b = GameObject::Create("falling");
    b->AddComponent<SphereCollider>();
    b->AddComponent<Rigidbody>();
    Frames(30);
    // Compared exactly, because a kinematic body must ignore both gravity and the velocity set
    // above, not just drift slowly.
    EXPECT_EQ(a->transform()->position(), glm::vec3(0.f));
    EXPECT_LT(b->transform()->position().y, -1.f);
}

TEST_F(PhysicsTest, BodyCrossesJoinedSlabsAndFallsOffTheEnd) {
    for (int i = 0; i < 2; ++i) {
        GameObject* slab = GameObject::Create("slab");
        // The centres at z = 5 and z = 15 with a length of 10 put the seam at z = 10.
        slab->transform()->SetPosition({0.f, 0.f, 5.f + 10.f * i});
        slab->AddComponent<BoxCollider>()->SetSize({10.f, 1.f, 10.f});  // z from 0 to 20, top at 0.5
    }
    GameObject* runner = GameObject::Create("runner");
    runner->transform()->SetPosition({0.f, 0.75f, 1.f});
    runner->AddComponent<SphereCollider>()->SetRadius(0.25f);
    auto* body = runner->AddComponent<Rigidbody>();
    body->velocity = {0.f, 0.f, 6.f};
    float lowest = 10.f;
    for (int f = 0; f < 150; ++f) {  // 2.5 s: 15 units, onto the second slab
        Frames(1);
        // Tracks the minimum over every frame, since a dip at the seam could have recovered by the
        // time the loop ends.
        lowest = std::min(lowest, runner->transform()->position().y);
    }
    EXPECT_NEAR(lowest, 0.75f, 0.02f) << "no dip at the seam between the slabs";
    EXPECT_GT(runner->transform()->position().z, 15.f);
    // 1.5 s more at 6 units per second covers 9 units, from about z = 16 to 25, so the runner
    // leaves the slab at z = 20 with time left to fall below 0.
    Frames(90);  // past z = 20: nothing below any more
    EXPECT_LT(runner->transform()->position().y, 0.f);
}

TEST_F(PhysicsTest, ABodyCarriedOffTheRoadByABodyEarlierInTheStepFallsAtOnce) {
    GameObject* road = GameObject::Create("road");
    road->transform()->SetPosition({0.f, 0.f, 5.f});
    road->AddComponent<BoxCollider>()->SetSize({10.f, 1.f, 10.f});  // z from 0 to 10, top at 0.5
    GameObject* cart = GameObject::Create("cart");
    auto* cartBody = cart->AddComponent<Rigidbody>();
    // The cart has no collider to stand on; with gravity it would sink and drag the rider down
    // with it.
    cartBody->useGravity = false;
    GameObject* rider = GameObject::Create("rider", cart->transform());
    rider->transform()->SetLocalPosition({0.f, 0.75f, 5.f});
    rider->AddComponent<SphereCollider>()->SetRadius(0.25f);
    rider->AddComponent<Rigidbody>();
    Frames(30);
    ASSERT_NEAR(rider->transform()->position().y, 0.75f, 1e-3f);
    // The cart steps first and takes the rider past the road's end: the bounds physics held
    // for the rider at the start of the step are over the road, the rider no longer is.
    cartBody->velocity = {0.f, 0.f, 600.f};  // 10 units in a 1/60 s frame
    Frames(1);
    EXPECT_GT(rider->transform()->position().z, 10.f);
    // The rider was within 0.001 of 0.75 before this frame, so a height below 0.749 means it has
    // begun to fall. A single frame's drop is small, hence the tight limit.
    EXPECT_LT(rider->transform()->position().y, 0.749f) << "not held up by a road it has left";
}
