// Squad frame benchmark: one frame of spiral steering, squad detection and every runner's own
// check, for squads of 100, 1,000 and 10,000 runners on a road with gates, obstacles and enemies
// ahead. Prints one line per size for scripts/run-bench; sizes given as arguments replace the
// three (for a profiler run on one size).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/Platform.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "squad/SquadRig.h"

namespace {

using Clock = std::chrono::steady_clock;
using squadtest::SquadRig;

constexpr float kDt = 1.f / 60.f;
constexpr int kSettleFrames = 32;

// The timed part of a frame, apart so a profiler can single it out.
[[gnu::noinline]] void SquadFrame(SquadRig& rig, const std::vector<Runner*>& runners) {
    // The moved runners' colliders brought up to date, once a frame, as the game's physics step
    // does first. The squad's own queries ask other layers and need not wait for it.
    engine::Physics::Sync();
    rig.formation->Update();
    rig.detection->Update();
    for (Runner* r : runners) r->Update();
}

double RunSize(int runners) {
    engine::Engine::ResetForTests();
    SquadRig rig;
    rig.PrepareRig();
    rig.runnerGravity = true;  // as in the game: each body falls and is held up by the road every frame
    engine::Physics::supportMask = engine::LayerBit(squadtest::kGroundLayer);  // as the game scene sets it

    const int reps = runners >= 10000 ? 101 : 401;
    const float radiusFactor = 0.3f;
    const float squadRadius = radiusFactor * std::sqrt(float(runners));
    // The road ahead: obstacles, gates and enemies beyond the squad's reach for every measured
    // frame, so every query searches a populated broadphase but nothing dies or multiplies.
    const float travel = 8.f * kDt * float(kSettleFrames + reps);
    const float ahead = squadRadius + travel + 10.f;
    // The road under the whole squad, wider than the game's so no runner falls off its edge.
    SquadRig::Block(squadtest::kGroundLayer, glm::vec3(0.f, -squadtest::kRunnerRadius - 0.5f, ahead * 0.5f),
                    glm::vec3(4.f * squadRadius + 20.f, 1.f, 2.f * ahead + 20.f));
    for (int i = 0; i < 200; ++i) {
        const float z = ahead + 2.f * float(i);
        SquadRig::Block(squadtest::kObstacleLayer, glm::vec3(float(i % 9) - 4.f, 0.5f, z), glm::vec3(0.8f));
        if (i % 20 == 0) {
            SquadRig::Block(squadtest::kDoorLayer, glm::vec3(-2.5f, 1.f, z + 1.f), glm::vec3(5.f, 3.f, 0.2f));
            SquadRig::Block(squadtest::kDoorLayer, glm::vec3(2.5f, 1.f, z + 1.f), glm::vec3(5.f, 3.f, 0.2f));
        }
        if (i % 25 == 0) SquadRig::Block(squadtest::kEnemyLayer, glm::vec3(0.f, 0.5f, z + 0.5f), glm::vec3(0.5f));
    }
    SquadRig::Block(squadtest::kFinishLayer, glm::vec3(0.f, 0.f, ahead + 500.f), glm::vec3(10.f, 1.f, 0.2f));
    rig.BuildSquad(runners, 10.f, radiusFactor);

    std::vector<Runner*> all;
    all.reserve(size_t(runners));
    for (int i = 0; i < rig.Count(); ++i) all.push_back(rig.RunnerAt(i));

    // Settle into play: starts run, the squad runs and the crowd drifts into its slots.
    engine::Engine::RunFrames(2, kDt);
    SquadRig::Play();
    engine::Engine::RunFrames(kSettleFrames - 2, kDt);

    std::vector<double> us;
    us.reserve(size_t(reps));
    for (int rep = 0; rep < reps; ++rep) {
        // Outside the timing: the rest of a frame before the squad's part, in the engine's order
        // (the body step, then the squad's forward move), so the runners really move.
        engine::Time::Advance(kDt);
        engine::Physics::Step(engine::Time::deltaTime);
        rig.controller->Update();

        const auto t0 = Clock::now();
        SquadFrame(rig, all);
        const auto t1 = Clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    if (rig.Count() != runners)
        std::fprintf(stderr, "bench_squad: the squad changed size while timing (%d of %d)\n", rig.Count(), runners);
    std::nth_element(us.begin(), us.begin() + reps / 2, us.end());
    return us[size_t(reps / 2)];
}

double Median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    engine::InstallPlatform();
    engine::Log::SetStderr(false);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {100, 1000, 10000};
    for (int n : sizes) {
        if (n < 1) {
            std::fprintf(stderr, "bench_squad: a squad size must be a positive number of runners\n");
            return 2;
        }
    }
    // The machine is shared: the sizes are measured in turn, several rounds over, and each growth
    // is the median of the rounds' own ratios, each taken between neighbouring measurements.
    constexpr int kRounds = 5;
    std::vector<std::vector<double>> us(sizes.size());
    for (int round = 0; round < kRounds; ++round)
        for (size_t k = 0; k < sizes.size(); ++k) us[k].push_back(RunSize(sizes[k]));
    for (size_t k = 0; k < sizes.size(); ++k) {
        const double median = Median(us[k]);
        std::printf("squad runners=%d step_us=%.1f per_runner_ns=%.1f", sizes[k], median, median * 1000.0 / sizes[k]);
        if (k > 0) {
            std::vector<double> growth;
            for (int round = 0; round < kRounds; ++round) growth.push_back(us[k][round] / us[k - 1][round]);
            std::printf(" vs_previous=%.2fx", Median(growth));
        }
        std::printf("\n");
    }
    engine::Engine::ResetForTests();
    return 0;
}
