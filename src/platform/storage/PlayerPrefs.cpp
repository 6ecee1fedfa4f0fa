// PlayerPrefs store: values live in a sorted map; the file is rewritten whole through
// AtomicFile on the writer thread, and loading falls back to the backup before giving up on a
// bad file. Every field here is the main thread's; the writer reports back through outcomes.
#include "platform/storage/PlayerPrefs.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <system_error>
#include <utility>
#include <variant>

#include "platform/core/Log.h"
#include "platform/core/SafeInt.h"
#include "platform/json/Json.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/PrefsSchema.h"
#include "platform/storage/PrefsWriter.h"

namespace engine {
namespace {

using Value = std::variant<int, float, std::string>;
// Sorted, so the file's key order is stable from one save to the next.
using ValueMap = std::map<std::string, Value>;
using Clock = std::chrono::steady_clock;

// Holds the preferences in one in-memory map, which the getters read and the setters change,
// marking it dirty when something really differs. Open closes the previous store and loads the
// main file, turning to the backup for a missing or unreadable file or for damaged keys; Save,
// SaveIfDirty and Close write the whole map back. Everything shares a single PrefsState without a
// lock, so calls must not run at the same time. The schema should be set before Open, because
// loading checks value types against it. Without an open file, values live in memory only.
constexpr auto kRetryDelay = std::chrono::seconds(1);

struct PrefsState {
    PrefsSchema schema;
    ValueMap values;
    std::filesystem::path file;
    // Change counts: made, handed to the writer, known written. Dirty while handed lags made.
    uint64_t changes = 0;
    uint64_t handed = 0;
    uint64_t saved = 0;
    // Whether the main file on disk is a good save, so worth keeping as the backup; the writer
    // takes it over at Open.
    bool fileIsGood = false;
    // Empty means the last save attempt did not fail; SaveNow relies on this to tell a new run of
    // failures from a continuing one.
    std::string lastFailure;
    // Counts runs of failed saves, not single failures: three failures, a success and one more
    // failure make 2.
    int failureStreaks = 0;
    Clock::time_point retryAt{};
};

PrefsState& State() {
    static PrefsState state;
    return state;
}

PrefsWriter& Writer() {
    static PrefsWriter writer;
    return writer;
}

void MarkChanged(PrefsState& state) {
    ++state.changes;
}

std::string Quoted(const std::string& key) {
    return "\"" + key + "\"";
}

struct Utf8Lead {
    size_t length;
    uint32_t bits;
    uint32_t smallest;  // below this the sequence is an overlong encoding
};

// Tests the fixed top bits of a multi-byte lead and keeps the payload bits below them. 0xE2
// shifted right by 4 is 0xE, so it gives length 3 and bits 2. A continuation byte such as 0x82
// matches no pattern.
std::optional<Utf8Lead> LeadOf(unsigned char lead) {
    if ((lead >> 5) == 0x6) return Utf8Lead{2, lead & 0x1Fu, 0x80};
    if ((lead >> 4) == 0xE) return Utf8Lead{3, lead & 0x0Fu, 0x800};
    if ((lead >> 3) == 0x1E) return Utf8Lead{4, lead & 0x07u, 0x10000};
    return std::nullopt;
}

// Length of the well-formed UTF-8 sequence starting at i, or 0 (overlongs and surrogates rejected).
size_t Utf8SequenceLength(std::string_view text, size_t i) {
    const auto first = static_cast<unsigned char>(text[i]);
    if (first < 0x80) return 1;
    const std::optional<Utf8Lead> lead = LeadOf(first);
    // The length check comes before the loop so a sequence cut off at the end of the text is not
    // read past its end.
    if (!lead || i + lead->length > text.size()) return 0;
    uint32_t codePoint = lead->bits;
    for (size_t k = 1; k < lead->length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    // C0 80 decodes to 0, which is below the two-byte minimum of 0x80, so it is rejected here
    // although its bit patterns fit.
    if (codePoint < lead->smallest || codePoint > 0x10FFFF || surrogate) return 0;
    return lead->length;
}

// JSON text must be UTF-8; bad bytes become U+FFFD so memory and file hold the same value.
std::string ValidUtf8(std::string_view text, bool* changed) {
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t length = Utf8SequenceLength(text, i);
        if (length == 0) {
            result += "\xEF\xBF\xBD";
            *changed = true;
            // Only one byte is skipped, so good text right after a bad byte survives: E2 82 41
            // becomes two replacement characters followed by A.
            ++i;
        } else {
            result.append(text, i, length);
            i += length;
        }
    }
    return result;
}

bool IsValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const size_t length = Utf8SequenceLength(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// Lookups and stores both go through this, so a key with bad bytes finds the entry saved under its
// repaired form. Two keys that differ only in their bad bytes share one entry. Only storing asks
// for the warning, which keeps repeated reads out of the log.
std::string StoredKey(const std::string& key, bool warn) {
    bool changed = false;
    std::string stored = ValidUtf8(key, &changed);
    if (changed && warn)
        Log::Warning("PlayerPrefs: key " + Quoted(stored) + " is not valid UTF-8; bad bytes replaced");
    return stored;
}

// The key as stored, without a copy when it is valid already (nearly always): a crowd's runners
// each read and write their skin key when they are made.
const std::string& LookupKey(const std::string& key, std::string& scratch, bool warn) {
    if (IsValidUtf8(key)) return key;
    scratch = StoredKey(key, warn);
    return scratch;
}

// Shortest decimal that reads back as the same float, so 0.1f is written as 0.1, not 0.100000001.
double FloatForJson(float value) {
    char buffer[32];
    // to_chars picks the shortest digits for a float; reading them back as a double gives the
    // value that the JSON writer prints just as briefly. No terminator is needed, as parsing stops
    // at printed.ptr.
    const auto printed = std::to_chars(buffer, buffer + sizeof buffer, value);
    double shortest = 0.0;
    const auto parsed = std::from_chars(buffer, printed.ptr, shortest);
    // Comparing bits also checks the sign of zero. If the trip is not exact, the plain widened
    // float is used, which loses nothing but may print longer.
    const bool exact =
        printed.ec == std::errc{} && parsed.ec == std::errc{} &&
        std::bit_cast<uint32_t>(static_cast<float>(shortest)) == std::bit_cast<uint32_t>(value);
    return exact ? shortest : static_cast<double>(value);
}

// Doubles just above FLT_MAX still round to it; from 2^128 - 2^103 they would round to infinity.
std::optional<float> FloatFromJson(double value) {
    // This is the midpoint between FLT_MAX and 2^128, where rounding to even goes up to infinity,
    // hence >= in the test.
    constexpr double kRoundsToInfinity = 0x1.ffffffp127;
    if (!std::isfinite(value) || std::fabs(value) >= kRoundsToInfinity) return std::nullopt;
    constexpr double kMax = std::numeric_limits<float>::max();
    // The shortest text for FLT_MAX, 3.4028235e+38, reads back as a double slightly above it, so
    // without this case the largest float needs care on reload.
    if (std::fabs(value) > kMax) return static_cast<float>(value > 0 ? kMax : -kMax);
    return static_cast<float>(value);
}

std::optional<int> IntFromJson(const Json& value) {
    constexpr int64_t kMin = std::numeric_limits<int>::min();
    constexpr int64_t kMax = std::numeric_limits<int>::max();
    // Unsigned numbers are compared as uint64_t first: 18446744073709551615 read as int64_t would
    // turn into -1 and pass the range check.
    if (value.is_number_unsigned()) {
        const auto number = value.get<uint64_t>();
        if (number > static_cast<uint64_t>(kMax)) return std::nullopt;
        return static_cast<int>(number);
    }
    const auto number = value.get<int64_t>();
    if (number < kMin || number > kMax) return std::nullopt;
    return static_cast<int>(number);
}

// The way the number is written decides the type: 1 becomes an int, 1.0 a float. Whole numbers
// beyond int, booleans, null, arrays and objects give nullopt.
std::optional<Value> ValueFromJson(const Json& value) {
    if (value.is_number_integer()) {
        if (auto number = IntFromJson(value)) return Value(*number);
    } else if (value.is_number_float()) {
        if (auto number = FloatFromJson(value.get<double>())) return Value(*number);
    } else if (value.is_string()) {
        return Value(value.get<std::string>());
    }
    return std::nullopt;
}

// A declared key takes only its own type (an int key never holds 3.5 or "seven"); a float key
// also takes a whole number.
std::optional<Value> ValueFromJson(const Json& value, const std::optional<PrefRule>& rule) {
    // Conversion goes by the JSON type first and the rule then accepts or refuses the result; an
    // undeclared key keeps whatever type the file shows.
    std::optional<Value> converted = ValueFromJson(value);
    if (!rule || !converted) return converted;
    switch (rule->type) {
        case PrefType::Int:
            if (std::holds_alternative<int>(*converted)) return converted;
            break;
        case PrefType::Float:
            // A 2 under a float key becomes 2.0f. Whole numbers above 2^24 may round, as 16777217
            // does to 16777216.
            if (const int* whole = std::get_if<int>(&*converted)) return Value(static_cast<float>(*whole));
            if (std::holds_alternative<float>(*converted)) return converted;
            break;
        case PrefType::String:
            if (std::holds_alternative<std::string>(*converted)) return converted;
            break;
    }
    return std::nullopt;
}

const char* TypeName(PrefType type) {
    switch (type) {
        case PrefType::Int:
            return "an int";
        case PrefType::Float:
            return "a float";
        case PrefType::String:
            return "a string";
    }
    // Reached only if type holds something other than the three enumerators.
    return "a value";
}

// Meant for values that failed to convert. A number that converts without the rule must have the
// wrong type, so 3.5 under an int key reads "expected an int, found the number 3.5".
std::string Describe(const Json& value, const std::optional<PrefRule>& rule) {
    const std::string found = value.is_number() && !ValueFromJson(value) ? "a number out of range"
                              : value.is_number()                        ? "the number " + value.dump()
                                                  : std::string("a ") + value.type_name();
    if (rule) return "expected " + std::string(TypeName(rule->type)) + ", found " + found;
    return "unsupported " + found;
}

Json ToJson(const Value& value) {
    if (const int* number = std::get_if<int>(&value)) return *number;
    if (const float* number = std::get_if<float>(&value)) return FloatForJson(*number);
    // With int and float ruled out only the string is left, so this get cannot throw for a wrong
    // type.
    return std::get<std::string>(value);
}

std::string Serialize(const ValueMap& values) {
    Json object = Json::object();
    for (const auto& [key, value] : values) object[key] = ToJson(value);
    // Replace, not throw: strings are kept valid at Set, this only guards the save itself.
    return object.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Missing is a normal first run and carries no error; Failed means the file could not be checked,
// read or parsed as an object. Loaded may still come with damaged keys.
enum class LoadStatus { Missing, Loaded, Failed };

struct LoadResult {
    LoadStatus status = LoadStatus::Missing;
    ValueMap values;
    std::string error;
    // Keys whose values could not be read as their type: the file parsed but is damaged.
    std::vector<std::string> damaged;
};

LoadResult LoadFailed(std::string error) {
    return LoadResult{LoadStatus::Failed, {}, std::move(error), {}};
}

// Reads without touching the shared state, so the same code serves the main file and the backup.
LoadResult LoadFile(const std::filesystem::path& file, const PrefsSchema& schema) {
    std::error_code ec;
    const bool exists = std::filesystem::exists(file, ec);
    // A file that does not exist leaves ec clear; an error here means its existence could not be
    // determined, which must not pass for a first run.
    if (ec) return LoadFailed(file.string() + ": " + ec.message());
    if (!exists) return {};
    std::string error;
    const std::optional<std::string> text = ReadTextFile(file, &error);
    if (!text) return LoadFailed(error);
    JsonParseResult parsed = ParseJson(*text, file.string());
    if (!parsed.value) return LoadFailed(parsed.error);
    if (!parsed.value->is_object()) {
        return LoadFailed(file.string() + ": top level is " + parsed.value->type_name() +
                          ", expected an object");
    }
    LoadResult result{LoadStatus::Loaded, {}, {}, {}};
    for (const auto& [key, value] : parsed.value->items()) {
        const std::optional<PrefRule> rule = schema.Find(key);
        // Only the type is checked here. An int outside its rule's range loads as it stands and is
        // clamped when GetInt reads it. One bad value costs its own key, not the file.
        if (std::optional<Value> converted = ValueFromJson(value, rule)) {
            result.values[key] = std::move(*converted);
        } else {
            Log::Warning("PlayerPrefs: " + file.string() + ": skipping key " + Quoted(key) + ": " +
                         Describe(value, rule));
            result.damaged.push_back(key);
        }
    }
    return result;
}

// There is one such name per file, so a newly kept file takes the place of an earlier one.
std::filesystem::path CorruptPath(const std::filesystem::path& file) {
    std::filesystem::path corrupt = file;
    corrupt += ".corrupt";
    return corrupt;
}

// Moves an unreadable file out of the way so the next save cannot destroy what it held.
void KeepAside(const std::filesystem::path& file) {
    std::error_code ec;
    // Nothing is moved when the path is missing or is not a regular file.
    if (!std::filesystem::is_regular_file(file, ec)) return;
    const std::filesystem::path corrupt = CorruptPath(file);
    std::filesystem::rename(file, corrupt, ec);
    if (ec) {
        Log::Error("PlayerPrefs: could not move unreadable " + file.string() + " to " + corrupt.string() +
                   ": " + ec.message());
    } else {
        Log::Warning("PlayerPrefs: kept unreadable file as " + corrupt.string());
    }
}

// A damaged file stays where it is (its good keys are still the newest save) and a copy is
// kept aside, so whatever the damaged values were can still be looked at.
void KeepCopy(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::copy_file(file, CorruptPath(file), std::filesystem::copy_options::overwrite_existing,
                               ec);
    if (ec) {
        Log::Error("PlayerPrefs: could not copy damaged " + file.string() + " to " +
                   CorruptPath(file).string() + ": " + ec.message());
    } else {
        Log::Warning("PlayerPrefs: kept damaged file as " + CorruptPath(file).string());
    }
}

// The damaged keys take the backup's readable values where it has them. Until the next save the
// main file is not a good save, so that save leaves the backup alone.
void RepairFromBackup(PrefsState& state, const LoadResult& main) {
    const std::filesystem::path backupPath = AtomicFile::BackupPath(state.file);
    const LoadResult backup = LoadFile(backupPath, state.schema);
    if (backup.status == LoadStatus::Failed) Log::Warning("PlayerPrefs: " + backup.error);
    for (const std::string& key : main.damaged) {
        const auto it = backup.values.find(key);
        if (it != backup.values.end()) {
            state.values[key] = it->second;
            Log::Warning("PlayerPrefs: recovered key " + Quoted(key) + " from " + backupPath.string());
        } else {
            Log::Warning("PlayerPrefs: no readable value for key " + Quoted(key) + " in " +
                         backupPath.string() + "; it reads as its default");
        }
    }
    KeepCopy(state.file);
    state.fileIsGood = false;
    MarkChanged(state);
}

void LoadWithRecovery(PrefsState& state) {
    const LoadResult main = LoadFile(state.file, state.schema);
    if (main.status == LoadStatus::Loaded) {
        state.values = main.values;
        state.fileIsGood = true;
        if (!main.damaged.empty()) RepairFromBackup(state, main);
        return;
    }
    if (main.status == LoadStatus::Failed) Log::Warning("PlayerPrefs: " + main.error);
    const std::filesystem::path backupPath = AtomicFile::BackupPath(state.file);
    const LoadResult backup = LoadFile(backupPath, state.schema);
    if (backup.status == LoadStatus::Failed) Log::Warning("PlayerPrefs: " + backup.error);
    if (backup.status == LoadStatus::Loaded) {
        state.values = backup.values;
        // Write a good main file soon instead of depending on the backup.
        MarkChanged(state);
        Log::Warning("PlayerPrefs: recovered " + std::to_string(backup.values.size()) + " keys from " +
                     backupPath.string());
    } else if (main.status == LoadStatus::Failed || backup.status == LoadStatus::Failed) {
        Log::Warning("PlayerPrefs: starting with empty preferences for " + state.file.string());
    }
    if (main.status == LoadStatus::Failed) {
        KeepAside(state.file);
    } else if (backup.status == LoadStatus::Failed) {
        KeepAside(backupPath);
    }
}

void HandToWriter(PrefsState& state, bool loud) {
    Writer().Hand({state.file, Serialize(state.values), state.changes, loud});
    state.handed = state.changes;
}

// Takes the writer's news in order; returns whether the last write it reports worked, if any.
std::optional<bool> TakeOutcomes(PrefsState& state) {
    std::optional<bool> last;
    for (const PrefsWriter::Outcome& outcome : Writer().TakeOutcomes()) {
        last = outcome.ok;
        if (outcome.ok) {
            state.saved = std::max(state.saved, outcome.generation);
            state.lastFailure.clear();
            state.retryAt = {};
            continue;
        }
        state.retryAt = Clock::now() + kRetryDelay;
        if (outcome.loud || outcome.error != state.lastFailure)
            Log::Error("PlayerPrefs: could not save " + outcome.error);
        if (state.lastFailure.empty()) state.failureStreaks = SaturatingAdd(state.failureStreaks, 1);
        state.lastFailure = outcome.error;
        // Its changes are not on disk; unless a newer snapshot is on its way they are due again.
        if (state.handed == outcome.generation) state.handed = state.saved;
    }
    return last;
}

// Writes the current values and waits for them to be on disk.
bool SaveAndWait(PrefsState& state) {
    if (state.file.empty()) return false;
    TakeOutcomes(state);
    HandToWriter(state, true);
    Writer().WaitIdle();
    return TakeOutcomes(state).value_or(false);
}

template <typename T>
const T* Find(const std::string& key) {
    const ValueMap& values = State().values;
    std::string scratch;
    const auto it = values.find(LookupKey(key, scratch, false));
    return it == values.end() ? nullptr : std::get_if<T>(&it->second);
}

bool SameValue(int a, int b) {
    return a == b;
}
// Bitwise, so 0.0 replacing -0.0 still counts as a change.
bool SameValue(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}
bool SameValue(const std::string& a, const std::string& b) {
    return a == b;
}

template <typename T>
void Store(const std::string& key, T value) {
    PrefsState& state = State();
    std::string scratch;
    const std::string& stored = LookupKey(key, scratch, true);
    const auto it = state.values.find(stored);
    if (it != state.values.end()) {
        const T* old = std::get_if<T>(&it->second);
        if (old && SameValue(*old, value)) return;
        it->second = std::move(value);
    } else {
        state.values.emplace(stored, std::move(value));
    }
    MarkChanged(state);
}

}  // namespace

// Values already loaded are not checked again; a new schema affects later loads and the clamping
// in GetInt.
void PlayerPrefs::SetSchema(PrefsSchema schema) {
    State().schema = std::move(schema);
}

void PlayerPrefs::Open(const std::filesystem::path& file) {
    Close();
    if (file.empty()) {
        Log::Warning("PlayerPrefs: Open with an empty path; keeping preferences in memory only");
        return;
    }
    PrefsState& state = State();
    state.file = file;
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) Log::Error("PlayerPrefs: could not create folder for " + file.string() + ": " + ec.message());
    LoadWithRecovery(state);
    Writer().SetFileIsGood(state.fileIsGood);
}

bool PlayerPrefs::Close(std::string* failure) {
    PrefsState& state = State();
    bool lost = false;
    if (!state.file.empty()) {
        Writer().WaitIdle();
        TakeOutcomes(state);
        lost = state.changes != state.saved && !SaveAndWait(state);
    }
    Writer().Stop();
    if (lost) Log::Error("PlayerPrefs: unsaved changes to " + state.file.string() + " are lost");
    if (lost && failure) *failure = state.lastFailure;
    PrefsSchema schema = std::move(state.schema);
    state = PrefsState{};
    state.schema = std::move(schema);
    return !lost;
}

void PlayerPrefs::ResetForTests() {
    Writer().Stop();
    Writer().TakeOutcomes();
    Writer().SetWriteFile({});
    State() = PrefsState{};
}

void PlayerPrefs::SetFileWriterForTests(FileWriter write) {
    Writer().Stop();
    Writer().SetWriteFile(std::move(write));
}

int PlayerPrefs::GetInt(const std::string& key, int def) {
    const int* value = Find<int>(key);
    if (!value) return def;
    std::string scratch;
    const std::optional<PrefRule> rule = State().schema.Find(LookupKey(key, scratch, false));
    return rule ? rule->Clamp(*value) : *value;
}

void PlayerPrefs::SetInt(const std::string& key, int value) {
    Store(key, value);
}

float PlayerPrefs::GetFloat(const std::string& key, float def) {
    const float* value = Find<float>(key);
    return value ? *value : def;
}

void PlayerPrefs::SetFloat(const std::string& key, float value) {
    // JSON has no form for NaN or infinity. The key keeps its earlier value, if it had one.
    if (!std::isfinite(value)) {
        Log::Warning("PlayerPrefs: refusing to store a non-finite float for key " +
                     Quoted(StoredKey(key, false)));
        return;
    }
    Store(key, value);
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& def) {
    const std::string* value = Find<std::string>(key);
    return value ? *value : def;
}

void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
    bool changed = false;
    // Repairing before Store means the comparison there sees the repaired text, so setting the
    // same malformed string twice marks the state dirty at most once.
    std::string stored = ValidUtf8(value, &changed);
    if (changed) {
        Log::Warning("PlayerPrefs: string for key " + Quoted(StoredKey(key, false)) +
                     " is not valid UTF-8; bad bytes replaced");
    }
    Store(key, std::move(stored));
}

// True for a value of any type, so a getter for another type can still return its default.
bool PlayerPrefs::HasKey(const std::string& key) {
    return State().values.count(StoredKey(key, false)) > 0;
}

void PlayerPrefs::DeleteKey(const std::string& key) {
    if (State().values.erase(StoredKey(key, false)) > 0) MarkChanged(State());
}

void PlayerPrefs::DeleteAll() {
    PrefsState& state = State();
    if (state.values.empty()) return;
    state.values.clear();
    MarkChanged(state);
}

bool PlayerPrefs::Save() {
    return SaveAndWait(State());
}

void PlayerPrefs::SaveIfDirty() {
    PrefsState& state = State();
    if (state.file.empty()) return;
    TakeOutcomes(state);
    if (state.changes == state.handed || Clock::now() < state.retryAt) return;
    HandToWriter(state, false);
}

bool PlayerPrefs::IsDirty() {
    PrefsState& state = State();
    if (!state.file.empty()) TakeOutcomes(state);
    return state.changes != state.handed;
}

const std::string& PlayerPrefs::SaveFailure() {
    PrefsState& state = State();
    if (!state.file.empty()) TakeOutcomes(state);
    return state.lastFailure;
}

int PlayerPrefs::SaveFailureStreaks() {
    PrefsState& state = State();
    if (!state.file.empty()) TakeOutcomes(state);
    return state.failureStreaks;
}

void PlayerPrefs::WaitForSaves() {
    Writer().WaitIdle();
    if (!State().file.empty()) TakeOutcomes(State());
}

std::filesystem::path PlayerPrefs::FilePath() {
    return State().file;
}

}  // namespace engine
