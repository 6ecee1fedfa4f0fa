// POSIX implementation of AtomicFile: temp file + fsync + rename, backup by hard link.
#include "platform/storage/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/Log.h"

namespace engine {
namespace {

std::filesystem::path WithSuffix(const std::filesystem::path& file, const char* suffix) {
    std::filesystem::path result = file;
    result += suffix;
    return result;
}

std::string Reason(const char* step) {
    return std::string(step) + ": " + std::strerror(errno);
}

bool WriteAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        content.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

bool FsyncRetrying(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// On success the temp file holds content durably; on failure it is removed.
bool WriteDurable(const std::filesystem::path& temp, std::string_view content, std::string* reason) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *reason = Reason("create temp file");
        return false;
    }
    bool ok = WriteAll(fd, content);
    if (!ok) *reason = Reason("write");
    if (ok && !FsyncRetrying(fd)) {
        ok = false;
        *reason = Reason("fsync");
    }
    // close can report a deferred write error (e.g. on network file systems).
    if (::close(fd) != 0 && ok) {
        ok = false;
        *reason = Reason("close");
    }
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

// The backup swaps in by rename too, so a crash here never leaves it missing or half written.
void KeepBackup(const std::filesystem::path& file) {
    const std::filesystem::path backup = AtomicFile::BackupPath(file);
    const std::filesystem::path staging = WithSuffix(file, ".bak.tmp");
    ::unlink(staging.c_str());
    std::error_code ec;
    if (::link(file.c_str(), staging.c_str()) != 0) {
        // Hard links are missing on some file systems; a copy does the same job more slowly.
        std::filesystem::copy_file(file, staging, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) {
            Log::Warning("could not keep backup " + backup.string() + ": " + ec.message());
            return;
        }
    }
    if (::rename(staging.c_str(), backup.c_str()) != 0) {
        Log::Warning("could not keep backup " + backup.string() + ": " + std::strerror(errno));
        ::unlink(staging.c_str());
    }
}

bool FsyncFolder(const std::filesystem::path& file, std::string* reason) {
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *reason = Reason("open folder for fsync");
        return false;
    }
    // Some file systems cannot fsync a folder; the rename is still in place there.
    const bool ok = FsyncRetrying(fd) || errno == EINVAL || errno == ENOTSUP;
    if (!ok) *reason = Reason("fsync folder");
    ::close(fd);
    return ok;
}

}  // namespace

std::filesystem::path AtomicFile::TempPath(const std::filesystem::path& file) {
    return WithSuffix(file, ".tmp");
}

std::filesystem::path AtomicFile::BackupPath(const std::filesystem::path& file) {
    return WithSuffix(file, ".bak");
}

bool AtomicFile::Write(const std::filesystem::path& file, std::string_view content, bool keepBackup,
                       std::string* error) {
    std::string reason;
    auto fail = [&] {
        if (error) *error = file.string() + ": " + reason;
        return false;
    };
    const std::filesystem::path temp = TempPath(file);
    if (!WriteDurable(temp, content, &reason)) return fail();
    std::error_code ec;
    if (keepBackup && std::filesystem::is_regular_file(file, ec)) KeepBackup(file);
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        reason = Reason("rename temp file");
        ::unlink(temp.c_str());
        return fail();
    }
    if (!FsyncFolder(file, &reason)) return fail();
    return true;
}

}  // namespace engine
