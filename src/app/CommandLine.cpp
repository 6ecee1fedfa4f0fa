// Command-line parsing with CLI11; bad arguments give one clear line and exit code 2.
#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <cstdlib>

namespace tumbleguard {

std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/tumbleguard";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/tumbleguard";
    return ".tumbleguard";
}

ParseOutcome ParseCommandLine(int argc, const char* const* argv) {
    Options o;
    CLI::App app{"Tumbleguard: steer a squad of runners down a road of gates and dangers."};
    app.set_version_flag("--version", "tumbleguard 0.1");
    app.add_flag("--headless", o.headless, "Run without a window or sound device");
    app.add_option("--frames", o.frames, "Stop after N frames (0: run until the game quits)")
        ->check(CLI::Range(0, 1000000000));
    app.add_option("--fixed-dt", o.fixedDt, "Frame time in seconds for headless runs")
        ->check(CLI::Range(0.0001f, 0.1f));
    uint64_t seed = 0;
    auto* seedOpt = app.add_option("--seed", seed, "Seed of the random generator (default: from the OS)");
    app.add_option("--data-dir", o.dataDir, "Folder for saved progress and the log");
    app.add_flag("--dev", o.dev, "Developer mode: enables shortcuts that change progress");

    ParseOutcome out;
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out.message = app.help();
        return out;
    } catch (const CLI::CallForVersion&) {
        out.message = "tumbleguard 0.1\n";
        return out;
    } catch (const CLI::ParseError& e) {
        out.exitCode = 2;
        out.message = std::string("tumbleguard: ") + e.what() + " (see --help)\n";
        return out;
    }
    if (*seedOpt) o.seed = seed;
    if (o.dataDir.empty()) o.dataDir = DefaultDataDir();
    out.options = o;
    return out;
}

}  // namespace tumbleguard
