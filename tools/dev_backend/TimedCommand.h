// Runs a program as a child with an argument list (never a shell line), under a time limit.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace dev_backend {

struct CommandResult {
    bool ok = false;    // exited with status 0
    std::string error;  // why not, for the log
};

// args[0] is looked up on PATH when it has no '/'. The child's stdout and stderr go to this
// process's stderr; it dies with the calling thread, at the limit, or once cancel turns true.
CommandResult RunTimedCommand(const std::vector<std::string>& args, std::chrono::milliseconds limit,
                              const std::atomic<bool>& cancel);

}  // namespace dev_backend
