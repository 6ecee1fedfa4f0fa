// Registers the game's scenes with the engine by build index.
#pragma once

namespace tumbleguard {

void RegisterGameScenes();

}  // namespace tumbleguard
