// PlayerPrefs: values across restarts, type rules, dirty tracking, recovery from bad files,
// saving off the frame, and a writer killed mid-save.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <vector>

#include "platform/core/Log.h"
#include "platform/json/Json.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/storage/PrefsSchema.h"
#include "support/ScopedTempDir.h"

namespace engine {
namespace {

// Truncates and writes the bytes unchanged, and the temporary stream is closed before the call
// returns. It does not create parent folders, so a test that has not opened preferences there
// first must make them itself.
void WriteFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// An unreadable or absent file comes back as "<missing>", so a test can compare contents and
// existence in one check, as the backup check with a null `backup` does.
std::string ReadFile(const std::filesystem::path& file) {
    return ReadTextFile(file, nullptr).value_or("<missing>");
}

// Appends to the whole name with no separator and keeps the old extension: "prefs.json" with
// ".corrupt" becomes "prefs.json.corrupt". The path is taken by value, so the caller's copy stays
// as it was.
std::filesystem::path WithSuffix(std::filesystem::path file, const char* suffix) {
    return file += suffix;
}

// PlayerPrefs is reached through static calls, so its state would leak from one test to the next.
// Resetting on both sides gives each test an empty, in-memory store with no file open.
class PlayerPrefsTest : public ::testing::Test {
  protected:
    void SetUp() override { PlayerPrefs::ResetForTests(); }
    void TearDown() override { PlayerPrefs::ResetForTests(); }

    // Stands in for quitting and starting the game. Close writes pending changes, so tests may
    // call this without Save, and Open then has to load the values from disk again.
    void Restart() {
        PlayerPrefs::Close();
        PlayerPrefs::Open(file);
    }

    // Leaves <file> holding v=2 and <file>.bak holding v=1.
    void SaveTwoGenerations() {
        PlayerPrefs::Open(file);
        PlayerPrefs::SetInt("v", 1);
        PlayerPrefs::SetString("name", "first");
        ASSERT_TRUE(PlayerPrefs::Save());
        // Only v changes between the two saves, so "name" is in both generations. A recovery from
        // the backup therefore finds two keys, v=1 and name="first".
        PlayerPrefs::SetInt("v", 2);
        ASSERT_TRUE(PlayerPrefs::Save());
        PlayerPrefs::Close();
    }

    test::ScopedTempDir dir{"prefs"};
    // Must be declared after `dir`, whose path it uses while being initialized. The two folders do
    // not exist yet, so opening this file also needs them to be created.
    std::filesystem::path file = dir.Path() / "nested" / "folder" / "prefs.json";
};

TEST_F(PlayerPrefsTest, IntsSurviveRestart) {
    const std::pair<std::string, int> values[] = {
        {"zero", 0}, {"neg", -1}, {"min", INT_MIN}, {"max", INT_MAX}, {"score", 123456},
    };
    PlayerPrefs::Open(file);
    for (const auto& [key, value] : values) PlayerPrefs::SetInt(key, value);
    Restart();
    // The default 7 is not among the stored values, so a lost key fails the comparison, even for
    // "zero".
    for (const auto& [key, value] : values) EXPECT_EQ(PlayerPrefs::GetInt(key, 7), value) << key;
}

TEST_F(PlayerPrefsTest, FloatsSurviveRestartBitForBit) {
    // These are the values a decimal round trip loses most easily: signed zero, both ends of the
    // range, the smallest normal and denormal numbers, and fractions with no exact binary form.
    // 16777217 is 2^24 + 1, which a float cannot hold, so the literal itself is already 16777216.
    const std::pair<std::string, float> values[] = {
        {"tenth", 0.1f},      {"neg", -2.5f},       {"whole", 3.0f},      {"negZero", -0.0f},
        {"max", FLT_MAX},     {"lowest", -FLT_MAX}, {"tiny", FLT_MIN},    {"denorm", FLT_TRUE_MIN},
        {"third", 1.f / 3.f}, {"big", 16777217.f},  {"odd", 0.3f + 0.6f},
    };
    PlayerPrefs::Open(file);
    for (const auto& [key, value] : values) PlayerPrefs::SetFloat(key, value);
    Restart();
    for (const auto& [key, value] : values) {
        const float loaded = PlayerPrefs::GetFloat(key, 99.f);
        // Compares bits because == treats -0.0f and 0.0f as equal and would hide a lost sign.
        EXPECT_EQ(std::bit_cast<uint32_t>(loaded), std::bit_cast<uint32_t>(value)) << key << " " << loaded;
    }
}

TEST_F(PlayerPrefsTest, StringsAndOddKeysSurviveRestart) {
    // Covers text that JSON must escape, text beyond ASCII and the empty key. The strings with a
    // nul inside carry explicit lengths, 10 and 3, because the constructor without one would stop
    // at the nul.
    const std::pair<std::string, std::string> values[] = {
        {"empty", ""},
        {"accents", "héllo wörld"},
        {"cjk", "日本語のテキスト"},
        {"emoji", "run 🏃‍♀️ 😀"},
        {"escapes", "quote \" backslash \\ tab \t newline \n end"},
        {std::string("nul\0inside", 10), std::string("a\0b", 3)},
        {"key with \"quotes\" and \\", "v"},
        {"ключ", "значение"},
        {"", "empty key"},
    };
    PlayerPrefs::Open(file);
    for (const auto& [key, value] : values) PlayerPrefs::SetString(key, value);
    Restart();
    for (const auto& [key, value] : values) EXPECT_EQ(PlayerPrefs::GetString(key, "default"), value) << key;
}

TEST_F(PlayerPrefsTest, FileHoldsTypedValuesInSortedOrder) {
    PlayerPrefs::Open(file);
    PlayerPrefs::SetString("b", "text");
    PlayerPrefs::SetFloat("c", 3.0f);
    PlayerPrefs::SetInt("a", 3);
    PlayerPrefs::SetFloat("d", 0.1f);
    ASSERT_TRUE(PlayerPrefs::Save());
    const std::string text = ReadFile(file);
    // The keys were set in the order b, c, a, d but are written sorted. A whole float keeps its
    // ".0", which is what tells 3.0 from the int 3 on loading, and 0.1f is written in its short
    // form.
    EXPECT_EQ(text, "{\n  \"a\": 3,\n  \"b\": \"text\",\n  \"c\": 3.0,\n  \"d\": 0.1\n}\n");
    Restart();
    EXPECT_EQ(PlayerPrefs::GetInt("c", -1), -1) << "3.0f must come back as a float";
    EXPECT_EQ(PlayerPrefs::GetFloat("c"), 3.0f);
    EXPECT_EQ(PlayerPrefs::GetFloat("a", -1.f), -1.f) << "3 must come back as an int";
}

TEST_F(PlayerPrefsTest, ReadingAnotherTypeReturnsTheDefault) {
    PlayerPrefs::SetInt("i", 5);
    PlayerPrefs::SetFloat("f", 1.5f);
    PlayerPrefs::SetString("s", "12");
    // Pass 0 checks values that have only lived in memory. At its end the same values are set with
    // a file open and reloaded, so pass 1 checks what the loader made of them.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(PlayerPrefs::GetInt("s", -1), -1);
        EXPECT_EQ(PlayerPrefs::GetInt("f", -1), -1);
        EXPECT_EQ(PlayerPrefs::GetFloat("i", -1.f), -1.f);
        EXPECT_EQ(PlayerPrefs::GetFloat("s", -1.f), -1.f);
        EXPECT_EQ(PlayerPrefs::GetString("i", "d"), "d");
        EXPECT_EQ(PlayerPrefs::GetString("f", "d"), "d");
        EXPECT_EQ(PlayerPrefs::GetInt("missing", 42), 42);
        // HasKey ignores the type, so a key can exist while a read of another type still gives the
        // default.
        EXPECT_TRUE(PlayerPrefs::HasKey("s"));
        // Same checks after the values went through a file.
        if (pass == 0) {
            PlayerPrefs::Open(file);
            PlayerPrefs::SetInt("i", 5);
            PlayerPrefs::SetFloat("f", 1.5f);
            PlayerPrefs::SetString("s", "12");
            Restart();
        }
    }
}

TEST_F(PlayerPrefsTest, SettingAKeyToAnotherTypeReplacesIt) {
    PlayerPrefs::SetInt("k", 3);
    // 3 and 3.f are equal as numbers, yet the stored type must change: afterwards the int read
    // misses and the float read succeeds.
    PlayerPrefs::SetFloat("k", 3.f);
    EXPECT_EQ(PlayerPrefs::GetInt("k", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetFloat("k"), 3.f);
}

TEST_F(PlayerPrefsTest, DirtyOnlyOnRealChanges) {
    PlayerPrefs::Open(file);
    EXPECT_FALSE(PlayerPrefs::IsDirty());
    PlayerPrefs::SetInt("i", 1);
    PlayerPrefs::SetFloat("f", -0.0f);
    PlayerPrefs::SetString("s", "x");
    EXPECT_TRUE(PlayerPrefs::IsDirty());
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_FALSE(PlayerPrefs::IsDirty());

    // Storing the value a key already has, or deleting a key that is not there, must not cause
    // another write.
    PlayerPrefs::SetInt("i", 1);
    PlayerPrefs::SetFloat("f", -0.0f);
    PlayerPrefs::SetString("s", "x");
    PlayerPrefs::DeleteKey("absent");
    EXPECT_FALSE(PlayerPrefs::IsDirty());

    PlayerPrefs::SetFloat("f", 0.0f);  // equal by ==, yet a different value to keep
    EXPECT_TRUE(PlayerPrefs::IsDirty());
    // Hands the write off, and the dirty flag drops at once, without waiting for the file to be
    // finished.
    PlayerPrefs::SaveIfDirty();
    EXPECT_FALSE(PlayerPrefs::IsDirty());
    // The sign bit shows that 0.0f really replaced the stored -0.0f, which == could not tell.
    EXPECT_FALSE(std::signbit(PlayerPrefs::GetFloat("f", 1.f)));

    PlayerPrefs::DeleteKey("i");
    EXPECT_TRUE(PlayerPrefs::IsDirty());
    // The first DeleteAll removes the keys left after "i" and is saved. The second finds an empty
    // store, changes nothing and so must leave it clean.
    PlayerPrefs::DeleteAll();
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::IsDirty());
}

TEST_F(PlayerPrefsTest, DeletesPersist) {
    PlayerPrefs::Open(file);
    PlayerPrefs::SetInt("keep", 1);
    PlayerPrefs::SetInt("drop", 2);
    Restart();
    // The deletion is made in a fresh session, on a key that came from the file, so it must be
    // written out to hold after the next restart.
    PlayerPrefs::DeleteKey("drop");
    Restart();
    EXPECT_TRUE(PlayerPrefs::HasKey("keep"));
    EXPECT_FALSE(PlayerPrefs::HasKey("drop"));
    PlayerPrefs::DeleteAll();
    Restart();
    EXPECT_FALSE(PlayerPrefs::HasKey("keep"));
    // An emptied store is written as an empty object and the file is kept. Its contents replace
    // the earlier save, so the deleted keys do not come back.
    EXPECT_EQ(ReadFile(file), "{}\n");
}

TEST_F(PlayerPrefsTest, WorksInMemoryWithoutAFile) {
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetString("b", "two");
    EXPECT_EQ(PlayerPrefs::GetInt("a"), 1);
    EXPECT_EQ(PlayerPrefs::GetString("b"), "two");
    EXPECT_TRUE(PlayerPrefs::FilePath().empty());
    EXPECT_FALSE(PlayerPrefs::Save()) << "nothing was written, so it must not report success";
    // With no file open there is nowhere to write, so the change stays pending and the dirty flag
    // stays set.
    PlayerPrefs::SaveIfDirty();
    EXPECT_TRUE(PlayerPrefs::IsDirty());
    PlayerPrefs::ResetForTests();
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    EXPECT_FALSE(PlayerPrefs::IsDirty());
}

TEST_F(PlayerPrefsTest, OpenCreatesFoldersAndRemembersThePath) {
    PlayerPrefs::Open(file);
    EXPECT_EQ(PlayerPrefs::FilePath(), file);
    // The folders are there right after Open, before anything has been saved.
    EXPECT_TRUE(std::filesystem::is_directory(file.parent_path()));
    PlayerPrefs::SetInt("a", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    // A finished save leaves no temp file beside the real one.
    EXPECT_FALSE(std::filesystem::exists(AtomicFile::TempPath(file)));
    PlayerPrefs::Close();
    EXPECT_TRUE(PlayerPrefs::FilePath().empty());
}

TEST_F(PlayerPrefsTest, ReopeningAnotherFileSavesTheFirst) {
    const auto other = dir.Path() / "other.json";
    PlayerPrefs::Open(file);
    PlayerPrefs::SetInt("first", 1);
    // Opening a second file first writes the pending changes of the current one, then starts from
    // the second file's contents, so "first" must not carry over.
    PlayerPrefs::Open(other);
    EXPECT_FALSE(PlayerPrefs::HasKey("first"));
    PlayerPrefs::Open(file);
    EXPECT_EQ(PlayerPrefs::GetInt("first"), 1);
}

TEST_F(PlayerPrefsTest, BackupHoldsThePreviousSave) {
    SaveTwoGenerations();
    // Parses the backup directly, because opening preferences would load the main file. After the
    // two saves the backup holds v=1 and the main file v=2.
    const JsonParseResult backup = ParseJson(ReadFile(AtomicFile::BackupPath(file)), "bak");
    ASSERT_TRUE(backup.value) << backup.error;
    EXPECT_EQ((*backup.value)["v"], 1);
    PlayerPrefs::Open(file);
    EXPECT_EQ(PlayerPrefs::GetInt("v"), 2);
}

// One kind of damage: `content` overwrites the main file, and `expectedInWarning` is the part of
// the log that must say what was wrong, with line and column where parsing failed.
struct CorruptCase {
    const char* name;
    const char* content;
    const char* expectedInWarning;
};

TEST_F(PlayerPrefsTest, CorruptMainRecoversFromBackupAndIsKept) {
    // The truncated text ends after the 8 characters of its third line, so the parser reports 3:9.
    // The array and the number are valid JSON and are refused for not being an object, so their
    // warnings name the type found instead of a position.
    const CorruptCase cases[] = {
        {"truncated", "{\n  \"name\": \"first\",\n  \"v\": 2", "prefs.json:3:9: "},
        {"garbage", "\x01\x02 not json", "prefs.json:1:1: "},
        {"empty", "", "prefs.json:1:1: "},
        {"array", "[1, 2, 3]", "top level is array, expected an object"},
        {"number", "17", "top level is number, expected an object"},
    };
    for (const CorruptCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the main file, the backup and the ".corrupt" copy of the previous case, so that
        // none of them can satisfy this case's checks.
        std::filesystem::remove_all(file.parent_path());
        SaveTwoGenerations();
        WriteFile(file, c.content);
        // Created after the setup, so the expectations below are about what Open logs.
        LogCapture capture;
        PlayerPrefs::Open(file);
        EXPECT_TRUE(capture.Contains(file.string())) << "warning must name the file";
        EXPECT_TRUE(capture.Contains(c.expectedInWarning));
        EXPECT_TRUE(capture.Contains("recovered 2 keys from " + AtomicFile::BackupPath(file).string()));
        EXPECT_EQ(PlayerPrefs::GetInt("v"), 1);
        EXPECT_EQ(PlayerPrefs::GetString("name"), "first");
        // The damaged bytes are set aside unchanged, so whatever they still hold is not lost when
        // the main file is written again.
        EXPECT_EQ(ReadFile(WithSuffix(file, ".corrupt")), c.content);
        EXPECT_TRUE(PlayerPrefs::IsDirty()) << "recovered values should be written back";
        PlayerPrefs::SetInt("v", 3);
        ASSERT_TRUE(PlayerPrefs::Save());
        // The good backup must not be replaced by the bad main file.
        EXPECT_NE(ReadFile(AtomicFile::BackupPath(file)).find("\"v\": 1"), std::string::npos);
        // After the save, the main file must load by itself with v=3, while the backup still has
        // the older v=1.
        Restart();
        EXPECT_EQ(PlayerPrefs::GetInt("v"), 3);
        PlayerPrefs::ResetForTests();
    }
}

TEST_F(PlayerPrefsTest, OversizedMainIsNotReadAndRecoversFromBackup) {
    SaveTwoGenerations();
    // One byte over the limit is enough to be refused. The file grows by zero bytes after the old
    // text, but the expected warning is about its size.
    std::filesystem::resize_file(file, kMaxTextFileBytes + 1);  // sparse: no disk used
    LogCapture capture;
    PlayerPrefs::Open(file);
    EXPECT_TRUE(capture.Contains("larger than"));
    EXPECT_EQ(PlayerPrefs::GetInt("v"), 1);
    EXPECT_TRUE(std::filesystem::exists(WithSuffix(file, ".corrupt")));
}

TEST_F(PlayerPrefsTest, MissingMainRecoversFromBackup) {
    SaveTwoGenerations();
    // A missing main file counts as a first run only if there is no backup either. Here the backup
    // from the first save supplies v=1.
    std::filesystem::remove(file);
    LogCapture capture;
    PlayerPrefs::Open(file);
    EXPECT_EQ(PlayerPrefs::GetInt("v"), 1);
    EXPECT_TRUE(capture.Contains("recovered"));
}

TEST_F(PlayerPrefsTest, BothCorruptStartsEmptyAndKeepsTheMainFile) {
    SaveTwoGenerations();
    // Both texts stop too early, and the warnings point just past their ends: the main file has 8
    // characters, giving 1:9, and the backup has 6, giving 1:7.
    WriteFile(file, "{\"v\": 2,");
    WriteFile(AtomicFile::BackupPath(file), "{\"v\": ");
    LogCapture capture;
    PlayerPrefs::Open(file);
    EXPECT_FALSE(PlayerPrefs::HasKey("v"));
    EXPECT_TRUE(capture.Contains("starting with empty preferences"));
    EXPECT_TRUE(capture.Contains("prefs.json:1:9: "));
    EXPECT_TRUE(capture.Contains("prefs.json.bak:1:7: "));
    EXPECT_EQ(ReadFile(WithSuffix(file, ".corrupt")), "{\"v\": 2,");
    PlayerPrefs::SetInt("fresh", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_EQ(ReadFile(WithSuffix(file, ".corrupt")), "{\"v\": 2,") << "a later save must not destroy it";
}

// With no main file, the unreadable backup is the only trace of earlier values. It is copied to
// its own ".corrupt" name, because a later save could replace it.
TEST_F(PlayerPrefsTest, CorruptBackupAloneIsKeptWhenStartingEmpty) {
    std::filesystem::create_directories(file.parent_path());
    WriteFile(AtomicFile::BackupPath(file), "nonsense");
    PlayerPrefs::Open(file);
    EXPECT_FALSE(PlayerPrefs::HasKey("v"));
    EXPECT_EQ(ReadFile(WithSuffix(AtomicFile::BackupPath(file), ".corrupt")), "nonsense");
}

// Neither a main file nor a backup is the normal state of a new install, so it must log nothing
// and leave nothing to save.
TEST_F(PlayerPrefsTest, FirstRunIsQuiet) {
    LogCapture capture;
    PlayerPrefs::Open(file);
    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_FALSE(PlayerPrefs::IsDirty());
}

TEST_F(PlayerPrefsTest, UnsupportedValuesAreSkippedAndTheRestLoads) {
    std::filesystem::create_directories(file.parent_path());
    // The numbers sit at the type limits: 5000000000 and -2147483649 do not fit an int, 1e300 is
    // beyond FLT_MAX, and 2147483647 is exactly INT_MAX and must load.
    WriteFile(file, R"({"a": 1, "arr": [1, 2], "obj": {"x": 1}, "flag": true, "nothing": null,
        "tooBig": 5000000000, "tooSmall": -2147483649, "huge": 1e300, "s": "x", "f": 1.5, "u": 2147483647})");
    LogCapture capture;
    PlayerPrefs::Open(file);
    EXPECT_EQ(PlayerPrefs::GetInt("a"), 1);
    EXPECT_EQ(PlayerPrefs::GetString("s"), "x");
    EXPECT_EQ(PlayerPrefs::GetFloat("f"), 1.5f);
    EXPECT_EQ(PlayerPrefs::GetInt("u"), INT_MAX);
    for (const char* key : {"arr", "obj", "flag", "nothing", "tooBig", "tooSmall", "huge"}) {
        EXPECT_FALSE(PlayerPrefs::HasKey(key)) << key;
        // Exactly one warning for each skipped key, so the log names all the losses without
        // repeating them.
        EXPECT_EQ(capture.Count(std::string("skipping key \"") + key + "\""), 1u) << key;
    }
    // The file stays in place, since its readable keys are the newest save, and a copy is kept.
    EXPECT_EQ(ReadFile(WithSuffix(file, ".corrupt")), ReadFile(file));
}

// As the game declares its keys: a value of another type is damage, not an absent key.
PrefsSchema LevelAndCoins() {
    PrefsSchema schema;
    // The ranges apply when an int is read. They do not make an out-of-range number count as
    // damage, which is left to values of the wrong type.
    schema.Int("LEVEL", 0, INT_MAX).Int("COINS", 0, INT_MAX).String("name");
    return schema;
}

TEST_F(PlayerPrefsTest, WrongTypedKeyIsRecoveredFromTheBackupWhichSurvivesTheNextSave) {
    // All of these are valid JSON, so the file parses and only the declared type exposes the
    // damage. 7.0 is refused although it equals 7, since the decimal point marks a float, and
    // 99999999999 is too large for an int.
    const char* damagedLevels[] = {"\"seven\"", "3.5",  "true",        "null", "[]",
                                   "{}",        "1e30", "99999999999", "7.0"};
    for (const char* level : damagedLevels) {
        SCOPED_TRACE(level);
        std::filesystem::remove_all(file.parent_path());
        std::filesystem::create_directories(file.parent_path());
        const std::string damaged = std::string("{\"LEVEL\": ") + level + ", \"COINS\": 500}";
        WriteFile(AtomicFile::BackupPath(file), R"({"LEVEL": 7, "COINS": 500})");
        WriteFile(file, damaged);
        // The schema must be set before Open, because it is during loading that a wrong type is
        // recognized as damage and looked up in the backup.
        PlayerPrefs::SetSchema(LevelAndCoins());
        LogCapture capture;
        PlayerPrefs::Open(file);
        // Recovery works key by key: LEVEL comes from the backup, while the readable keys of the
        // main file stay in use.
        EXPECT_EQ(PlayerPrefs::GetInt("LEVEL"), 7);
        EXPECT_EQ(PlayerPrefs::GetInt("COINS"), 500);
        EXPECT_TRUE(capture.Contains("skipping key \"LEVEL\": expected an int"));
        EXPECT_TRUE(
            capture.Contains("recovered key \"LEVEL\" from " + AtomicFile::BackupPath(file).string()));
        EXPECT_EQ(ReadFile(WithSuffix(file, ".corrupt")), damaged);
        EXPECT_TRUE(PlayerPrefs::IsDirty()) << "the repaired values should be written soon";

        // Play one level: the save must not rotate the damaged file over the good backup.
        PlayerPrefs::SetInt("LEVEL", 8);
        ASSERT_TRUE(PlayerPrefs::Save());
        // The save writes LEVEL 8 to the main file while the backup keeps 7. Rotating as usual
        // would have put the damaged text there and lost the last good LEVEL.
        EXPECT_NE(ReadFile(AtomicFile::BackupPath(file)).find("\"LEVEL\": 7"), std::string::npos);
        EXPECT_EQ(ReadFile(WithSuffix(file, ".corrupt")), damaged) << "a save must not touch the kept copy";
        Restart();
        EXPECT_EQ(PlayerPrefs::GetInt("LEVEL"), 8);
        // Now the main file is a good save again, so the next save keeps it as the backup.
        PlayerPrefs::SetInt("LEVEL", 9);
        ASSERT_TRUE(PlayerPrefs::Save());
        // Normal rotation is back: the main file now holds 9 and the backup 8.
        EXPECT_NE(ReadFile(AtomicFile::BackupPath(file)).find("\"LEVEL\": 8"), std::string::npos);
        PlayerPrefs::ResetForTests();
    }
}

TEST_F(PlayerPrefsTest, DamagedKeyWithoutAReadableBackupReadsAsItsDefault) {
    // Four ways in which the backup cannot supply LEVEL; a null pointer means that no backup is
    // written. COINS is 40 in the backups and 500 in the main file, so taking the wrong file's
    // value would show.
    const std::pair<const char*, const char*> backups[] = {
        {"no backup", nullptr},
        {"backup without the key", R"({"COINS": 40})"},
        {"backup damaged the same way", R"({"LEVEL": "six", "COINS": 40})"},
        {"unparsable backup", R"({"LEVEL": 6, )"},
    };
    for (const auto& [name, backup] : backups) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(file.parent_path());
        std::filesystem::create_directories(file.parent_path());
        if (backup) WriteFile(AtomicFile::BackupPath(file), backup);
        // Two declared keys are damaged here, LEVEL holding a string and "name" holding a number,
        // while COINS is readable.
        WriteFile(file, R"({"LEVEL": "seven", "COINS": 500, "name": 12})");
        PlayerPrefs::SetSchema(LevelAndCoins());
        LogCapture capture;
        PlayerPrefs::Open(file);
        EXPECT_EQ(PlayerPrefs::GetInt("LEVEL", -1), -1);
        EXPECT_EQ(PlayerPrefs::GetString("name", "none"), "none");
        EXPECT_EQ(PlayerPrefs::GetInt("COINS"), 500) << "the readable keys of the main file are kept";
        EXPECT_TRUE(capture.Contains("no readable value for key \"LEVEL\""));
        ASSERT_TRUE(PlayerPrefs::Save());
        // The backup must be byte for byte what it was before the save. Where there was none,
        // "<missing>" from ReadFile confirms that the save did not create one out of the damaged
        // file.
        EXPECT_EQ(ReadFile(AtomicFile::BackupPath(file)), backup ? backup : "<missing>")
            << "the damaged file is never rotated into the backup";
        PlayerPrefs::ResetForTests();
    }
}

TEST_F(PlayerPrefsTest, DeclaredIntsReadWithinTheirRange) {
    std::filesystem::create_directories(file.parent_path());
    // LEVEL and COINS are below their declared minimum and read as 0. "free" is not in the schema,
    // so no range applies and it reads as -9.
    WriteFile(file, R"({"LEVEL": -5, "COINS": -2147483648, "free": -9})");
    PrefsSchema schema = LevelAndCoins();
    schema.Int("capped", 0, 10);
    PlayerPrefs::SetSchema(schema);
    PlayerPrefs::Open(file);
    const std::pair<const char*, int> reads[] = {{"LEVEL", 0}, {"COINS", 0}, {"free", -9}};
    for (const auto& [key, value] : reads) EXPECT_EQ(PlayerPrefs::GetInt(key), value) << key;
    // The range holds for values set at run time too: 11 is read back as the maximum, 10.
    PlayerPrefs::SetInt("capped", 11);
    EXPECT_EQ(PlayerPrefs::GetInt("capped"), 10);
    EXPECT_FALSE(std::filesystem::exists(WithSuffix(file, ".corrupt")))
        << "a number out of range is not damage";
}

TEST_F(PlayerPrefsTest, StaleTempFileIsIgnored) {
    PlayerPrefs::Open(file);
    PlayerPrefs::SetInt("v", 5);
    PlayerPrefs::Close();
    // Looks like the remains of a write that was cut off. Open must take v=5 from the main file,
    // and the next save must succeed although this temp file is in the way.
    WriteFile(AtomicFile::TempPath(file), "{\"v\": 6, half writ");
    PlayerPrefs::Open(file);
    EXPECT_EQ(PlayerPrefs::GetInt("v"), 5);
    PlayerPrefs::SetInt("v", 7);
    EXPECT_TRUE(PlayerPrefs::Save());
    Restart();
    EXPECT_EQ(PlayerPrefs::GetInt("v"), 7);
}

TEST_F(PlayerPrefsTest, FailedSaveIsReportedAndStaysDirty) {
    // A regular file where the folder should be: neither the folder nor the file can be made.
    const auto blocker = dir.Path() / "blocker";
    WriteFile(blocker, "x");
    const auto blocked = blocker / "prefs.json";
    LogCapture capture;
    // Opening a path that cannot be created still gives a working store: values can be set and
    // read, and only saving fails.
    PlayerPrefs::Open(blocked);
    PlayerPrefs::SetInt("a", 1);
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_TRUE(PlayerPrefs::IsDirty());
    EXPECT_EQ(PlayerPrefs::GetInt("a"), 1);
    EXPECT_TRUE(capture.Contains("could not save " + blocked.string()));

    // The per-frame save retries quietly instead of flooding the log.
    capture.Clear();
    // 200 calls in quick succession stand for frames after a failed save. The failure was logged
    // once already, so these must add no further line.
    for (int frame = 0; frame < 200; ++frame) PlayerPrefs::SaveIfDirty();
    EXPECT_EQ(capture.Count("could not save"), 0u);

    // Close is the last chance to write, so this is where the changes are reported as lost instead
    // of staying pending.
    EXPECT_FALSE(PlayerPrefs::Close());
    EXPECT_TRUE(capture.Contains("unsaved changes to " + blocked.string() + " are lost"));
}

TEST_F(PlayerPrefsTest, SaveFailuresAreCountedOncePerStreakWithTheirReason) {
    std::filesystem::create_directories(file);  // a folder where the file should be
    PlayerPrefs::Open(file);
    EXPECT_TRUE(PlayerPrefs::SaveFailure().empty());
    PlayerPrefs::SetInt("a", 1);
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_FALSE(PlayerPrefs::Save());
    // Two failed saves in a row with no success between them count as one streak.
    EXPECT_EQ(PlayerPrefs::SaveFailureStreaks(), 1);
    EXPECT_NE(PlayerPrefs::SaveFailure().find(file.string() + ": "), std::string::npos)
        << PlayerPrefs::SaveFailure();
    EXPECT_NE(PlayerPrefs::SaveFailure().find("Is a directory"), std::string::npos)
        << PlayerPrefs::SaveFailure();

    // With the folder gone, the next Save succeeds, which clears the failure text and ends the
    // streak. The folder is then put back to make saving fail anew.
    std::filesystem::remove_all(file);
    EXPECT_TRUE(PlayerPrefs::Save());
    EXPECT_TRUE(PlayerPrefs::SaveFailure().empty());
    std::filesystem::remove(file);
    std::filesystem::create_directories(file);
    PlayerPrefs::SetInt("a", 2);
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_EQ(PlayerPrefs::SaveFailureStreaks(), 2) << "failing anew after a good save is a new streak";
    EXPECT_FALSE(PlayerPrefs::Close());
    std::filesystem::remove_all(file);
}

TEST_F(PlayerPrefsTest, NonFiniteFloatsAreRefused) {
    PlayerPrefs::SetFloat("f", 2.f);
    LogCapture capture;
    // JSON has no way to write NaN or infinity. A refused value leaves the key as it was: "f"
    // keeps 2, and "g" is not created at all. Each of the three refused calls logs one warning.
    PlayerPrefs::SetFloat("f", NAN);
    PlayerPrefs::SetFloat("g", INFINITY);
    PlayerPrefs::SetFloat("g", -INFINITY);
    EXPECT_EQ(PlayerPrefs::GetFloat("f"), 2.f);
    EXPECT_FALSE(PlayerPrefs::HasKey("g"));
    EXPECT_EQ(capture.Count("non-finite"), 3u);
}

TEST_F(PlayerPrefsTest, InvalidUtf8IsReplacedSoTheFileStaysValid) {
    PlayerPrefs::Open(file);
    LogCapture capture;
    const std::string badKey = "bad\xff";
    // Three kinds of bad bytes: a lead byte followed by "(" instead of a continuation byte, an
    // encoded surrogate, and a four-byte sequence that lacks its last byte.
    PlayerPrefs::SetString(badKey, "ok \xc3\x28 \xed\xa0\x80 \xf0\x9f\x98");
    PlayerPrefs::SetString("good", "fine");
    // One warning for the key and one for its value; the valid pair adds none.
    EXPECT_EQ(capture.Count("not valid UTF-8"), 2u);
    ASSERT_TRUE(PlayerPrefs::Save());
    // EF BF BD is U+FFFD, the replacement character. The stray lead byte becomes one of them and
    // "(" survives, while the surrogate and the cut-off sequence become three each, one per byte.
    const std::string expected =
        "ok \xEF\xBF\xBD( \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD "
        "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD";
    // Lookups repair the key in the same way, so the raw key still finds its value, both before
    // and after the restart. The repaired spelling names the same entry.
    EXPECT_EQ(PlayerPrefs::GetString(badKey), expected);
    Restart();
    EXPECT_EQ(PlayerPrefs::GetString(badKey), expected);
    EXPECT_EQ(PlayerPrefs::GetString("bad\xEF\xBF\xBD"), expected);
    EXPECT_EQ(PlayerPrefs::GetString("good"), "fine");
}

// A file write held at a gate until the test lets it through, recording what it was handed.
class GatedWriter {
  public:
    // The lambda keeps a pointer to this object, so the gate must outlive the writes made through
    // it.
    PlayerPrefs::FileWriter Writer() {
        return [this](const std::filesystem::path& target, std::string_view content, bool keepBackup,
                      std::string* error) {
            std::unique_lock lock(mutex_);
            // Recorded before waiting, so a test can see that a write has arrived while it is
            // still held. The view is copied into a string, since it need not stay valid after the
            // call.
            contents_.emplace_back(content);
            changed_.notify_all();
            // Waiting releases the mutex, which lets the test thread call the other methods
            // meanwhile. Once opened, the gate stays open and later writes pass straight through.
            changed_.wait(lock, [this] { return open_; });
            // Checked after the gate, so a reason set while a write is held still makes that write
            // fail.
            if (!failWith_.empty()) {
                *error = target.string() + ": " + failWith_;
                return false;
            }
            // Runs with the mutex still held, so Contents() called during this write returns after
            // it has finished.
            return AtomicFile::Write(target, content, keepBackup, error);
        };
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void FailWith(std::string reason) {
        std::lock_guard lock(mutex_);
        failWith_ = std::move(reason);
    }
    // Counts writes that have reached the gate, including those still held there or made to fail,
    // so returning does not mean that a file exists.
    void WaitForWrites(size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return contents_.size() >= count; });
    }
    std::vector<std::string> Contents() {
        std::lock_guard lock(mutex_);
        return contents_;
    }

  private:
    // Guards the three fields below the condition variable, which are shared by the test thread
    // and whichever thread does the writing.
    std::mutex mutex_;
    // Serves two different conditions, the gate opening and a write arriving, hence notify_all
    // rather than notify_one.
    std::condition_variable changed_;
    bool open_ = false;
    std::string failWith_;
    std::vector<std::string> contents_;
};

TEST_F(PlayerPrefsTest, FrameSaveReturnsWhileTheWriteIsStillUnderWay) {
    GatedWriter gate;
    PlayerPrefs::SetFileWriterForTests(gate.Writer());
    PlayerPrefs::Open(file);
    PlayerPrefs::SetInt("coins", 1);
    PlayerPrefs::SaveIfDirty();  // returns with the write held at the gate
    // Without this the checks below could run before the write has started. That SaveIfDirty
    // returned at all shows the write runs on another thread, because the gate is still closed.
    gate.WaitForWrites(1);
    EXPECT_FALSE(PlayerPrefs::IsDirty()) << "the change is on its way";
    EXPECT_FALSE(std::filesystem::exists(file));

    // While the first write waits, later frames queue snapshots; only the newest is written.
    PlayerPrefs::SetInt("coins", 2);
    PlayerPrefs::SaveIfDirty();
    PlayerPrefs::SetInt("coins", 3);
    PlayerPrefs::SaveIfDirty();
    gate.Open();
    EXPECT_TRUE(PlayerPrefs::Close()) << "Close waits for the writes and reports them good";
    const std::vector<std::string> written = gate.Contents();
    // Three saves were asked for but two are written: coins=1, which was already at the gate, and
    // coins=3, which replaced the waiting snapshot with coins=2.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_NE(written[0].find("\"coins\": 1"), std::string::npos) << written[0];
    EXPECT_NE(written[1].find("\"coins\": 3"), std::string::npos) << written[1];
    PlayerPrefs::Open(file);
    EXPECT_EQ(PlayerPrefs::GetInt("coins"), 3);
}

TEST_F(PlayerPrefsTest, FailedBackgroundSaveIsToldRetriedAndLostOnlyAtClose) {
    GatedWriter gate;
    gate.FailWith("write: No space left on device");
    // The gate is opened beforehand, so the write fails at once instead of being held.
    gate.Open();
    PlayerPrefs::SetFileWriterForTests(gate.Writer());
    PlayerPrefs::Open(file);
    LogCapture capture;
    PlayerPrefs::SetInt("coins", 5);
    PlayerPrefs::SaveIfDirty();
    // The failure happens in the background, so its result must be in before the counters and the
    // dirty flag are checked.
    PlayerPrefs::WaitForSaves();
    EXPECT_EQ(PlayerPrefs::SaveFailureStreaks(), 1);
    EXPECT_EQ(PlayerPrefs::SaveFailure(), file.string() + ": write: No space left on device");
    EXPECT_TRUE(PlayerPrefs::IsDirty()) << "the failed change is due again";
    EXPECT_EQ(capture.Count("could not save"), 1u);

    // Within the retry delay the frame does not try again.
    for (int frame = 0; frame < 50; ++frame) PlayerPrefs::SaveIfDirty();
    PlayerPrefs::WaitForSaves();
    // Still the one write from before the loop: none of the 50 calls reached the writer.
    EXPECT_EQ(gate.Contents().size(), 1u);

    std::string failure;
    EXPECT_FALSE(PlayerPrefs::Close(&failure));
    EXPECT_EQ(failure, file.string() + ": write: No space left on device");
    EXPECT_TRUE(capture.Contains("unsaved changes to " + file.string() + " are lost"));
}

// Also the threshold in WriteInProgress: a complete save holds this many padding characters plus
// the JSON around them, so a smaller file cannot be complete.
constexpr size_t kPaddingBytes = 1024 * 1024;

// Child: saves k = 0, 1, 2, ... forever, reporting each i on the pipe once Save has returned.
[[noreturn]] void SaveForever(const std::filesystem::path& file, int reportFd) {
    // The forked child inherits a copy of the parent's preferences state, so it starts from a
    // clean one.
    PlayerPrefs::ResetForTests();
    PlayerPrefs::Open(file);
    // Padding makes each write long enough for kills to land inside it.
    PlayerPrefs::SetString("padding", std::string(kPaddingBytes, 'p'));
    for (int i = 0; i < 1000000; ++i) {
        PlayerPrefs::SetInt("k", i);
        // _exit ends the child without running the test program's own cleanup a second time. The
        // codes 2 and 3 tell a failed save from a failed report when the parent prints the status.
        if (!PlayerPrefs::Save()) ::_exit(2);
        if (::write(reportFd, &i, sizeof i) != sizeof i) ::_exit(3);
    }
    ::_exit(0);
}

// Reads reports until `wanted` have arrived; returns the last one, or -1.
int ReadReports(int fd, int wanted, int last) {
    for (int got = 0; got < wanted;) {
        pollfd poller{fd, POLLIN, 0};
        // Waits at most 10 seconds for each report, so a stuck child ends the loop instead of
        // hanging the test.
        if (::poll(&poller, 1, 10000) <= 0) break;
        int value = 0;
        if (::read(fd, &value, sizeof value) != sizeof value) break;
        last = value;
        ++got;
    }
    return last;
}

// Collects the reports sent between the last counted one and the kill. It must run after the child
// is dead and the parent has closed its own write end, since otherwise the last read would block
// instead of seeing the end of the pipe.
int DrainReports(int fd, int last) {
    int value = 0;
    while (::read(fd, &value, sizeof value) == sizeof value) last = value;
    return last;
}

// True while some file in the folder is shorter than a full save: one is being written.
bool WriteInProgress(const std::filesystem::path& folder) {
    // The child creates and renames files during this walk, so a file may vanish before its size
    // is read. The error code overloads turn that into a skipped entry, and a missing folder into
    // an empty walk.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const uintmax_t size = std::filesystem::file_size(entry.path(), ec);
        if (!ec && size < kPaddingBytes) return true;
    }
    return false;
}

// Spins until a write is under way, so the kill lands inside it rather than between saves.
void WaitForWriteInProgress(const std::filesystem::path& folder) {
    // If no unfinished file is seen within 5 seconds, the function returns anyway and the kill
    // simply lands wherever the child happens to be.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!WriteInProgress(folder) && std::chrono::steady_clock::now() < deadline) {
    }
}

struct KillPoint {
    int reportsBeforeKill;
    int extraMicroseconds;  // -1: kill as soon as a file is seen half written
};

TEST_F(PlayerPrefsTest, WriterKilledMidSaveLeavesAGoodFile) {
    // The first five points aim at a write in progress. The others wait a fixed time after the
    // last counted report, so that kills also land at other stages of a save.
    const KillPoint points[] = {{1, -1},  {2, -1},   {3, -1},   {5, -1},   {8, -1},  {1, 0},
                                {1, 900}, {2, 1700}, {3, 3500}, {4, 1200}, {6, 200}, {10, 5200}};
    int round = 0;
    for (const KillPoint& point : points) {
        SCOPED_TRACE("kill after " + std::to_string(point.reportsBeforeKill) + " saves + " +
                     std::to_string(point.extraMicroseconds) + "us");
        // A new folder for each round keeps the files of a killed writer from affecting the next
        // one.
        const auto roundFile = dir.Path() / ("round" + std::to_string(round++)) / "prefs.json";
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            SaveForever(roundFile, fds[1]);
        }
        ::close(fds[1]);
        int last = ReadReports(fds[0], point.reportsBeforeKill, -1);
        if (point.extraMicroseconds < 0) {
            WaitForWriteInProgress(roundFile.parent_path());
        } else {
            ::usleep(static_cast<useconds_t>(point.extraMicroseconds));
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        last = DrainReports(fds[0], last);
        ::close(fds[0]);
        // A child that left through _exit was not killed mid-save, so the round would prove
        // nothing.
        ASSERT_TRUE(WIFSIGNALED(status)) << "child exited early with " << WEXITSTATUS(status);
        ASSERT_GE(last, 0) << "child never completed a save";

        // Parses the main file directly, before Open gets the chance to recover from the backup
        // and hide a broken one.
        const JsonParseResult onDisk = ParseJson(ReadFile(roundFile), roundFile.string());
        ASSERT_TRUE(onDisk.value) << onDisk.error;
        LogCapture capture;
        PlayerPrefs::Open(roundFile);
        const int k = PlayerPrefs::GetInt("k", -1);
        // A number is reported after its save has returned, so the file cannot be older than the
        // last report. It may be one newer, if the kill came between finishing a save and
        // reporting it: with last = 5, k is 5 or 6.
        EXPECT_GE(k, last);
        EXPECT_LE(k, last + 1);
        EXPECT_EQ(PlayerPrefs::GetString("padding").size(), kPaddingBytes);
        EXPECT_EQ(capture.Count("PlayerPrefs"), 0u) << "a clean load needs no recovery";
        PlayerPrefs::ResetForTests();
    }
}

}  // namespace
}  // namespace engine
