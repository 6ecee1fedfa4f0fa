// Command-line parsing with CLI11; bad arguments give one clear line and exit code 2.
#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/device/Device.h"
#include "services/backend/ServiceSettings.h"

namespace tumbleguard {

// An environment variable that is set but empty counts as unset; otherwise an empty HOME would
// yield "/.local/share/tumbleguard" at the filesystem root. With neither variable usable the
// result is relative, so it depends on the working directory. The path is only composed here, not
// created.
std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/tumbleguard";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/tumbleguard";
    return ".tumbleguard";
}

namespace {

const std::string kVersionText = std::string("tumbleguard ") + TG_VERSION;

// CLI11 reads the returned string as the verdict: empty accepts the value, anything else becomes
// the error text. UrlProblem's result is passed on unchanged, so it must keep that convention.
const CLI::Validator kHttpUrl(
    [](std::string& url) { return Nembra::OrvDigital::ServiceSettings::UrlProblem(url); }, "URL");

// Digits only, and few enough that no overflow is possible; false otherwise.
bool ParseSmallNumber(std::string_view digits, int* value) {
    // Four digits cap the value at 9999, which lets the loop multiply without an overflow check.
    // Leading zeros use up the allowance too: "0015" gives 15, "00015" is refused.
    if (digits.empty() || digits.size() > 4) return false;
    int v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    // The output is written only once every character has passed, so a failed call leaves the
    // caller's variable as it was.
    return true;
}

}  // namespace

// Splits at the first slash and demands a plain number on both sides: "4/15" gives 4 and 15, while
// "4", "/15", "4/" and "4/15/2" fail, the last because "15/2" is not all digits. Signs and spaces
// fail the same way. Both outputs stay untouched on failure.
bool ParseMediaVolume(const std::string& text, int* steps, int* maximum) {
    const size_t slash = text.find('/');
    if (slash == std::string::npos) return false;
    const std::string_view all(text);
    int s = 0, m = 0;
    if (!ParseSmallNumber(all.substr(0, slash), &s) || !ParseSmallNumber(all.substr(slash + 1), &m))
        return false;
    // Bounding the maximum and then the step by the maximum bounds both. "15/15" and "0/0" pass,
    // "16/15" does not.
    if (m > engine::Device::kMaxScriptedMediaVolume || s > m) return false;
    *steps = s;
    *maximum = m;
    return true;
}

// Works in three stages: register the options, let CLI11 parse and check each value alone, then
// check the combinations it cannot express. The first problem found returns at once with exit code
// 2 and a message, so the order of the checks decides which message a user with several mistakes
// sees.
ParseOutcome ParseCommandLine(int argc, const char* const* argv) {
    // CLI11 keeps references to these fields and writes to them during parse, so this object and
    // the local strings bound below must stay alive and in place until parsing is over.
    Options o;
    CLI::App app{"Tumbleguard: steer a squad of runners down a road of gates and dangers."};
    app.set_version_flag("--version", kVersionText);
    app.add_flag("--headless", o.headless, "Run without a window or sound device");
    // The returned pointer is kept because it converts to true when the option appeared on the
    // command line. The value alone cannot tell that: "--frames 0" equals running without a limit,
    // yet must still be refused beside --replay.
    auto* framesOpt = app.add_option("--frames", o.frames,
                                     "Stop after N simulation steps of 1/60 s (0: run until the game quits)")
                          ->check(CLI::Range(0, 1000000000));
    auto* fixedDtOpt =
        app.add_option("--fixed-dt", o.fixedDt,
                       "Step length in seconds for headless runs (a window always steps 1/60 s)")
            ->check(CLI::Range(0.0001f, 0.1f));
    // Parsed into a local and copied to the options only if the flag was given, since every
    // number, 0 included, is a valid seed and none can mean "not given".
    uint64_t seed = 0;
    auto* seedOpt = app.add_option("--seed", seed, "Seed of the random generator (default: from the OS)");
    app.add_option("--data-dir", o.dataDir, "Folder for saved progress and the log");
    auto* devOpt = app.add_flag("--dev", o.dev, "Developer mode: enables shortcuts that change progress");
    app.add_flag("--verbose", o.verbose, "Show the log's info lines on the terminal too");

    std::string window;
    app.add_option("--window", window, "Window size WxH (default 720x1280)");
    app.add_option("--screenshot", o.screenshot,
                   "Run --frames steps in a window, write the picture after the last to this PNG and exit");
    app.add_flag("--autoplay", o.autoplay, "Let the bot play, through the same input a player uses");
    auto* levelsOpt = app.add_option("--levels", o.autoplayLevels, "Levels the autoplay bot plays")
                          ->check(CLI::Range(1, 100000));
    // For the screenshot check of the renderer; not for players, so not in --help.
    app.add_flag("--test-scene", o.testScene)->group("");
    // The range starts at 1, so the later checks can take any value above 0 as a request for the
    // preview.
    app.add_option("--preview-level", o.previewLevel,
                   "Show level N's road from above (with --screenshot: save it)")
        ->check(CLI::Range(1, 100000));
    app.add_option("--open-panel", o.openPanel,
                   "Open the shop, settings, leaderboard or name-entry panel over the menu, or show a sample "
                   "ad-banner, ad-interstitial, ad-rewarded or ad-app-open (for screenshots)")
        ->check(CLI::IsMember({"shop", "settings", "leaderboard", "name-entry", "ad-banner",
                               "ad-interstitial", "ad-rewarded", "ad-app-open"}));
    // ExistingFile is tested during parsing, so a wrong path ends in the ParseError handler with
    // exit code 2.
    app.add_option("--settings", o.settingsFile,
                   "Service settings file (default: settings.json of the assets)")
        ->check(CLI::ExistingFile);
    app.add_option("--backend", o.backendUrl, "Send every backend request to this http(s) URL")
        ->check(kHttpUrl);
    app.add_option("--ca-file", o.caFile, "Certificate authorities to trust (PEM), instead of the settings'")
        ->check(CLI::ExistingFile);
    // An empty address is a real choice here, meaning no probe, so whether the option was given is
    // asked of probeOpt and not of this string.
    std::string probe;
    auto* probeOpt =
        app.add_option(
               "--probe", probe,
               "Address the connectivity watchdog fetches to tell whether the device is online "
               "(\"\": none; default: the settings' in a window, none headless, with --autoplay or --replay)")
            ->check(CLI::Validator(
                [](std::string& url) {
                    // The empty string is let through before the URL check sees it; this is why
                    // the option does not simply use kHttpUrl.
                    return url.empty() ? std::string() : Nembra::OrvDigital::ServiceSettings::UrlProblem(url);
                },
                "URL"));

    app.add_option("--record", o.recordFile, "Write the run's seed and its input of every step to this file");
    app.add_option("--replay", o.replayFile,
                   "Play a recorded run back and check that each level ends as recorded (exit 1 if not)");

    std::string mediaVolume;
    auto* mediaVolumeOpt =
        app.add_option("--media-volume", mediaVolume,
                       "The device's media volume as STEP/MAX, e.g. 4/15 (default: the sound server's in a "
                       "window, else 10/15)");

    app.add_option("--simulate-resume-at", o.simulatedResumes,
                   "Send the game to the background and back at this many seconds of the run (repeatable)")
        ->check(CLI::Range(0.f, 86400.f));

    app.add_option("--check-config", o.checkConfig,
                   "Read a remote configuration document as the game would, show its decisions, and exit");
    app.add_option("--check-vast", o.checkVast,
                   "Read a VAST ad document as the ad player would, show the media it would play, and exit");

    ParseOutcome out;
    try {
        // CLI11 reports help and version requests as exceptions too, and both types derive from
        // ParseError. Their handlers must stay ahead of the general one, or --help would end as an
        // error with exit code 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out.message = app.help();
        return out;
    } catch (const CLI::CallForVersion&) {
        out.message = kVersionText + "\n";
        return out;
    } catch (const CLI::ParseError& e) {
        out.exitCode = 2;
        out.message = std::string("tumbleguard: ") + e.what() + " (see --help)\n";
        return out;
    }
    if (*seedOpt) o.seed = seed;
    if (*probeOpt) o.probeUrl = probe;
    if (!window.empty()) {
        int w = 0, h = 0;
        char tail = 0;
        // The trailing %c detects leftovers: "720x1280" converts two items and passes, "720x1280p"
        // converts three and "720" only one, so both are refused.
        if (std::sscanf(window.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 64 || h < 64 || w > 16384 ||
            h > 16384) {
            out.exitCode = 2;
            out.message = "tumbleguard: --window: expected WxH with sides 64 to 16384, found '" + window +
                          "' (see --help)\n";
            return out;
        }
        o.windowWidth = w;
        o.windowHeight = h;
        o.windowSizeGiven = true;
    }
    if (o.simulatedResumes.size() > Options::kMaxSimulatedResumes) {
        out.exitCode = 2;
        out.message = "tumbleguard: --simulate-resume-at: at most " +
                      std::to_string(Options::kMaxSimulatedResumes) + " of them (see --help)\n";
        return out;
    }
    // The times may be given in any order; 30 and then 10 are stored as 10, 30.
    std::sort(o.simulatedResumes.begin(), o.simulatedResumes.end());
    if (*mediaVolumeOpt) {
        // The option fields can be passed directly because ParseMediaVolume writes them only on
        // success.
        if (!ParseMediaVolume(mediaVolume, &o.mediaVolumeSteps, &o.mediaVolumeMax)) {
            out.exitCode = 2;
            out.message =
                "tumbleguard: --media-volume: expected STEP/MAX with 0 <= STEP <= MAX <= 1000, found '" +
                mediaVolume + "' (see --help)\n";
            return out;
        }
        o.mediaVolumeGiven = true;
    }
    if (!o.screenshot.empty() && o.headless) {
        out.exitCode = 2;
        out.message = "tumbleguard: --screenshot needs a window; drop --headless (see --help)\n";
        return out;
    }
    if (o.previewLevel > 0 && (o.headless || o.autoplay || o.testScene)) {
        out.exitCode = 2;
        out.message =
            "tumbleguard: --preview-level draws a picture; it goes with neither --headless, --autoplay nor "
            "--test-scene (see --help)\n";
        return out;
    }
    // The bot would close the panel again to reach the play button; the other scenes have no menu.
    if (!o.openPanel.empty() && (o.autoplay || o.testScene || o.previewLevel > 0)) {
        out.exitCode = 2;
        out.message =
            "tumbleguard: --open-panel opens a panel of the menu; it goes with neither --autoplay, "
            "--test-scene nor --preview-level (see --help)\n";
        return out;
    }
    // A replay brings its own seed, step, developer mode and input, and ends where the recording
    // does; the picture modes play no level to record.
    if (!o.replayFile.empty() && (o.autoplay || !o.recordFile.empty() || *seedOpt || *fixedDtOpt ||
                                  *framesOpt || *levelsOpt || *devOpt)) {
        out.exitCode = 2;
        out.message =
            "tumbleguard: --replay takes the recording's seed, step and input; it goes with neither "
            "--autoplay, --record, --seed, --fixed-dt, --frames, --levels nor --dev (see --help)\n";
        return out;
    }
    if ((!o.replayFile.empty() || !o.recordFile.empty()) &&
        (o.testScene || o.previewLevel > 0 || !o.openPanel.empty())) {
        out.exitCode = 2;
        out.message =
            "tumbleguard: --record and --replay play the game; they go with neither --test-scene, "
            "--preview-level nor --open-panel (see --help)\n";
        return out;
    }
    // Without a window no input can come, so nothing would ever end the run; the checks run no
    // frames at all.
    if (o.headless && !o.autoplay && o.frames == 0 && o.checkConfig.empty() && o.checkVast.empty() &&
        o.replayFile.empty()) {
        // Zero frames means no limit, so a headless run needs another way to end: the bot, a
        // replay or one of the two document checks.
        out.exitCode = 2;
        out.message =
            "tumbleguard: --headless takes no input; add --autoplay, --replay FILE or --frames N "
            "(see --help)\n";
        return out;
    }
    // The game may change folder later; what the user named stays the same file.
    if (!o.caFile.empty()) o.caFile = std::filesystem::absolute(o.caFile).string();
    // A replay's picture is taken at the recording's end: stopping it early would fail the replay.
    if (!o.screenshot.empty() && o.frames == 0 && o.replayFile.empty()) o.frames = 30;
    // A replay must not play over the player's own progress unless a folder is named.
    if (o.dataDir.empty() && o.replayFile.empty()) o.dataDir = DefaultDataDir();
    // The options are handed over only here, after every check and default; a change to o below
    // this line would be lost. For a replay without --data-dir the folder is still empty at this
    // point, and the caller has to deal with that.
    out.options = o;
    return out;
}

}  // namespace tumbleguard
