// Start-up and the main loop of the tumbleguard executable.
#pragma once
#include "app/CommandLine.h"

namespace tumbleguard {

int RunGame(const Options& options);

}  // namespace tumbleguard
