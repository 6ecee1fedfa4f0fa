// The simulated background and return reaches every live component, paused then resumed, once
// for each time the run has reached.
#include <gtest/gtest.h>

#include <vector>

#include "EngineFixture.h"
#include "app/ResumeSimulator.h"
#include "platform/core/GameObject.h"

namespace {

struct PauseProbe : engine::Component {
    std::vector<bool> calls;
    void OnApplicationPause(bool paused) override { calls.push_back(paused); }
};

class ResumeSimulatorTest : public EngineTest {};

TEST_F(ResumeSimulatorTest, PausesAndResumesOnceForEachTimeReached) {
    auto* probe = engine::GameObject::Create("probe")->AddComponent<PauseProbe>();
    Frames(1);
    tumbleguard::ResumeSimulator resumes({1.f, 1.f, 5.f});
    resumes.BeforeStep(0.5);
    EXPECT_TRUE(probe->calls.empty());
    resumes.BeforeStep(1.0);
    EXPECT_EQ(probe->calls, (std::vector<bool>{true, false, true, false}));
    resumes.BeforeStep(4.9);
    EXPECT_EQ(probe->calls.size(), 4u);
    resumes.BeforeStep(60);
    EXPECT_EQ(probe->calls.size(), 6u);
    EXPECT_EQ(resumes.done(), 3u);
}

}  // namespace
