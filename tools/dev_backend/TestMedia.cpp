/*
 * Fills a fixed list of media entries on one background thread and hands their bytes to callers as
 * shared pointers. The thread first loads what is on disk; if something is missing it takes the
 * folder lock, looks again, and runs ffmpeg for what is still absent. An entry becomes settled
 * under mutex_, with or without bytes, and settled_cv_ then wakes the callers blocked in Get.
 * Start has to run first, or Get waits out its whole limit; Stop ends both the waits and a running
 * ffmpeg through stopping_.
 */
#include "dev_backend/TestMedia.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "dev_backend/TimedCommand.h"

namespace dev_backend {

namespace {

constexpr const char* kVideoPattern = "testsrc2=size=640x360:rate=30";
constexpr int kVideoToneHz = 660;
constexpr int kAudioToneHz = 520;
constexpr const char* kAudioQuality = "6";  // LAME VBR quality: small and plainly audible
constexpr const char* kLockName = ".lock";
constexpr const char* kTempSuffix = ".tmp";
constexpr auto kLockPoll = std::chrono::milliseconds(20);
// A caller waits for the maker at most this long: the lock holder's run, then ours.
constexpr auto kMaxWait = 2 * kMediaCommandLimit + std::chrono::seconds(5);

std::vector<std::string> QuietFfmpeg() {
    // -nostdin keeps ffmpeg from reading the backend's input, and -y lets it overwrite its output
    // without asking.
    return {"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
}

std::vector<MediaFile> MakeFileList() {
    auto video = QuietFfmpeg();
    // Neither source has an end of its own here, so -t sets the length; the audio clip below gets
    // its length from the filter's duration instead.
    video.insert(video.end(),
                 {"-f", "lavfi", "-i", kVideoPattern, "-f", "lavfi", "-i",
                  "sine=frequency=" + std::to_string(kVideoToneHz), "-t", std::to_string(kTestVideoSeconds),
                  "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac", "-shortest",
                  // The index up front, so a player streaming it starts before the end.
                  "-movflags", "+faststart"});
    auto audio = QuietFfmpeg();
    audio.insert(audio.end(), {"-f", "lavfi", "-i",
                               "sine=frequency=" + std::to_string(kAudioToneHz) +
                                   ":duration=" + std::to_string(kTestAudioSeconds),
                               "-c:a", "libmp3lame", "-q:a", kAudioQuality});
    return {{"test_video.mp4", "video/mp4", std::move(video), "mp4"},
            {"test_audio.mp3", "audio/mpeg", std::move(audio), "mp3"}};
}

std::optional<std::string> ReadBounded(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    // An empty or oversized file counts as absent, so MakeMissing makes it anew and the rename
    // replaces it.
    if (ec || size == 0 || size > kMaxMediaBytes) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) return std::nullopt;
    return text.str();
}

// Flushes a file or, with O_DIRECTORY, a folder's entries to disk.
bool SyncPath(const std::filesystem::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Holds the folder's lock file, so backends sharing a media folder make each file once.
class FolderLock {
  public:
    FolderLock(const std::filesystem::path& dir, const std::atomic<bool>& stopping) {
        fd_ = ::open((dir / kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) return;
        // Polls with LOCK_NB because a blocking flock would not notice stopping; Stop could then
        // hang in join while another backend encodes.
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            // The descriptor stays open with held_ false; the destructor closes it.
            if (stopping) return;
            std::this_thread::sleep_for(kLockPoll);
        }
        held_ = true;
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return held_; }

  private:
    int fd_ = -1;
    bool held_ = false;
};

// Only the lock holder writes temp files, so any found now were left by a killed run.
void RemoveStaleTempFiles(const std::filesystem::path& dir) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const auto name = entry.path().filename().string();
        if (name.starts_with(".") && name.ends_with(kTempSuffix)) std::filesystem::remove(entry.path(), ec);
    }
}

}  // namespace

const std::vector<MediaFile>& TestMediaFiles() {
    // Built once and never changed, so the MediaFile pointers kept in entries_ and given out by
    // Get stay valid.
    static const std::vector<MediaFile> files = MakeFileList();
    return files;
}

TestMedia::TestMedia(std::filesystem::path dir, std::string ffmpeg, LogFn log)
    : dir_(std::move(dir)), ffmpeg_(std::move(ffmpeg)), log_(std::move(log)) {
    // entries_ keeps this size from here on, so references to its elements hold while the maker
    // thread and callers share it.
    for (const auto& file : TestMediaFiles()) entries_.push_back({&file, false, nullptr});
}

TestMedia::~TestMedia() {
    Stop();
}

void TestMedia::Start() {
    maker_ = std::thread([this] {
        MakeMissing();
        // Covers the early returns of MakeMissing: without it, callers would wait until kMaxWait
        // for files that nobody is making.
        SettleRemaining();
    });
}

void TestMedia::Stop() {
    {
        // Under the lock, so a caller between its check and its wait still hears it.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    settled_cv_.notify_all();
    // A second Stop, or one without Start, finds nothing to join.
    if (maker_.joinable()) maker_.join();
}

std::shared_ptr<const std::string> TestMedia::Get(std::string_view name, const MediaFile** file) {
    std::unique_lock lock(mutex_);
    for (auto& entry : entries_) {
        if (entry.file->name != name) continue;
        // Set before the wait, so a known name yields its description even when the bytes come
        // back null.
        if (file) *file = entry.file;
        // The limit is 2 * 60 + 5 = 125 seconds. On a timeout or a stop, bytes is normally still
        // null, which the caller sees as not made.
        settled_cv_.wait_for(lock, kMaxWait, [&] { return entry.settled || stopping_; });
        return entry.bytes;
    }
    return nullptr;
}

void TestMedia::Settle(Entry& entry, std::shared_ptr<const std::string> bytes) {
    {
        std::lock_guard lock(mutex_);
        // Bytes and flag change under one lock, so a woken caller never sees a settled entry whose
        // bytes are still to come.
        entry.bytes = std::move(bytes);
        entry.settled = true;
    }
    settled_cv_.notify_all();
}

void TestMedia::SettleRemaining() {
    {
        std::lock_guard lock(mutex_);
        // Bytes are left alone: loaded entries keep theirs, the others stay null.
        for (auto& entry : entries_) entry.settled = true;
    }
    settled_cv_.notify_all();
}

bool TestMedia::LoadExisting(Entry& entry) {
    auto bytes = ReadBounded(dir_ / entry.file->name);
    if (!bytes) return false;
    Settle(entry, std::make_shared<const std::string>(std::move(*bytes)));
    return true;
}

void TestMedia::MakeMissing() {
    bool allThere = true;
    // LoadExisting stands left of && so that it runs for each entry; the other way round, one
    // missing file would keep the later ones from being loaded.
    for (auto& entry : entries_) allThere = LoadExisting(entry) && allThere;
    if (allThere) return;

    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    if (ec) {
        std::fprintf(stderr, "backend: warning: test media not made: %s: %s; media answers 404\n",
                     dir_.c_str(), ec.message().c_str());
        return;
    }
    FolderLock lock(dir_, stopping_);
    if (!lock.held()) return;  // stopping, or the lock file cannot be made: nothing to serve
    RemoveStaleTempFiles(dir_);

    std::string failures;
    for (auto& entry : entries_) {
        if (stopping_) return;
        // Reading settled without the mutex is fine here, since only this thread writes it. The
        // second load matters because another backend may have finished the file while this one
        // waited for the lock.
        if (entry.settled || LoadExisting(entry)) continue;  // made meanwhile by another backend
        const auto started = std::chrono::steady_clock::now();
        if (auto error = Make(*entry.file)) {
            failures += (failures.empty() ? "" : "; ") + entry.file->name + ": " + *error;
            // Settled with null at once, so callers for this file need not wait while the next one
            // is encoded.
            Settle(entry, nullptr);
            continue;
        }
        auto bytes = ReadBounded(dir_ / entry.file->name);
        if (!bytes) {
            failures += (failures.empty() ? "" : "; ") + entry.file->name + ": made but unreadable";
            Settle(entry, nullptr);
            continue;
        }
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                .count();
        // Before it is served, so whoever got the file can find the line.
        log_("backend media made name=" + entry.file->name + " ms=" + std::to_string(ms));
        Settle(entry, std::make_shared<const std::string>(std::move(*bytes)));
    }
    // A stop makes the running command fail too, and that is not worth a warning.
    if (!failures.empty() && !stopping_)
        std::fprintf(stderr, "backend: warning: test media not made (%s); media answers 404\n",
                     failures.c_str());
}

// Written to a temp name and renamed once complete, so a killed run leaves no half file behind
// the real name.
std::optional<std::string> TestMedia::Make(const MediaFile& file) {
    const auto target = dir_ / file.name;
    // For process 1234 the video's temp name is .test_video.mp4.1234.tmp; the leading dot and the
    // suffix are what RemoveStaleTempFiles looks for. It lies in the target's own folder because a
    // rename cannot cross file systems.
    const auto temp = dir_ / ("." + file.name + "." + std::to_string(::getpid()) + kTempSuffix);
    std::vector<std::string> args = {ffmpeg_};
    args.insert(args.end(), file.encodeArgs.begin(), file.encodeArgs.end());
    args.insert(args.end(), {"-f", file.format, temp.string()});
    const auto result = RunTimedCommand(args, kMediaCommandLimit, stopping_);
    std::error_code ec;
    if (!result.ok) {
        std::filesystem::remove(temp, ec);
        return result.error;
    }
    // The data must reach the disk before the rename, or a crash could leave the real name on
    // incomplete content.
    if (!SyncPath(temp, O_RDONLY)) {
        std::filesystem::remove(temp, ec);
        return "cannot be written";
    }
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return "cannot be renamed: " + ec.message();
    }
    // Makes the rename itself durable. The result is ignored because the file is already complete
    // under its real name.
    SyncPath(dir_, O_RDONLY | O_DIRECTORY);
    return std::nullopt;
}

}  // namespace dev_backend
