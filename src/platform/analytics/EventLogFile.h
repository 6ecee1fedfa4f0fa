// An append-only file of one JSON object per line, bounded in size: when the next line would
// pass the bound the file becomes <file>.1 (replacing the older one) and a fresh file begins,
// so the events never take more than twice the bound on disk.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

class EventLogFile {
  public:
    EventLogFile() = default;
    ~EventLogFile() { Close(); }
    EventLogFile(const EventLogFile&) = delete;
    EventLogFile& operator=(const EventLogFile&) = delete;

    // Opens for appending (creating it); false, with the reason in *error, when it cannot be.
    bool Open(const std::filesystem::path& file, uintmax_t maxBytes, std::string* error);
    void Close();
    bool isOpen() const { return file_ != nullptr; }

    // Appends `line` and a newline, flushed, rotating first when it would pass the bound. False
    // when the write failed (the file is then closed: a full disk is not retried every event).
    bool Append(std::string_view line, std::string* error);

    uintmax_t size() const { return size_; }
    static std::filesystem::path RotatedPath(const std::filesystem::path& file);

  private:
    bool Rotate(std::string* error);

    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
    uintmax_t maxBytes_ = 0;
    uintmax_t size_ = 0;
};

}  // namespace engine
