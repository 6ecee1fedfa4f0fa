// Entry point of the tumbleguard executable.
#include <cstdio>

#include "app/CommandLine.h"
#include "app/GameApp.h"

// Parses the arguments, then runs a config check, a VAST check or the game, whose result becomes
// the exit code.
int main(int argc, char** argv) {
    tumbleguard::ParseOutcome parsed = tumbleguard::ParseCommandLine(argc, argv);
    if (!parsed.options) {
        std::fputs(parsed.message.c_str(), parsed.exitCode == 0 ? stdout : stderr);
        return parsed.exitCode;
    }
    // Tested first, so with both check options set only the config is checked.
    if (!parsed.options->checkConfig.empty())
        return tumbleguard::CheckConfigFile(parsed.options->checkConfig);
    if (!parsed.options->checkVast.empty()) return tumbleguard::CheckVastFile(parsed.options->checkVast);
    return tumbleguard::RunGame(*parsed.options);
}
