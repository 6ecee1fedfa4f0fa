// A fresh folder under the system temp dir for one test, removed with everything in it after.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace engine::test {

class ScopedTempDir {
  public:
    explicit ScopedTempDir(const std::string& tag) {
        static std::atomic<int> counter{0};
        // ctest runs tests as parallel processes, so the pid keeps names apart.
        path = std::filesystem::temp_directory_path() /
               ("tg_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScopedTempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    const std::filesystem::path& Path() const { return path; }

  private:
    std::filesystem::path path;
};

}  // namespace engine::test
