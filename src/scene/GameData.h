// The designer data the game scene is built from: levels.json, loaded once before the first
// scene build, and the templates made from it.
#pragma once
#include <filesystem>
#include <string>

#include "scene/LevelData.h"

namespace tumbleguard {

// Where assets/levels.json is read from: $TG_ASSETS when set, else the build's asset folder.
std::filesystem::path AssetsDir();

// Loads levels.json and registers the templates built from it. On a bad file it returns false,
// leaves any earlier data in place and puts one line naming the file and the place in *error.
bool LoadGameData(std::string* error);
// The same from data already in memory (tests use their own levels).
void UseGameData(LevelData data);
// Null until data has been loaded.
const LevelData* CurrentGameData();

}  // namespace tumbleguard
