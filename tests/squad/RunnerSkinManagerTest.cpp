// Skins made on first showing: only the worn skin exists, a skin is made once, a skin made
// after the runner died stays hidden, and an index no builder can make shows the plain skin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/core/GameObject.h"
#include "platform/render/Animator.h"
#include "platform/render/MeshRenderer.h"
#include "squad/RunnerSkinManager.h"

namespace {

// Checks when RunnerSkinManager creates, shows and hides skins, using a small builder that counts
// its calls. The fixture makes skin 0 by hand and hands the manager the builder and a limit of
// six; from then on SetSkin decides whether the builder runs. Tests compare the call count, the
// children under the skins parent and their active flags. The count is shared by all tests, so
// SetUp zeroes it.
constexpr int kSkins = 6;
int builds = 0;

engine::GameObject* BuildTestSkin(engine::Transform* parent, int skin,
                                  std::vector<engine::Ref<engine::MeshRenderer>>& renderers) {
    ++builds;
    auto* go = engine::GameObject::Create("Skin_" + std::to_string(skin), parent);
    // The builder returns the skin switched off; showing it is left to the caller.
    go->SetActive(false);
    go->AddComponent<engine::Animator>();
    // Renderers are appended in build order, so a position in this list is not a skin number: if
    // skin 4 is built first after the plain one, its renderer is at index 1.
    renderers.emplace_back(go->AddComponent<engine::MeshRenderer>());
    return go;
}

class RunnerSkinManagerTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        builds = 0;
        auto* runner = engine::GameObject::Create("Runner");
        skinsParent = engine::GameObject::Create("Skins", runner->transform());
        manager = runner->AddComponent<RunnerSkinManager>();
        manager->skinsParent = skinsParent;
        manager->buildSkin = &BuildTestSkin;
        manager->builtSkinLimit = kSkins;
        // Skin 0 is built up front, as the runner template does.
        auto* plain = BuildTestSkin(skinsParent->transform(), 0, manager->skinsRenderers);
        plain->SetActive(true);
        // Zeroed again because building skin 0 above counted as one; tests then see just the
        // builds the manager asked for.
        builds = 0;
    }

    // Looks up by name because child order follows build order too. Returns null for a skin that
    // has not been made.
    engine::GameObject* Child(const std::string& name) const {
        engine::Transform* skins = skinsParent->transform();
        for (int k = 0; k < skins->childCount(); ++k)
            if (skins->GetChild(k)->gameObject()->name == name) return skins->GetChild(k)->gameObject();
        return nullptr;
    }

    engine::GameObject* skinsParent = nullptr;
    RunnerSkinManager* manager = nullptr;
};

TEST_F(RunnerSkinManagerTest, OnlyTheWornSkinIsMadeAndOnlyOnce) {
    Frames(1);
    EXPECT_EQ(skinsParent->transform()->childCount(), 1);
    // The count reports how many skins can be worn, six, while a single one exists.
    EXPECT_EQ(manager->skinCount(), kSkins);

    manager->SetSkin(4);
    ASSERT_NE(Child("Skin_4"), nullptr);
    EXPECT_TRUE(Child("Skin_4")->activeSelf());
    EXPECT_FALSE(Child("Skin_0")->activeSelf());
    EXPECT_EQ(manager->GetSkinIndex(), 4);

    manager->SetSkin(0);
    manager->SetSkin(4);
    EXPECT_EQ(builds, 1) << "a skin worn before is shown again, not made again";
    EXPECT_EQ(skinsParent->transform()->childCount(), 2);

    manager->SetSkin(2);
    EXPECT_EQ(builds, 2);
    EXPECT_TRUE(Child("Skin_2")->activeSelf());
    EXPECT_FALSE(Child("Skin_4")->activeSelf());
}

TEST_F(RunnerSkinManagerTest, TheAnimationReachesAFreshlyMadeSkin) {
    Frames(1);
    manager->SetSkin(3);
    manager->StartRunning();
    EXPECT_EQ(Child("Skin_3")->GetComponent<engine::Animator>()->GetInteger("State"), 1);
    // The plain skin's animator keeps state 0, so the running state went to the worn skin alone.
    EXPECT_EQ(Child("Skin_0")->GetComponent<engine::Animator>()->GetInteger("State"), 0);
}

TEST_F(RunnerSkinManagerTest, ASkinMadeAfterDeathStaysHidden) {
    Frames(1);
    // Skin 5 does not exist yet at this point, so the manager has to remember the hidden state and
    // apply it to a renderer built later.
    manager->DisableRenderer();
    manager->SetSkin(5);
    // Two renderers, plain and new, prove that the loop below really covers the late one.
    ASSERT_EQ(manager->skinsRenderers.size(), 2u);
    for (const auto& renderer : manager->skinsRenderers) EXPECT_FALSE(renderer->enabled());
}

TEST_F(RunnerSkinManagerTest, AnIndexNoBuilderCanMakeShowsThePlainSkin) {
    Frames(1);
    // Valid indices run from 0 to 5, so -1 and 6 are the nearest misses on either side.
    for (int bad : {-1, kSkins, 1000}) {
        manager->SetSkin(bad);
        EXPECT_EQ(manager->GetSkinIndex(), 0) << bad;
        EXPECT_TRUE(Child("Skin_0")->activeSelf()) << bad;
    }
    // Bad indices must be turned away before the builder is called, not after.
    EXPECT_EQ(builds, 0);
}

}  // namespace
