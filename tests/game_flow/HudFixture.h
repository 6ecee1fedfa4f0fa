// A small game-flow scene for tests: the HUD with its five panels, labels, progress bar and
// shop object, an ad bridge and score check, and optionally a road of simple chunks.
#pragma once
#include <string>

#include "EngineFixture.h"
#include "game_flow/RoadChunk.h"
#include "game_flow/RoadManager.h"
#include "game_flow/ShopManager.h"
#include "game_flow/UIAnimator.h"
#include "game_flow/UIManager.h"
#include "platform/core/Application.h"
#include "platform/core/Engine.h"
#include "platform/ui/PanelGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "scene/GameScenes.h"
#include "services/ads/OrvAdBridge.h"
#include "services/leaderboard/CheckScoreEligibility.h"

namespace gftest {

// Builds a HUD scene in code and resets process-wide state around the tests that use it.
// BuildHudScene creates the objects and wires their references, taking its road chunks from
// HudTestChunk, which registers one template per length and finds it again later. A test derived
// from HudTest builds the scene itself, runs frames so that the components start, and can then ask
// ShownPanel which panel is visible. The UIManager statics and the instance pointers outlive a
// test, so SetUp clears them before a scene exists.
inline const engine::Template* HudTestChunk(float length) {
    const std::string name = "gf_hud_chunk_" + std::to_string(static_cast<int>(length));
    // The name holds only the whole part of the length, so 10.5 would find the template registered
    // for 10. Pass whole lengths.
    if (const engine::Template* t = engine::TemplateRegistry::Find(name)) return t;
    // Captured by value, because the builder can run after this function has returned.
    return engine::TemplateRegistry::Register(name, [name, length] {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->AddComponent<Quillo::RoadChunk>()->length = length;
        return go;
    });
}

inline engine::RectTransform* HudRect(const char* name, engine::Transform* parent) {
    return engine::GameObject::Create(name, parent)->AddComponent<engine::RectTransform>();
}

// Builds what the game scene holds for the game flow; returns the UIManager. Built inside a
// construction scope, as a scene load does, so every reference is set before any Awake runs.
inline Quillo::UIManager* BuildHudScene(bool withRoad) {
    engine::World::BeginConstruction();
    auto* canvas = engine::GameObject::Create("Canvas");
    auto panel = [&](const char* name) {
        return engine::GameObject::Create(name, canvas->transform())->AddComponent<engine::PanelGroup>();
    };
    auto text = [&](const char* name) {
        return engine::GameObject::Create(name, canvas->transform())->AddComponent<engine::Text>();
    };
    auto* ui = engine::GameObject::Create("UIManager")->AddComponent<Quillo::UIManager>();
    ui->MENU = panel("Menu");
    ui->GAME = panel("Game");
    ui->LEVELCOMPLETE = panel("LevelComplete");
    ui->GAMEOVER = panel("Gameover");
    ui->SETTINGS = panel("Settings");
    ui->menuCoinsText = text("MenuCoins");
    ui->gameCoinsText = text("GameCoins");
    ui->shopCoinsText = text("ShopCoins");
    ui->levelCompleteCoinsText = text("LevelCompleteCoins");
    ui->levelText = text("Level");
    ui->progressBar =
        engine::GameObject::Create("Progress", canvas->transform())->AddComponent<engine::Slider>();
    auto* shop = engine::GameObject::Create("Shop", canvas->transform())->AddComponent<Quillo::ShopManager>();
    // The shop and the UIManager point at each other, so both must exist before either link is
    // set.
    shop->uiManager = ui;
    ui->shopManager = shop;

    auto* animator = engine::GameObject::Create("LevelCompleteAnimator", canvas->transform())
                         ->AddComponent<Quillo::UIAnimator>();
    engine::Transform* lc = ui->LEVELCOMPLETE->transform();
    animator->topRibbon = HudRect("Ribbon", lc);
    animator->levelCompleteTextContainer = HudRect("Title", lc);
    animator->starsContainer = HudRect("Stars", lc);
    // Each star gets a slot of its own, so the container has three children with one star under
    // each.
    for (int i = 0; i < 3; ++i)
        HudRect("Star", HudRect("Slot", animator->starsContainer->transform())->transform());
    animator->nextButton = HudRect("Next", lc);

    engine::GameObject::Create("AdBridge")->AddComponent<Nembra::OrvDigital::OrvAdBridge>();
    auto* scoreCheck = engine::GameObject::Create("ScoreCheck");
    auto* check = scoreCheck->AddComponent<Nembra::OrvDigital::CheckScoreEligibility>();
    auto* leaderboardPanel = engine::GameObject::Create("LeaderboardPanel", scoreCheck->transform());
    leaderboardPanel->SetActive(false);
    check->PanelLeaderboard = leaderboardPanel;

    if (withRoad) {
        auto* rm = engine::GameObject::Create("Road")->AddComponent<Quillo::RoadManager>();
        rm->finishChunk = HudTestChunk(5);
        // Sequence i is one chunk of length 10 * (i + 1), which gives roads of 10, 20 and 30
        // before the finish chunk.
        for (int i = 0; i < 3; ++i) rm->levelSequences.push_back({{HudTestChunk(10.f * (i + 1))}});
    }
    engine::World::EndConstruction();
    return ui;
}

class HudTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        Quillo::UIManager::ResetStatics();
        // These pointers are static and would otherwise still hold objects of the previous test.
        Quillo::RoadManager::instance = nullptr;
        Nembra::OrvDigital::OrvAdBridge::instance = nullptr;
        Nembra::OrvDigital::CheckScoreEligibility::instance = nullptr;
        // Kept so that a test may change the mode freely; TearDown puts it back for the tests that
        // follow.
        savedDevMode = engine::Application::isDevMode;
    }
    void TearDown() override {
        engine::Application::isDevMode = savedDevMode;
        EngineTest::TearDown();
        Quillo::UIManager::ResetStatics();
        // Later tests expect the game's own builder at build index 0.
        tumbleguard::RegisterGameScenes();
    }

    // Returns the index of the visible panel, or -1 when all five are hidden. BuildHudScene sets
    // the named panel fields but not the canvases array, so this relies on the UIManager having
    // filled it.
    static int ShownPanel(Quillo::UIManager* ui) {
        int shown = -1;
        for (int i = 0; i < 5; ++i) {
            const engine::PanelGroup* p = ui->canvases[static_cast<size_t>(i)].Get();
            // A panel counts as shown only when its alpha and both input flags agree. One at alpha
            // 0.5, or at alpha 0 but still blocking raycasts, is neither visible nor hidden and
            // fails the check below.
            const bool visible = p->alpha == 1.f && p->interactable && p->blocksRaycasts;
            const bool hidden = p->alpha == 0.f && !p->interactable && !p->blocksRaycasts;
            EXPECT_TRUE(visible || hidden) << "panel " << i << " half shown";
            // Hiding works through the panel group alone, so the object must stay active even
            // while its panel is hidden.
            EXPECT_TRUE(p->gameObject()->activeSelf()) << "panel " << i << " deactivated";
            if (visible) {
                EXPECT_EQ(shown, -1) << "two panels shown";
                shown = i;
            }
        }
        return shown;
    }

    bool savedDevMode = false;
};

}  // namespace gftest
