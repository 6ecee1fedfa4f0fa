// What the player hears and feels in the real game scene: the state sounds, the haptic taps of a
// gate, a death and a purchase (and none with vibration off), the ambience every ten seconds,
// and the colour wheel that key T turns to recolour the squad.
#include <functional>
#include <string>

#include "GameSceneFixture.h"
#include "core/Haptics.h"
#include "feedback/RandomSoundsScript.h"
#include "feedback/SoundSynth.h"
#include "level/Door.h"
#include "level/FinishLine.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/device/Device.h"
#include "platform/render/Material.h"
#include "scene/SceneTemplates.h"
#include "squad/ColorWheel.h"
#include "squad/Runner.h"

namespace scenetest {
namespace {

// Checks sounds, vibration and squad colour in the built scene by reading what they leave behind:
// play counts on the null audio device, the device's haptic count and the colour of the shared
// runner material. Tests act through buttons, keys and scene objects, then compare those records.
// Where one test runs several cases, the engine and UIManager's statics are reset before each
// Build(), so counts and coins do not carry over. Waits are given in frames, sixty to a second of
// game time.
int Heard(const std::string& clip) {
    return engine::AudioSystem::nullDevice()->PlayedCount(clip);
}

// Null when there is no squad. Otherwise the squad must have at least one child, since the first
// is taken without a check.
Runner* FirstRunner() {
    auto* squad = engine::FindObjectOfType<SquadController>();
    return squad ? squad->transform()->GetChild(0)->gameObject()->GetComponent<Runner>() : nullptr;
}

class FeedbackSceneTest : public GameSceneTest {
  protected:
    // The flag is static and would outlive the scene, so vibration is switched off for whatever
    // runs next.
    void TearDown() override {
        Haptics::canVibrate = false;
        GameSceneTest::TearDown();
    }
    // The scene's first gate, put right where the squad stands.
    static void SquadIntoTheFirstGate() {
        Door* first = nullptr;
        // The road runs towards larger z, so the nearest gate has the smallest z. The search order
        // is not relied on.
        for (Door* d : engine::FindObjectsOfType<Door>())
            if (!first || d->transform()->position().z < first->transform()->position().z) first = d;
        ASSERT_TRUE(first);
        const glm::vec3 at = first->transform()->position();
        // Only x and z come from the gate; the squad keeps its own height.
        Squad()->transform()->SetPosition(glm::vec3(at.x, Squad()->transform()->position().y, at.z));
    }
};

struct SceneAction {
    const char* name;
    std::function<void()> act;
};

TEST_F(FeedbackSceneTest, EachStateSoundPlaysOnceWhenItsMomentComes) {
    struct SoundCase {
        const char* clip;
        std::function<void()> act;
    };
    const SoundCase cases[] = {
        {"Play", [this] { Tap("PlayButton"); }},
        {"Game_Over",
         [this] {
             Tap("PlayButton");
             FirstRunner()->Explode();  // the squad's only runner
             Frames(1);
             EXPECT_EQ(State(), Quillo::GameState::GAMEOVER);
         }},
        {"Level_Complete",
         [] {
             FinishLine* finish = engine::FindObjectOfType<FinishLine>();
             ASSERT_TRUE(finish);
             finish->PlayConfettiParticles();
         }},
    };
    for (const SoundCase& c : cases) {
        // Earlier scene objects are gone after this, which is why the actions look up what they
        // need when they run instead of capturing pointers.
        engine::Engine::ResetForTests();
        Quillo::UIManager::ResetStatics();
        Build();
        // Shows that building the scene does not play the clip, so the one play counted later
        // belongs to the action.
        ASSERT_EQ(Heard(c.clip), 0) << c.clip;
        c.act();
        EXPECT_EQ(Heard(c.clip), 1) << c.clip;
    }
}

TEST_F(FeedbackSceneTest, AGateADeathAndAPurchaseEachTapOnceAndNotAtAllWithVibrationOff) {
    const SceneAction actions[] = {
        {"gate",
         [this] {
             Tap("PlayButton");
             const int before = Runners();
             SquadIntoTheFirstGate();
             Frames(1);
             // A gate may add or remove runners, so any change in the number counts.
             EXPECT_NE(Runners(), before) << "the gate paid";
         }},
        {"death", [] { FirstRunner()->Explode(); }},
        {"purchase",
         [this] {
             Quillo::UIManager::AddCoins(100000);
             Quillo::UIManager::instance->SetMenu();  // the menu refresh enables the button
             Tap("UpgradeButton");
             EXPECT_EQ(Runners(), 2) << "bought";
         }},
    };
    for (const SceneAction& a : actions) {
        for (const bool vibration : {true, false}) {
            engine::Engine::ResetForTests();
            Quillo::UIManager::ResetStatics();
            // Stored the other way round from the flag: 0 means vibration on, 1 means off. It is
            // written before Build() because the flag is checked right after it.
            engine::PlayerPrefs::SetInt("Vibration", vibration ? 0 : 1);
            Build();
            ASSERT_EQ(Haptics::canVibrate, vibration);
            // Taken after Build(), so only taps caused by the action are counted.
            const int before = engine::Device::hapticCount();
            a.act();
            EXPECT_EQ(engine::Device::hapticCount() - before, vibration ? 1 : 0)
                << a.name << (vibration ? " with" : " without") << " vibration";
        }
    }
}

TEST_F(FeedbackSceneTest, TheAmbiencePlaysOneOfItsClipsEveryTenSecondsOfGameTime) {
    Build();
    auto* ambience = engine::FindObjectOfType<RandomSoundsScript>();
    ASSERT_TRUE(ambience);
    ASSERT_TRUE(ambience->randomSound);
    const auto& clips = SoundSynth::AmbientClips();
    ASSERT_EQ(ambience->audioSources.size(), clips.size());
    // Sums over all ambient clips, because the test cannot know which one is picked.
    auto heard = [&] {
        int n = 0;
        for (const auto& clip : clips) n += Heard(clip->name);
        return n;
    };
    // 598 frames, two short of ten seconds. The next four bring the total to 602, just past the
    // mark, and 600 more reach 1202, just past twenty seconds.
    Frames(60 * 10 - 2);
    EXPECT_EQ(heard(), 0) << "nothing before ten seconds";
    Frames(4);
    EXPECT_EQ(heard(), 1);
    Frames(60 * 10);
    EXPECT_EQ(heard(), 2);
    // The game clock stopped (an ad plays): the ambience waits with it.
    engine::Time::timeScale = 0.f;
    // Twenty seconds' worth of frames would bring two more clips if the clock were running.
    Frames(60 * 20);
    EXPECT_EQ(heard(), 2);
    engine::Time::timeScale = 1.f;
}

TEST_F(FeedbackSceneTest, KeyTTurnsTheMenusWheelAndItsSectorBecomesTheSquadColour) {
    Build();
    auto* wheel = engine::FindObjectOfType<ColorWheel>();
    ASSERT_TRUE(wheel);
    ASSERT_GE(wheel->colors.size(), static_cast<size_t>(ColorWheel::kSectors));
    ASSERT_TRUE(Named("ColorWheel"));
    EXPECT_GT(ScreenRectOf("ColorWheel").size.x, 0.f) << "on the screen";
    // No real colour has negative components, so this value still being there means the wheel
    // never reported a sector.
    glm::vec4 picked{-1.f};
    const engine::EventConnection c =
        ColorWheel::OnColorSelected.Connect([&](glm::vec4 col) { picked = col; });
    engine::Input::InjectKeyDown(engine::KeyCode::T);
    Frames(1);
    EXPECT_TRUE(wheel->isTurning);
    // A little over two seconds, by which time the turn must have ended.
    Frames(60 * 2 + 5);
    // The lambda refers to a local variable and the event is static, so the connection is dropped
    // as soon as the turn is over.
    ColorWheel::OnColorSelected.Disconnect(c);
    EXPECT_FALSE(wheel->isTurning);
    ASSERT_NE(picked, glm::vec4(-1.f)) << "the turn ended on a sector";
    EXPECT_EQ(tumbleguard::SharedSceneMaterials().runner->GetColor("_BaseColor"), picked);
}

}  // namespace
}  // namespace scenetest
