// Key-value player preferences (int, float, string) kept as one JSON object in a file.
// Main-thread use. Without Open it works purely in memory. The per-frame save hands a snapshot
// to a writer thread, so a frame never waits for the disk; Save and Close wait.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/storage/PrefsSchema.h"

namespace engine {

class PlayerPrefs {
  public:
    // The game's keys, declared before Open and kept across Close. A value that cannot be read as
    // its key's type marks the file damaged; an int outside its key's range reads as the nearest bound.
    static void SetSchema(PrefsSchema schema);
    // Closes any open file first (saving it if dirty), then loads `file`, recovering from
    // <file>.bak when it is missing or unreadable. An unreadable file is kept as <file>.corrupt.
    // A file that parses but holds damaged values is kept too (copied), its damaged keys take the
    // backup's readable values, and the next save leaves the good backup in place.
    static void Open(const std::filesystem::path& file);
    // Waits for the writer, saves if anything is still unsaved, then forgets every value and the
    // path. False when that save failed, so changes were lost (logged, and told in `failure` if
    // given, with the file name and reason).
    static bool Close(std::string* failure = nullptr);
    static void ResetForTests();
    // Replaces the file write (AtomicFile::Write) until ResetForTests, to slow it down or fail it.
    using FileWriter = std::function<bool(const std::filesystem::path& file, std::string_view content,
                                          bool keepBackup, std::string* error)>;
    static void SetFileWriterForTests(FileWriter write);

    // A key holding another type reads as the default.
    static int GetInt(const std::string& key, int def = 0);
    static void SetInt(const std::string& key, int value);
    static float GetFloat(const std::string& key, float def = 0.f);
    // NaN and infinity cannot be stored in JSON: they are refused with a warning.
    static void SetFloat(const std::string& key, float value);
    static std::string GetString(const std::string& key, const std::string& def = "");
    // Invalid UTF-8 in keys or strings is replaced by U+FFFD (with a warning) so the file stays valid.
    static void SetString(const std::string& key, const std::string& value);

    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();

    // Writes now and waits until it is on disk; false when no file is open or the write failed
    // (logged with the file name).
    static bool Save();
    // Called every frame: hands changes to the writer thread without waiting for it; after a
    // failed save it retries at most once a second.
    static void SaveIfDirty();
    // Changes no save has taken yet; a background save that fails makes them dirty again.
    static bool IsDirty();
    // Why the last save failed (naming the file), or empty once a save has succeeded. This and
    // the streak count take the writer's news first.
    static const std::string& SaveFailure();
    // How many times saving has started to fail after working (or from the start).
    static int SaveFailureStreaks();
    // Blocks until every save handed over so far has finished and been reported.
    static void WaitForSaves();
    static std::filesystem::path FilePath();
};

}  // namespace engine
