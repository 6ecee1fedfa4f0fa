// The service options of the command line: each value is checked before the game starts, and a
// bad one is one line and exit code 2.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "support/ScopedTempDir.h"

namespace {

// Takes the arguments without the program name and puts one in front, because the parser expects
// the usual argv layout.
tumbleguard::ParseOutcome Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "tumbleguard");
    std::vector<const char*> argv;
    // The pointers refer to the strings in this function's own vector. They are gathered after the
    // insert, which may move the strings, and stay valid until the parser returns.
    for (const std::string& a : args) argv.push_back(a.c_str());
    return tumbleguard::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLineServices, OptionsAreTakenAsGiven) {
    engine::test::ScopedTempDir dir("cli");
    const std::string settings = (dir.Path() / "settings.json").string();
    const std::string ca = (dir.Path() / "ca.pem").string();
    // Both files have to exist, since the parser refuses a settings or certificate path that leads
    // nowhere.
    std::ofstream(settings) << "{}";
    std::ofstream(ca) << "pem";
    auto out = Parse({"--settings", settings, "--backend", "https://127.0.0.1:8443", "--ca-file", ca});
    ASSERT_TRUE(out.options) << out.message;
    EXPECT_EQ(out.options->settingsFile, settings);
    EXPECT_EQ(out.options->backendUrl, "https://127.0.0.1:8443");
    EXPECT_EQ(out.options->caFile, ca);

    // Left out, the three text options are empty strings, while the probe is an optional without a
    // value.
    auto none = Parse({});
    ASSERT_TRUE(none.options);
    EXPECT_EQ(none.options->settingsFile, "");
    EXPECT_EQ(none.options->backendUrl, "");
    EXPECT_EQ(none.options->caFile, "");
    EXPECT_FALSE(none.options->probeUrl);  // the settings' probe in a window, none headless
}

// An empty probe switches the watchdog off, which is not the same as leaving the option out.
TEST(CommandLineServices, ProbeIsAnAddressOrEmpty) {
    auto given = Parse({"--probe", "http://127.0.0.1:9/"});
    ASSERT_TRUE(given.options) << given.message;
    EXPECT_EQ(given.options->probeUrl, "http://127.0.0.1:9/");
    auto off = Parse({"--probe", ""});
    ASSERT_TRUE(off.options) << off.message;
    // The optional must hold a value, and that value is the empty string; an option left out would
    // fail here.
    ASSERT_TRUE(off.options->probeUrl);
    EXPECT_EQ(*off.options->probeUrl, "");
}

TEST(CommandLineServices, RelativeCaFileIsMadeAbsolute) {
    engine::test::ScopedTempDir dir("cli_ca");
    std::ofstream(dir.Path() / "ca.pem") << "pem";
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    auto out = Parse({"--ca-file", "ca.pem"});
    // The working folder belongs to the whole process, so it is put back before the first
    // assertion that could end the test early.
    std::filesystem::current_path(before);
    ASSERT_TRUE(out.options) << out.message;
    // The temporary folder's path may run through a symbolic link while the working folder is
    // reported resolved; canonical makes the two comparable.
    EXPECT_EQ(out.options->caFile, (std::filesystem::canonical(dir.Path()) / "ca.pem").string());
}

TEST(CommandLineServices, BadValuesGiveOneLineAndExitTwo) {
    // The addresses fail on a wrong or missing scheme, an empty host, a space in the host or no
    // text at all. The paths fail when nothing is there, or when "/" names a folder instead of a
    // file. An option at the very end fails for want of a value.
    const std::vector<std::vector<std::string>> cases = {
        {"--backend", "ftp://127.0.0.1"},
        {"--backend", "127.0.0.1:8443"},
        {"--backend", "https://"},
        {"--backend", "https://host name"},
        {"--backend", ""},
        {"--settings", "/no/such/settings.json"},
        {"--ca-file", "/no/such/ca.pem"},
        {"--ca-file", "/"},
        {"--backend"},
        {"--probe", "127.0.0.1:47381"},
        {"--probe", "http://host name/"},
        {"--probe"},
    };
    for (const auto& args : cases) {
        auto out = Parse(args);
        EXPECT_FALSE(out.options) << args[0];
        EXPECT_EQ(out.exitCode, 2) << args[0];
        // The first word of each case is the option at fault, and the message has to name it.
        EXPECT_NE(out.message.find(args[0]), std::string::npos) << out.message;
        // The first newline must also be the last character, which makes the message exactly one
        // line. The check above rules out an empty message, for which both sides would be equal
        // too.
        EXPECT_EQ(out.message.find('\n'), out.message.size() - 1) << out.message;
    }
}

}  // namespace

// Headless, nothing but the bot or a frame count can end a run: without either it would wait
// for input that cannot come.
TEST(CommandLineHeadless, NeedsSomethingThatEndsTheRun) {
    struct Case {
        std::vector<std::string> args;
        bool accepted;
    };
    // A frame count of 0 sets no limit and so does not end a run. A seed or a number of levels
    // does not either, as long as no bot plays.
    const std::vector<Case> cases = {
        {{"--headless"}, false},
        {{"--headless", "--frames", "0"}, false},
        {{"--headless", "--seed", "1", "--levels", "3"}, false},
        {{"--headless", "--frames", "1"}, true},
        {{"--headless", "--autoplay"}, true},
        {{"--headless", "--autoplay", "--frames", "100"}, true},
        {{}, true},                                               // a window takes input
        {{"--headless", "--check-config", "config.json"}, true},  // checks a file, plays nothing
        {{"--headless", "--replay", "run.rec"}, true},            // the recording ends the run
    };
    for (const Case& c : cases) {
        auto out = Parse(c.args);
        // Calling back() on an empty vector is undefined, and one case has no arguments.
        const std::string name = c.args.empty() ? "(none)" : c.args.back();
        EXPECT_EQ(out.options.has_value(), c.accepted) << name << ": " << out.message;
        if (c.accepted) continue;
        EXPECT_EQ(out.exitCode, 2) << name;
        // The refusal has to list all the ways out, so that the user can pick one.
        EXPECT_NE(out.message.find("--autoplay, --replay FILE or --frames"), std::string::npos)
            << out.message;
        EXPECT_EQ(out.message.find('\n'), out.message.size() - 1) << out.message;
    }
}

// A replay brings its own seed, step, developer mode and input; options that would change them
// are refused rather than ignored, and record and replay go with no picture mode.
TEST(CommandLineReplay, OptionsThatWouldChangeTheRecordedRunAreRefused) {
    struct Case {
        std::vector<std::string> args;
        bool accepted;
    };
    // Window size and data folder leave the recorded run as it was, so they may go with a replay.
    // No recording is created here: parsing takes the file name as given.
    const std::vector<Case> cases = {
        {{"--replay", "r.rec"}, true},
        {{"--replay", "r.rec", "--window", "540x960", "--data-dir", "d"}, true},
        {{"--autoplay", "--record", "r.rec"}, true},
        {{"--record", "r.rec"}, true},  // a person plays in the window
        {{"--replay", "r.rec", "--autoplay"}, false},
        {{"--replay", "r.rec", "--record", "s.rec"}, false},
        {{"--replay", "r.rec", "--seed", "4"}, false},
        {{"--replay", "r.rec", "--fixed-dt", "0.01"}, false},
        {{"--replay", "r.rec", "--frames", "10"}, false},
        {{"--replay", "r.rec", "--levels", "2"}, false},
        {{"--replay", "r.rec", "--dev"}, false},
        {{"--record", "r.rec", "--open-panel", "shop"}, false},
        {{"--replay", "r.rec", "--test-scene"}, false},
    };
    for (const Case& c : cases) {
        auto out = Parse(c.args);
        std::string name;
        // Many cases share their first words, so the whole command line is joined to tell them
        // apart in a failure.
        for (const std::string& a : c.args) name += a + " ";
        EXPECT_EQ(out.options.has_value(), c.accepted) << name << ": " << out.message;
        if (c.accepted) continue;
        EXPECT_EQ(out.exitCode, 2) << name;
        EXPECT_EQ(out.message.find('\n'), out.message.size() - 1) << out.message;
    }
}

TEST(CommandLineReplay, AScreenshotOfAReplayWaitsForTheRecordingsEnd) {
    auto replay = Parse({"--replay", "r.rec", "--screenshot", "x.png"});
    ASSERT_TRUE(replay.options) << replay.message;
    // Zero means no frame limit, so the picture is not taken early; a screenshot without a replay
    // gets 30 frames by default.
    EXPECT_EQ(replay.options->frames, 0);
    auto shot = Parse({"--screenshot", "x.png"});
    ASSERT_TRUE(shot.options) << shot.message;
    EXPECT_EQ(shot.options->frames, 30);
}

TEST(CommandLineReplay, AReplayWithoutADataFolderLeavesTheSavedProgressAlone) {
    auto replay = Parse({"--replay", "r.rec"});
    ASSERT_TRUE(replay.options) << replay.message;
    // The empty path is the sign that no folder was named; ordinary play below gets a default
    // folder instead.
    EXPECT_TRUE(replay.options->dataDir.empty());  // a scratch folder is made for it
    auto named = Parse({"--replay", "r.rec", "--data-dir", "mine"});
    ASSERT_TRUE(named.options) << named.message;
    EXPECT_EQ(named.options->dataDir, "mine");
    auto play = Parse({"--autoplay"});
    ASSERT_TRUE(play.options) << play.message;
    EXPECT_FALSE(play.options->dataDir.empty());
}

// --media-volume: steps out of a maximum, bounded, and a bad value names the option.
TEST(CommandLineMediaVolume, StepsOverAMaximumWithinBounds) {
    // The two numbers are compared for accepted values only; in the refused rows they are mere
    // filler.
    struct Case {
        const char* value;
        bool accepted;
        int steps, maximum;
    } cases[] = {
        {"4/15", true, 4, 15},
        {"0/0", true, 0, 0},
        {"1000/1000", true, 1000, 1000},
        {"0/15", true, 0, 15},
        {"3/10", true, 3, 10},
        {"16/15", false, 0, 0},
        {"1/1001", false, 0, 0},
        {"-1/15", false, 0, 0},
        {"4", false, 0, 0},
        {"4/", false, 0, 0},
        {"/15", false, 0, 0},
        {"4/15/2", false, 0, 0},
        {" 4/15", false, 0, 0},
        {"4/15x", false, 0, 0},
        {"+4/15", false, 0, 0},
        {"99999999999/1", false, 0, 0},
        {"", false, 0, 0},
        {"4.5/15", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The other options make a valid run by themselves, so the volume alone decides whether
        // the line is accepted.
        auto out = Parse({"--headless", "--frames", "1", "--media-volume", c.value});
        ASSERT_EQ(out.options.has_value(), c.accepted) << out.message;
        if (c.accepted) {
            // The flag tells a typed value from the default, which the numbers alone could not do
            // for someone who types 10/15.
            EXPECT_TRUE(out.options->mediaVolumeGiven);
            EXPECT_EQ(out.options->mediaVolumeSteps, c.steps);
            EXPECT_EQ(out.options->mediaVolumeMax, c.maximum);
        } else {
            EXPECT_EQ(out.exitCode, 2);
            EXPECT_NE(out.message.find("--media-volume"), std::string::npos) << out.message;
            EXPECT_EQ(out.message.find('\n'), out.message.size() - 1) << out.message;
        }
    }
    // Without the option the volume is 10 steps out of 15 and counts as not given.
    auto none = Parse({"--headless", "--frames", "1"});
    ASSERT_TRUE(none.options);
    EXPECT_FALSE(none.options->mediaVolumeGiven);
    EXPECT_EQ(none.options->mediaVolumeSteps, 10);
    EXPECT_EQ(none.options->mediaVolumeMax, 15);
    // The option as the last word has no value to read and is refused.
    EXPECT_FALSE(Parse({"--headless", "--frames", "1", "--media-volume"}).options);
}

// --simulate-resume-at: repeatable, sorted, bounded; a bad value names the option.
TEST(CommandLineSimulatedResume, RepeatableSortedAndBounded) {
    auto two =
        Parse({"--headless", "--autoplay", "--simulate-resume-at", "12.5", "--simulate-resume-at", "3"});
    ASSERT_TRUE(two.options) << two.message;
    // Given as 12.5 and then 3, the times come back in ascending order, so the order on the
    // command line does not matter.
    EXPECT_EQ(two.options->simulatedResumes, (std::vector<float>{3.f, 12.5f}));
    // A negative time, a word, a number above the upper bound and an empty text are each refused.
    for (const char* bad : {"-1", "x", "86401", ""}) {
        SCOPED_TRACE(bad);
        auto out = Parse({"--headless", "--autoplay", "--simulate-resume-at", bad});
        EXPECT_FALSE(out.options);
        EXPECT_EQ(out.exitCode, 2);
        EXPECT_NE(out.message.find("--simulate-resume-at"), std::string::npos) << out.message;
    }
    std::vector<std::string> many{"--headless", "--autoplay"};
    // The loop runs up to and including the maximum, which gives one entry too many: with a
    // maximum of N it adds N + 1.
    for (size_t i = 0; i <= tumbleguard::Options::kMaxSimulatedResumes; ++i) {
        many.push_back("--simulate-resume-at");
        many.push_back("1");
    }
    // Each time is valid by itself, so only the count can be refused. Equal times are counted one
    // by one, not merged first.
    auto out = Parse(many);
    EXPECT_FALSE(out.options);
    EXPECT_NE(out.message.find("at most"), std::string::npos) << out.message;
}
