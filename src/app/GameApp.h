// Start-up and the main loop of the tumbleguard executable.
#pragma once
#include "app/CommandLine.h"

namespace tumbleguard {

// Exit status of a headless run whose progress could not be saved (bad arguments are 2).
constexpr int kExitProgressNotSaved = 3;

int RunGame(const Options& options);
// --check-config: the document's text form and the game's decisions on stdout, or one error line
// naming the file and the place on stderr; 0 or 1.
int CheckConfigFile(const std::string& file);

}  // namespace tumbleguard
