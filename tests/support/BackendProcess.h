// The local backend as a child process for one test: started on a free port with its own data
// folder, stopped (or killed) by the destructor, and never outliving the test process.
// Construct it on a thread that lives as long as it does: the child is killed when the thread
// that started it ends (PR_SET_PDEATHSIG follows the thread, not the process).
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace engine::test {

class ScopedTempDir;

class BackendProcess {
  public:
    struct Options {
        bool http = false;
        std::vector<std::string> faults;  // "PATH=MODE", as --fault takes them
        std::filesystem::path dataDir;    // empty: a fresh folder, removed afterwards
        std::filesystem::path assetsDir;  // empty: the repository's assets/backend
        // empty: SharedMediaDir(), so the test run makes the ads' media once for every backend
        std::filesystem::path mediaDir;
        std::string ffmpeg;          // empty: the backend's own choice (ffmpeg on PATH)
        std::filesystem::path gdd;   // non-empty: served as game 5's configuration document
        bool captureStderr = false;  // its error lines into Output() too, instead of the test's stderr
        std::vector<std::string> extraArgs;  // appended to the command line as they are
    };

    // The media folder backends share by default, under the build folder.
    static std::filesystem::path SharedMediaDir();

    // Starts the binary and waits (at most 10 s) for its url line.
    BackendProcess() : BackendProcess(Options()) {}
    explicit BackendProcess(Options options);
    // SIGTERM and a wait; SIGKILL after 5 s.
    ~BackendProcess();
    BackendProcess(const BackendProcess&) = delete;
    BackendProcess& operator=(const BackendProcess&) = delete;

    bool started() const { return started_; }
    const std::string& url() const { return url_; }
    const std::string& probeUrl() const { return probe_url_; }
    std::filesystem::path caFile() const { return data_dir_ / "ca.pem"; }
    std::filesystem::path dataDir() const { return data_dir_; }

    // The admin request; true when the backend took it.
    bool SetFault(const std::string& path, const std::string& mode);
    // SIGTERM, then the exit status (128 + signal when it died of one, -1 when not running).
    int Stop();
    // SIGKILL and reap.
    void Kill();
    // GET /admin/ad-requests: {"tags":[{"name","query"}...],"tracking":[{"ad","event"}...],
    // "ads":[{"path","query","answer","ad_id"}...]};
    // null when the backend did not answer.
    nlohmann::json AdRequests() const;
    // The "backend request ..." lines printed so far.
    std::vector<std::string> RequestLog() const;
    // Every line printed so far.
    std::vector<std::string> Output() const;

  private:
    void ReadOutput(int fd);
    int WaitForExit(int timeoutMs);

    std::unique_ptr<ScopedTempDir> own_dir_;
    std::filesystem::path data_dir_;
    pid_t pid_ = -1;
    bool started_ = false;
    int exit_status_ = -1;
    std::string url_;
    std::string probe_url_;

    mutable std::mutex mutex_;
    std::condition_variable line_cv_;
    std::vector<std::string> lines_;
    bool output_closed_ = false;
    std::thread reader_;
};

}  // namespace engine::test
