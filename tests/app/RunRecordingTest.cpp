// Run recordings: what the recorder writes reads back the same, a replay feeds each step its
// input and names the first step where a level ends otherwise, and a bad file is refused with
// its file and line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/RunRecording.h"
#include "platform/input/Input.h"
#include "support/ScopedTempDir.h"

namespace {

using engine::Input;
using engine::KeyCode;
using tumbleguard::RunRecorder;
using tumbleguard::RunRecording;
using tumbleguard::RunReplayer;

const std::string kHeader =
    "tumbleguard-recording 1\nseed 7\nstep-seconds 0.0166666675\ndev 0\nprogress 2 150\nscreen 1080 1920\n";

Input::Pending Pointer(Input::Kind kind, float x, float y) {
    Input::Pending e;
    e.kind = kind;
    e.position = {x, y};
    return e;
}

// Input and Screen are reached through static calls, so queued events and a changed screen size
// would outlive a test. Both are put back before and after each one, because several tests here
// queue input or resize the screen.
class RunRecordingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Input::Reset();
        engine::Screen::SetSize(1080, 1920);
    }
    void TearDown() override {
        Input::Reset();
        engine::Screen::SetSize(1080, 1920);
    }
};

// Makes one recording through the recorder's whole sequence, Open, then BeforeStep, LevelEnded and
// Finish with rising steps (0, 3, 5, 9), and loads it again. Comparisons are exact, floats
// included, since a replay needs the same bits and not nearly the same values.
TEST_F(RunRecordingTest, WhatTheRecorderWritesReadsBackExactly) {
    engine::test::ScopedTempDir dir("recording");
    const auto file = dir.Path() / "run.rec";
    RunRecording header;
    // The largest 64-bit unsigned value, which must still fit. One more is the overflowing seed
    // that the malformed cases expect to be refused.
    header.seed = 18446744073709551615ull;
    header.stepSeconds = 1.f / 60.f;
    header.dev = true;
    header.startLevel = 4;
    header.startCoins = 2300;
    header.consentGiven = false;
    RunRecorder recorder;
    ASSERT_TRUE(recorder.Open(file, header, nullptr));
    Input::Pending key;
    key.kind = Input::Kind::KeyDown;
    key.key = KeyCode::F12;
    Input::Pending text;
    text.kind = Input::Kind::Text;
    // The text is 44 bytes: 40 letters, a space, a line break and two bytes above ASCII. The space
    // and line break would split an entry if written raw, but entries carry text as hex digits.
    text.text = std::string(40, 'x') + " \n\xc3\xa9";  // longer than one chunk, with odd bytes
    // 0.1f has no exact binary form, so it comes back equal only if enough digits are written.
    // This first call also gives the starting screen size, which adds no screen change to the
    // recording.
    recorder.BeforeStep(0, {Pointer(Input::Kind::PointerDown, 540.25f, 0.1f), key}, 1080, 1920);
    // Of consecutive moves only the last is read, so only it is kept.
    recorder.BeforeStep(
        3,
        {Pointer(Input::Kind::PointerMove, 1.f, 1.f), Pointer(Input::Kind::PointerMove, 2.f, 2.f),
         Pointer(Input::Kind::PointerUp, 3.f, 3.f), text},
        540, 960);
    // The hash starts with zero digits on purpose: the reader refuses a hash shorter than 16
    // digits, so the writer has to pad it.
    recorder.LevelEnded(5, 1, 0x00ab00cd00ef0012ull);
    // The 9 becomes the end step. It has to lie after the last input and the last level end,
    // because the reader refuses either of them in the end step itself.
    ASSERT_TRUE(recorder.Finish(9, nullptr));

    std::string error;
    const std::optional<RunRecording> r = tumbleguard::LoadRunRecording(file, &error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->seed, header.seed);
    EXPECT_EQ(r->stepSeconds, header.stepSeconds);
    EXPECT_TRUE(r->dev);
    EXPECT_EQ(r->startLevel, 4);
    EXPECT_EQ(r->startCoins, 2300);
    EXPECT_FALSE(r->consentGiven);
    // Two events from step 0 and four from step 3: the second move, the pointer up, and the long
    // text split in two.
    ASSERT_EQ(r->inputs.size(), 6u);
    EXPECT_EQ(r->inputs[0].event.position, glm::vec2(540.25f, 0.1f));
    EXPECT_EQ(r->inputs[1].event.key, KeyCode::F12);
    EXPECT_EQ(r->inputs[2].step, 3);
    EXPECT_EQ(r->inputs[2].event.position, glm::vec2(2.f, 2.f));
    EXPECT_EQ(r->inputs[3].event.kind, Input::Kind::PointerUp);
    EXPECT_EQ(r->inputs[4].event.text + r->inputs[5].event.text, text.text);
    // Only the change to 540 by 960 at step 3 is an entry.
    ASSERT_EQ(r->screens.size(), 1u);
    EXPECT_EQ(r->screens[0].width, 540);
    ASSERT_EQ(r->levels.size(), 1u);
    EXPECT_EQ(r->levels[0].hash, 0x00ab00cd00ef0012ull);
    EXPECT_EQ(r->steps, 9);
}

// A recording made before the consent panel existed had none to press: it replays as accepted.
TEST_F(RunRecordingTest, ARecordingWithoutTheConsentFieldCountsAsAccepted) {
    std::string error;
    auto r = tumbleguard::ParseRunRecording(kHeader + "1 end\n", "old.rec", &error);
    ASSERT_TRUE(r) << error;
    EXPECT_TRUE(r->consentGiven);
}

// Steps 0 and 1 must queue nothing, step 2 both of its events, and step 3 nothing again, because
// the pointer up belongs to step 5.
TEST_F(RunRecordingTest, ReplayQueuesEachStepsInputBeforeThatStep) {
    std::string error;
    auto r = tumbleguard::ParseRunRecording(kHeader + "2 down 10 20\n2 keydown 67\n5 up 10 20\n6 end\n", "r",
                                            &error);
    ASSERT_TRUE(r) << error;
    RunReplayer replay(std::move(*r), "r");
    replay.BeforeStep(0, true);
    EXPECT_TRUE(Input::pending().empty());
    replay.BeforeStep(1, true);
    EXPECT_TRUE(Input::pending().empty());
    replay.BeforeStep(2, true);
    ASSERT_EQ(Input::pending().size(), 2u);
    // Queued events show up in the button and key queries only once a frame begins, so this call
    // has to come between queuing and asking.
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetMouseButtonDown());
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::C));
    replay.BeforeStep(3, true);
    EXPECT_TRUE(Input::pending().empty());
}

// With false as the second argument the replay leaves the screen as it is and scales positions to
// it. The recording is 1080 by 1920 and the screen 540 by 960, so x becomes 540 * 540 / 1080 = 270
// and y becomes 960 * 960 / 1920 = 480.
TEST_F(RunRecordingTest, ReplayInAnotherScreenSizeScalesPointerPositions) {
    std::string error;
    auto r = tumbleguard::ParseRunRecording(kHeader + "0 down 540 960\n1 end\n", "r", &error);
    ASSERT_TRUE(r) << error;
    RunReplayer replay(std::move(*r), "r");
    engine::Screen::SetSize(540, 960);
    replay.BeforeStep(0, false);
    ASSERT_EQ(Input::pending().size(), 1u);
    EXPECT_EQ(Input::pending()[0].position, glm::vec2(270.f, 480.f));
}

// With true as the second argument the replay sets the screen itself. The entry takes effect at
// its own step: after step 0 the width is still the header's 1080, and after step 3 it is 720.
TEST_F(RunRecordingTest, ReplayFollowsRecordedScreenChangesHeadless) {
    std::string error;
    auto r = tumbleguard::ParseRunRecording(kHeader + "3 screen 720 1280\n4 end\n", "r", &error);
    ASSERT_TRUE(r) << error;
    RunReplayer replay(std::move(*r), "r");
    replay.BeforeStep(0, true);
    EXPECT_EQ(engine::Screen::width(), 1080);
    replay.BeforeStep(3, true);
    EXPECT_EQ(engine::Screen::width(), 720);
    EXPECT_EQ(engine::Screen::height(), 1280);
}

TEST_F(RunRecordingTest, DriftIsReportedAtTheFirstDifferingStep) {
    const std::string file = kHeader + "10 level 1 00000000000000aa\n20 level 2 00000000000000bb\n30 end\n";
    struct Case {
        const char* what;
        // Pairs of step and hash in rising step order, which the loop below relies on to hand each
        // one over once.
        std::vector<std::pair<int64_t, uint64_t>> ends;  // the replay's level ends
        int64_t driftStep;                               // -1: no drift
        const char* says;
    };
    // The recording ends level 1 at step 10 and level 2 at step 20. A level that ends late is
    // caught at step 20, where the recorded end fails to happen, and not at 25 when it finally
    // comes. One that ends early is drift at step 17 even though its hash matches.
    const std::vector<Case> cases = {
        {"same run", {{10, 0xaa}, {20, 0xbb}}, -1, ""},
        {"other hash",
         {{10, 0xaa}, {20, 0xbc}},
         20,
         "level 2 ended hash=00000000000000bc, recorded hash=00000000000000bb"},
        {"ends early", {{10, 0xaa}, {17, 0xbb}}, 17, "the recording's level 2 ends at step 20"},
        {"ends late", {{10, 0xaa}, {25, 0xbb}}, 20, "the recording's level 2 ends here"},
        {"extra level", {{10, 0xaa}, {20, 0xbb}, {25, 0xcc}}, 25, "the recording has no more levels"},
    };
    for (const Case& c : cases) {
        std::string error;
        // Parsed afresh for each case, because the replayer takes the recording over by move.
        auto r = tumbleguard::ParseRunRecording(file, "drift.rec", &error);
        ASSERT_TRUE(r) << error;
        RunReplayer replay(std::move(*r), "drift.rec");
        int64_t drift = -1;
        size_t next = 0;
        // Runs steps 0 to 29, since the end entry at 30 names the first step that is not run, and
        // stops at the first drift so that the step and the message belong together.
        for (int64_t step = 0; step < 30 && drift < 0; ++step) {
            std::optional<uint64_t> hash;
            // The hash stays empty in a step where no level ends. That still has to be passed on,
            // as it is how a missing level end is noticed.
            if (next < c.ends.size() && c.ends[next].first == step) hash = c.ends[next++].second;
            if (!replay.AfterStep(step, hash, &error)) drift = step;
        }
        EXPECT_EQ(drift, c.driftStep) << c.what;
        if (drift < 0) continue;
        EXPECT_NE(error.find("drift.rec drifted at step " + std::to_string(c.driftStep) + ": "),
                  std::string::npos)
            << c.what << ": " << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    }
}

// Finish takes the number of steps run and compares it with the end entry: 30 of 30 succeeds,
// while 12 fails even though nothing drifted before that.
TEST_F(RunRecordingTest, AReplayThatStopsBeforeTheEndIsNotASuccess) {
    std::string error;
    auto r = tumbleguard::ParseRunRecording(kHeader + "30 end\n", "r.rec", &error);
    ASSERT_TRUE(r) << error;
    const RunReplayer replay(std::move(*r), "r.rec");
    EXPECT_TRUE(replay.Finish(30, &error));
    EXPECT_FALSE(replay.Finish(12, &error));
    EXPECT_NE(error.find("stopped at step 12"), std::string::npos) << error;
}

TEST_F(RunRecordingTest, MalformedFilesAreRefusedNamingFileAndLine) {
    struct Case {
        const char* what;
        std::string text;
        const char* where;  // "file:line"
    };
    const std::string h = kHeader;  // six lines
    const std::vector<Case> cases = {
        {"empty", "", "bad.rec:1:"},
        {"other format", "P3 1 1\n", "bad.rec:1:"},
        {"newer version", "tumbleguard-recording 2\n", "bad.rec:1:"},
        {"seed not a number", "tumbleguard-recording 1\nseed banana\n", "bad.rec:2:"},
        {"seed negative", "tumbleguard-recording 1\nseed -1\n", "bad.rec:2:"},
        {"seed overflows", "tumbleguard-recording 1\nseed 18446744073709551616\n", "bad.rec:2:"},
        {"missing step", "tumbleguard-recording 1\nseed 1\n", "bad.rec:3:"},
        {"step zero", "tumbleguard-recording 1\nseed 1\nstep-seconds 0\n", "bad.rec:3:"},
        {"step nan", "tumbleguard-recording 1\nseed 1\nstep-seconds nan\n", "bad.rec:3:"},
        {"dev 2", "tumbleguard-recording 1\nseed 1\nstep-seconds 0.01\ndev 2\n", "bad.rec:4:"},
        {"negative coins", "tumbleguard-recording 1\nseed 1\nstep-seconds 0.01\ndev 0\nprogress 1 -5\n",
         "bad.rec:5:"},
        {"consent 2", "tumbleguard-recording 1\nseed 1\nstep-seconds 0.01\ndev 0\nprogress 1 5 2\n",
         "bad.rec:5:"},
        {"progress too long", "tumbleguard-recording 1\nseed 1\nstep-seconds 0.01\ndev 0\nprogress 1 5 1 1\n",
         "bad.rec:5:"},
        {"huge screen",
         "tumbleguard-recording 1\nseed 1\nstep-seconds 0.01\ndev 0\nprogress 0 0\nscreen 99999 10\n",
         "bad.rec:6:"},
        {"no end", h + "0 down 1 2\n", "bad.rec:8:"},
        {"step not a number", h + "x down 1 2\n1 end\n", "bad.rec:7:"},
        {"step beyond bound", h + "100000001 end\n", "bad.rec:7:"},
        {"step trailing junk", h + "5x end\n", "bad.rec:7:"},
        {"steps going back", h + "5 down 1 2\n4 up 1 2\n9 end\n", "bad.rec:8:"},
        {"position missing", h + "0 down 1\n1 end\n", "bad.rec:7:"},
        {"position infinite", h + "0 move inf 2\n1 end\n", "bad.rec:7:"},
        {"position too far", h + "0 move 1e7 2\n1 end\n", "bad.rec:7:"},
        {"unknown key", h + "0 keydown 999\n1 end\n", "bad.rec:7:"},
        {"unknown entry", h + "0 jump 1 2\n1 end\n", "bad.rec:7:"},
        {"text too long", h + "0 text " + std::string(66, 'a') + "\n1 end\n", "bad.rec:7:"},
        {"text not hex", h + "0 text zz\n1 end\n", "bad.rec:7:"},
        {"line too long", h + "0 down 1 2" + std::string(300, ' ') + "\n1 end\n", "bad.rec:7:"},
        {"hash too short", h + "0 level 1 abc\n1 end\n", "bad.rec:7:"},
        {"hash upper case", h + "0 level 1 00000000000000AA\n1 end\n", "bad.rec:7:"},
        {"level zero", h + "0 level 0 00000000000000aa\n1 end\n", "bad.rec:7:"},
        {"level at the end", h + "4 level 1 00000000000000aa\n4 end\n", "bad.rec:8:"},
        {"lines after the end", h + "4 end\n5 down 1 2\n", "bad.rec:8:"},
        {"input in the end step", h + "4 down 1 2\n4 end\n", "bad.rec:8:"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(tumbleguard::ParseRunRecording(c.text, "bad.rec", &error)) << c.what;
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with the file and line.
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << c.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what << ": " << error;
    }
}

TEST_F(RunRecordingTest, TooManyEventsInOneStepAreRefused) {
    std::string body;
    // The loop includes its bound, so it writes one entry more than a step may hold.
    for (int i = 0; i <= RunRecording::kMaxEventsPerStep; ++i) body += "3 keyup 65\n";
    std::string error;
    EXPECT_FALSE(tumbleguard::ParseRunRecording(kHeader + body + "4 end\n", "many.rec", &error));
    EXPECT_EQ(error.rfind("many.rec:" + std::to_string(7 + RunRecording::kMaxEventsPerStep) + ":", 0), 0u)
        << error;
    // As many in separate steps are fine.
    body.clear();
    // The same number of entries, one per step from 0 up to the limit. The end at step 1000 is
    // valid only while kMaxEventsPerStep is below 1000.
    for (int i = 0; i <= RunRecording::kMaxEventsPerStep; ++i) body += std::to_string(i) + " keyup 65\n";
    EXPECT_TRUE(tumbleguard::ParseRunRecording(kHeader + body + "1000 end\n", "many.rec", &error)) << error;
}

TEST_F(RunRecordingTest, MissingFileIsRefusedNamingIt) {
    engine::test::ScopedTempDir dir("recording");
    std::string error;
    EXPECT_FALSE(tumbleguard::LoadRunRecording(dir.Path() / "none.rec", &error));
    EXPECT_EQ(error.rfind((dir.Path() / "none.rec").string() + ":0:", 0), 0u) << error;
}

// The parent folder does not exist, so Open itself must fail, before any step is recorded, and the
// message must name the path.
TEST_F(RunRecordingTest, RecordingIntoAnUnwritablePlaceFailsAtOnce) {
    engine::test::ScopedTempDir dir("recording");
    RunRecorder recorder;
    std::string error;
    EXPECT_FALSE(recorder.Open(dir.Path() / "no-such-folder" / "run.rec", RunRecording{}, &error));
    EXPECT_NE(error.find("no-such-folder"), std::string::npos) << error;
}

}  // namespace
