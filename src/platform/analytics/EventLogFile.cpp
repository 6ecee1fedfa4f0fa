// The bounded events file: rotation by rename, a flush per line so a crash keeps what was recorded.
#include "platform/analytics/EventLogFile.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace engine {

std::filesystem::path EventLogFile::RotatedPath(const std::filesystem::path& file) {
    return file.string() + ".1";
}

bool EventLogFile::Open(const std::filesystem::path& file, uintmax_t maxBytes, std::string* error) {
    // Lets an object be reopened, on the same or another path, without leaking the earlier handle.
    Close();
    path_ = file;
    maxBytes_ = maxBytes;
    file_ = std::fopen(file.string().c_str(), "ab");
    if (!file_) {
        if (error) *error = file.string() + ": " + std::strerror(errno);
        return false;
    }
    std::error_code ec;
    const uintmax_t existing = std::filesystem::file_size(file, ec);
    // Appending resumes an existing file, so its bytes count towards the bound; an unreadable size
    // counts as zero.
    size_ = ec ? 0 : existing;
    return true;
}

void EventLogFile::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    size_ = 0;
}

// Needs an open file. It is closed before the rename because some platforms refuse to rename an
// open one; on failure file_ stays null.
bool EventLogFile::Rotate(std::string* error) {
    std::fclose(file_);
    file_ = nullptr;
    std::error_code ec;
    std::filesystem::rename(path_, RotatedPath(path_), ec);
    if (ec) {
        if (error) *error = path_.string() + ": cannot rotate: " + ec.message();
        return false;
    }
    return Open(path_, maxBytes_, error);
}

bool EventLogFile::Append(std::string_view line, std::string* error) {
    if (!file_) {
        if (error) *error = path_.string() + ": not open";
        return false;
    }
    // The extra byte is the newline.
    const uintmax_t bytes = line.size() + 1;
    // A file already holding lines moves aside; a line alone larger than the bound is refused.
    if (bytes > maxBytes_) {
        if (error)
            *error = path_.string() + ": an event of " + std::to_string(bytes) + " bytes passes the bound";
        return false;
    }
    // With a bound of 100 and 90 bytes held, a 9-character line fits exactly, while a 10-character
    // one would make 101 and rotates first.
    if (size_ + bytes > maxBytes_ && !Rotate(error)) {
        Close();
        return false;
    }
    // The flush is part of the test because a full disk may show only when buffered bytes are
    // written out.
    const bool written = std::fwrite(line.data(), 1, line.size(), file_) == line.size() &&
                         std::fputc('\n', file_) != EOF && std::fflush(file_) == 0;
    if (!written) {
        if (error) *error = path_.string() + ": " + std::strerror(errno);
        Close();
        return false;
    }
    size_ += bytes;
    return true;
}

}  // namespace engine
