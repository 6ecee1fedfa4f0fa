// The game scene's builder: the areas in creation order (so the road exists before the squad
// starts and the game-state manager enters the menu last), plus the feedback singletons.
#include "scene/GameScene.h"

#include "feedback/Audio_Manager.h"
#include "feedback/BonusSoundsManager.h"
#include "feedback/RandomSoundsScript.h"
#include "feedback/SoundSynth.h"
#include "feedback/VibrationManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "platform/render/RenderWorld.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "scene/BonusBuilder.h"
#include "scene/GameData.h"
#include "scene/Layers.h"
#include "scene/RunnerFigure.h"
#include "scene/SceneBuilders.h"
#include "scene/SceneSettings.h"
#include "scene/ShopScreens.h"
#include "services/backend/API_Manager.h"

namespace tumbleguard {
namespace {

// Under the effects: background, not news.
constexpr float kAmbienceVolume = 0.5f;

// The names the game plays, each with its synthesized clip.
std::vector<Sound> GameSoundTable() {
    auto sound = [](const char* name, float volume) {
        Sound s;
        s.name = name;
        s.audioType = AudioType::Sound;
        s.volume = volume;
        s.Clip = SoundSynth::ClipFor(name);
        return s;
    };
    return {sound("Play", 0.8f),          sound("Game_Over", 0.9f),   sound("Level_Complete", 0.9f),
            sound("Runners Added", 0.7f), sound("Runner Died", 0.6f), sound("CoinBag", 0.8f),
            sound("Coin", 0.5f)};
}

}  // namespace

void BuildFeedback(const HudParts& hud) {
    const HudLook look;
    auto* audio = engine::GameObject::Create("Audio");
    audio->AddComponent<Audio_Manager>()->sounds = GameSoundTable();
    // One rising tone per stair, as the pyramid leaves its lines behind.
    const LevelData* data = CurrentGameData();
    audio->AddComponent<BonusSoundsManager>()->tones = SoundSynth::StairTones(data ? data->finish.stairs : 0);

    // Its own object and source, so the ambience never takes the stair tones' source.
    auto* ambience = engine::GameObject::Create("Ambience");
    auto* ambienceSource = ambience->AddComponent<engine::AudioSource>();
    ambienceSource->playOnAwake = false;
    ambienceSource->volume = kAmbienceVolume;
    auto* randomSounds = ambience->AddComponent<RandomSoundsScript>();
    randomSounds->randomSound = ambienceSource;
    randomSounds->audioSources = SoundSynth::AmbientClips();

    auto* vibrationGo = engine::GameObject::Create("Vibration");
    auto* vibration = vibrationGo->AddComponent<VibrationManager>();
    vibration->image = hud.vibrationIcon;
    vibration->onColor = look.vibrationOnColor;
    vibration->offColor = look.vibrationOffColor;
    if (hud.vibrationButton)
        hud.vibrationButton->onClick.Add(vibration, &VibrationManager::SwitchVibrationState);
}

// The first scene's service objects live for the whole process; the copies each later scene
// brings remove themselves.
void BuildServices() {
    engine::GameObject::Create("API_Manager")->AddComponent<Nembra::OrvDigital::API_Manager>();
}

void BuildGameScene() {
    const LevelData* data = CurrentGameData();
    if (!data) {
        std::string error;
        if (!LoadGameData(&error)) {
            engine::Log::Error(error);
            engine::Application::Quit();
            return;
        }
        data = CurrentGameData();
    }
    // Only the road holds bodies up: gates, coins and triggers are passed through.
    engine::Physics::supportMask = layers::Mask(layers::kGround);
    engine::RenderWorld::SetPoseParameter(kRunnerStateParameter);

    BuildLighting(*data);
    BuildRoad(*data);
    const SquadParts squad = BuildSquad(*data);
    engine::Camera* camera = BuildCameraRig(*data, squad.squad->transform());
    BuildBackdrop(*data, camera, squad.squad->transform());
    BuildInput(*data, squad.controller);
    const HudParts hud = BuildHud(*data);
    BuildFeedback(hud);
    BuildColorWheel(hud);
    BuildShopScreens(data->shop, hud.ui, squad.squad);
    BuildBonus(squad, hud);
    BuildServices();
    BuildLeaderboard();
    BuildAnalyticsStartup();
    BuildConsentPanel();
    BuildDevLog();
    BuildOfflinePanel();
    BuildAds();
}

}  // namespace tumbleguard
