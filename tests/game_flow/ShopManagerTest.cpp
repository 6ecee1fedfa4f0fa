// Skin shop: a fresh install's grid, the price and balance table, the roulette over locked
// items, the last unlock, interruptions, selection reaching the runners, the developer key.
#include <gtest/gtest.h>

#include <vector>

#include "ShopFixture.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/input/Input.h"
#include "platform/storage/PlayerPrefs.h"
#include "squad/RunnerSkinManager.h"

namespace {

using gftest::ShopTest;
using Quillo::ShopManager;
using Quillo::UIManager;

// Every balance in the tests is written relative to this price, apart from a few small fixed
// amounts that lie below it.
constexpr int kPrice = 500;
// 3 s of roulette at 60 frames a second, plus the frame the finish runs in and some slack.
constexpr int kRouletteFrames = 190;

// With 0 coins and nothing stored, opening the shop must itself unlock item 0 and save that. The
// other five show the locked background and mark, hide their picture and cannot be pressed.
TEST_F(ShopTest, AFreshInstallShowsOnlyItemZeroUnlockedAndOutlined) {
    Open(6, kPrice, 0);
    EXPECT_TRUE(Unlocked(0));
    EXPECT_EQ(s.price->text, "500");
    for (int i = 0; i < 6; ++i) {
        Quillo::ShopButton* b = s.items[static_cast<size_t>(i)];
        EXPECT_EQ(Outlined(i), i == 0) << i;
        EXPECT_EQ(b->itemImage->sprite, "skin" + std::to_string(i));
        EXPECT_EQ(b->containerImage->sprite, i == 0 ? "unlocked" : "locked") << i;
        EXPECT_EQ(b->itemImage->gameObject()->activeSelf(), i == 0) << i;
        EXPECT_EQ(b->lockedMark->activeSelf(), i != 0) << i;
        EXPECT_EQ(b->thisButton->interactable, i == 0) << i;
        if (i > 0) {
            EXPECT_FALSE(Unlocked(i)) << i;
        }
    }
    // With no coins the unlock button is disabled but still visible. Hiding is kept for the case
    // where no locked item is left.
    EXPECT_FALSE(s.unlock->interactable);
    EXPECT_TRUE(s.unlock->gameObject()->activeSelf());
    EXPECT_TRUE(PreviewShown(0));
    EXPECT_FALSE(PreviewShown(1));
}

// One row of the price table: the starting balance, whether the button can be pressed, whether a
// press starts the roulette, and the balance left.
struct BalanceCase {
    int coins;
    bool interactable;
    bool unlocks;
    int after;  // balance after a press of the unlock button
};

// Checks the boundary with a price of 500: 499 is refused and stays 499, 500 sells and leaves 0,
// 501 sells and leaves 1. Zero and a negative balance are refused unchanged.
TEST_F(ShopTest, TheUnlockButtonSellsExactlyWhenTheBalanceCoversThePrice) {
    for (BalanceCase c : {BalanceCase{kPrice - 1, false, false, kPrice - 1},
                          BalanceCase{kPrice, true, true, 0}, BalanceCase{kPrice + 1, true, true, 1},
                          BalanceCase{0, false, false, 0}, BalanceCase{-20, false, false, -20}}) {
        // Each case needs an empty store. The item won with 500 coins would otherwise still count
        // in the next case, and its set would hold three items instead of two.
        engine::Engine::ResetForTests();
        UIManager::ResetStatics();
        Open(4, kPrice, c.coins);
        EXPECT_EQ(s.unlock->interactable, c.interactable) << c.coins;
        s.unlock->Click();
        EXPECT_EQ(UIManager::COINS, c.after) << c.coins;
        EXPECT_EQ(s.shop->unlocking, c.unlocks) << c.coins;
        // Even a direct call, bypassing the button's flag, never spends more than the balance.
        s.shop->UnlockItem();
        EXPECT_EQ(UIManager::COINS, c.after) << c.coins;
        Frames(kRouletteFrames);
        // Two means item 0 plus the one just won; one means only item 0. The frames before this
        // are enough for a roulette to finish, so a wrongly started one would show here.
        EXPECT_EQ(UnlockedSet().size(), c.unlocks ? 2u : 1u) << c.coins;
        EXPECT_EQ(engine::PlayerPrefs::GetInt("COINS"), c.after) << c.coins;
    }
}

// Runs the roulette under several seeds, watching every frame which item is outlined. The item
// unlocked at the end must be the one that was showing, not a separate draw.
TEST_F(ShopTest, TheRoulettePassesOnlyOverLockedItemsAndUnlocksWhereItStops) {
    for (uint64_t seed : {1u, 7u, 42u, 1234u, 99999u}) {
        engine::Engine::ResetForTests();
        UIManager::ResetStatics();
        engine::Random::InitState(seed);
        // Items 2 and 5 are unlocked before opening, and opening adds item 0, so the roulette may
        // only pass over 1, 3, 4, 6 and 7.
        Quillo::PlayerPrefsManager::SetItemUnlockedState(2, 1);
        Quillo::PlayerPrefsManager::SetItemUnlockedState(5, 1);
        Open(8, kPrice, kPrice * 3);
        // Taken after Open so that it includes item 0, which the opening unlocks.
        const std::set<int> before = UnlockedSet();
        std::vector<int> selected;
        const engine::EventConnection c =
            ShopManager::onItemSelected.Connect([&](int i) { selected.push_back(i); });
        s.unlock->Click();
        EXPECT_EQ(UIManager::COINS, kPrice * 2) << "charged at the press";
        std::set<int> shown;
        int last = -1;
        int frames = 0;
        // The limit of 400 frames is far beyond the 180 of a normal run. It stops the loop if the
        // roulette never ends, and the duration check below then fails.
        while (s.shop->unlocking && frames < 400) {
            ASSERT_EQ(OutlinedCount(), 1);
            // Read before the frame runs, so when the loop ends `last` holds the item shown just
            // before the finishing frame.
            last = s.shop->rouletteItem();
            ASSERT_TRUE(Outlined(last));
            EXPECT_EQ(before.count(last), 0u) << "roulette showed the unlocked item " << last;
            shown.insert(last);
            Frames(1);
            ++frames;
        }
        ShopManager::onItemSelected.Disconnect(c);
        // Two frames of tolerance cover the rounding of 3 s to whole frames and the frame in which
        // the finish runs.
        EXPECT_NEAR(frames / 60.f, ShopManager::kSuspenseSeconds, 2.f / 60.f) << seed;
        std::set<int> after = UnlockedSet();
        ASSERT_EQ(after.size(), before.size() + 1) << seed;
        // Removing the earlier items leaves a single element, which is the won item.
        for (int i : before) after.erase(i);
        const int won = *after.begin();
        EXPECT_EQ(won, last) << "unlocked where it stopped, seed " << seed;
        EXPECT_GT(shown.size(), 1u) << "the roulette moved, seed " << seed;
        EXPECT_TRUE(Outlined(won));
        EXPECT_EQ(OutlinedCount(), 1);
        EXPECT_EQ(s.items[static_cast<size_t>(won)]->containerImage->sprite, "unlocked");
        EXPECT_TRUE(s.items[static_cast<size_t>(won)]->thisButton->interactable);
        // The exact list also proves that the items passed on the way were not announced: the
        // runners change once, at the end.
        EXPECT_EQ(selected, std::vector<int>{won}) << "the squad wears the new item";
        EXPECT_TRUE(PreviewShown(won));
        EXPECT_EQ(UIManager::COINS, kPrice * 2);
    }
}

// Heard as it is seen: a tick at each switch, the first in the frame of the press and the next
// ones 2, 3, 4, ... frames apart, then the selection's tick and the unlock sound once at the end.
TEST_F(ShopTest, TheRouletteTicksSlowerAndSlowerThenSoundsTheUnlockOnce) {
    Open(6, kPrice, kPrice);
    // Makes a silent source whose clip name is the key the device counts plays under. With
    // playOnAwake off, only plays started by the shop are counted. At 0.01 s the clip is shorter
    // than one frame of about 0.017 s, so ticks never overlap.
    auto source = [&](const char* clip) {
        auto* go = engine::GameObject::Create(clip, s.shop->transform());
        auto* src = go->AddComponent<engine::AudioSource>();
        src->playOnAwake = false;
        src->clip = engine::AudioClip::CreateVirtual(clip, 0.01f);
        return src;
    };
    s.shop->randomSound = source("Tick");
    s.shop->unlockedItemSound = source("Unlocked");
    const engine::NullAudioDevice& device = *engine::AudioSystem::nullDevice();

    std::vector<int> tickFrames;
    int heard = 0;
    // Turns the device's running total into frame numbers: each play since the last call gets an
    // entry with the current frame. Two ticks in one frame would give two equal entries.
    auto listen = [&](int frame) {
        for (; heard < device.PlayedCount("Tick"); ++heard) tickFrames.push_back(frame);
    };
    s.unlock->Click();
    int frame = 0;
    // Listening comes before the frame is run, so the tick made by the press itself is noted as
    // frame 0.
    for (; s.shop->unlocking && frame < 400; ++frame) {
        listen(frame);
        EXPECT_EQ(device.PlayedCount("Unlocked"), 0) << "not before the roulette stops";
        Frames(1);
    }
    // The loop ends as soon as `unlocking` drops, so the sounds of the finishing frame still have
    // to be collected here.
    listen(frame);
    ASSERT_FALSE(s.shop->unlocking);
    EXPECT_EQ(device.PlayedCount("Unlocked"), 1);
    // The last tick is the won item's selection, in the finishing frame.
    ASSERT_GE(tickFrames.size(), 10u);
    EXPECT_EQ(tickFrames.back(), frame);
    tickFrames.pop_back();
    EXPECT_EQ(tickFrames.front(), 0);
    // The gap before switch i is i + 1 frames, so the ticks fall on frames 0, 2, 5, 9, 14, 20 and
    // so on. In 180 frames that gives well over the ten ticks required above.
    for (size_t i = 1; i < tickFrames.size(); ++i)
        EXPECT_EQ(tickFrames[i] - tickFrames[i - 1], static_cast<int>(i) + 1) << "switch " << i;
}

// The only locked item is 3, so every step of the roulette has a single choice. It must still run
// its full time instead of finishing early.
TEST_F(ShopTest, WithOneLockedItemTheRouletteAlwaysStopsOnIt) {
    for (int i = 0; i < 5; ++i)
        if (i != 3) Quillo::PlayerPrefsManager::SetItemUnlockedState(i, 1);
    Open(5, kPrice, kPrice);
    s.unlock->Click();
    EXPECT_EQ(UIManager::COINS, 0);
    // 175 frames is just under the 180 of the roulette; the 10 that follow bring it to 185, safely
    // past the end.
    Frames(60 * 3 - 5);
    EXPECT_TRUE(s.shop->unlocking) << "still spinning just before 3 s";
    EXPECT_FALSE(Unlocked(3));
    Frames(10);
    EXPECT_FALSE(s.shop->unlocking);
    EXPECT_TRUE(Unlocked(3));
    EXPECT_TRUE(s.items[3]->itemImage->gameObject()->activeSelf());
    EXPECT_FALSE(s.items[3]->lockedMark->activeSelf()) << "the locked mark would show through the picture";
    // The last item is out: the unlock button goes at once, not at the next opening.
    EXPECT_FALSE(s.unlock->gameObject()->activeSelf());
}

// Presses through the button and by direct call, at frames 30 and 60. One charge takes 2500 to
// 2000, and any further charge would show in the balance.
TEST_F(ShopTest, PressingAgainDuringTheRouletteChangesNothing) {
    Open(6, kPrice, kPrice * 5);
    s.unlock->Click();
    Frames(30);
    s.unlock->Click();
    s.shop->UnlockItem();
    Frames(30);
    s.unlock->Click();
    EXPECT_EQ(UIManager::COINS, kPrice * 4);
    // Now 250 frames after the first press. A second roulette started at frame 60 would end near
    // frame 240, so it would have added a third item by this point.
    Frames(kRouletteFrames);
    EXPECT_EQ(UnlockedSet().size(), 2u);
    EXPECT_FALSE(s.shop->unlocking);
}

TEST_F(ShopTest, WithEverythingUnlockedTheButtonHidesAndAnUnlockChargesNothing) {
    for (int i = 0; i < 4; ++i) Quillo::PlayerPrefsManager::SetItemUnlockedState(i, 1);
    Open(4, kPrice, kPrice * 2);
    EXPECT_TRUE(s.shop->AllItemsUnlocked());
    EXPECT_FALSE(s.unlock->gameObject()->activeSelf());
    // Called directly because the button is hidden. With no item to win the call must return
    // before taking coins, although 1000 would cover the price.
    s.shop->UnlockItem();
    EXPECT_FALSE(s.shop->unlocking);
    Frames(kRouletteFrames);
    EXPECT_EQ(UIManager::COINS, kPrice * 2);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("COINS"), kPrice * 2);
    // Reopening leaves it hidden.
    s.shop->CloseShop();
    s.ui->SetShop();
    Frames(1);
    EXPECT_FALSE(s.unlock->gameObject()->activeSelf());
}

// The price is taken at the press but the item is given only at the end, so closing in between
// must finish the unlock at once. It goes to the item showing at that moment and is announced like
// a normal win.
TEST_F(ShopTest, ClosingTheShopMidRouletteStillHandsOverThePaidItem) {
    std::vector<int> selected;
    Open(6, kPrice, kPrice);
    const engine::EventConnection c =
        ShopManager::onItemSelected.Connect([&](int i) { selected.push_back(i); });
    s.unlock->Click();
    Frames(40);
    // Item 0 is already unlocked, so a valid roulette position is above 0. A zero or negative
    // value would mean that nothing was being shown.
    const int showing = s.shop->rouletteItem();
    ASSERT_GT(showing, 0);
    s.shop->CloseShop();
    // Disconnected only after closing, because the selection is announced from within CloseShop.
    ShopManager::onItemSelected.Disconnect(c);
    EXPECT_EQ(UIManager::gameState, Quillo::GameState::MENU);
    EXPECT_FALSE(s.shop->unlocking);
    EXPECT_TRUE(Unlocked(showing));
    EXPECT_EQ(UnlockedSet().size(), 2u);
    EXPECT_EQ(selected, std::vector<int>{showing});
    EXPECT_EQ(UIManager::COINS, 0);
    // The shop opens again in working order: the item is unlocked and selectable.
    UIManager::AddCoins(kPrice);
    s.ui->SetShop();
    Frames(1);
    EXPECT_TRUE(s.items[static_cast<size_t>(showing)]->thisButton->interactable);
    s.unlock->Click();
    EXPECT_TRUE(s.shop->unlocking);
}

// Destroying the shop object stands for a scene change. The paid item must reach the store during
// destruction, since no later frame will finish the roulette.
TEST_F(ShopTest, AReloadMidRouletteKeepsThePaidItem) {
    Open(6, kPrice, kPrice);
    s.unlock->Click();
    Frames(20);
    const int showing = s.shop->rouletteItem();
    engine::DestroyImmediate(s.shop->gameObject());
    EXPECT_TRUE(Unlocked(showing));
    // The shop and its buttons are gone by now. This is still valid because UnlockedSet uses only
    // the length of the item list and the stored states.
    EXPECT_EQ(UnlockedSet().size(), 2u);
}

struct KeyCase {
    bool dev;
    bool unlocks;
};

// The balance of 10 is far below the price, so an unlock can only come from the shortcut. Without
// developer mode the same key press must do nothing.
TEST_F(ShopTest, KeyAUnlocksForFreeOnlyInDeveloperMode) {
    for (KeyCase c : {KeyCase{false, false}, KeyCase{true, true}}) {
        engine::Engine::ResetForTests();
        UIManager::ResetStatics();
        Open(5, kPrice, 10);
        // Set after Open because SetUp turns developer mode off, and set in each round since the
        // flag is changed by the previous one.
        engine::Application::isDevMode = c.dev;
        engine::Input::InjectKeyDown(engine::KeyCode::A);
        Frames(1);
        engine::Input::InjectKeyUp(engine::KeyCode::A);
        EXPECT_EQ(s.shop->unlocking, c.unlocks) << c.dev;
        Frames(kRouletteFrames);
        EXPECT_EQ(UnlockedSet().size(), c.unlocks ? 2u : 1u) << c.dev;
        EXPECT_EQ(UIManager::COINS, 10) << "the shortcut never charges";
    }
}

// Follows a selection from the item button through the shop to every runner and into the store
// under "LastSkin". After that, locked and out-of-range choices must leave all of these untouched.
TEST_F(ShopTest, SelectingAnUnlockedItemReskinsEveryRunnerAndLockedItemsDoNotReact) {
    Quillo::PlayerPrefsManager::SetItemUnlockedState(2, 1);
    // Three runners' skin sets, built as the runner template does.
    std::vector<RunnerSkinManager*> runners;
    engine::World::BeginConstruction();
    for (int r = 0; r < 3; ++r) {
        auto* go = engine::GameObject::Create("Runner");
        auto* skins = engine::GameObject::Create("Skins", go->transform());
        // Four skins per runner, one for each of the four shop items, so that every item index is
        // also a valid skin index.
        for (int k = 0; k < 4; ++k) engine::GameObject::Create("Skin", skins->transform());
        auto* m = go->AddComponent<RunnerSkinManager>();
        m->skinsParent = skins;
        runners.push_back(m);
    }
    engine::World::EndConstruction();
    Open(4, kPrice, 0);

    s.items[2]->thisButton->Click();
    EXPECT_TRUE(Outlined(2));
    EXPECT_EQ(OutlinedCount(), 1);
    EXPECT_TRUE(PreviewShown(2));
    EXPECT_FALSE(PreviewShown(0));
    for (RunnerSkinManager* m : runners) EXPECT_EQ(m->GetSkinIndex(), 2);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("LastSkin"), 2);

    s.items[3]->thisButton->Click();  // locked: not interactable
    s.shop->SelectItem(3);            // nor selectable by a direct call
    // With four items the valid indexes are 0 to 3, so 17 and -1 test both ends of the range
    // check.
    s.shop->SelectItem(17);
    s.shop->SelectItem(-1);
    EXPECT_TRUE(Outlined(2));
    for (RunnerSkinManager* m : runners) EXPECT_EQ(m->GetSkinIndex(), 2);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("LastSkin"), 2);
}

// The saved skin is outlined only if it lies within the grid and is unlocked; in all other cases
// the shop falls back to item 0.
TEST_F(ShopTest, TheShopOpensOnTheWornSkin) {
    struct WornCase {
        int saved;
        bool unlockedSaved;
        int outlined;
    };
    // For 9 and -2 the unlocked state is stored as well. The fallback to 0 is then due to the
    // range of the five items and not to a missing unlock.
    for (WornCase c :
         {WornCase{3, true, 3}, WornCase{3, false, 0}, WornCase{9, true, 0}, WornCase{-2, true, 0}}) {
        engine::Engine::ResetForTests();
        UIManager::ResetStatics();
        engine::PlayerPrefs::SetInt("LastSkin", c.saved);
        if (c.unlockedSaved) Quillo::PlayerPrefsManager::SetItemUnlockedState(c.saved, 1);
        Open(5, kPrice, 0);
        EXPECT_TRUE(Outlined(c.outlined)) << c.saved;
        EXPECT_EQ(OutlinedCount(), 1) << c.saved;
        EXPECT_TRUE(PreviewShown(c.outlined)) << c.saved;
    }
}

TEST_F(ShopTest, TooFewSpritesIsReportedAndTheGridLeftAsBuilt) {
    engine::LogCapture log;
    // Built directly because Open always supplies one picture per item. Here three pictures face
    // four items, and the log capture must already exist when the shop wakes and reports it.
    s = gftest::BuildShopScene(4, kPrice, 3);
    Frames(1);
    s.ui->SetShop();
    Frames(1);
    EXPECT_TRUE(log.Contains(ShopManager::kSpritesMissing));
    EXPECT_TRUE(Unlocked(0));
    EXPECT_EQ(s.items[1]->itemImage->sprite, "");
}

// Follows the button as the balance grows without reopening the shop: 100 coins stay below the
// price of 500, and the reward of 3000 brings 3100, which covers it.
TEST_F(ShopTest, OpeningRefreshesTheUnlockButtonWithTheBalance) {
    engine::LogCapture log;
    Open(4, kPrice, 0);
    EXPECT_GE(log.Count("here"), 1u);
    EXPECT_FALSE(s.unlock->interactable);
    s.shop->Add100Coins();
    EXPECT_EQ(UIManager::COINS, 100);
    EXPECT_FALSE(s.unlock->interactable);
    s.shop->RewardFreeCoins();
    EXPECT_EQ(UIManager::COINS, 3100);
    EXPECT_TRUE(s.unlock->interactable);
    int rewarded = 0;
    const engine::EventConnection c =
        ShopManager::onRewardedVideoPressed.Connect([&](int a) { rewarded = a; });
    // The press hands the reward amount to the subscribers of the event; the fixture's value of
    // 3000 is expected both there and in the label.
    s.shop->RewardVideoButtonCallback();
    ShopManager::onRewardedVideoPressed.Disconnect(c);
    EXPECT_EQ(rewarded, 3000);
    EXPECT_EQ(s.shop->rewardVideoAmountText->text, "+3000");
    EXPECT_EQ(ShopManager::instance.Get(), s.shop);
}

}  // namespace
