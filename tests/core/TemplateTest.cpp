// Templates: Peek builds one prototype kept out of the scene; Instantiate builds fresh copies at a
// world pose under a parent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CoreProbe.h"
#include "platform/core/Template.h"

using namespace engine;
using coretest::Probe;
using coretest::Take;

namespace {

class TemplateTest : public coretest::CoreTest {};

// Its two fields tell copies apart: length shows whether an object has the factory's default or an
// edited value, and awakes shows whether Awake has run, 0 on a prototype and 1 on an instance.
class ChunkSettings : public Component {
  public:
    float length = 12.5f;
    int awakes = 0;
    void Awake() override { ++awakes; }
};

// Counts factory runs. The factory keeps a pointer to it, so it must outlive each use of the
// template.
struct Built {
    int count = 0;
};

Template MakeChunk(Built* built) {
    return Template("coretest.chunk", [built] {
        ++built->count;
        GameObject* root = GameObject::Create("chunk");
        root->AddComponent<ChunkSettings>();
        root->AddComponent<Probe>("Chunk");
        GameObject* kid = GameObject::Create("saw", root->transform());
        kid->transform()->SetLocalPosition({0, 1, 2});
        kid->AddComponent<Probe>("Saw");
        return root;
    });
}

TEST_F(TemplateTest, PeekBuildsOnePrototypeOutsideTheScene) {
    Built built;
    Template t = MakeChunk(&built);
    ChunkSettings* s = t.Peek<ChunkSettings>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->length, 12.5f);
    EXPECT_EQ(s->awakes, 0);
    EXPECT_TRUE(s->gameObject()->isPrototype());
    // A second Peek returns the same object and does not run the factory again.
    EXPECT_EQ(t.Peek<ChunkSettings>(), s);
    EXPECT_EQ(built.count, 1);
    EXPECT_EQ(FindObjectOfType<ChunkSettings>(), nullptr);
    EXPECT_EQ(FindObjectOfType<ChunkSettings>(true), nullptr);
    EXPECT_TRUE(FindObjectsOfType<Probe>(true).empty());
    EXPECT_EQ(World::ObjectCount(), 0u);
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_TRUE(Take().empty()) << "a prototype ran lifecycle calls";
    // Destroying a prototype must have no effect, even after the tick in which a deferred destroy
    // would be carried out.
    Destroy(s->gameObject());
    Tick();
    EXPECT_EQ(t.Peek<ChunkSettings>(), s) << "prototypes are not the scene's to destroy";
}

TEST_F(TemplateTest, InstantiateMakesFreshCopiesAtAWorldPoseUnderAParent) {
    Built built;
    Template t = MakeChunk(&built);
    ChunkSettings* proto = t.Peek<ChunkSettings>();
    proto->length = 40.f;  // instances come from the factory, not from the prototype
    Transform* parent = GameObject::Create("road")->transform();
    // The parent is moved, turned and scaled so that a world pose wrongly applied as a local one
    // shows up: (3, 4, 5) would then land at (10, 8, 94).
    parent->SetPosition({0, 0, 100});
    parent->SetRotation(glm::angleAxis(glm::radians(90.f), glm::vec3(0, 1, 0)));
    parent->SetLocalScale(glm::vec3(2.f));

    const glm::vec3 at(3, 4, 5);
    const glm::quat turn = glm::angleAxis(glm::radians(30.f), glm::vec3(1, 0, 0));
    GameObject* a = Instantiate(&t, at, turn, parent);
    GameObject* b = Instantiate(&t, at, turn, parent);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_FALSE(a->isPrototype());
    // One run for the prototype and one for each of the two instances.
    EXPECT_EQ(built.count, 3);
    EXPECT_EQ(a->transform()->parent(), parent);
    EXPECT_EQ(parent->childCount(), 2);
    EXPECT_NEAR(glm::distance(a->transform()->position(), at), 0.f, 1e-4f);
    // A quaternion and its negation are the same rotation, so the dot product may be 1 or -1.
    EXPECT_NEAR(std::abs(glm::dot(a->transform()->rotation(), turn)), 1.f, 1e-5f);
    ChunkSettings* s = a->GetComponent<ChunkSettings>();
    EXPECT_EQ(s->length, 12.5f);
    EXPECT_EQ(s->awakes, 1);
    // The prototype also carries this component but is not counted.
    EXPECT_EQ(FindObjectsOfType<ChunkSettings>().size(), 2u);
    // The child keeps its local offset from the template.
    Transform* saw = a->transform()->GetChild(0);
    EXPECT_NEAR(glm::distance(saw->localPosition(), glm::vec3(0, 1, 2)), 0.f, 1e-6f);
    Take();
}

TEST_F(TemplateTest, InstantiateWithoutPoseKeepsTheTemplatesLocalPose) {
    Template t("coretest.posed", [] {
        GameObject* go = GameObject::Create("posed");
        go->transform()->SetLocalPosition({1, 2, 3});
        return go;
    });
    Transform* parent = GameObject::Create("p")->transform();
    parent->SetPosition({10, 0, 0});
    GameObject* go = Instantiate(&t, parent);
    // The local offset is kept and the parent's position added: 10 + 1 = 11 on x. Using the pose
    // as a world one would give (1, 2, 3).
    EXPECT_NEAR(glm::distance(go->transform()->position(), glm::vec3(11, 2, 3)), 0.f, 1e-5f);
}

TEST_F(TemplateTest, PeekIsRebuiltAfterAReset) {
    Built built;
    Template t = MakeChunk(&built);
    t.Peek<ChunkSettings>();
    // The reset discards the prototype, so the next Peek has to run the factory a second time.
    // Pointers from an earlier Peek must not be used past this point.
    Engine::ResetForTests();
    EXPECT_NE(t.Peek<ChunkSettings>(), nullptr);
    EXPECT_EQ(built.count, 2);
}

}  // namespace
