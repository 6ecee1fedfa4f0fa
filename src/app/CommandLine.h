// The tumbleguard command line.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tumbleguard {

struct Options {
    bool headless = false;
    int frames = 0;  // 0: until the game quits
    float fixedDt = 1.f / 60.f;
    std::optional<uint64_t> seed;
    std::string dataDir;  // empty: the XDG data folder (a replay: a scratch folder)
    bool dev = false;
    bool verbose = false;  // info lines on the terminal too, not only in the log file
    int windowWidth = 720;
    int windowHeight = 1280;
    bool windowSizeGiven = false;  // --window named; a replay otherwise opens at its recorded size
    std::string screenshot;        // write the last frame here and exit
    bool autoplay = false;
    int autoplayLevels = 3;
    bool testScene = false;    // the renderer's check scene instead of the game
    int previewLevel = 0;      // 1-based level to show from above instead of the game; 0: the game
    std::string openPanel;     // "shop", "settings", "leaderboard", "name-entry", "ad-banner", ...: opened
                               // once the menu is up, for screenshots
    std::string settingsFile;  // the service settings; empty: settings.json of the asset folder
    std::string backendUrl;    // both backend hosts at this one; empty: the settings file's
    std::string caFile;        // the CA to trust, absolute; empty: the settings file's
    // The connectivity probe; empty: no watchdog. Unset: the settings file's when a person plays
    // in a window; none headless, for the bot or in a replay, so tests, benchmarks and the demo
    // never depend on the network.
    std::optional<std::string> probeUrl;
    std::string checkConfig;  // a configuration document to check instead of playing
    std::string checkVast;    // a VAST ad document to check instead of playing
    std::string recordFile;   // write the run's seed and input per step here
    std::string replayFile;   // play this recording back instead of taking input
    // The device's media volume as steps out of a maximum; when not given, a window reads the
    // sound server's (or simulates one) and headless runs take the default.
    bool mediaVolumeGiven = false;
    int mediaVolumeSteps = 10;
    int mediaVolumeMax = 15;
    // Seconds of the run at which the game goes to the background and comes back, as a player
    // switching away would; ascending, at most kMaxSimulatedResumes.
    std::vector<float> simulatedResumes;
    static constexpr size_t kMaxSimulatedResumes = 64;
};

struct ParseOutcome {
    std::optional<Options> options;  // empty: exit with `exitCode` after printing `message`
    int exitCode = 0;
    std::string message;
};

ParseOutcome ParseCommandLine(int argc, const char* const* argv);
// "STEP/MAX" with 0 <= STEP <= MAX <= 1000, digits only; false when it is not that.
bool ParseMediaVolume(const std::string& text, int* steps, int* maximum);
std::string DefaultDataDir();

}  // namespace tumbleguard
