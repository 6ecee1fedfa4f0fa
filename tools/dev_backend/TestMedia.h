// The ads' media, a test-pattern video and a tone, made with ffmpeg in the background the first
// time a media folder lacks them, then served from memory.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace dev_backend {

inline constexpr int kTestVideoSeconds = 6;
inline constexpr int kTestAudioSeconds = 5;
inline constexpr auto kMediaCommandLimit = std::chrono::seconds(60);
// A file past this is not ours: it is not served.
inline constexpr std::uintmax_t kMaxMediaBytes = 16 << 20;

struct MediaFile {
    std::string name;  // as in /media/<name>
    std::string contentType;
    std::vector<std::string> encodeArgs;  // ffmpeg's inputs and encoding, without the output
    std::string format;                   // ffmpeg's -f of the output (the temp name has no extension)
};

// test_video.mp4 and test_audio.mp3.
const std::vector<MediaFile>& TestMediaFiles();

class TestMedia {
  public:
    using LogFn = std::function<void(const std::string&)>;

    // dir is made when missing; ffmpeg is a program name looked up on PATH, or a path.
    TestMedia(std::filesystem::path dir, std::string ffmpeg, LogFn log);
    ~TestMedia();
    TestMedia(const TestMedia&) = delete;
    TestMedia& operator=(const TestMedia&) = delete;

    // Loads what is there and makes the rest on a thread of its own; returns at once.
    void Start();
    // The bytes of a known file, waiting while it is being made; null when unknown or not made.
    std::shared_ptr<const std::string> Get(std::string_view name, const MediaFile** file = nullptr);
    // Kills a running ffmpeg, frees waiting callers and joins the thread. Safe to call twice.
    void Stop();

  private:
    struct Entry {
        const MediaFile* file;
        bool settled = false;
        std::shared_ptr<const std::string> bytes;
    };

    void MakeMissing();
    bool LoadExisting(Entry& entry);
    std::optional<std::string> Make(const MediaFile& file);
    void Settle(Entry& entry, std::shared_ptr<const std::string> bytes);
    void SettleRemaining();

    std::filesystem::path dir_;
    std::string ffmpeg_;
    LogFn log_;
    std::vector<Entry> entries_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable settled_cv_;
    std::thread maker_;
};

}  // namespace dev_backend
