// Test entry: engine log lines stay off the terminal unless TG_TEST_LOG is set (tests read
// them through LogCapture instead).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "platform/core/Log.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The backend tests' clients write to connections a fault mode closes; that is an error for
    // the client to report, not a signal that ends the whole test run.
    std::signal(SIGPIPE, SIG_IGN);
    if (!std::getenv("TG_TEST_LOG")) engine::Log::SetStderr(false);
    return RUN_ALL_TESTS();
}
