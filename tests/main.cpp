// Test entry: engine log lines stay off the terminal unless TG_TEST_LOG is set (tests read
// them through LogCapture instead).
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/Log.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("TG_TEST_LOG")) engine::Log::SetStderr(false);
    return RUN_ALL_TESTS();
}
