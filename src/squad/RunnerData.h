// The bonus pyramid's record of one runner: its place local to the squad and its line.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Ref.h"

class Runner;

struct RunnerData {
    RunnerData(engine::Ref<Runner> runner, glm::vec3 position, int line)
        : runner(runner), position(position), line(line) {}

    engine::Ref<Runner> runner;
    glm::vec3 position{0.f};
    int line = 0;  // 0 at the bottom
};
