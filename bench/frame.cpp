// Frame benchmark: one engine frame (Engine::Tick) over 10,000 components whose Update does one add,
// against a plain loop doing the same add through virtual calls on 10,000 heap objects.
// Both run interleaved in one process; medians of several repetitions are reported.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/Platform.h"
#include "platform/core/Engine.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kComponents = 10000;
constexpr int kFramesPerSample = 50;
constexpr int kSamples = 21;

// Read once at the end, so neither loop's adds can be dropped.
uint64_t gFrameSink = 0;

class AddingComponent : public engine::Component {
  public:
    explicit AddingComponent(uint64_t s) : step(s) {}
    void Update() override { gFrameSink += step; }
    uint64_t step;
};

// The baseline: the same work through a virtual call, no engine around it.
class PlainWorker {
  public:
    explicit PlainWorker(uint64_t s) : step(s) {}
    virtual ~PlainWorker() = default;
    virtual void Update() { gFrameSink += step; }
    uint64_t step;
};

// A second override keeps the baseline's call site truly indirect, as the engine's is.
class PlainWorkerOther : public PlainWorker {
  public:
    using PlainWorker::PlainWorker;
    void Update() override { gFrameSink += step * 2; }
};

// Opaque to the optimiser: the baseline loop must not be specialised on what the vector holds.
__attribute__((noinline)) void RunPlain(const std::vector<std::unique_ptr<PlainWorker>>& workers) {
    for (const auto& w : workers) w->Update();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    engine::InstallPlatform();
    engine::Engine::ResetForTests();

    // Objects as a scene has them: one object each, with its transform.
    for (int i = 0; i < kComponents; ++i)
        engine::GameObject::Create("worker")->AddComponent<AddingComponent>(static_cast<uint64_t>(i & 7) + 1);
    std::vector<std::unique_ptr<PlainWorker>> plain;
    plain.reserve(kComponents);
    for (int i = 0; i < kComponents; ++i)
        plain.push_back(std::make_unique<PlainWorker>(static_cast<uint64_t>(i & 7) + 1));
    plain.push_back(std::make_unique<PlainWorkerOther>(1));
    plain.pop_back();

    // Warm-up: pending starts, caches, branch predictors.
    for (int i = 0; i < 20; ++i) {
        engine::Engine::Tick(1.f / 60.f);
        RunPlain(plain);
    }

    std::vector<double> engineUs, plainUs;
    for (int s = 0; s < kSamples; ++s) {
        auto t0 = Clock::now();
        for (int f = 0; f < kFramesPerSample; ++f) engine::Engine::Tick(1.f / 60.f);
        auto t1 = Clock::now();
        for (int f = 0; f < kFramesPerSample; ++f) RunPlain(plain);
        auto t2 = Clock::now();
        engineUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count() / kFramesPerSample);
        plainUs.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count() / kFramesPerSample);
    }
    const double e = Median(engineUs);
    const double p = Median(plainUs);
    std::printf("frame components=%d engine_us=%.1f plain_us=%.1f overhead_ratio=%.2f\n", kComponents, e, p,
                e / p);
    std::fprintf(stderr, "sink=%llu\n", static_cast<unsigned long long>(gFrameSink));
    engine::Engine::ResetForTests();
    return 0;
}
