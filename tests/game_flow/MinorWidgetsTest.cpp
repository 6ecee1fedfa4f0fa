// Pickups (effects by character type, taken once), the timer service, the layout tool that
// switches itself off, and the sound player's table lookup.
#include <gtest/gtest.h>

#include "HudFixture.h"
#include "feedback/Audio_Manager.h"
#include "game_flow/BasicCollectable.h"
#include "game_flow/CollectableManager.h"
#include "game_flow/ObjectPlacer.h"
#include "game_flow/Pomodoro.h"
#include "game_flow/QuilloCharacter.h"
#include "game_flow/QuilloCharacterDetection.h"
#include "platform/core/Log.h"
#include "platform/physics/SphereCollider.h"
#include "platform/storage/PlayerPrefs.h"

namespace {

using namespace Quillo;

// Checks small gameplay widgets through two fixtures. PickupTest puts a CollectableManager in the
// scene, and its helpers make the character and the pickup that a test brings together. Collecting
// takes effect through the manager's static notification: once the manager is destroyed, a pickup
// no longer changes the coins. MinorWidgetsTest needs no HUD state, so the timer, the layout tool
// and the sound table run on the plain engine fixture.
class PickupTest : public gftest::HudTest {
  protected:
    void SetUp() override {
        HudTest::SetUp();
        engine::GameObject::Create("Collectables")->AddComponent<CollectableManager>();
    }
    QuilloCharacter* Character(CharacterType type) {
        auto* c = engine::GameObject::Create("Character")->AddComponent<QuilloCharacter>();
        c->characterType = type;
        return c;
    }
    BasicCollectable* Pickup(CollectableEffect effect, float value) {
        auto* go = engine::GameObject::Create("Pickup");
        auto* p = go->AddComponent<BasicCollectable>();
        // Linked by hand, because collecting switches off the collider held in this field.
        p->collider = go->AddComponent<engine::SphereCollider>();
        p->effect = effect;
        p->effectValue = value;
        return p;
    }
};

TEST_F(PickupTest, EffectsByCharacterType) {
    struct Case {
        CollectableEffect effect;
        float value;
        CharacterType who;
        int coins;
        float scale;
    };
    // Coins go only to the player, while size changes reach bots too. The coin value drops its
    // fraction, so 7.9 adds 7, and 1e20 stops at INT_MAX instead of overflowing. From a scale of
    // 1, an increase of 0.5 gives 1.5 and a decrease of 0.25 gives 0.75.
    const Case cases[] = {
        {CollectableEffect::None, 5.f, CharacterType::Player, 0, 1.f},
        {CollectableEffect::AddCoins, 7.9f, CharacterType::Player, 7, 1.f},
        {CollectableEffect::AddCoins, -2.7f, CharacterType::Player, -2, 1.f},  // toward zero
        {CollectableEffect::AddCoins, 50.f, CharacterType::Bot, 0, 1.f},
        {CollectableEffect::AddCoins, 1e20f, CharacterType::Player, INT_MAX, 1.f},
        {CollectableEffect::IncreaseSize, 0.5f, CharacterType::Bot, 0, 1.5f},
        {CollectableEffect::DecreaseSize, 0.25f, CharacterType::Player, 0, 0.75f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.effect) << " " << c.value);
        // The coin count is static and would carry over from the row before; the scale needs no
        // reset, since each row makes a new character.
        UIManager::COINS = 0;
        QuilloCharacter* who = Character(c.who);
        Pickup(c.effect, c.value)->Collect(who);
        EXPECT_EQ(UIManager::COINS, c.coins);
        EXPECT_FLOAT_EQ(who->transform()->localScale().y, c.scale);
    }
}

TEST_F(PickupTest, TakenOnceThenRemovedAfterThreeSeconds) {
    QuilloCharacter* player = Character(CharacterType::Player);
    BasicCollectable* p = Pickup(CollectableEffect::AddCoins, 10.f);
    // The Ref turns false once the object is destroyed, so it can be tested after the raw pickup
    // pointer has become invalid.
    engine::Ref<engine::GameObject> obj = p->gameObject();
    p->Collect(player);
    // The second call must add nothing: the total stays 10, not 20.
    p->Collect(player);
    EXPECT_EQ(UIManager::COINS, 10);
    EXPECT_EQ(p->characterWhoCollected.Get(), player);
    EXPECT_FALSE(p->collider->enabled());
    // 170 frames at 1/60 s are about 2.83 s, just short of the three seconds; the 20 frames below
    // bring the total to about 3.17 s.
    Frames(170, 1.f / 60);
    EXPECT_TRUE(obj);
    Frames(20, 1.f / 60);
    EXPECT_FALSE(obj);
}

TEST_F(PickupTest, DetectionCollectsWhatEntersItsVolume) {
    QuilloCharacter* player = Character(CharacterType::Player);
    player->gameObject()->AddComponent<QuilloCharacterDetection>()->radius = 1.f;
    BasicCollectable* p = Pickup(CollectableEffect::AddCoins, 3.f);
    // Ten units away is far outside the detection radius of 1; the later move to 0.5 brings the
    // pickup inside it.
    p->transform()->SetPosition({0, 0, 10});
    Frames(2);
    EXPECT_EQ(UIManager::COINS, 0);
    p->transform()->SetPosition({0, 0, 0.5f});
    Frames(3);
    EXPECT_EQ(UIManager::COINS, 3);
}

TEST_F(PickupTest, ManagerUnsubscribesWhenDestroyed) {
    engine::Destroy(engine::FindObjectOfType<CollectableManager>()->gameObject());
    // Destruction completes during the frame, so the handler is gone only after it has run.
    Frames(1);
    EXPECT_FALSE(CollectableManager::onCollectableCollected.HasHandlers());
    Pickup(CollectableEffect::AddCoins, 3.f)->Collect(Character(CharacterType::Player));
    EXPECT_EQ(UIManager::COINS, 0);
}

class MinorWidgetsTest : public EngineTest {};

TEST_F(MinorWidgetsTest, TimerRunsOnceAfterGameTime) {
    auto* pomodoro = engine::GameObject::Create("Timer")->AddComponent<Quillo::Pomodoro>();
    int fired = 0;
    // The first 25 frames make 0.25 s, short of the 0.5 s delay, and the next 30 bring the total
    // to 0.55 s. The outer action then adds 1 and the zero-delay timer it starts adds 10, so 11
    // shows that each ran exactly once.
    pomodoro->AddTimer(0.5f, [&] {
        ++fired;
        pomodoro->AddTimer(0.f, [&] { fired += 10; });  // adding from an action is safe
    });
    Frames(25, 0.01f);
    EXPECT_EQ(fired, 0);
    Frames(30, 0.01f);
    EXPECT_EQ(fired, 11);
    EXPECT_EQ(pomodoro->pendingCount(), 0u);
}

TEST_F(MinorWidgetsTest, ObjectPlacerSwitchesItselfOffInAGame) {
    auto* placer = engine::GameObject::Create("Placer")->AddComponent<Quillo::ObjectPlacer>();
    Frames(1);
    EXPECT_FALSE(placer->enabled());
    EXPECT_EQ(placer->transform()->childCount(), 0);
}

TEST_F(MinorWidgetsTest, SoundLookupTakesTheFirstEntryAndStopReportsMissing) {
    auto* audio = engine::GameObject::Create("Audio")->AddComponent<Audio_Manager>();
    auto* second = engine::GameObject::Create("Audio2")->AddComponent<Audio_Manager>();
    EXPECT_EQ(Audio_Manager::instance.Get(), audio);  // a second one does not replace it
    // Both entries share a name and differ in type and volume, so the address compared below tells
    // which one was found.
    audio->sounds = {Sound{"Coin", AudioType::Sound, 0.5f, 1.f, false, false},
                     Sound{"Coin", AudioType::Music, 1.f, 1.f, false, false}};
    EXPECT_EQ(audio->Find("Coin"), &audio->sounds[0]);
    EXPECT_EQ(audio->Find("coin"), nullptr);  // exact, case-sensitive
    engine::LogCapture logs;
    // Play passes over an unknown name without a log line, whereas Stop reports it.
    audio->Play("Nothing", false);
    EXPECT_EQ(logs.Lines().size(), 0u);
    audio->Stop("Nothing");
    EXPECT_TRUE(logs.Contains("Sound with name Nothing doesn't exist!"));
    (void)second;
    // The instance is static and this fixture does not reset it, so it is cleared here before the
    // next test.
    Audio_Manager::instance = nullptr;
}

}  // namespace
