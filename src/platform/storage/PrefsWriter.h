// One background thread that writes the preference snapshots it is handed, so a frame never waits
// for the disk. The latest snapshot wins: one handed over while another is still queued replaces
// it (it holds every change the older one did). Writes happen in hand-over order, one at a time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace engine {

class PrefsWriter {
  public:
    // Same contract as AtomicFile::Write; tests slow it down or make it fail.
    using WriteFile = std::function<bool(const std::filesystem::path& file, std::string_view content,
                                         bool keepBackup, std::string* error)>;

    struct Snapshot {
        std::filesystem::path file;
        std::string content;
        uint64_t generation = 0;  // the store's change count this content holds
        bool loud = false;        // a failure is logged even when it repeats the last one
    };
    struct Outcome {
        uint64_t generation = 0;
        bool loud = false;
        bool ok = false;
        std::string error;
    };

    PrefsWriter() = default;
    ~PrefsWriter();
    PrefsWriter(const PrefsWriter&) = delete;
    PrefsWriter& operator=(const PrefsWriter&) = delete;

    // Only while idle (no thread running).
    void SetWriteFile(WriteFile write);
    // Whether the file on disk is a good save, so worth keeping as the backup before it is
    // replaced. Only while idle; after that each successful write makes it good.
    void SetFileIsGood(bool good);

    // Queues the snapshot, starting the thread on first use.
    void Hand(Snapshot snapshot);
    // Blocks until nothing is queued or being written.
    void WaitIdle();
    // The outcomes of the writes finished since the last call, oldest first.
    std::vector<Outcome> TakeOutcomes();
    // Finishes what is queued, then ends the thread. Outcomes stay to be taken.
    void Stop();

  private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;  // the thread: a snapshot is queued, or stop
    std::condition_variable idle_;  // waiters: the thread has nothing left to do
    std::optional<Snapshot> queued_;
    bool writing_ = false;
    bool stop_ = false;
    bool fileIsGood_ = false;
    std::vector<Outcome> outcomes_;
    WriteFile write_;
    std::thread thread_;
};

}  // namespace engine
