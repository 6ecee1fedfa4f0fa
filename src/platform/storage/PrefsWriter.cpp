// The preference writer thread: everything it shares with the main thread is behind one mutex,
// and the disk work itself runs with the mutex released.
#include "platform/storage/PrefsWriter.h"

#include <utility>

#include "platform/storage/AtomicFile.h"

namespace engine {

PrefsWriter::~PrefsWriter() {
    Stop();
}

void PrefsWriter::SetWriteFile(WriteFile write) {
    std::lock_guard lock(mutex_);
    write_ = std::move(write);
}

void PrefsWriter::SetFileIsGood(bool good) {
    std::lock_guard lock(mutex_);
    fileIsGood_ = good;
}

void PrefsWriter::Hand(Snapshot snapshot) {
    {
        std::lock_guard lock(mutex_);
        queued_ = std::move(snapshot);
        if (!thread_.joinable()) {
            stop_ = false;
            thread_ = std::thread(&PrefsWriter::Run, this);
        }
    }
    wake_.notify_one();
}

void PrefsWriter::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !queued_ && !writing_; });
}

std::vector<PrefsWriter::Outcome> PrefsWriter::TakeOutcomes() {
    std::lock_guard lock(mutex_);
    return std::exchange(outcomes_, {});
}

void PrefsWriter::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable()) return;
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
    std::lock_guard lock(mutex_);
    thread_ = std::thread();
}

void PrefsWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return queued_ || stop_; });
        if (!queued_) break;  // stopping with nothing left to write
        Snapshot snapshot = std::move(*queued_);
        queued_.reset();
        writing_ = true;
        const bool keepBackup = fileIsGood_;
        const WriteFile write = write_;
        lock.unlock();

        Outcome outcome{snapshot.generation, snapshot.loud, false, {}};
        std::error_code ec;
        // The folder may have been removed since it was opened; a failure here shows in the write.
        if (snapshot.file.has_parent_path())
            std::filesystem::create_directories(snapshot.file.parent_path(), ec);
        outcome.ok = write ? write(snapshot.file, snapshot.content, keepBackup, &outcome.error)
                           : AtomicFile::Write(snapshot.file, snapshot.content, keepBackup, &outcome.error);

        lock.lock();
        writing_ = false;
        if (outcome.ok) fileIsGood_ = true;
        outcomes_.push_back(std::move(outcome));
        if (!queued_) idle_.notify_all();
    }
    idle_.notify_all();
}

}  // namespace engine
