// Vibration setting: stored value, button fade direction, and the haptic tap it gates.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "feedback/VibrationManager.h"
#include "platform/core/World.h"
#include "platform/device/Device.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/Image.h"

namespace {
// Checks that the vibration setting is read from PlayerPrefs, shown by a colour fade on its
// button, switched by a press, and used to let haptic taps through. Make creates a button with its
// manager; the tests then read the static flag, the stored value, the button colour and the
// device's tap count. The flag is static and keeps its value between scenes, so the fixture sets
// it to false on both sides of each test.
const glm::vec4 kOn(0.f, 1.f, 0.f, 1.f);
// Differs from kOn in alpha as well, so the fade has to cover all four channels.
const glm::vec4 kOff(1.f, 0.f, 0.f, 0.5f);
}  // namespace

class VibrationManagerTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Starting from false means that true after Make must have come from the manager.
        VibrationManager::canVibrate = false;
        engine::Device::Reset();
    }
    void TearDown() override {
        EngineTest::TearDown();
        VibrationManager::canVibrate = false;
    }
    VibrationManager* Make() {
        // The image and the colours are filled in before construction ends, so the manager has
        // them when it starts. The button already shows its first colour when Make returns, with
        // no frame run.
        engine::World::BeginConstruction();
        auto* go = engine::GameObject::Create("VibrationButton");
        img = go->AddComponent<engine::Image>();
        auto* vm = go->AddComponent<VibrationManager>();
        vm->image = img;
        vm->onColor = kOn;
        vm->offColor = kOff;
        engine::World::EndConstruction();
        return vm;
    }
    static void ExpectColor(const glm::vec4& got, const glm::vec4& want) {
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << i;
    }
    engine::Image* img = nullptr;
};

TEST_F(VibrationManagerTest, NoStoredValueMeansOnAndTheButtonFadesFromOffToOn) {
    Make();
    EXPECT_TRUE(VibrationManager::CanVibrate());
    ExpectColor(img->color, kOff);  // the first fade step runs at once, before any frame time
    Frames(10);                     // nine frame steps of 1/60 s: 0.15 s in
    // Half-way after 0.15 s, so the whole fade takes 0.3 s and is over within the 30 frames that
    // follow.
    ExpectColor(img->color, kOff + (kOn - kOff) * 0.5f);
    Frames(30);
    ExpectColor(img->color, kOn);
}

struct StoredCase {
    // False leaves the key unset, which differs from a stored 0 although both read as on.
    bool has;
    int stored;
    bool on;
};

TEST_F(VibrationManagerTest, AnyNonZeroStoredValueReadsAsOff) {
    for (StoredCase c : {StoredCase{false, 0, true}, StoredCase{true, 0, true}, StoredCase{true, 1, false},
                         StoredCase{true, 7, false}, StoredCase{true, -1, false}}) {
        engine::Engine::ResetForTests();
        if (c.has) engine::PlayerPrefs::SetInt("Vibration", c.stored);
        Make();
        EXPECT_EQ(VibrationManager::canVibrate, c.on) << c.stored;
        Frames(30);
        ExpectColor(img->color, c.on ? kOn : kOff);
    }
}

TEST_F(VibrationManagerTest, PressingTwiceQuicklyKeepsTheSettingAndEndsOnItsColour) {
    engine::PlayerPrefs::SetInt("Vibration", 7);
    VibrationManager* vm = Make();
    Frames(2);
    vm->SwitchVibrationState();
    EXPECT_TRUE(VibrationManager::canVibrate);
    // The default of -5 is a value the setting does not write, so a missing entry cannot pass for
    // a stored 0 or 1.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Vibration", -5), 0);
    Frames(5);
    // Five frames are about 0.08 s, so the first press's fade is still running and has to give way
    // to this one.
    vm->SwitchVibrationState();
    EXPECT_FALSE(VibrationManager::canVibrate);
    // Switching off stores 1; the 7 it started from does not come back.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Vibration", -5), 1);
    // The restarted fade jumps to the opposite colour and fades again.
    ExpectColor(img->color, kOn);
    Frames(30);
    ExpectColor(img->color, kOff);
}

TEST_F(VibrationManagerTest, TapsOnlyWhileAllowedAndTheFlagOutlivesTheScene) {
    VibrationManager::LightImpact();
    EXPECT_EQ(engine::Device::hapticCount(), 0);  // no manager ever created: off
    Make();
    VibrationManager::LightImpact();
    EXPECT_EQ(engine::Device::hapticCount(), 1);
    // The manager is destroyed here, and the tap below is still let through by the static flag
    // alone.
    engine::World::Reset();  // the scene goes, the setting stays
    VibrationManager::LightImpact();
    EXPECT_EQ(engine::Device::hapticCount(), 2);
}
