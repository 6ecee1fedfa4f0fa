// The media volume's sources: scripted steps out of a maximum, the simulated keys, and the
// sound server's reading (its mapping always; the client where a server runs).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "EngineFixture.h"
#include "platform/device/Device.h"
#include "platform/device/SoundServerVolume.h"
#include "platform/input/Input.h"

using namespace engine;

namespace {

class MediaVolumeTest : public EngineTest {};

// The ad's check is "fraction below 0.3": what it must see at and around the line.
TEST_F(MediaVolumeTest, FractionIsStepsOverTheMaximum) {
    struct Case {
        int steps, maximum;
        float fraction;
        bool belowThreshold;
    } cases[] = {
        {4, 15, 0.2667f, true}, {5, 15, 0.3333f, false}, {3, 10, 0.3f, false},   {0, 15, 0.f, true},
        {15, 15, 1.f, false},   {29, 100, 0.29f, true},  {30, 100, 0.3f, false}, {1000, 1000, 1.f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.steps) + "/" + std::to_string(c.maximum));
        Device::ScriptMediaVolume(c.steps, c.maximum);
        EXPECT_EQ(Device::mediaVolume(), c.steps);
        EXPECT_EQ(Device::maxMediaVolume(), c.maximum);
        EXPECT_NEAR(Device::mediaVolumeFraction(), c.fraction, 1e-4f);
        EXPECT_EQ(Device::mediaVolumeFraction() < 0.3f, c.belowThreshold);
    }
    // No maximum: not a number, which no "below" check takes for quiet.
    Device::ScriptMediaVolume(0, 0);
    EXPECT_TRUE(std::isnan(Device::mediaVolumeFraction()));
    EXPECT_FALSE(Device::mediaVolumeFraction() < 0.3f);
}

TEST_F(MediaVolumeTest, ScriptedStepsStayWithinTheirMaximumAndResetGoesBack) {
    std::vector<int> seen;
    Device::onMediaVolumeChanged.Connect([&](int v) { seen.push_back(v); });
    Device::ScriptMediaVolume(40, 20);
    EXPECT_EQ(Device::mediaVolume(), 20);
    Device::SetMediaVolume(25);
    EXPECT_EQ(Device::mediaVolume(), 20);
    Device::ScriptMediaVolume(-3, 5000);
    EXPECT_EQ(Device::mediaVolume(), 0);
    EXPECT_EQ(Device::maxMediaVolume(), Device::kMaxScriptedMediaVolume);
    EXPECT_EQ(seen, (std::vector<int>{20, 0}));
    EXPECT_EQ(Device::volumeSource(), Device::VolumeSource::Scripted);
    Engine::ResetForTests();
    EXPECT_EQ(Device::mediaVolume(), 10);
    EXPECT_EQ(Device::maxMediaVolume(), 15);
}

TEST_F(MediaVolumeTest, SimulatedKeysMoveOneStepAndStopAtTheEnds) {
    Device::ScriptMediaVolume(3, 7);
    Device::UseSimulatedMediaVolume();
    EXPECT_EQ(Device::volumeSource(), Device::VolumeSource::Simulated);
    EXPECT_EQ(Device::mediaVolume(), 10);
    EXPECT_EQ(Device::maxMediaVolume(), 15);
    std::vector<int> seen;
    Device::onMediaVolumeChanged.Connect([&](int v) { seen.push_back(v); });
    auto press = [](KeyCode key, int times) {
        for (int i = 0; i < times; ++i) {
            Input::InjectKeyDown(key);
            Frames(1);
            Input::InjectKeyUp(key);
            Frames(1);
        }
    };
    press(KeyCode::VolumeUp, 2);
    EXPECT_EQ(Device::mediaVolume(), 12);
    press(KeyCode::VolumeUp, 5);
    EXPECT_EQ(Device::mediaVolume(), 15);
    press(KeyCode::VolumeDown, 20);
    EXPECT_EQ(Device::mediaVolume(), 0);
    EXPECT_EQ(seen.size(), 2u + 3u + 15u) << "no change reported at an end";
    // Holding a key is one step, not one per frame.
    Input::InjectKeyDown(KeyCode::VolumeUp);
    Frames(10);
    EXPECT_EQ(Device::mediaVolume(), 1);
}

TEST_F(MediaVolumeTest, ScriptedVolumeIgnoresTheKeys) {
    Device::ScriptMediaVolume(4, 15);
    Input::InjectKeyDown(KeyCode::VolumeUp);
    Frames(2);
    EXPECT_EQ(Device::mediaVolume(), 4);
}

TEST(SoundServerVolume, PercentOfTheNominalLevelAsAMixerShowsIt) {
    constexpr uint32_t kNorm = 0x10000;  // the server's nominal (100%) volume
    struct Case {
        uint32_t average;
        bool muted;
        int percent;
    } cases[] = {
        {0, false, 0},
        {kNorm, false, 100},
        {kNorm * 3 / 2, false, 100},  // boosted past nominal
        {0xffffffffu, false, 100},
        {kNorm, true, 0},
        {19661, false, 30},  // what "30%" is set as
        {19005, false, 29},
        {kNorm / 2, false, 50},
        {1, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SoundServerVolume::PercentOf(c.average, c.muted), c.percent) << c.average << " " << c.muted;
}

// No server at the named address: a prompt refusal with a reason and nothing left running.
TEST(SoundServerVolume, NoServerIsARefusalWithinTheTimeout) {
    SoundServerVolume volume;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(volume.Start("unix:/nonexistent/tumbleguard-test/native", 2000, &error));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(volume.percent(), -1);
}

// Where the test runs inside a desktop session with a server: the default output's reading.
TEST(SoundServerVolume, ReadsTheDefaultOutputWhereAServerRuns) {
    if (!SoundServerVolume::ServerLikely()) GTEST_SKIP() << "no sound server in this session";
    SoundServerVolume volume;
    std::string error;
    ASSERT_TRUE(volume.Start(nullptr, 2000, &error)) << error;
    EXPECT_GE(volume.percent(), 0);
    EXPECT_LE(volume.percent(), 100);
    volume.Stop();
}

}  // namespace
