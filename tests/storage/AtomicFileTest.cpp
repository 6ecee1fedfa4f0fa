// AtomicFile: replacement, backup generations, and a failed write leaving the old file alone.
#include <gtest/gtest.h>

#include "platform/json/Json.h"
#include "platform/storage/AtomicFile.h"
#include "support/ScopedTempDir.h"

namespace engine {
namespace {

// Writes short strings through AtomicFile::Write in a temporary folder, then looks at the target,
// its backup and its temp path to see what each write left behind. A file that can't be read comes
// back as "<missing>", so a comparison fails with a clear value.
std::string ReadFile(const std::filesystem::path& file) {
    return ReadTextFile(file, nullptr).value_or("<missing>");
}

TEST(AtomicFile, ReplacesContentAndKeepsThePreviousAsBackup) {
    test::ScopedTempDir dir("atomic");
    const auto file = dir.Path() / "save.json";
    std::string error;
    ASSERT_TRUE(AtomicFile::Write(file, "one", true, &error)) << error;
    EXPECT_FALSE(std::filesystem::exists(AtomicFile::BackupPath(file))) << "nothing to back up yet";
    ASSERT_TRUE(AtomicFile::Write(file, "two", true, &error)) << error;
    // The third write pushes "two" into the backup and "one" is gone: one older generation is
    // kept.
    ASSERT_TRUE(AtomicFile::Write(file, "three", true, &error)) << error;
    EXPECT_EQ(ReadFile(file), "three");
    EXPECT_EQ(ReadFile(AtomicFile::BackupPath(file)), "two");
    EXPECT_FALSE(std::filesystem::exists(AtomicFile::TempPath(file)));
    // Exactly the file and its backup; any other leftover would raise the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

TEST(AtomicFile, BackupCanBeSkipped) {
    test::ScopedTempDir dir("atomic");
    const auto file = dir.Path() / "save.json";
    ASSERT_TRUE(AtomicFile::Write(file, "one", false, nullptr));
    // By now there is a file to back up, so a missing backup is due to the flag.
    ASSERT_TRUE(AtomicFile::Write(file, "two", false, nullptr));
    EXPECT_EQ(ReadFile(file), "two");
    EXPECT_FALSE(std::filesystem::exists(AtomicFile::BackupPath(file)));
}

TEST(AtomicFile, FailedWriteLeavesTheOldFileAndNamesIt) {
    test::ScopedTempDir dir("atomic");
    const auto file = dir.Path() / "save.json";
    ASSERT_TRUE(AtomicFile::Write(file, "good", true, nullptr));
    // A folder where the temp file should go makes the write fail before anything is replaced.
    std::filesystem::create_directory(AtomicFile::TempPath(file));
    std::string error;
    EXPECT_FALSE(AtomicFile::Write(file, "new", true, &error));
    // rfind from position 0 returns 0 only if the message starts with this text.
    EXPECT_EQ(error.rfind(file.string() + ": create temp file:", 0), 0u) << error;
    EXPECT_EQ(ReadFile(file), "good");
}

}  // namespace
}  // namespace engine
