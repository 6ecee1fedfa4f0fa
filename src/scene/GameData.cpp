// Loading of the game's designer data and the templates made from it.
#include "scene/GameData.h"

#include <cstdlib>
#include <optional>

#include "scene/SceneTemplates.h"

namespace tumbleguard {
namespace {

std::optional<LevelData>& GameDataStore() {
    static std::optional<LevelData> data;
    return data;
}

}  // namespace

std::filesystem::path AssetsDir() {
    if (const char* env = std::getenv("TG_ASSETS"); env && *env) return std::filesystem::path(env);
    return std::filesystem::path(TG_ASSETS_DIR);
}

bool LoadGameData(std::string* error) {
    LevelDataResult r = LoadLevelData(AssetsDir() / "levels.json");
    if (!r.data) {
        if (error) *error = r.error;
        return false;
    }
    UseGameData(std::move(*r.data));
    return true;
}

// Templates point into the data, so they are registered anew with every data set; this runs
// between scenes, never while a road built from the old templates is alive.
void UseGameData(LevelData data) {
    GameDataStore() = std::move(data);
    RegisterSceneTemplates(*GameDataStore());
}

const LevelData* CurrentGameData() {
    const auto& d = GameDataStore();
    return d ? &*d : nullptr;
}

}  // namespace tumbleguard
