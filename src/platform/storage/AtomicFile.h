// Crash-safe file replacement: a reader sees either the old or the new content, never a mix.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

class AtomicFile {
  public:
    // Writes <file>.tmp, fsyncs it, optionally keeps the current file as <file>.bak, renames the
    // temp over the file and fsyncs the folder. On failure the old file is untouched and error
    // (if given) says what went wrong, naming the file.
    static bool Write(const std::filesystem::path& file, std::string_view content, bool keepBackup,
                      std::string* error);

    static std::filesystem::path TempPath(const std::filesystem::path& file);
    static std::filesystem::path BackupPath(const std::filesystem::path& file);
};

}  // namespace engine
