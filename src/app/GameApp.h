// Start-up and the main loop of the tumbleguard executable.
#pragma once
#include "app/CommandLine.h"

namespace tumbleguard {

// Exit status of a headless run whose progress could not be saved (bad arguments are 2).
constexpr int kExitProgressNotSaved = 3;

int RunGame(const Options& options);

}  // namespace tumbleguard
