/*
 * Forks, executes the program and polls the child until it exits, the limit passes or cancel is
 * set. Whatever allocates memory, such as the path search and the argument array, is done before
 * the fork. A close-on-exec pipe tells a failed exec from a program that ran and failed: the child
 * writes errno into it, while a successful exec closes it empty. Past the fork, the parent reaps
 * the child before returning, unless waitpid itself fails.
 */
#include "dev_backend/TimedCommand.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <thread>

namespace dev_backend {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(10);

// The PATH search happens before fork: the child may only make exec-safe calls.
std::optional<std::string> ResolveProgram(const std::string& name) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    // An unset or empty PATH falls back to the two standard folders.
    std::stringstream dirs(path && *path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        // An empty PATH entry means the current directory, so "::" or a leading colon searches
        // ".".
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

std::string Describe(int waitStatus) {
    if (WIFEXITED(waitStatus)) return "exited with status " + std::to_string(WEXITSTATUS(waitStatus));
    if (WIFSIGNALED(waitStatus)) return "died of signal " + std::to_string(WTERMSIG(waitStatus));
    return "stopped";
}

[[noreturn]] void RunChild(const char* program, char* const* argv, pid_t parent, int errorPipe, int maxFd) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // the parent died before prctl took hold
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, STDIN_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    // Listening sockets must not stay open in the child: a restarted listener could not bind.
    // Marked close-on-exec rather than closed, so the error pipe still reports a failed exec.
    if (close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
        for (int fd = STDERR_FILENO + 1; fd < maxFd; ++fd)
            if (fd != errorPipe) close(fd);
    execv(program, argv);
    // Saved first, because write may change errno.
    const int error = errno;
    [[maybe_unused]] auto written = write(errorPipe, &error, sizeof error);
    _exit(127);
}

}  // namespace

CommandResult RunTimedCommand(const std::vector<std::string>& args, std::chrono::milliseconds limit,
                              const std::atomic<bool>& cancel) {
    if (args.empty()) return {false, "no program named"};
    const auto program = ResolveProgram(args[0]);
    if (!program) return {false, args[0] + ": not found on PATH"};
    // execv wants writable char pointers, so argv points into these copies, which must outlive the
    // fork.
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);

    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) return {false, std::string("pipe: ") + std::strerror(errno)};
    const pid_t parent = getpid();
    const int maxFd = static_cast<int>(sysconf(_SC_OPEN_MAX));
    const pid_t pid = fork();
    if (pid < 0) {
        close(errorPipe[0]);
        close(errorPipe[1]);
        return {false, std::string("fork: ") + std::strerror(errno)};
    }
    if (pid == 0) RunChild(program->c_str(), argv.data(), parent, errorPipe[1], maxFd);
    // The parent's write end has to go, or the read below would never see end of file after a
    // successful exec.
    close(errorPipe[1]);

    int status = 0;
    std::string stopped;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        // An interrupted waitpid is no failure; it falls through to the limit check and is tried
        // again.
        if (r < 0 && errno != EINTR) {
            stopped = std::string("waitpid: ") + std::strerror(errno);
            break;
        }
        if (cancel || std::chrono::steady_clock::now() >= deadline) {
            stopped = cancel ? "cancelled" : "took longer than " + std::to_string(limit.count()) + " ms";
            kill(pid, SIGKILL);
            // SIGKILL cannot be caught, so this wait is short; it reaps the child so that no
            // zombie remains.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(kPollInterval);
    }

    int execError = 0;
    // A failed exec delivers a whole int; a successful one gives 0 bytes.
    const bool execFailed = read(errorPipe[0], &execError, sizeof execError) == sizeof execError;
    close(errorPipe[0]);
    // Checked first, since a failed exec also exits with 127 and would otherwise be reported as
    // the program's own status.
    if (execFailed) return {false, *program + ": " + std::strerror(execError)};
    if (!stopped.empty()) return {false, *program + ": " + stopped};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {false, *program + ": " + Describe(status)};
    return {true, {}};
}

}  // namespace dev_backend
