// The game scene (build index 0), made from code and levels.json.
#pragma once

namespace tumbleguard {

// Builds every object of the scene. Without loadable data it logs the one-line error and asks
// the application to quit, leaving the scene empty.
void BuildGameScene();

}  // namespace tumbleguard
