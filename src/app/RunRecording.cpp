// Reading, writing and replaying run recordings. The reader trusts nothing: every number is
// checked whole and against its bound, and the first bad line is named.
#include "app/RunRecording.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#include "platform/core/Log.h"

namespace tumbleguard {
namespace {

using engine::Input;
using engine::KeyCode;
using Kind = engine::Input::Kind;

// First word of the file: RunRecorder::Open writes it and Reader::Header demands it, so both sides
// share this one constant.
constexpr const char* kMagic = "tumbleguard-recording";

// Decides which key codes a file may hold, for the reader and the recorder alike. The last range
// relies on KeyCode running from Space to VolumeDown; a key placed outside it is refused on
// reading and dropped on recording.
bool IsKnownKey(int code) {
    return (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9') ||
           (code >= static_cast<int>(KeyCode::Space) && code <= static_cast<int>(KeyCode::VolumeDown));
}

// These words are the ones Reader::Event matches, so a verb changed here has to change there too.
const char* VerbOf(Kind kind) {
    switch (kind) {
        case Kind::PointerDown:
            return "down";
        case Kind::PointerMove:
            return "move";
        case Kind::PointerUp:
            return "up";
        case Kind::KeyDown:
            return "keydown";
        case Kind::KeyUp:
            return "keyup";
        case Kind::Text:
            return "text";
    }
    return "?";
}

// Splitting on any whitespace means repeated blanks and a trailing carriage return vanish, and a
// blank line gives an empty list.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Succeeds only if the number uses up the whole word: "12x" stops short of the end, "+12" and an
// empty word don't parse, and a value too large for T sets ec. An unsigned T refuses a minus sign
// as well.
template <class T>
bool Whole(const std::string& word, T& value, int base = 10) {
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, value, base);
    return ec == std::errc() && ptr == end && !word.empty();
}

// from_chars also accepts "inf" and "nan", hence the finite test; a NaN would slip through range
// checks written as "less than" or "greater than".
bool WholeFloat(const std::string& word, float& value) {
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, value);
    return ec == std::errc() && ptr == end && !word.empty() && std::isfinite(value);
}

// Upper-case digits give -1, so the one accepted spelling is the one ToHex and HashText write.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Two digits make a byte: "4a" is 4 * 16 + 10 = 74. On a bad digit the output holds the bytes
// decoded so far, so callers must not use it after false.
bool FromHex(const std::string& hex, std::string& bytes) {
    if (hex.size() % 2 != 0) return false;
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes.push_back(static_cast<char>(hi * 16 + lo));
    }
    return true;
}

std::string ToHex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    // The unsigned type matters: as a signed char, a byte such as 0xe9 would be negative and c >>
    // 4 would index before the digits. Here it gives 14 and 9, "e9".
    for (unsigned char c : bytes) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

// Pads with zeros to 16 digits, the exact width Reader::Level insists on; a hash of 255 becomes
// 00000000000000ff.
std::string HashText(uint64_t hash) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016" PRIx64, hash);
    return buf;
}

// One pass over the lines; the first problem stops it with the file and line named.
class Reader {
  public:
    // Keeps a reference to the stream, which must outlive the reader.
    Reader(std::istream& in, std::string fileName) : in_(in), file_(std::move(fileName)) {}

    // Body runs only after Header has succeeded, and a failure returns no partly filled recording.
    // The error pointer may be null.
    std::optional<RunRecording> Read(std::string* error) {
        RunRecording r;
        const bool ok = Header(r) && Body(r);
        if (!ok && error) *error = error_;
        if (!ok) return std::nullopt;
        return r;
    }

  private:
    // Returns false so that a check can report and leave in one statement. The message takes the
    // current line_, which has to point at the offending line before the call.
    bool Fail(const std::string& why) {
        error_ = file_ + ":" + std::to_string(line_) + ": " + why;
        return false;
    }

    // The next line as words; false at the end of the file or on an overlong line.
    bool Next(std::vector<std::string>& words) {
        std::string line;
        if (!std::getline(in_, line)) return false;
        ++line_;
        // An overlong line returns false just as the end of the file does; the flag is how callers
        // tell the two apart.
        if (line.size() > RunRecording::kMaxLineBytes) {
            tooLong_ = true;
            return false;
        }
        words = Words(line);
        return true;
    }

    // `count` words, the key first; a line of `laterCount` words also passes (a field added later).
    bool Expect(const char* key, size_t count, std::vector<std::string>& words, size_t laterCount = 0) {
        if (!Next(words)) {
            if (tooLong_) return Fail("line longer than " + std::to_string(RunRecording::kMaxLineBytes));
            ++line_;
            return Fail(std::string("missing the '") + key + "' line");
        }
        // The size test comes first and guards words[0], since a blank line has no words at all.
        if ((words.size() != count && (laterCount == 0 || words.size() != laterCount)) || words[0] != key)
            return Fail(std::string("expected '") + key + "' and " +
                        std::to_string((laterCount ? laterCount : count) - 1) + " value(s)");
        return true;
    }

    // Reads the header lines in the fixed order in which RunRecorder::Open writes them; a new line
    // has to be added to both at the same place.
    bool Header(RunRecording& r) {
        std::vector<std::string> w;
        int version = 0;
        if (!Next(w) || w.size() != 2 || w[0] != kMagic) {
            line_ = std::max(line_, 1);
            return Fail(std::string("not a recording (expected '") + kMagic + " " +
                        std::to_string(RunRecording::kVersion) + "')");
        }
        if (!Whole(w[1], version) || version != RunRecording::kVersion)
            return Fail("version '" + w[1] + "' is not " + std::to_string(RunRecording::kVersion));
        if (!Expect("seed", 2, w)) return false;
        if (!Whole(w[1], r.seed)) return Fail("bad seed '" + w[1] + "'");
        if (!Expect("step-seconds", 2, w)) return false;
        if (!WholeFloat(w[1], r.stepSeconds) || r.stepSeconds < 0.0001f || r.stepSeconds > 0.1f)
            return Fail("step length '" + w[1] + "' is not 0.0001 to 0.1");
        if (!Expect("dev", 2, w)) return false;
        if (w[1] != "0" && w[1] != "1") return Fail("dev is 0 or 1, not '" + w[1] + "'");
        r.dev = w[1] == "1";
        // The consent is a later field: a recording without it was made before the panel existed.
        if (!Expect("progress", 3, w, 4)) return false;
        if (!Whole(w[1], r.startLevel) || r.startLevel < 0 || !Whole(w[2], r.startCoins) || r.startCoins < 0)
            return Fail("progress is a level and coins, 0 or more");
        if (w.size() == 4 && w[3] != "0" && w[3] != "1") return Fail("consent is 0 or 1, not '" + w[3] + "'");
        // Three words count as consent given: "progress 4 120" gives true, "progress 4 120 0"
        // gives false.
        r.consentGiven = w.size() == 3 || w[3] == "1";
        if (!Expect("screen", 3, w)) return false;
        return ScreenSize(w[1], w[2], r.screenWidth, r.screenHeight);
    }

    // Serves both the header and the later screen changes. The lower bound of 1 also keeps
    // RunReplayer::BeforeStep from dividing by zero when it scales positions.
    bool ScreenSize(const std::string& ws, const std::string& hs, int& width, int& height) {
        if (!Whole(ws, width) || !Whole(hs, height) || width < 1 || height < 1 ||
            width > RunRecording::kMaxScreenSide || height > RunRecording::kMaxScreenSide)
            return Fail("screen size is two sides of 1 to " + std::to_string(RunRecording::kMaxScreenSide));
        return true;
    }

    // The coordinates are words 2 and 3, after the step and the verb.
    bool Position(const std::vector<std::string>& w, glm::vec2& at) {
        if (w.size() != 4 || !WholeFloat(w[2], at.x) || !WholeFloat(w[3], at.y) ||
            std::abs(at.x) > RunRecording::kMaxCoordinate || std::abs(at.y) > RunRecording::kMaxCoordinate)
            return Fail("'" + w[1] + "' takes a position x y within 1e6");
        return true;
    }

    // Fills the entry from the words after the step. It reads w[1] unchecked, so the caller must
    // have made sure of two words, as Body does.
    bool Event(const std::vector<std::string>& w, Input::Pending& e) {
        const std::string& verb = w[1];
        if (verb == "down" || verb == "move" || verb == "up") {
            e.kind = verb == "down"   ? Kind::PointerDown
                     : verb == "move" ? Kind::PointerMove
                                      : Kind::PointerUp;
            return Position(w, e.position);
        }
        if (verb == "keydown" || verb == "keyup") {
            int code = 0;
            // The code is checked before the cast, so no KeyCode outside the known ranges enters
            // the recording.
            if (w.size() != 3 || !Whole(w[2], code) || !IsKnownKey(code))
                return Fail("'" + verb + "' takes a known key code");
            e.kind = verb == "keydown" ? Kind::KeyDown : Kind::KeyUp;
            e.key = static_cast<KeyCode>(code);
            return true;
        }
        if (verb == "text") {
            e.kind = Kind::Text;
            // The length is compared in hex digits, two per byte, before any decoding is done.
            if (w.size() != 3 || w[2].size() > 2 * RunRecording::kMaxTextBytes || !FromHex(w[2], e.text))
                return Fail("'text' takes up to " + std::to_string(RunRecording::kMaxTextBytes) +
                            " bytes in lower-case hex");
            return true;
        }
        return Fail("unknown entry '" + verb + "'");
    }

    bool Level(const std::vector<std::string>& w, RunRecording::Level& level) {
        // Whole alone would take a shorter hash; the form test demands what HashText writes.
        // Sixteen hex digits are 64 bits, so the value always fits.
        const bool hex = w.size() == 4 && w[3].size() == 16 &&
                         std::all_of(w[3].begin(), w[3].end(), [](char c) { return HexDigit(c) >= 0; });
        if (!hex || !Whole(w[2], level.level) || level.level < 1 || !Whole(w[3], level.hash, 16))
            return Fail("'level' takes a level number and a 16-digit hex hash");
        return true;
    }

    // Success comes only through the 'end' line. Leaving the loop any other way means that the
    // file stopped early or a line was too long.
    bool Body(RunRecording& r) {
        std::vector<std::string> w;
        int64_t lastStep = 0, stepEvents = 0;
        while (Next(w)) {
            int64_t step = 0;
            if (w.size() < 2 || !Whole(w[0], step) || step < 0 || step > RunRecording::kMaxSteps)
                return Fail("expected a step of 0 to " + std::to_string(RunRecording::kMaxSteps) +
                            " and an entry");
            // Steps may repeat but not go back: 5, 5, 7 passes and 5, 4 fails. The replayer's
            // cursors only move forward and the checks at 'end' look at the last element alone, so
            // both depend on this order.
            if (step < lastStep)
                return Fail("step " + w[0] + " comes after step " + std::to_string(lastStep));
            // The count covers input entries of one step; screen and level lines don't add to it.
            if (step != lastStep) stepEvents = 0;
            lastStep = step;
            if (w[1] == "end") {
                if (w.size() != 2) return Fail("'end' takes nothing more");
                r.steps = step;
                // The end step is one past the last step that may hold a level or input: with "100
                // end", a level at step 99 passes and one at step 100 fails.
                if (!r.levels.empty() && r.levels.back().step >= step)
                    return Fail("a level ends at or after the end");
                // Input of the end step would never be read.
                if (!r.inputs.empty() && r.inputs.back().step >= step)
                    return Fail("input recorded at or after the end");
                return Trailing();
            }
            if (w[1] == "screen") {
                RunRecording::Screen s{step, 0, 0};
                if (w.size() != 4 || !ScreenSize(w[2], w[3], s.width, s.height)) return false;
                r.screens.push_back(s);
                continue;
            }
            if (w[1] == "level") {
                RunRecording::Level level;
                level.step = step;
                if (!Level(w, level)) return false;
                if (r.levels.size() >= static_cast<size_t>(RunRecording::kMaxLevels))
                    return Fail("more than " + std::to_string(RunRecording::kMaxLevels) + " levels");
                r.levels.push_back(level);
                continue;
            }
            RunRecording::Input input;
            input.step = step;
            if (!Event(w, input.event)) return false;
            // Counting before comparing lets exactly kMaxEventsPerStep entries through, the same
            // cap at which RunRecorder::BeforeStep stops writing.
            if (++stepEvents > RunRecording::kMaxEventsPerStep)
                return Fail("more than " + std::to_string(RunRecording::kMaxEventsPerStep) +
                            " events in step " + w[0]);
            if (static_cast<int64_t>(r.inputs.size()) >= RunRecording::kMaxEvents)
                return Fail("more than " + std::to_string(RunRecording::kMaxEvents) + " events");
            r.inputs.push_back(std::move(input));
        }
        if (tooLong_) return Fail("line longer than " + std::to_string(RunRecording::kMaxLineBytes));
        ++line_;
        return Fail("no 'end' line: the recorded run was cut short");
    }

    // Even a blank line after 'end' is an error, because Next succeeds on it. The newline that
    // closes the 'end' line doesn't start another one.
    bool Trailing() {
        std::vector<std::string> w;
        if (Next(w)) return Fail("lines after the end");
        if (tooLong_) return Fail("line longer than " + std::to_string(RunRecording::kMaxLineBytes));
        return true;
    }

    std::istream& in_;
    std::string file_;
    std::string error_;
    // Number of the last line read, counted from 1; 0 until the first one is read.
    int line_ = 0;
    bool tooLong_ = false;
};

}  // namespace

// Parses text already in memory; the file name serves only the error messages.
std::optional<RunRecording> ParseRunRecording(const std::string& text, const std::string& fileName,
                                              std::string* error) {
    std::istringstream in(text);
    return Reader(in, fileName).Read(error);
}

std::optional<RunRecording> LoadRunRecording(const std::filesystem::path& file, std::string* error) {
    const std::string name = file.string();
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) {
        if (error) *error = name + ":0: cannot read: " + ec.message();
        return std::nullopt;
    }
    // Checked before opening, so an oversized file is refused without reading it. The shift by 20
    // turns bytes into MiB.
    if (size > RunRecording::kMaxFileBytes) {
        if (error)
            *error = name + ":0: larger than " + std::to_string(RunRecording::kMaxFileBytes >> 20) + " MiB";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = name + ":0: cannot read: " + std::strerror(errno);
        return std::nullopt;
    }
    return Reader(in, name).Read(error);
}

// Closes without writing an 'end' line, so a run that never reached Finish is later refused as cut
// short.
RunRecorder::~RunRecorder() {
    if (file_) std::fclose(file_);
}

bool RunRecorder::Open(const std::filesystem::path& file, const RunRecording& h, std::string* error) {
    path_ = file;
    file_ = std::fopen(file.string().c_str(), "w");
    if (!file_) {
        if (error) *error = "cannot write the recording " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    // Nine significant digits bring a float back exactly, so the replay steps with the same
    // length. Write errors aren't checked here; they stay on the stream until Finish asks for
    // them.
    std::fprintf(file_,
                 "%s %d\nseed %" PRIu64 "\nstep-seconds %.9g\ndev %d\nprogress %d %d %d\nscreen %d %d\n",
                 kMagic, RunRecording::kVersion, h.seed, static_cast<double>(h.stepSeconds), h.dev ? 1 : 0,
                 h.startLevel, h.startCoins, h.consentGiven ? 1 : 0, h.screenWidth, h.screenHeight);
    screenWidth_ = h.screenWidth;
    screenHeight_ = h.screenHeight;
    return true;
}

// Writes the step's screen change first, then its input. Steps must not decrease from call to
// call, or the reader refuses the file. Does nothing when no file is open.
void RunRecorder::BeforeStep(int64_t step, const std::vector<Input::Pending>& pending, int screenWidth,
                             int screenHeight) {
    if (!file_) return;
    if (screenWidth != screenWidth_ || screenHeight != screenHeight_) {
        std::fprintf(file_, "%" PRId64 " screen %d %d\n", step, screenWidth, screenHeight);
        screenWidth_ = screenWidth;
        screenHeight_ = screenHeight;
    }
    int written = 0;
    for (size_t i = 0; i < pending.size(); ++i) {
        const Input::Pending& e = pending[i];
        // Only the last of consecutive moves is ever read: the sampling keeps the latest position.
        if (e.kind == Kind::PointerMove && i + 1 < pending.size() && pending[i + 1].kind == Kind::PointerMove)
            continue;
        if (written >= RunRecording::kMaxEventsPerStep) {
            if (!truncatedWarned_)
                engine::Log::Warning(
                    "recording: more input in one step than a recording keeps; its replay "
                    "will differ from step " +
                    std::to_string(step));
            truncatedWarned_ = true;
            break;
        }
        // Each chunk is a line and counts towards the step's cap: text two and a half times
        // kMaxTextBytes long takes three lines, the last one shorter. Empty text writes nothing.
        if (e.kind == Kind::Text) {
            // Long text goes in chunks; the sampling joins them again.
            for (size_t at = 0; at < e.text.size() && written < RunRecording::kMaxEventsPerStep;
                 at += RunRecording::kMaxTextBytes, ++written)
                std::fprintf(file_, "%" PRId64 " text %s\n", step,
                             ToHex(e.text.substr(at, RunRecording::kMaxTextBytes)).c_str());
            continue;
        }
        // Writing such a code would make the reader refuse the entire recording.
        if ((e.kind == Kind::KeyDown || e.kind == Kind::KeyUp) && !IsKnownKey(static_cast<int>(e.key)))
            continue;  // no key at all: nothing reads it
        if (e.kind == Kind::KeyDown || e.kind == Kind::KeyUp)
            std::fprintf(file_, "%" PRId64 " %s %d\n", step, VerbOf(e.kind), static_cast<int>(e.key));
        else
            std::fprintf(file_, "%" PRId64 " %s %.9g %.9g\n", step, VerbOf(e.kind),
                         static_cast<double>(e.position.x), static_cast<double>(e.position.y));
        ++written;
    }
    events_ += written;
}

// To keep the steps in order, this must be called before BeforeStep moves on to a later step.
void RunRecorder::LevelEnded(int64_t step, int level, uint64_t hash) {
    if (file_) std::fprintf(file_, "%" PRId64 " level %d %s\n", step, level, HashText(hash).c_str());
}

// Without an open file there is nothing to finish, and that counts as success.
bool RunRecorder::Finish(int64_t steps, std::string* error) {
    if (!file_) return true;
    std::fprintf(file_, "%" PRId64 " end\n", steps);
    // ferror reports a failure of any earlier write, and the flush forces out what is still
    // buffered. The file is closed even if this fails, and a failed close counts as a failure too.
    const bool ok = std::ferror(file_) == 0 && std::fflush(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    // Keeps the destructor from closing the file a second time and turns later calls into no-ops.
    file_ = nullptr;
    if (ok && closed) return true;
    if (error) *error = "the recording " + path_.string() + " could not be written in full";
    return false;
}

// The sizes come from the member recording_, because the parameter has already been moved from.
RunReplayer::RunReplayer(RunRecording recording, std::string fileName)
    : recording_(std::move(recording)),
      fileName_(std::move(fileName)),
      screenWidth_(recording_.screenWidth),
      screenHeight_(recording_.screenHeight) {}

// Applies screen changes up to this step before the input, so that positions are scaled from the
// size in force when they were recorded. The cursors never go back, so steps must be passed in
// ascending order.
void RunReplayer::BeforeStep(int64_t step, bool followScreen) {
    for (; nextScreen_ < recording_.screens.size() && recording_.screens[nextScreen_].step <= step;
         ++nextScreen_) {
        screenWidth_ = recording_.screens[nextScreen_].width;
        screenHeight_ = recording_.screens[nextScreen_].height;
    }
    if (followScreen) engine::Screen::SetSize(screenWidth_, screenHeight_);
    // Maps recorded positions to the current screen: recorded at 400 x 800 and replayed at 800 x
    // 1600, the factor is 2 and (100, 300) becomes (200, 600).
    const glm::vec2 scale(float(engine::Screen::width()) / float(screenWidth_),
                          float(engine::Screen::height()) / float(screenHeight_));
    for (; nextInput_ < recording_.inputs.size() && recording_.inputs[nextInput_].step <= step;
         ++nextInput_) {
        Input::Pending e = recording_.inputs[nextInput_].event;
        if (scale != glm::vec2(1.f)) e.position *= scale;
        Input::Inject(e);
    }
}

// Compares the step's outcome with the next recorded level; the step and the hash decide, while
// the level number only appears in messages. Call it after every step, with an error pointer that
// isn't null.
bool RunReplayer::AfterStep(int64_t step, std::optional<uint64_t> levelHash, std::string* error) {
    const RunRecording::Level* expected =
        nextLevel_ < recording_.levels.size() ? &recording_.levels[nextLevel_] : nullptr;
    const std::string at = "replay of " + fileName_ + " drifted at step " + std::to_string(step) + ": ";
    // This case has to come first: the two after it dereference expected whenever a level ended.
    if (levelHash && !expected) {
        *error = at + "a level ended hash=" + HashText(*levelHash) + "; the recording has no more levels";
        return false;
    }
    if (levelHash && expected->step != step) {
        *error = at + "a level ended hash=" + HashText(*levelHash) + "; the recording's level " +
                 std::to_string(expected->level) + " ends at step " + std::to_string(expected->step);
        return false;
    }
    if (levelHash && expected->hash != *levelHash) {
        *error = at + "level " + std::to_string(expected->level) + " ended hash=" + HashText(*levelHash) +
                 ", recorded hash=" + HashText(expected->hash);
        return false;
    }
    // The opposite drift: the recording has a level ending here and the replay has none. Testing
    // for the same step is enough because each step is checked in turn.
    if (!levelHash && expected && expected->step == step) {
        *error = at + "the recording's level " + std::to_string(expected->level) +
                 " ends here hash=" + HashText(expected->hash) + ", the replay's did not";
        return false;
    }
    // The cursor advances only on a full match, so a recorded level can't be skipped.
    if (levelHash) ++nextLevel_;
    return true;
}

// Running past the recorded end is accepted; only stopping short of it fails. In that case error
// is written without a null test.
bool RunReplayer::Finish(int64_t steps, std::string* error) const {
    if (steps >= recording_.steps) return true;
    *error = "replay of " + fileName_ + " stopped at step " + std::to_string(steps) +
             " before the recording's end at step " + std::to_string(recording_.steps);
    return false;
}

}  // namespace tumbleguard
