// Sets up the engine from the options, loads the first scene and runs frames: headless runs
// as fast as they can with a fixed frame time.
#include "app/GameApp.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/Platform.h"
#include "platform/core/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/storage/PlayerPrefs.h"
#include "scene/GameScenes.h"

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

int RunHeadless(const Options& options) {
    for (int frame = 0; options.frames == 0 || frame < options.frames; ++frame) {
        engine::Engine::Tick(options.fixedDt);
        if (engine::Application::isQuitRequested()) break;
    }
    return 0;
}

}  // namespace

int RunGame(const Options& options) {
    std::filesystem::path dataDir(options.dataDir);
    if (!PrepareDataDir(dataDir)) return 1;
    engine::Log::SetFile(dataDir / "tumbleguard.log");
    engine::Application::dataPath = dataDir;
    engine::Application::isDevMode = options.dev;
    engine::Application::isHeadless = true;
    if (options.seed)
        engine::Random::InitState(*options.seed);
    else
        engine::Random::SeedFromOs();
    engine::PlayerPrefs::Open(dataDir / "prefs.json");

    engine::InstallPlatform();
    RegisterGameScenes();
    engine::SceneManager::LoadSceneNow(0);

    if (!options.headless) engine::Log::Info("no window front end in this build: running headless");
    int rc = RunHeadless(options);

    engine::Application::SetPaused(true);
    engine::PlayerPrefs::Close();
    engine::Log::SetFile({});
    return rc;
}

}  // namespace tumbleguard
