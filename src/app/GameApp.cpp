// Sets up the engine from the options, loads the first scene and runs frames: headless runs
// as fast as they can with a fixed frame time.
#include "app/GameApp.h"

#include "app/AutoplayBot.h"
#include "game_flow/PlayerPrefsManager.h"
#include "game_flow/ShopManager.h"
#include "game_flow/UIManager.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "platform/Platform.h"
#include "platform/core/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Routine.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/desktop/DesktopFrontEnd.h"
#include "platform/render/NullRenderBackend.h"
#include "platform/render/RenderWorld.h"
#include "scene/GameData.h"
#include "scene/GameScenes.h"
#include "scene/LevelPreview.h"
#include "scene/TestScene.h"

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
        if (Quillo::UIManager::gameState == Quillo::GameState::SHOP && shop && shop->gameObject()->activeInHierarchy()) {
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
    const bool saved = !engine::PlayerPrefs::IsDirty() || engine::PlayerPrefs::Save();
    const std::string failure = engine::PlayerPrefs::SaveFailure();
    if (engine::PlayerPrefs::Close() && saved) return true;
    std::fprintf(stderr, "tumbleguard: progress could not be saved: %s\n", failure.c_str());
    return false;
}

int RunHeadless(const Options& options) {
    std::unique_ptr<AutoplayBot> bot = MakeBot(options);
    auto wallStart = std::chrono::steady_clock::now();
    for (int frame = 0; options.frames == 0 || frame < options.frames; ++frame) {
        if (bot) bot->BeforeFrame();
        engine::Engine::Tick(options.fixedDt);
        if (!AfterFirstFrame(options, frame)) return 1;
        if (bot) bot->AfterFrame();
        if (engine::Application::isQuitRequested() || (bot && bot->IsDone())) break;
    }
    if (bot) {
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        std::printf("%s\n", bot->SummaryLine(wall).c_str());
    }
    return 0;
}

// A window with sound: real frame time, one frame per display refresh. With --screenshot the
// last of --frames frames is written out before it is shown.
int RunDesktop(const Options& options, engine::DesktopFrontEnd& frontEnd) {
    std::unique_ptr<AutoplayBot> bot = MakeBot(options);
    const bool shot = !options.screenshot.empty();
    auto wallStart = std::chrono::steady_clock::now();
    frontEnd.FrameSeconds();  // start the clock at the first frame, not at window creation
    for (int frame = 0; options.frames == 0 || frame < options.frames; ++frame) {
        if (!frontEnd.PumpEvents()) break;
        if (bot) bot->BeforeFrame();
        engine::Engine::Tick(frontEnd.FrameSeconds());
        if (!AfterFirstFrame(options, frame)) return 1;
        if (bot) bot->AfterFrame();
        const bool last = options.frames != 0 && frame + 1 == options.frames;
        if (shot && last && !frontEnd.Screenshot(options.screenshot)) return 1;
        frontEnd.Present();
        if (engine::Application::isQuitRequested() || (bot && bot->IsDone())) break;
    }
    if (bot) {
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        std::printf("%s\n", bot->SummaryLine(wall).c_str());
    }
    return 0;
}

}  // namespace

int RunGame(const Options& options) {
    std::filesystem::path dataDir(options.dataDir);
    if (!PrepareDataDir(dataDir)) return 1;
    engine::Log::SetFile(dataDir / "tumbleguard.log");
    // The terminal shows results, warnings and errors; the rest is for the log file.
    engine::Log::SetStderrMinLevel(engine::LogLevel::Warning);
    engine::Application::dataPath = dataDir;
    engine::Application::isDevMode = options.dev;
    engine::Application::isHeadless = true;
    if (options.seed)
        engine::Random::InitState(*options.seed);
    else
        engine::Random::SeedFromOs();
    engine::PlayerPrefs::SetSchema(Quillo::PlayerPrefsManager::Schema());
    engine::PlayerPrefs::Open(dataDir / "prefs.json");

    engine::InstallPlatform();
    RegisterGameScenes();
    if (!options.testScene) {
        // Bad designer data stops the game here with one line, before anything is built.
        std::string dataError;
        if (!LoadGameData(&dataError)) {
            std::fprintf(stderr, "tumbleguard: %s\n", dataError.c_str());
            engine::PlayerPrefs::Close();
            engine::Log::SetFile({});
            return 1;
        }
    }
    RegisterTestScene();
    if (options.previewLevel > 0) {
        std::string error;
        if (!PrepareLevelPreview(options.previewLevel, &error)) {
            std::fprintf(stderr, "tumbleguard: %s\n", error.c_str());
            engine::PlayerPrefs::Close();
            engine::Log::SetFile({});
            return 2;
        }
    }
    const int firstScene = options.testScene ? kTestSceneBuildIndex : options.previewLevel > 0 ? kLevelPreviewBuildIndex : 0;

    int rc = 0;
    if (options.headless) {
        engine::RenderWorld::SetBackend(std::make_unique<engine::NullRenderBackend>(engine::NullRenderBackend::Mode::Discard));
        engine::SceneManager::LoadSceneNow(firstScene);
        rc = RunHeadless(options);
    } else {
        // The window opens before the scene is built, so the scene sees the real screen size.
        engine::DesktopFrontEnd frontEnd;
        engine::DesktopFrontEnd::Options window;
        window.width = options.windowWidth;
        window.height = options.windowHeight;
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        window.allowOffscreen = !options.screenshot.empty() || (driver && std::string(driver) == "offscreen");
        std::string error;
        if (!frontEnd.Open(window, error)) {
            std::fprintf(stderr, "tumbleguard: %s (run with --headless where there is no display)\n", error.c_str());
            engine::PlayerPrefs::Close();
            engine::Log::SetFile({});
            return 1;
        }
        engine::Application::isHeadless = false;
        engine::SceneManager::LoadSceneNow(firstScene);
        rc = RunDesktop(options, frontEnd);
        EndSession();
        frontEnd.Close();
        engine::Log::SetFile({});
        return rc;
    }

    // A headless run is scripted: its caller must learn that the progress it made is gone.
    if (!EndSession() && rc == 0) rc = kExitProgressNotSaved;
    engine::Log::SetFile({});
    return rc;
}

}  // namespace tumbleguard
