// The real game scene built headless from the shipped levels.json, with helpers to find its
// objects by name and to press its buttons through injected pointer events.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "EngineFixture.h"
#include "game_flow/RoadManager.h"
#include "game_flow/UIManager.h"
#include "level/BonusUtils.h"
#include "level/Door.h"
#include "level/LevelElementFactory.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/UiLayout.h"
#include "scene/GameData.h"
#include "scene/GameScenes.h"
#include "scene/LevelData.h"
#include "squad/SquadController.h"
#include "support/ScopedTempDir.h"

namespace scenetest {

class GameSceneTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        Quillo::UIManager::ResetStatics();
        engine::Screen::SetSize(1080, 1920);
        tumbleguard::RegisterGameScenes();
        std::string error;
        ASSERT_TRUE(tumbleguard::LoadGameData(&error)) << error;
    }
    void TearDown() override {
        EngineTest::TearDown();
        Quillo::UIManager::ResetStatics();
    }

    // Builds the scene and runs its first frame, recording every log line of both. A returning
    // player's: the consent panel was accepted on an earlier run, unless a test asks for it.
    void Build() {
        if (consentGiven) engine::PlayerPrefs::SetInt("GDPR", 1);
        engine::SceneManager::LoadSceneNow(0);
        Frames(1);
    }
    bool consentGiven = true;

    static engine::GameObject* Named(const std::string& name) {
        for (const auto& go : engine::World::Objects())
            if (go && !go->isDestroying() && go->name == name) return go.get();
        return nullptr;
    }
    static SquadController* Squad() { return engine::FindObjectOfType<SquadController>(); }
    static int Runners() { return Squad()->transform()->childCount(); }

    static engine::Rect ScreenRectOf(const std::string& name) {
        engine::GameObject* go = Named(name);
        engine::UiNode node;
        if (!go || !engine::UiLayout::Resolve(go->transform(), node)) return engine::Rect{};
        return node.screenRect;
    }

    // A tap at the button's centre: press in one frame, release in the next.
    void Tap(const std::string& name) {
        const glm::vec2 at = ScreenRectOf(name).center();
        engine::Input::InjectPointerDown(at);
        Frames(1);
        engine::Input::InjectPointerUp(at);
        Frames(1);
    }

    static Quillo::GameState State() { return Quillo::UIManager::gameState; }
};

// The same with the game's saves in a fresh folder of its own, as a scenario that plays levels
// writes progress.
class SavedGameSceneTest : public GameSceneTest {
  protected:
    void SetUp() override {
        dir = std::make_unique<engine::test::ScopedTempDir>("game_scene_saves");
        GameSceneTest::SetUp();
        engine::PlayerPrefs::Open(dir->Path() / "prefs.json");
    }
    void TearDown() override {
        GameSceneTest::TearDown();
        dir.reset();
    }
    std::unique_ptr<engine::test::ScopedTempDir> dir;
};

// A player's choice at a designed gate: the runners after the door that yields more.
inline int RunnersAfterBetterDoor(int runners, const tumbleguard::GateSpec& g) {
    auto after = [runners](const tumbleguard::BonusSpec& b) {
        return runners +
               BonusUtils::GetRunnersAmountToAdd(runners, Bonus(static_cast<BonusType>(b.type), b.value));
    };
    return std::max(after(g.left), after(g.right));
}

// The x of the better door of the nearest gate ahead that has not paid out.
inline bool BetterDoorAheadX(float squadZ, int runners, float& x) {
    const Door* best = nullptr;
    float bestZ = 0.f;
    for (Door* d : engine::FindObjectsOfType<Door>()) {
        const float z = d->transform()->position().z;
        if (d->used() || z < squadZ - 0.5f || (best && z >= bestZ)) continue;
        best = d;
        bestZ = z;
    }
    if (!best) return false;
    auto after = [runners](const Bonus& b) {
        return runners + BonusUtils::GetRunnersAmountToAdd(runners, b);
    };
    const float doorX = GateBuildSettings{}.doorCenterX;
    x = after(best->rightBonus) > after(best->leftBonus) ? doorX : -doorX;
    return true;
}

}  // namespace scenetest
