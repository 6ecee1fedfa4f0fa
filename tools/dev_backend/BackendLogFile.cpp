/*
 * Opens backend.log once at construction, moving an overgrown one aside first, then appends
 * flushed lines under a mutex until the size counted in bytes_ would pass the limit.
 */
#include "dev_backend/BackendLogFile.h"

#include <cerrno>
#include <cstring>

namespace dev_backend {

BackendLogFile::BackendLogFile(const std::filesystem::path& dataDir) {
    const auto path = dataDir / "backend.log";
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > kMaxBackendLogBytes) {
        std::filesystem::rename(path, dataDir / "backend.log.old", ec);
    }
    file_ = std::fopen(path.c_str(), "a");
    if (!file_) {
        std::fprintf(stderr, "backend: %s: cannot be opened for appending: %s\n", path.c_str(),
                     std::strerror(errno));
        return;
    }
    // Measured after the open, since the rename above may have left a new, empty file; Append
    // counts on from this size.
    const auto now = std::filesystem::file_size(path, ec);
    bytes_ = ec ? 0 : now;
}

BackendLogFile::~BackendLogFile() {
    if (file_) std::fclose(file_);
}

void BackendLogFile::Append(const std::string& line) {
    std::lock_guard lock(mutex_);
    if (!file_ || bytes_ + line.size() + 1 > kMaxBackendLogBytes) return;
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
    bytes_ += line.size() + 1;
}

}  // namespace dev_backend
