// The developer log overlay: replacing and appending (bounded), the toggle and its caption, and
// one overlay per process.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "EngineFixture.h"
#include "core/Devlogger.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/ui/Text.h"

namespace {

// Builds a small overlay by hand, a root with a text and a caption below it, and drives it through
// the static Log call and the toggle. Log finds its target through the shared Devlogger instance,
// so an overlay must exist before a test logs. An empty scene 0 is registered and loaded first,
// which lets a test reload it.
class DevloggerTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::SceneRegistry::Register(0, [] {});
        engine::SceneManager::LoadSceneNow(0);
    }
    void TearDown() override {
        EngineTest::TearDown();
        engine::SceneRegistry::Clear();
    }
    static Devlogger* Make() {
        auto* root = engine::GameObject::Create("Devlogger");
        auto* text = engine::GameObject::Create("Text", root->transform())->AddComponent<engine::Text>();
        auto* caption =
            engine::GameObject::Create("Caption", root->transform())->AddComponent<engine::Text>();
        auto* logger = root->AddComponent<Devlogger>();
        // Adding the component gives null when another overlay already holds the instance, so
        // callers get null for a second one.
        if (!logger) return nullptr;
        logger->msg = text;
        logger->buttonText = caption;
        return logger;
    }
    static const std::string& Shown(const Devlogger* d) { return d->msg->text; }
};

TEST_F(DevloggerTest, LogReplacesTheTextAndAppendAddsALineKeepingTheLastOnes) {
    Devlogger* d = Make();
    Devlogger::Log("first");
    Devlogger::Log("second");
    EXPECT_EQ(Shown(d), "second");
    Devlogger::Log("third", true);
    EXPECT_EQ(Shown(d), "second\nthird");
    Devlogger::Log("fourth", false);
    EXPECT_EQ(Shown(d), "fourth");

    // These 40 lines join "fourth", making 41 in total, and the oldest are dropped to stay within
    // the limit.
    for (int i = 0; i < 40; ++i) Devlogger::Log("line " + std::to_string(i), true);
    EXPECT_EQ(Shown(d).rfind("line 39"), Shown(d).size() - 7);
    EXPECT_EQ(std::count(Shown(d).begin(), Shown(d).end(), '\n') + 1, Devlogger::kMaxLines);
    Devlogger::Log(std::string(10000, 'x'));
    EXPECT_EQ(Shown(d).size(), static_cast<size_t>(Devlogger::kMaxLineChars));
}

TEST_F(DevloggerTest, TogglingTwiceReturnsToTheFirstStateAndCaption) {
    Devlogger* d = Make();
    engine::GameObject* text = d->msg->gameObject();
    text->SetActive(false);
    d->ToggleLogger();
    EXPECT_TRUE(text->activeInHierarchy());
    EXPECT_EQ(d->buttonText->text, "Close Log");
    d->ToggleLogger();
    EXPECT_FALSE(text->activeInHierarchy());
    EXPECT_EQ(d->buttonText->text, "Open Log");
}

TEST_F(DevloggerTest, ASecondOverlayInAReloadedSceneRemovesItselfAndLogKeepsWritingToTheFirst) {
    Devlogger* first = Make();
    // The load is carried out during the next frame, hence the Frames call before the second
    // overlay is made. The first one has to outlive that load.
    engine::SceneManager::LoadScene(0);
    Frames(1);
    EXPECT_EQ(Make(), nullptr);
    // Gives the rejected overlay a frame to go away before the instance is checked again.
    Frames(1);
    EXPECT_EQ(Devlogger::instance.Get(), first);
    Devlogger::Log("still here");
    EXPECT_EQ(Shown(first), "still here");
}

}  // namespace
