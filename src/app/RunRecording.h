// A run as a small text file: its seed, step length and starting progress, the input each
// simulation step read, and each level's end step and scene hash. The same seed and input replay
// the same run, and the hashes tell where a replay went another way.
//
//   tumbleguard-recording 1
//   seed 1
//   step-seconds 0.0166666675
//   dev 0
//   progress 0 0 1          saved level, coins and consent (1: accepted) at the start
//   screen 1080 1920
//   <step> down|move|up <x> <y>
//   <step> keydown|keyup <key code>
//   <step> text <hex bytes>
//   <step> screen <w> <h>
//   <step> level <n> <16 hex digits>
//   <step> end              the run's number of steps; the last line
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/Input.h"

namespace tumbleguard {

struct RunRecording {
    static constexpr int kVersion = 1;
    // What a file may set: about 19 days of 60 Hz steps, more events in one step than a
    // stalled frame gathers once moves are merged, a typed chunk as SDL hands it over.
    static constexpr int64_t kMaxSteps = 100'000'000;
    static constexpr int kMaxEventsPerStep = 256;
    static constexpr int64_t kMaxEvents = 4'000'000;
    static constexpr size_t kMaxTextBytes = 32;
    static constexpr int kMaxLevels = 100'000;
    static constexpr int kMaxScreenSide = 16384;
    static constexpr float kMaxCoordinate = 1e6f;
    static constexpr size_t kMaxLineBytes = 256;
    static constexpr uintmax_t kMaxFileBytes = 256u << 20;

    struct Input {
        int64_t step = 0;
        engine::Input::Pending event;
    };
    struct Screen {
        int64_t step = 0;
        int width = 0, height = 0;
    };
    struct Level {
        int64_t step = 0;
        int level = 0;
        uint64_t hash = 0;
    };

    uint64_t seed = 0;
    float stepSeconds = 1.f / 60.f;
    bool dev = false;
    int startLevel = 0;  // the saved level and coins the run started from
    int startCoins = 0;
    bool consentGiven = true;  // the consent panel was accepted before the run (or did not exist yet)
    int screenWidth = 1080, screenHeight = 1920;
    std::vector<Input> inputs;    // in step order
    std::vector<Screen> screens;  // size changes during the run, in step order
    std::vector<Level> levels;    // in step order
    int64_t steps = 0;
};

// Reads a recording; on a missing or malformed file, nothing and `error` as "FILE:LINE: why".
std::optional<RunRecording> LoadRunRecording(const std::filesystem::path& file, std::string* error);
std::optional<RunRecording> ParseRunRecording(const std::string& text, const std::string& fileName,
                                              std::string* error);

// Writes a recording as the run goes, so a run cut short leaves a file without its end line,
// which a replay refuses.
class RunRecorder {
  public:
    RunRecorder() = default;
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;
    ~RunRecorder();

    // The header; false with `error` when the file cannot be written.
    bool Open(const std::filesystem::path& file, const RunRecording& header, std::string* error);
    // The input the coming step will read and the screen size it sees.
    void BeforeStep(int64_t step, const std::vector<engine::Input::Pending>& pending, int screenWidth,
                    int screenHeight);
    void LevelEnded(int64_t step, int level, uint64_t hash);
    // The end line; false with `error` when anything could not be written.
    bool Finish(int64_t steps, std::string* error);

  private:
    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
    int64_t events_ = 0;
    int screenWidth_ = 0, screenHeight_ = 0;
    bool truncatedWarned_ = false;
};

// Feeds a recording's input back step by step and compares each level's end with it.
class RunReplayer {
  public:
    RunReplayer(RunRecording recording, std::string fileName);

    const RunRecording& recording() const { return recording_; }
    // Queues the step's input. When the screen is not the recorded one (a window of another
    // size), pointer positions are scaled to it; `followScreen` sets the recorded sizes instead.
    void BeforeStep(int64_t step, bool followScreen);
    // After each step, with the hash of a level that ended in it; false, with one line in
    // `error`, at the first step where the run differs from the recording.
    bool AfterStep(int64_t step, std::optional<uint64_t> levelHash, std::string* error);
    // False, with `error`, when the run stopped before the recording's end.
    bool Finish(int64_t steps, std::string* error) const;
    bool AtEnd(int64_t steps) const { return steps >= recording_.steps; }

  private:
    RunRecording recording_;
    std::string fileName_;
    size_t nextInput_ = 0, nextScreen_ = 0, nextLevel_ = 0;
    int screenWidth_, screenHeight_;  // the recorded size at this step
};

}  // namespace tumbleguard
