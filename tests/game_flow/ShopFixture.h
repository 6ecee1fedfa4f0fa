// A shop screen for tests: the game-state manager with its panels, a grid of item buttons
// (background, picture, outline), previews, the unlock button and its price label. The shop
// object starts inactive, as in the game, and wakes on its first opening.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "core/PlayerPrefsManager.h"
#include "game_flow/ShopButton.h"
#include "game_flow/ShopManager.h"
#include "game_flow/UIManager.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/PanelGroup.h"
#include "platform/ui/Text.h"

namespace gftest {

// Bundles raw pointers to the parts of the scene that the tests press or inspect. It owns nothing,
// so the pointers are good only as long as the objects from that build exist.
struct ShopScene {
    Quillo::UIManager* ui = nullptr;
    Quillo::ShopManager* shop = nullptr;
    std::vector<Quillo::ShopButton*> items;
    engine::Button* unlock = nullptr;
    engine::Text* price = nullptr;
    engine::Transform* previews = nullptr;
};

// Builds the whole screen but runs no frame and leaves the shop closed. A negative `sprites` gives
// one picture per item; any other value sets the exact number, so a caller can make the list
// shorter than the grid.
inline ShopScene BuildShopScene(int itemCount, int itemPrice, int sprites = -1) {
    ShopScene s;
    // References between components are filled in before EndConstruction, so the set of objects is
    // fully wired by the time construction ends.
    engine::World::BeginConstruction();
    auto* root = engine::GameObject::Create("Canvas");
    auto panel = [&](const char* name) {
        return engine::GameObject::Create(name, root->transform())->AddComponent<engine::PanelGroup>();
    };
    s.ui = engine::GameObject::Create("UIManager")->AddComponent<Quillo::UIManager>();
    s.ui->MENU = panel("Menu");
    s.ui->GAME = panel("Game");
    s.ui->LEVELCOMPLETE = panel("LevelComplete");
    s.ui->GAMEOVER = panel("Gameover");
    s.ui->SETTINGS = panel("Settings");

    auto* shopGo = engine::GameObject::Create("ShopPanel", root->transform());
    s.shop = shopGo->AddComponent<Quillo::ShopManager>();
    // The link goes both ways: the manager opens the shop through SetShop, and closing the shop
    // returns the game state to MENU.
    s.shop->uiManager = s.ui;
    s.ui->shopManager = s.shop;
    s.shop->itemPrice = itemPrice;
    s.shop->rewardAmount = 3000;
    s.shop->lockedSprite = "locked";
    s.shop->unlockedSprite = "unlocked";
    auto* grid = engine::GameObject::Create("Grid", shopGo->transform());
    s.shop->buttonsParent = grid->transform();
    auto* previews = engine::GameObject::Create("Previews", shopGo->transform());
    s.previews = previews->transform();
    s.shop->rotatingItemParent = s.previews;
    // Item i, preview i, picture "skin" + i and the stored unlock state i belong together purely
    // by index. Creation order therefore matters: PreviewShown looks its object up by child
    // position.
    for (int i = 0; i < itemCount; ++i) {
        auto* item = engine::GameObject::Create("Item" + std::to_string(i), grid->transform());
        auto* background = item->AddComponent<engine::Image>();
        item->AddComponent<engine::Button>();
        // The item's `thisButton` is not assigned here, and neither is a click handler. The tests
        // press items through `thisButton`, so they also check that the shop code does this
        // wiring.
        auto* button = item->AddComponent<Quillo::ShopButton>();
        button->containerImage = background;
        button->itemImage =
            engine::GameObject::Create("Picture", item->transform())->AddComponent<engine::Image>();
        button->contour =
            engine::GameObject::Create("Contour", item->transform())->AddComponent<engine::Image>();
        button->lockedMark = engine::GameObject::Create("LockedMark", item->transform());
        s.items.push_back(button);
        engine::GameObject::Create("Preview" + std::to_string(i), previews->transform());
    }
    const int spriteCount = sprites < 0 ? itemCount : sprites;
    for (int i = 0; i < spriteCount; ++i) s.shop->itemsSprites.push_back("skin" + std::to_string(i));
    auto* unlockGo = engine::GameObject::Create("UnlockButton", shopGo->transform());
    unlockGo->AddComponent<engine::Image>();
    s.unlock = unlockGo->AddComponent<engine::Button>();
    s.shop->unlockRandomButton = s.unlock;
    s.price = engine::GameObject::Create("Price", unlockGo->transform())->AddComponent<engine::Text>();
    s.shop->unlockRandomPriceText = s.price;
    s.shop->rewardVideoAmountText =
        engine::GameObject::Create("Reward", shopGo->transform())->AddComponent<engine::Text>();
    // The cast spells out the member function without parameters, which leaves exactly one
    // candidate to bind. This is the only button the fixture connects by hand.
    s.unlock->onClick.Add(s.shop,
                          static_cast<void (Quillo::ShopManager::*)()>(&Quillo::ShopManager::UnlockItem));
    // Deactivated before construction ends, so the shop is not awake until SetShop is called.
    shopGo->SetActive(false);
    engine::World::EndConstruction();
    return s;
}

// Gives each test clean statics and developer mode off. A test normally calls Open and then works
// on `s`; one that needs an unusual scene calls BuildShopScene itself.
class ShopTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        Quillo::UIManager::ResetStatics();
        // The shop's instance pointer is static and would otherwise still point to the shop of an
        // earlier test.
        Quillo::ShopManager::instance = nullptr;
        savedDevMode = engine::Application::isDevMode;
        engine::Application::isDevMode = false;
    }
    void TearDown() override {
        engine::Application::isDevMode = savedDevMode;
        EngineTest::TearDown();
        Quillo::UIManager::ResetStatics();
        // Handlers often capture a test's local variables by reference. One left connected, for
        // example after a failed ASSERT returns early, would be called with dangling references by
        // a later test.
        Quillo::ShopManager::onItemSelected.Clear();
    }

    // Builds the scene with `coins`, runs its first frame and opens the shop.
    void Open(int itemCount, int itemPrice, int coins) {
        // The balance is stored before the scene exists, because the game-state manager takes its
        // coins from the store. Unlock states and the last skin must likewise be saved before
        // calling Open.
        engine::PlayerPrefs::SetInt("COINS", coins);
        s = BuildShopScene(itemCount, itemPrice);
        Frames(1);
        s.ui->SetShop();
        Frames(1);
    }

    // Asks the store, not the button, so it also works after the shop object has been destroyed.
    static bool Unlocked(int i) { return Quillo::PlayerPrefsManager::GetItemUnlockedState(i) == 1; }
    bool Outlined(int i) const {
        return s.items[static_cast<size_t>(i)]->contour->gameObject()->activeSelf();
    }
    // Used together with Outlined(i): a count of 1 plus that check proves that i is outlined and
    // nothing else is.
    int OutlinedCount() const {
        int n = 0;
        for (size_t i = 0; i < s.items.size(); ++i) n += Outlined(static_cast<int>(i)) ? 1 : 0;
        return n;
    }
    bool PreviewShown(int i) const { return s.previews->GetChild(i)->gameObject()->activeSelf(); }
    // Scans as many indexes as the built scene has items, so it is empty before Open. The result
    // is a copy, which lets a test compare the sets before and after an unlock.
    std::set<int> UnlockedSet() const {
        std::set<int> out;
        for (size_t i = 0; i < s.items.size(); ++i)
            if (Unlocked(static_cast<int>(i))) out.insert(static_cast<int>(i));
        return out;
    }

    // Replaced by each Open. Tests that loop over cases reset the engine and call Open again
    // before they touch these pointers.
    ShopScene s;
    bool savedDevMode = false;
};

}  // namespace gftest
