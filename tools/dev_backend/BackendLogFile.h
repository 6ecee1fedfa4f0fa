// Lines of the backend's own record, appended to DATA_DIR/backend.log: per-request detail that
// would flood the terminal (and a test's unread pipe) goes here instead of stdout.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

namespace dev_backend {

// A file past this at start is kept as backend.log.old and a new one begun; lines past it in a
// run are dropped, so a long-running backend cannot fill the disk.
inline constexpr std::uintmax_t kMaxBackendLogBytes = 16 << 20;

class BackendLogFile {
  public:
    explicit BackendLogFile(const std::filesystem::path& dataDir);
    ~BackendLogFile();
    BackendLogFile(const BackendLogFile&) = delete;
    BackendLogFile& operator=(const BackendLogFile&) = delete;

    // One line, written out at once; safe from any thread. A file that cannot be opened is
    // told once on stderr and the lines are dropped.
    void Append(const std::string& line);

  private:
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
    std::uintmax_t bytes_ = 0;
};

}  // namespace dev_backend
