// The bonus part of the built game scene: each level gets the flight its crowd can need, the
// reward coins fly to a coin icon that pulses as they arrive, and the flight's release sound
// is among the sources the sound toggle silences.
#include "GameSceneFixture.h"
#include "bonus/BonusRunnersParent.h"
#include "bonus/BonusStair.h"
#include "bonus/EndStairsBonus.h"
#include "core/PlayerPrefsManager.h"
#include "feedback/Audio_Manager.h"
#include "feedback/CoinIconPulse.h"
#include "feedback/ParticleControl.h"
#include "game_flow/SoundsButton.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Text3D.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/RectTransform.h"
#include "scene/LevelData.h"

namespace scenetest {
namespace {

// Checks the end-of-road bonus in the built game scene: how many stairs a level gets, how the
// reward coins reach their icon, which sounds go with them, and where the stair labels stand.
// Tests that need a certain level or sound state write it to the stored preferences before
// Build(), then look up the finished objects by type. The fixture empties that store on both sides
// of a test, because a level left behind would change the next flight built. The coin tests start
// a flight through ParticleControl and watch the coin total, the icon's scale or the audio
// sources.
class BonusSceneTest : public GameSceneTest {
  protected:
    // The store is emptied before the base fixture runs, so nothing set up there can read a value
    // left by an earlier test.
    void SetUp() override {
        engine::PlayerPrefs::ResetForTests();
        GameSceneTest::SetUp();
    }
    // The base teardown runs first, so a preference written while it runs is erased as well.
    void TearDown() override {
        GameSceneTest::TearDown();
        engine::PlayerPrefs::ResetForTests();
    }
    // Each child of the flight counts as one stair. The result -1 keeps a scene with no flight
    // apart from a flight with no stairs.
    static int BuiltStairs() {
        EndStairsBonus* stairs = engine::FindObjectOfType<EndStairsBonus>();
        return stairs ? stairs->transform()->childCount() : -1;
    }
};

TEST_F(BonusSceneTest, EachLevelBuildsTheFlightItsCrowdCanNeed) {
    const tumbleguard::LevelData& data = *tumbleguard::CurrentGameData();
    const int count = static_cast<int>(data.levels.size());
    ASSERT_GE(count, 3);
    // First, third and last level. The count check above keeps index 2 valid; with exactly three
    // levels the last index is also 2 and that level is simply built twice.
    for (int level : {0, 2, count - 1}) {
        engine::PlayerPrefs::SetInt(Quillo::PlayerPrefsManager::LEVELKEY, level);
        Build();
        EXPECT_EQ(BuiltStairs(), tumbleguard::FlightStairs(data, data.levels[static_cast<size_t>(level)]))
            << "level " << level;
    }
    // Past the designed list the road is drawn at random: the longest flight holds any of them.
    engine::PlayerPrefs::SetInt(Quillo::PlayerPrefsManager::LEVELKEY, count + 4);
    Build();
    EXPECT_EQ(BuiltStairs(), tumbleguard::LongestFlight(data));
    EXPECT_LE(tumbleguard::LongestFlight(data), data.finish.stairs);
}

TEST_F(BonusSceneTest, RetryRebuildsTheSameFlight) {
    engine::PlayerPrefs::SetInt(Quillo::PlayerPrefsManager::LEVELKEY, 1);
    Build();
    // Only the number is kept. BuiltStairs() looks the flight up again after the retry, so the
    // comparison holds even if the object was replaced.
    const int first = BuiltStairs();
    Quillo::RoadManager::instance->RetryLevel();
    Frames(2);
    EXPECT_EQ(BuiltStairs(), first);
}

TEST_F(BonusSceneTest, RewardCoinsPulseTheIconTheyFlyTo) {
    Build();
    BonusRunnersParent* pyramid = engine::FindObjectOfType<BonusRunnersParent>(true);
    ASSERT_TRUE(pyramid && pyramid->levelCompleteParticleControl && pyramid->levelCompleteCoinImage);
    engine::RectTransform* icon = pyramid->levelCompleteCoinImage.Get();
    auto* pulse = icon->gameObject()->GetComponent<CoinIconPulse>();
    ASSERT_TRUE(pulse) << "the coin icon the reward flies to pulses";
    Tap("PlayButton");
    Quillo::UIManager::setLevelCompleteDelegate.Invoke(3);  // the panel with the icon is up
    // Read before the coins start, because this scale is both the divisor for the swelling and the
    // value the icon must return to.
    const glm::vec3 rest = icon->transform()->localScale();
    // COINS is static, so the reward is measured as a difference and not as a total.
    const int before = Quillo::UIManager::COINS;
    // The scene hands the bonus its coin flight: the feedback layer's ParticleControl.
    auto* flight = dynamic_cast<ParticleControl*>(pyramid->levelCompleteParticleControl.Get());
    ASSERT_TRUE(flight);
    flight->PlayControlledParticles(glm::vec2(540.f, 960.f), icon, 60);
    float largest = 0.f;
    // The cap of 1200 frames keeps a flight that never ends from hanging the test; the assertion
    // after the loop tells that case from a normal finish.
    for (int f = 0; f < 1200 && flight->flightActive(); ++f) {
        Frames(1);
        // The peak is sampled every frame because the icon shrinks again. A scale of 1.2 over a
        // rest of 1 gives 0.2, which passes the 0.1 threshold.
        largest = std::max(largest, icon->transform()->localScale().x / rest.x - 1.f);
    }
    ASSERT_FALSE(flight->flightActive());
    EXPECT_EQ(Quillo::UIManager::COINS - before, 60);
    EXPECT_GT(largest, 0.1f) << "swelled while the coins arrived";
    Frames(60);
    // Exact equality: the pulse has to restore the resting scale itself, as small leftovers would
    // add up over many rewards.
    EXPECT_EQ(icon->transform()->localScale(), rest);
}

TEST_F(BonusSceneTest, ReleaseSoundPlaysWithTheCoinBagAndFollowsTheSoundToggle) {
    for (int soundState : {0, 1}) {  // 0 on, 1 off
        Quillo::PlayerPrefsManager::SetSoundState(soundState);
        Build();
        ParticleControl* flight = engine::FindObjectOfType<ParticleControl>();
        ASSERT_TRUE(flight);
        engine::AudioSource* release = flight->releaseCoinsSound.Get();
        ASSERT_TRUE(release) << "without a release sound the coin-bag event never comes";
        ASSERT_TRUE(release->clip);
        Quillo::SoundsButton* toggle = engine::FindObjectOfType<Quillo::SoundsButton>(true);
        ASSERT_TRUE(toggle && toggle->soundsParent);
        EXPECT_EQ(release->transform()->parent(), toggle->soundsParent.Get())
            << "silenced with the other effects";
        // Checked straight after Build(), with no frame run, so the stored setting must already be
        // applied by then.
        EXPECT_FLOAT_EQ(release->volume, soundState == 0 ? 1.f : 0.f);

        int released = 0;
        auto counter = ParticleControl::OnCoinsReleasedAction.Connect([&] { ++released; });
        flight->PlayControlledParticles(glm::vec2(540.f, 960.f), nullptr, 5);
        // One event for the whole flight, not one for each of its five coins.
        EXPECT_EQ(released, 1);
        // Expected in both passes: with sound off this source still plays, at volume 0. The coin
        // bag below differs, as it must not be playing at all then.
        EXPECT_TRUE(release->isPlaying());
        Sound* bag = Audio_Manager::instance->Find("CoinBag");
        ASSERT_TRUE(bag && bag->Source);
        EXPECT_EQ(bag->Source->isPlaying(), soundState == 0)
            << "the coin bag follows the player's sound setting";
        // The event is static and the lambda refers to this pass's counter, so the connection has
        // to end before the pass does.
        ParticleControl::OnCoinsReleasedAction.Disconnect(counter);
    }
}

TEST_F(BonusSceneTest, StairLabelsStandOnTheRisersFacingTheOncomingCameraOutOfSightAtFirst) {
    engine::PlayerPrefs::SetInt(Quillo::PlayerPrefsManager::LEVELKEY, 2);
    Build();
    EndStairsBonus* stairs = engine::FindObjectOfType<EndStairsBonus>();
    ASSERT_NE(stairs, nullptr);
    // Ensures the loop meets the level first stair and at least two with a riser.
    ASSERT_GE(stairs->transform()->childCount(), 3);
    EXPECT_FALSE(stairs->revealed()) << "the flight must not tower over the road's first gates";
    const engine::Camera* camera = engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    const float rise = stairs->stairHeight;
    for (int i = 0; i < stairs->transform()->childCount(); ++i) {
        engine::GameObject* stair = stairs->transform()->GetChild(i)->gameObject();
        const BonusStair* s = stair->GetComponent<BonusStair>();
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->stairRenderer->enabled()) << i;
        EXPECT_FALSE(s->bonusText->enabled()) << i;
        const engine::Text3D* label = s->bonusText.Get();
        const engine::Transform* step = s->stairRenderer->transform();
        const glm::vec3 at = label->transform()->position();
        // The position is the step's centre, so half its height leads to the tread and half its
        // depth to the front. Centre z 10 with depth 2 puts the front at 9, the side the squad
        // reaches first.
        const float treadTop = step->position().y + step->lossyScale().y * 0.5f;
        const float front = step->position().z - step->lossyScale().z * 0.5f;
        // Upright and read from the oncoming side, where the follow and bonus cameras stand.
        EXPECT_FALSE(label->faceCamera) << i;
        EXPECT_NEAR(glm::dot(label->transform()->up(), glm::vec3(0.f, 1.f, 0.f)), 1.f, 1e-5f) << i;
        EXPECT_NEAR(glm::dot(label->transform()->right(), glm::vec3(1.f, 0.f, 0.f)), 1.f, 1e-5f) << i;
        // Positive when the camera lies on the side opposite the label's forward axis, from which
        // the text reads correctly.
        EXPECT_GT(glm::dot(camera->transform()->position() - at, -label->transform()->forward()), 0.f) << i;
        if (i == 0) {
            // Level with the road: no riser, so the label stands on the tread.
            EXPECT_GT(at.y - label->fontSize * 0.5f, treadTop) << "above the first tread";
            EXPECT_GT(at.z, front);
            continue;
        }
        EXPECT_LE(at.z, front) << i << ": in front of the riser, not inside the step";
        EXPECT_GT(at.z, front - 0.5f) << i << ": on the riser, not floating before it";
        // With the tread at 3.4, a rise of 1.7 and a font size of 1, this and the next check allow
        // label centres from 2.2 to 2.9.
        EXPECT_LE(at.y + label->fontSize * 0.5f, treadTop + 1e-3f) << i << ": below its tread's edge";
        EXPECT_GE(at.y - label->fontSize * 0.5f, treadTop - rise - 1e-3f) << i << ": above the tread below";
    }
}

}  // namespace
}  // namespace scenetest
