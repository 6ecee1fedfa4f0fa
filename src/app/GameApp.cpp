// Sets up the engine from the options, loads the first scene and runs frames: headless runs
// as fast as they can with a fixed frame time.
#include "app/GameApp.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "app/AutoplayBot.h"
#include "app/FrameTimes.h"
#include "core/PlayerPrefsManager.h"
#include "game_flow/ShopManager.h"
#include "game_flow/UIManager.h"
#include "platform/Platform.h"
#include "platform/core/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Routine.h"
#include "platform/desktop/DesktopFrontEnd.h"
#include "platform/device/Device.h"
#include "platform/net/Http.h"
#include "platform/render/NullRenderBackend.h"
#include "platform/render/RenderWorld.h"
#include "platform/storage/PlayerPrefs.h"
#include "scene/GameData.h"
#include "scene/GameScenes.h"
#include "scene/LevelPreview.h"
#include "scene/TestScene.h"
#include "services/backend/ConfigCheck.h"
#include "services/backend/ServiceSettings.h"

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

std::unique_ptr<AutoplayBot> MakeBot(const Options& options) {
    if (!options.autoplay) return nullptr;
    AutoplayBot::Settings settings;
    settings.levels = options.autoplayLevels;
    settings.devShortcuts = options.dev;
    auto bot = std::make_unique<AutoplayBot>(settings);
    bot->onLevelEnd = [](const LevelOutcome& o) {
        std::printf("%s\n", FormatOutcome(o).c_str());
        std::fflush(stdout);
    };
    return bot;
}

// --open-panel: the same state change the menu's shop or settings button makes. False when the
// scene has no game-state manager or the panel did not open, so the caller does not report success.
bool OpenMenuPanel(const std::string& panel) {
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
    }
    engine::Log::Error("--open-panel " + panel + ": the panel did not open");
    return false;
}

// After the first frame the menu is up; the panel opens over it from the next frame on.
bool AfterFirstFrame(const Options& options, int frame) {
    return frame != 0 || options.openPanel.empty() || OpenMenuPanel(options.openPanel);
}

// Headless runs never sleep: frames follow each other as fast as the machine allows.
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

// The one frame loop. Headless frames take the fixed frame time and follow each other as fast
// as the machine allows; a window's take the real time and are shown, and with --screenshot the
// last of --frames frames is written out before it is shown.
int RunFrames(const Options& options, engine::DesktopFrontEnd* window) {
    std::unique_ptr<AutoplayBot> bot = MakeBot(options);
    const bool shot = window && !options.screenshot.empty();
    const auto wallStart = std::chrono::steady_clock::now();
    FrameTimes tickTimes;                // the simulation alone: no window, bot or network time
    if (window) window->FrameSeconds();  // start the clock at the first frame, not at window creation
    for (int frame = 0; options.frames == 0 || frame < options.frames; ++frame) {
        if (window && !window->PumpEvents()) break;
        if (bot) bot->BeforeFrame();
        const float dt = window ? window->FrameSeconds() : options.fixedDt;
        const auto tickStart = std::chrono::steady_clock::now();
        engine::Engine::Tick(dt);
        tickTimes.Add(std::chrono::duration<double>(std::chrono::steady_clock::now() - tickStart).count());
        if (!window) AwaitNetwork(options.fixedDt);
        if (!AfterFirstFrame(options, frame)) return 1;
        if (bot) bot->AfterFrame();
        if (window) {
            const bool last = options.frames != 0 && frame + 1 == options.frames;
            if (shot && last && !window->Screenshot(options.screenshot)) return 1;
            window->Present();
        }
        if (engine::Application::isQuitRequested() || (bot && bot->IsDone())) break;
    }
    if (bot) {
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        std::printf("%s %s\n%s\n", bot->SummaryLine(wall).c_str(), tickTimes.SummaryFields().c_str(),
                    DescribeOutcomes(bot->outcomes()).c_str());
    }
    return 0;
}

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
    ServiceSettings::current = std::move(*settings);
    const ServiceSettings& used = ServiceSettings::current;
    engine::Log::Info("service settings from " + file.string() + ": backend " + used.backendUrl +
                      ", device " + used.deviceUrl + ", CA " +
                      (used.caFile.empty() ? "the system's" : used.caFile));
    engine::Http::Configure(ServiceSettings::current.Http());
    return true;
}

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

int RunGame(const Options& options) {
    std::filesystem::path dataDir(options.dataDir);
    if (!PrepareDataDir(dataDir)) return 1;
    // The terminal shows results, warnings and errors; the rest is for the log file, unless asked.
    engine::Log::SetStderrMinLevel(options.verbose ? engine::LogLevel::Debug : engine::LogLevel::Warning);
    engine::Application::dataPath = dataDir;
    engine::Application::isDevMode = options.dev;
    engine::Application::isHeadless = true;
    if (options.seed)
        engine::Random::InitState(*options.seed);
    else
        engine::Random::SeedFromOs();
    const SessionFiles files(dataDir);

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

    if (options.headless) {
        engine::RenderWorld::SetBackend(
            std::make_unique<engine::NullRenderBackend>(engine::NullRenderBackend::Mode::Discard));
        engine::SceneManager::LoadSceneNow(firstScene);
        const int rc = RunFrames(options, nullptr);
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
    std::string error;
    if (!frontEnd.Open(window, error)) {
        std::fprintf(stderr, "tumbleguard: %s (run with --headless where there is no display)\n",
                     error.c_str());
        return 1;
    }
    engine::Application::isHeadless = false;
    engine::SceneManager::LoadSceneNow(firstScene);
    const int rc = RunFrames(options, &frontEnd);
    // The game saves as it pauses, while its window and sound are still there.
    EndSession();
    frontEnd.Close();
    return rc;
}

}  // namespace tumbleguard
