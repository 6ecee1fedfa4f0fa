// The level preview scene: the level's chunks and finish built by the road manager as in the
// game, light without fog, and one overhead camera. No squad and no interface.
#include "scene/LevelPreview.h"

#include <algorithm>
#include <cmath>

#include "game_flow/RoadManager.h"
#include "platform/core/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSettings.h"
#include "scene/GameData.h"
#include "scene/Layers.h"
#include "scene/SceneBuilders.h"
#include "scene/SceneryBuilder.h"

namespace tumbleguard {
namespace {

// Narrow enough that heights read nearly flat, wide enough that the camera stays in range.
constexpr float kPreviewFov = 12.f;
constexpr float kPreviewMargin = 1.08f;  // a little ground around the road
constexpr float kPreviewDegToRad = 0.017453292f;

void BuildLevelPreviewScene(int levelIndex) {
    const LevelData* data = CurrentGameData();
    if (!data || levelIndex < 0 || levelIndex >= static_cast<int>(data->levels.size())) {
        engine::Log::Error("level preview: no level " + std::to_string(levelIndex + 1));
        engine::Application::Quit();
        return;
    }
    engine::Physics::supportMask = layers::Mask(layers::kGround);
    BuildLighting(*data);
    engine::RenderSettings::fog = false;  // the whole road is far from this camera
    // Looking straight down there is no sky to see: the background is the level's ground.
    engine::RenderSettings::skyGradient = false;
    BuildScenery(*data, levelIndex);

    Quillo::RoadManager* road = BuildRoad(*data);
    // The level to show, without touching the saved progress.
    road->DEBUG = true;
    road->levelToPlay = levelIndex;

    const LevelSpec& level = data->levels[static_cast<size_t>(levelIndex)];
    const float length = data->LevelLength(level) + data->finish.length;
    const float aspect = static_cast<float>(engine::Screen::width()) /
                         static_cast<float>(std::max(1, engine::Screen::height()));
    const LevelPreviewView view =
        LevelPreviewViewFor(length, static_cast<float>(data->Tuning("roadWidth")), aspect);

    auto* go = engine::GameObject::Create("PreviewCamera");
    go->transform()->SetPosition({0.f, view.height, view.centerZ});
    // Looking straight down with +z (the running direction) up the frame.
    go->transform()->SetRotation(glm::angleAxis(90.f * kPreviewDegToRad, glm::vec3(1.f, 0.f, 0.f)));
    auto* camera = go->AddComponent<engine::Camera>();
    camera->fieldOfView = view.fieldOfView;
    camera->nearClip = view.height * 0.5f;
    camera->farClip = view.height * 1.5f;
    camera->backgroundColor = glm::vec4(data->PaletteForLevel(levelIndex).ground, 1.f);
}

}  // namespace

LevelPreviewView LevelPreviewViewFor(float roadLength, float roadWidth, float aspect) {
    LevelPreviewView v;
    v.fieldOfView = kPreviewFov;
    v.centerZ = roadLength * 0.5f;
    const float tanHalf = std::tan(kPreviewFov * 0.5f * kPreviewDegToRad);
    // The road's length fills the frame's height, unless its width would then spill sideways.
    const float forLength = roadLength * 0.5f * kPreviewMargin / tanHalf;
    const float forWidth = roadWidth * 0.5f * kPreviewMargin / (tanHalf * std::max(aspect, 0.01f));
    v.height = std::max({forLength, forWidth, 1.f});
    return v;
}

bool PrepareLevelPreview(int level, std::string* error) {
    if (!CurrentGameData() && !LoadGameData(error)) return false;
    const int count = static_cast<int>(CurrentGameData()->levels.size());
    if (level < 1 || level > count) {
        if (error)
            *error = "--preview-level: no level " + std::to_string(level) + "; levels.json has 1 to " +
                     std::to_string(count);
        return false;
    }
    const int index = level - 1;
    engine::SceneRegistry::Register(kLevelPreviewBuildIndex, [index] { BuildLevelPreviewScene(index); });
    return true;
}

}  // namespace tumbleguard
