// The game scene's builders, one per area, as the scene builder calls them in order. Kept
// apart from the public GameScene.h: only the scene's own sources use them.
#pragma once
#include "platform/core/Ref.h"
#include "scene/LevelData.h"

namespace engine {
class Camera;
class GameObject;
class Button;
class Image;
class Transform;
}  // namespace engine

class SquadController;

namespace Quillo {
class UIManager;
class RoadManager;
}  // namespace Quillo

namespace tumbleguard {

struct SquadParts {
    engine::GameObject* squad = nullptr;
    SquadController* controller = nullptr;
};

struct HudParts {
    Quillo::UIManager* ui = nullptr;
    engine::Image* vibrationIcon = nullptr;  // the settings toggle the vibration manager fades
    engine::Button* vibrationButton = nullptr;
};

// Sun, ambient light and fog.
void BuildLighting(const LevelData& data);
// The road manager with one sequence per designed level.
Quillo::RoadManager* BuildRoad(const LevelData& data);
// The squad object, its first runner and the count bubble over it.
SquadParts BuildSquad(const LevelData& data);
// Main camera with its brain, the follow camera and the (inactive) bonus camera; returns
// the main camera.
engine::Camera* BuildCameraRig(const LevelData& data, engine::Transform* squad);
// Ground plane and sky following the view, the saved level's palette (sky, fog, ground) and
// its scenery beside the road, and the road's run-up behind the start.
void BuildBackdrop(const LevelData& data, engine::Camera* mainCamera, engine::Transform* squad);
// Finger slide wired to the squad's steering.
void BuildInput(const LevelData& data, SquadController* controller);
// The canvas with every panel and the game-state manager wired to them.
HudParts BuildHud(const LevelData& data);
// The sound player, the ambience and the vibration setting.
void BuildFeedback(const HudParts& hud);
// The backend client.
void BuildServices();
// The leaderboard and name-entry panels with the score check, once per process.
void BuildLeaderboard();
// The ad player with its overlay, the ad bridge with its message, and the ads settings object.
void BuildAds();
// The colour wheel on the menu that key T turns to recolour the squad.
void BuildColorWheel(const HudParts& hud);
// The connectivity watchdog and its offline panel over everything; none without a probe address.
void BuildOfflinePanel();
// The consent panel over the menu, shown until the player accepts once.
void BuildConsentPanel();
// The analytics start-up: once per run, and the game's level events after it.
void BuildAnalyticsStartup();
// The developer log overlay, in developer mode only.
void BuildDevLog();

}  // namespace tumbleguard
