// Sets up the engine from the options, loads the first scene and runs fixed simulation steps:
// headless as fast as they can (at real speed while a video plays), a window at real speed;
// either may be recorded or replayed.
#include "app/GameApp.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "app/AutoplayBot.h"
#include "app/FixedStepClock.h"
#include "app/FramePacer.h"
#include "app/FrameTimes.h"
#include "app/ResumeSimulator.h"
#include "app/RunRecording.h"
#include "app/WallClockPacer.h"
#include "core/PlayerPrefsManager.h"
#include "game_flow/ShopManager.h"
#include "game_flow/UIManager.h"
#include "platform/Platform.h"
#include "platform/ads/AdPresenter.h"
#include "platform/ads/DevAdNetwork.h"
#include "platform/ads/MobileAds.h"
#include "platform/core/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Routine.h"
#include "platform/core/Time.h"
#include "platform/desktop/DesktopFrontEnd.h"
#include "platform/device/Device.h"
#include "platform/input/Input.h"
#include "platform/net/Http.h"
#include "platform/render/NullRenderBackend.h"
#include "platform/render/RenderWorld.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/MediaVolumeIndicator.h"
#include "platform/video/VideoPlayer.h"
#include "scene/GameData.h"
#include "scene/GameScenes.h"
#include "scene/LevelPreview.h"
#include "scene/TestScene.h"
#include "services/ads/OrvAdBridge.h"
#include "services/ads/VastCheck.h"
#include "services/backend/ConfigCheck.h"
#include "services/backend/ServiceSettings.h"
#include "services/consent/GDPR.h"
#include "services/leaderboard/CheckScoreEligibility.h"

namespace tumbleguard {
namespace {

bool PrepareDataDir(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        engine::Log::Error("cannot create data folder " + dir.string() + ": " + ec.message());
        return false;
    }
    return true;
}

// Whether a panel the score check holds is up.
bool LeaderboardPanelOpen(engine::GameObject* (*pick)(const Nembra::OrvDigital::CheckScoreEligibility&)) {
    const auto* check = Nembra::OrvDigital::CheckScoreEligibility::instance.Get();
    const engine::GameObject* panel = check ? pick(*check) : nullptr;
    return panel && panel->activeInHierarchy();
}

// --open-panel ad-*: the ads SDK's presenter with a sample card over the menu, no network needed.
bool ShowSampleAd(const std::string& panel) {
    engine::AdCreative card;
    card.headline = "Build the biggest crowd";
    card.body = "A sample card creative. Tapping it opens the advertiser's page.";
    constexpr float kSampleRewardSeconds = 10.f;
    bool shown = false;
    if (panel == "ad-banner") {
        const auto size =
            engine::AdSize::AnchoredAdaptive(engine::AdOrientation::Portrait, engine::Screen::width());
        engine::AdPresenter::ShowBanner(1, card, size, engine::AdPosition::Bottom, nullptr);
        shown = engine::AdPresenter::IsBannerShowing();
    } else {
        const engine::AdFormat format = panel == "ad-interstitial" ? engine::AdFormat::Interstitial
                                        : panel == "ad-rewarded"   ? engine::AdFormat::Rewarded
                                                                   : engine::AdFormat::AppOpen;
        if (format == engine::AdFormat::Rewarded) card.seconds = kSampleRewardSeconds;
        shown = engine::AdPresenter::ShowFullScreen(format, card, {});
    }
    if (shown) engine::Log::Info("--open-panel: the " + panel + " is shown");
    return shown;
}

// --open-panel: the same state change the menu's shop, settings or leaderboard button makes; the
// name entry is only shown (a submit there sends nothing: no check opened it). False when the
// scene has no game-state manager or the panel did not open, so the caller does not report success.
bool OpenMenuPanel(const std::string& panel) {
    if (panel.starts_with("ad-")) return ShowSampleAd(panel);
    Quillo::UIManager* ui = Quillo::UIManager::instance.Get();
    if (!ui) {
        engine::Log::Error("--open-panel " + panel + ": the scene has no menu");
        return false;
    }
    if (panel == "shop") {
        ui->SetShop();
        Quillo::ShopManager* shop = ui->shopManager.Get();
        if (Quillo::UIManager::gameState == Quillo::GameState::SHOP && shop &&
            shop->gameObject()->activeInHierarchy()) {
            engine::Log::Info("--open-panel: the shop is open");
            return true;
        }
    } else if (panel == "settings") {
        ui->SetSettings();
        if (Quillo::UIManager::gameState == Quillo::GameState::SETTINGS) {
            engine::Log::Info("--open-panel: the settings are open");
            return true;
        }
    } else if (panel == "leaderboard") {
        ui->OpenLeaderboard();
        if (LeaderboardPanelOpen([](const auto& c) { return c.PanelLeaderboard.Get(); })) {
            engine::Log::Info("--open-panel: the leaderboard is open");
            return true;
        }
    } else if (panel == "name-entry") {
        if (auto* check = Nembra::OrvDigital::CheckScoreEligibility::instance.Get())
            if (engine::GameObject* entry = check->EnterName.Get()) entry->SetActive(true);
        if (LeaderboardPanelOpen([](const auto& c) { return c.EnterName.Get(); })) {
            engine::Log::Info("--open-panel: the name-entry is open");
            return true;
        }
    }
    engine::Log::Error("--open-panel " + panel + ": the panel did not open");
    return false;
}

// After the first frame the menu is up; the panel opens over it from the next frame on.
bool AfterFirstFrame(const Options& options, int frame) {
    return frame != 0 || options.openPanel.empty() || OpenMenuPanel(options.openPanel);
}

// The game is told it pauses (it saves there), then routines still waiting are ended, so
// their frames are freed rather than left to the process exit; then the store is closed.
// False when the last save failed, so this session's progress is lost; the terminal is told why.
bool EndSession() {
    engine::Application::SetPaused(true);
    engine::RoutineScheduler::Reset();
    std::string failure;
    if (engine::PlayerPrefs::Close(&failure)) return true;
    std::fprintf(stderr, "tumbleguard: progress could not be saved: %s\n", failure.c_str());
    return false;
}

// A headless frame takes well under a millisecond, so without this a level would end before
// the backend's first answer. While a request is in flight, a headless frame lasts up to its own
// game time in real time (less when an answer comes): game time never outruns the network, and
// the services hear their answers at the game time a player would.
void AwaitNetwork(float frameSeconds) {
    if (engine::Http::InFlight() > 0) engine::Http::Poll(static_cast<int>(frameSeconds * 1000.f));
}

// One run's simulation steps with what goes around each: the bot (acting or only watching),
// the recording or the replay, and the level lines.
class StepRunner {
  public:
    StepRunner(const Options& options, float stepSeconds, bool headless, RunRecorder* recorder,
               RunReplayer* replayer)
        : options_(options),
          step_(stepSeconds),
          headless_(headless),
          recorder_(recorder),
          replayer_(replayer),
          wallClock_(stepSeconds),
          resumes_(options.simulatedResumes) {
        MakeBot();
    }

    // Runs one step; false once the run is over (Finish then gives the exit status).
    bool Step() {
        resumes_.BeforeStep(engine::Time::unscaledTime);
        if (bot_) bot_->BeforeFrame();
        if (replayer_) replayer_->BeforeStep(steps_, headless_);
        if (recorder_)
            recorder_->BeforeStep(steps_, engine::Input::pending(), engine::Screen::width(),
                                  engine::Screen::height());
        const auto tickStart = std::chrono::steady_clock::now();
        // Headless has nothing to show; its frames keep the drawing phase, as they always had.
        if (headless_)
            engine::Engine::Tick(step_);
        else
            engine::Engine::Step(step_);
        stepTimes_.Add(std::chrono::duration<double>(std::chrono::steady_clock::now() - tickStart).count());
        if (headless_) AfterHeadlessStep();
        if (steps_ == 0 && !AfterFirstFrame(options_, 0)) return Stop(1);
        levelHash_.reset();
        if (bot_) bot_->AfterFrame();
        std::string error;
        if (replayer_ && !replayer_->AfterStep(steps_, levelHash_, &error)) {
            std::fprintf(stderr, "tumbleguard: %s\n", error.c_str());
            return Stop(1);
        }
        ++steps_;
        const bool framesDone = options_.frames != 0 && steps_ >= options_.frames;
        if (engine::Application::isQuitRequested() || (bot_ && bot_->IsDone() && !replayer_) || framesDone ||
            (replayer_ && replayer_->AtEnd(steps_)))
            return Stop(0);
        return true;
    }

    // After the last step: the recording's end, the replay's check and the summary.
    int Finish(double wallSeconds) {
        std::string error;
        if (recorder_ && !recorder_->Finish(steps_, &error)) {
            std::fprintf(stderr, "tumbleguard: %s\n", error.c_str());
            if (exitCode_ == 0) exitCode_ = 1;
        }
        if (replayer_ && exitCode_ == 0 && !replayer_->Finish(steps_, &error)) {
            std::fprintf(stderr, "tumbleguard: %s\n", error.c_str());
            exitCode_ = 1;
        }
        // A person's recorded run gets its level lines, not the bot's summary.
        if (bot_ && (options_.autoplay || replayer_))
            std::printf("%s %s\n%s\n", bot_->SummaryLine(wallSeconds).c_str(),
                        stepTimes_.SummaryFields().c_str(), DescribeOutcomes(bot_->outcomes()).c_str());
        return exitCode_;
    }

    bool running() const { return running_; }
    int64_t steps() const { return steps_; }
    bool reachedFrames() const { return options_.frames != 0 && steps_ >= options_.frames; }

  private:
    // A video plays in real time, so while one is open the steps keep to the wall clock (HTTP
    // answers then come with the input at their real time too); otherwise only the network waits.
    void AfterHeadlessStep() {
        if (!engine::VideoPlayer::AnyOpen()) {
            wallClock_.Stop();
            AwaitNetwork(step_);
            return;
        }
        std::this_thread::sleep_until(wallClock_.AfterStep(WallClockPacer::Clock::now()));
    }

    bool Stop(int code) {
        exitCode_ = code;
        running_ = false;
        return false;
    }

    // The bot plays with --autoplay; a recording or replay without it still has its levels
    // watched, so their ends are hashed, stored and checked.
    void MakeBot() {
        if (!options_.autoplay && !recorder_ && !replayer_) return;
        AutoplayBot::Settings settings;
        settings.watchOnly = !options_.autoplay;
        settings.levels = options_.autoplay ? options_.autoplayLevels
                          : replayer_       ? static_cast<int>(replayer_->recording().levels.size())
                                            : RunRecording::kMaxLevels;
        settings.devShortcuts = options_.dev;
        bot_ = std::make_unique<AutoplayBot>(settings);
        bot_->onLevelEnd = [this](const LevelOutcome& o) {
            std::printf("%s\n", FormatOutcome(o).c_str());
            std::fflush(stdout);
        };
        bot_->onLevelDecided = [this](const LevelOutcome& o) {
            levelHash_ = o.hash;
            if (recorder_) recorder_->LevelEnded(steps_, o.level, o.hash);
        };
    }

    const Options& options_;
    float step_;
    bool headless_;
    RunRecorder* recorder_;
    RunReplayer* replayer_;
    WallClockPacer wallClock_;
    ResumeSimulator resumes_;
    std::unique_ptr<AutoplayBot> bot_;
    FrameTimes stepTimes_;  // the simulation alone: no window, bot or network time
    std::optional<uint64_t> levelHash_;
    int64_t steps_ = 0;
    bool running_ = true;
    int exitCode_ = 0;
};

// The window's frames: the steps that are due, one picture, then the wait for the next frame.
// False when the screenshot could not be written.
bool RunWindow(const Options& options, float stepSeconds, engine::DesktopFrontEnd& window, StepRunner& run,
               bool replaying) {
    FixedStepClock clock(stepSeconds);
    FramePacer pacer(window.refreshHz(), window.vsync());
    window.FrameSeconds();  // start the clock at the first frame, not at window creation
    bool shotOk = true;
    int64_t frames = 0;
    while (run.running()) {
        ++frames;
        if (!window.PumpEvents()) break;
        if (replaying) engine::Input::DiscardPending();
        const int due = clock.Advance(window.FrameSeconds());
        for (int i = 0; i < due && run.Step(); ++i) {
        }
        engine::Engine::Render();
        if (!options.screenshot.empty() && (run.reachedFrames() || (replaying && !run.running())))
            shotOk = window.Screenshot(options.screenshot);
        window.Present();
        if (std::optional<FramePacer::Clock::time_point> next = pacer.AfterPresent(FramePacer::Clock::now()))
            std::this_thread::sleep_until(*next);
    }
    engine::Log::Info("window: " + std::to_string(frames) + " frames for " + std::to_string(run.steps()) +
                      " steps, " + (pacer.sleeping() ? "paced by sleeping" : "paced by vsync") + " at " +
                      std::to_string(window.refreshHz()) + " Hz (0: unknown), " +
                      std::to_string(clock.droppedSteps()) + " steps dropped after stalls");
    return shotOk;
}

// The one frame loop. Every mode runs the same fixed simulation steps. Headless steps follow
// each other as fast as the machine allows, or one step length apart while a video is open. A
// window runs the steps real time makes due, then draws once and waits for the next frame time;
// its input is read once per drawn frame and applies to the first step after it. With --screenshot the
// picture after the last of
// --frames steps is written out before it is shown.
int RunFrames(const Options& options, float stepSeconds, engine::DesktopFrontEnd* window,
              RunRecorder* recorder, RunReplayer* replayer) {
    const auto wallStart = std::chrono::steady_clock::now();
    StepRunner run(options, stepSeconds, window == nullptr, recorder, replayer);
    bool shotOk = true;
    if (!window) {
        while (run.Step()) {
        }
    } else {
        shotOk = RunWindow(options, stepSeconds, *window, run, replayer != nullptr);
    }
    const int rc =
        run.Finish(std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count());
    return shotOk ? rc : 1;
}

// How long the window waits at start for the sound server's first volume reading.
constexpr int kSoundServerTimeoutMs = 500;

// The device's media volume: as named on the command line; else, in a window, the sound
// server's output, or without one a simulated volume the keys move, shown on screen.
void ChooseMediaVolume(const Options& options, bool window) {
    if (options.mediaVolumeGiven || !window) {
        engine::Device::ScriptMediaVolume(options.mediaVolumeSteps, options.mediaVolumeMax);
        return;
    }
    if (engine::Device::UseSoundServerMediaVolume(kSoundServerTimeoutMs)) return;
    engine::Device::UseSimulatedMediaVolume();
    engine::MediaVolumeIndicator::Build();
}

// Keeps the ads' draws apart from the game's own sequence for the same seed.
constexpr uint64_t kAdDrawSeedSalt = 0x9e3779b97f4a7c15ull;

// The service settings file, with the command line's overrides over it. False, after one line
// on the terminal, when the file is bad: the game must not start talking to the wrong hosts.
bool LoadServiceSettings(const Options& options) {
    using Nembra::OrvDigital::ServiceSettings;
    const std::filesystem::path file = options.settingsFile.empty()
                                           ? AssetsDir() / "settings.json"
                                           : std::filesystem::path(options.settingsFile);
    std::string error;
    std::optional<ServiceSettings> settings = ServiceSettings::Load(file, &error);
    if (!settings) {
        std::fprintf(stderr, "tumbleguard: %s\n", error.c_str());
        return false;
    }
    if (!options.backendUrl.empty()) settings->PointAt(options.backendUrl);
    if (!options.caFile.empty()) settings->caFile = options.caFile;
    // Scripted runs (headless, the bot, replays) probe only when asked: an offline panel would
    // block their input, so their result would hang on the network.
    if (options.probeUrl)
        settings->probeUrl = *options.probeUrl;
    else if (options.headless || options.autoplay || !options.replayFile.empty())
        settings->probeUrl.clear();
    ServiceSettings::current = std::move(*settings);
    const ServiceSettings& used = ServiceSettings::current;
    engine::Log::Info("service settings from " + file.string() + ": backend " + used.backendUrl +
                      ", device " + used.deviceUrl + ", CA " +
                      (used.caFile.empty() ? "the system's" : used.caFile) + ", probe " +
                      (used.probeUrl.empty() ? "none" : used.probeUrl));
    engine::Http::Configure(ServiceSettings::current.Http());
    // The ads SDK's network is the backend's development ad network.
    engine::MobileAds::UseNetwork(std::make_unique<engine::DevAdNetwork>(used.backendUrl));
    return true;
}

// A replay's data folder when none is named: the player's progress stays untouched, and the
// folder goes with the run. Empty path when it could not be made (the reason is on stderr).
class ScratchDataDir {
  public:
    explicit ScratchDataDir(bool wanted) {
        if (!wanted) return;
        std::string pattern = (std::filesystem::temp_directory_path() / "tumbleguard-replay-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
        else
            std::fprintf(stderr, "tumbleguard: cannot make a scratch data folder: %s\n",
                         std::strerror(errno));
    }
    ~ScratchDataDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScratchDataDir(const ScratchDataDir&) = delete;
    ScratchDataDir& operator=(const ScratchDataDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// The store and the log stay open for the whole run and are closed on every way out of it.
struct SessionFiles {
    explicit SessionFiles(const std::filesystem::path& dataDir) {
        engine::Log::SetFile(dataDir / "tumbleguard.log");
        engine::PlayerPrefs::SetSchema(Quillo::PlayerPrefsManager::Schema());
        engine::PlayerPrefs::Open(dataDir / "prefs.json");
    }
    ~SessionFiles() {
        engine::PlayerPrefs::Close();
        engine::Log::SetFile({});
    }
    SessionFiles(const SessionFiles&) = delete;
    SessionFiles& operator=(const SessionFiles&) = delete;
};

}  // namespace

int CheckConfigFile(const std::string& file) {
    std::string out, err;
    const int rc = Nembra::OrvDigital::RunConfigCheck(file, &out, &err);
    std::fputs(out.c_str(), stdout);
    if (!err.empty()) std::fprintf(stderr, "tumbleguard: %s\n", err.c_str());
    return rc;
}

int CheckVastFile(const std::string& file) {
    std::string out, err;
    const int rc = Nembra::OrvDigital::RunVastCheck(file, &out, &err);
    std::fputs(out.c_str(), stdout);
    if (!err.empty()) std::fprintf(stderr, "tumbleguard: %s\n", err.c_str());
    return rc;
}

int RunGame(const Options& given) {
    Options options = given;
    // A replay is refused before anything starts when its file is bad; its header decides the
    // seed, the step and the developer mode.
    std::optional<RunReplayer> replayer;
    if (!options.replayFile.empty()) {
        std::string error;
        std::optional<RunRecording> recording = LoadRunRecording(options.replayFile, &error);
        if (!recording) {
            std::fprintf(stderr, "tumbleguard: %s\n", error.c_str());
            return 2;
        }
        options.seed = recording->seed;
        options.fixedDt = recording->stepSeconds;
        options.dev = recording->dev;
        if (!options.windowSizeGiven) {
            options.windowWidth = recording->screenWidth;
            options.windowHeight = recording->screenHeight;
        }
        replayer.emplace(std::move(*recording), options.replayFile);
    }
    const ScratchDataDir scratch(options.dataDir.empty());
    if (options.dataDir.empty()) {
        if (scratch.path().empty()) return 1;
        options.dataDir = scratch.path().string();
    }
    std::filesystem::path dataDir(options.dataDir);
    if (!PrepareDataDir(dataDir)) return 1;
    // The terminal shows results, warnings and errors; the rest is for the log file, unless asked.
    engine::Log::SetStderrMinLevel(options.verbose ? engine::LogLevel::Debug : engine::LogLevel::Warning);
    engine::Application::dataPath = dataDir;
    engine::Application::isDevMode = options.dev;
    engine::Application::isHeadless = true;
    if (options.seed) {
        engine::Random::InitState(*options.seed);
        // The ads' coin tosses repeat with the run too, from a stream of their own.
        Nembra::OrvDigital::OrvAdBridge::SeedRandom(*options.seed ^ kAdDrawSeedSalt);
    } else {
        engine::Random::SeedFromOs();
    }
    const SessionFiles files(dataDir);
    // The replay starts where the recorded run started; other progress is the folder's.
    if (replayer) {
        Quillo::PlayerPrefsManager::SaveLevel(replayer->recording().startLevel);
        Quillo::PlayerPrefsManager::SaveCoins(replayer->recording().startCoins);
        // The consent panel takes the first presses of a run that had it, and only of such a run.
        if (replayer->recording().consentGiven)
            engine::PlayerPrefs::SetInt(GDPR::kKey, GDPR::kAccepted);
        else
            engine::PlayerPrefs::DeleteKey(GDPR::kKey);
    }

    engine::InstallPlatform();
    RegisterGameScenes();
    if (!options.testScene) {
        // Bad designer data stops the game here with one line, before anything is built.
        std::string dataError;
        if (!LoadGameData(&dataError)) {
            std::fprintf(stderr, "tumbleguard: %s\n", dataError.c_str());
            return 1;
        }
    }
    engine::Device::UseDesktopIdentity(dataDir);
    if (!LoadServiceSettings(options)) return 1;
    RegisterTestScene();
    if (options.previewLevel > 0) {
        std::string error;
        if (!PrepareLevelPreview(options.previewLevel, &error)) {
            std::fprintf(stderr, "tumbleguard: %s\n", error.c_str());
            return 2;
        }
    }
    const int firstScene = options.testScene          ? kTestSceneBuildIndex
                           : options.previewLevel > 0 ? kLevelPreviewBuildIndex
                                                      : 0;
    RunRecorder recorder;
    // Once the screen size is known and before the scene is built: the header is the start.
    auto openRecording = [&](float stepSeconds) {
        if (options.recordFile.empty()) return true;
        RunRecording header;
        header.seed = engine::Random::Seed();
        header.stepSeconds = stepSeconds;
        header.dev = options.dev;
        header.startLevel = Quillo::PlayerPrefsManager::GetLevel();
        header.startCoins = Quillo::PlayerPrefsManager::GetCoins();
        header.consentGiven = GDPR::IsAccepted();
        header.screenWidth = engine::Screen::width();
        header.screenHeight = engine::Screen::height();
        std::string error;
        if (recorder.Open(options.recordFile, header, &error)) return true;
        std::fprintf(stderr, "tumbleguard: %s\n", error.c_str());
        return false;
    };
    RunRecorder* recording = options.recordFile.empty() ? nullptr : &recorder;
    RunReplayer* replaying = replayer ? &*replayer : nullptr;

    if (options.headless) {
        engine::RenderWorld::SetBackend(
            std::make_unique<engine::NullRenderBackend>(engine::NullRenderBackend::Mode::Discard));
        if (replayer)
            engine::Screen::SetSize(replayer->recording().screenWidth, replayer->recording().screenHeight);
        if (!openRecording(options.fixedDt)) return 1;
        ChooseMediaVolume(options, false);
        engine::SceneManager::LoadSceneNow(firstScene);
        const int rc = RunFrames(options, options.fixedDt, nullptr, recording, replaying);
        // A headless run is scripted: its caller must learn that the progress it made is gone.
        return EndSession() || rc != 0 ? rc : kExitProgressNotSaved;
    }
    // The window opens before the scene is built, so the scene sees the real screen size.
    engine::DesktopFrontEnd frontEnd;
    engine::DesktopFrontEnd::Options window;
    window.width = options.windowWidth;
    window.height = options.windowHeight;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    window.allowOffscreen = !options.screenshot.empty() || (driver && std::string(driver) == "offscreen");
    window.multisampleOnSoftware = !options.screenshot.empty();
    std::string error;
    if (!frontEnd.Open(window, error)) {
        std::fprintf(stderr, "tumbleguard: %s (run with --headless where there is no display)\n",
                     error.c_str());
        return 1;
    }
    engine::Application::isHeadless = false;
    const float stepSeconds = replayer ? options.fixedDt : engine::Engine::kFixedStep;
    if (!openRecording(stepSeconds)) return 1;
    ChooseMediaVolume(options, true);
    engine::SceneManager::LoadSceneNow(firstScene);
    const int rc = RunFrames(options, stepSeconds, &frontEnd, recording, replaying);
    // The game saves as it pauses, while its window and sound are still there.
    EndSession();
    frontEnd.Close();
    return rc;
}

}  // namespace tumbleguard
