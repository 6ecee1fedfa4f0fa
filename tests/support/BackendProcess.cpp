/*
 * Runs the backend binary as a child process for tests and gives them its addresses, output and
 * exit status. The constructor builds the arguments, forks, and waits until the child prints its
 * ready line, its output ends or the start timeout passes; `started_` is set only in the first
 * case. A reader thread collects the output into `lines_`, which the mutex guards and the
 * condition variable announces. Stopping asks with SIGTERM first and falls back to SIGKILL. The
 * process must be gone before the reader is joined, because the reader runs until the pipe closes.
 */
#include "support/BackendProcess.h"

#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "support/ScopedTempDir.h"

namespace engine::test {

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(10);
constexpr int kStopTimeoutMs = 5000;
constexpr std::string_view kReadyPrefix = "backend url=";
constexpr std::string_view kProbeField = " probe=";
constexpr std::string_view kRequestPrefix = "backend request ";

// Folds both endings into one number, as shells do: an exit code stays as it is, and death by a
// signal becomes 128 plus its number, so SIGKILL (9) gives 137.
int StatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return -1;
}

}  // namespace

BackendProcess::BackendProcess(Options options) {
    if (options.dataDir.empty()) {
        own_dir_ = std::make_unique<ScopedTempDir>("backend");
        data_dir_ = own_dir_->Path();
    } else {
        data_dir_ = options.dataDir;
    }

    // Everything the child needs is built before fork: after it only exec-safe calls.
    std::vector<std::string> args = {TG_BACKEND_BIN, "--port", "0", "--data-dir", data_dir_.string()};
    if (options.http) args.push_back("--http");
    if (!options.assetsDir.empty()) args.insert(args.end(), {"--assets", options.assetsDir.string()});
    for (const auto& fault : options.faults) args.insert(args.end(), {"--fault", fault});
    const auto mediaDir = options.mediaDir.empty() ? SharedMediaDir() : options.mediaDir;
    args.insert(args.end(), {"--media-dir", mediaDir.string()});
    if (!options.ffmpeg.empty()) args.insert(args.end(), {"--ffmpeg", options.ffmpeg});
    if (!options.gdd.empty()) args.insert(args.end(), {"--gdd", options.gdd.string()});
    args.insert(args.end(), options.extraArgs.begin(), options.extraArgs.end());
    // The pointers refer into the strings of `args`, which must therefore not change from here
    // until execv. The null pointer marks the end of the list for execv.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    // Close-on-exec, so a backend another test starts meanwhile does not hold this pipe open.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
    const pid_t parent = getpid();
    const bool captureStderr = options.captureStderr;
    pid_ = fork();
    if (pid_ < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return;
    }
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after prctl. If it died earlier, the
        // child already has a new parent, which the id saved before the fork reveals.
        if (getppid() != parent) _exit(127);  // the test died before prctl took hold
        // The descriptor made by dup2 does not inherit close-on-exec, so standard output stays
        // connected to the pipe after execv while the original pipe ends are closed.
        dup2(pipeFds[1], STDOUT_FILENO);
        if (captureStderr) dup2(pipeFds[1], STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent must give up its write end, or the reader would never see the end of the output.
    close(pipeFds[1]);
    reader_ = std::thread([this, fd = pipeFds[0]] { ReadOutput(fd); });

    std::unique_lock lock(mutex_);
    const auto ready = [&] {
        for (const auto& line : lines_)
            if (line.starts_with(kReadyPrefix)) return true;
        // Closed output also ends the wait, so a backend that dies at startup is noticed at once
        // instead of after the full timeout.
        return output_closed_;
    };
    if (!line_cv_.wait_for(lock, kStartTimeout, ready)) return;
    for (const auto& line : lines_) {
        if (!line.starts_with(kReadyPrefix)) continue;
        const auto probe = line.find(kProbeField);
        if (probe == std::string::npos) return;
        // Splits the ready line at the probe field: "backend url=A probe=B" gives A as the address
        // and B as the probe address.
        url_ = line.substr(kReadyPrefix.size(), probe - kReadyPrefix.size());
        probe_url_ = line.substr(probe + kProbeField.size());
        started_ = true;
    }
}

BackendProcess::~BackendProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        if (WaitForExit(kStopTimeoutMs) < 0) Kill();
    }
    if (reader_.joinable()) reader_.join();
}

void BackendProcess::ReadOutput(int fd) {
    std::string partial;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        partial.append(buffer, static_cast<std::size_t>(n));
        std::vector<std::string> complete;
        // A read can end in the middle of a line. From "ab\ncd" the line "ab" is passed on, and
        // "cd" stays in `partial` until its newline arrives.
        for (auto nl = partial.find('\n'); nl != std::string::npos; nl = partial.find('\n')) {
            complete.push_back(partial.substr(0, nl));
            partial.erase(0, nl + 1);
        }
        if (complete.empty()) continue;
        std::lock_guard lock(mutex_);
        lines_.insert(lines_.end(), complete.begin(), complete.end());
        line_cv_.notify_all();
    }
    close(fd);
    std::lock_guard lock(mutex_);
    output_closed_ = true;
    line_cv_.notify_all();
}

// Polls every 5 ms without blocking, and returns -1 on timeout. Once the child is reaped, `pid_`
// becomes -1, so its number is not signalled again, and later calls return the stored status.
int BackendProcess::WaitForExit(int timeoutMs) {
    if (pid_ <= 0) return exit_status_;
    for (int waited = 0;; waited += 5) {
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
            exit_status_ = StatusOf(status);
            return exit_status_;
        }
        if (r < 0 || waited >= timeoutMs) return -1;
        usleep(5000);
    }
}

bool BackendProcess::SetFault(const std::string& path, const std::string& mode) {
    if (!started_) return false;
    // The probe listener is plain HTTP in both modes and takes the admin request.
    httplib::Client client(probe_url_.substr(0, probe_url_.size() - 1));
    client.set_connection_timeout(2);
    client.set_read_timeout(5);
    auto res = client.Post("/admin/fault", httplib::Params{{"path", path}, {"mode", mode}});
    return res && res->status == 200;
}

std::filesystem::path BackendProcess::SharedMediaDir() {
#ifdef TG_BINARY_DIR
    return std::filesystem::path(TG_BINARY_DIR) / "test-media";
#else
    // Programs built outside the test suite (the benchmarks) share one in the temp folder.
    return std::filesystem::temp_directory_path() / "tg-test-media";
#endif
}

// Returns a JSON null if the backend did not start, the request failed or the body does not parse.
// Parsing is told not to throw, so bad text shows up as a discarded value.
nlohmann::json BackendProcess::AdRequests() const {
    if (!started_) return nullptr;
    httplib::Client client(probe_url_.substr(0, probe_url_.size() - 1));
    client.set_connection_timeout(2);
    client.set_read_timeout(5);
    auto res = client.Get("/admin/ad-requests");
    if (!res || res->status != 200) return nullptr;
    auto parsed = nlohmann::json::parse(res->body, nullptr, false);
    return parsed.is_discarded() ? nullptr : parsed;
}

// Returns the exit status if SIGTERM was enough, or -1 if the child had to be killed. The status
// from the kill is kept and returned by a later call.
int BackendProcess::Stop() {
    if (pid_ <= 0) return exit_status_;
    kill(pid_, SIGTERM);
    const int status = WaitForExit(kStopTimeoutMs);
    if (status >= 0) return status;
    Kill();
    return -1;
}

void BackendProcess::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    // Can wait without a time limit, because a process cannot catch or ignore SIGKILL.
    waitpid(pid_, &status, 0);
    exit_status_ = StatusOf(status);
    pid_ = -1;
}

// Returns copies made under the lock, since the reader thread may be adding lines at the same
// time.
std::vector<std::string> BackendProcess::RequestLog() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& line : lines_)
        if (line.starts_with(kRequestPrefix)) out.push_back(line);
    return out;
}

std::vector<std::string> BackendProcess::Output() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

}  // namespace engine::test
