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
// --check-vast: one line on what the ad player would play (stdout); 0 with a media file, 1 without
// (the reason on stderr unless it is a wrapper), 2 when the file cannot be read.
int CheckVastFile(const std::string& file);

}  // namespace tumbleguard
