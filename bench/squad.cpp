// Squad frame benchmark: one whole engine frame (time, physics step, every component's update)
// for squads of 100, 1,000 and 10,000 runners on a road with gates, obstacles and enemies ahead,
// beside the same squad logic written as a plain loop over arrays, the lower bound. Both sides
// start from the same settled squad, run the same frames interleaved, and must end with the
// runners in the same places. Prints one line per size for scripts/run-bench; sizes given as
// arguments replace the three (for a profiler run on one size).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/Platform.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "platform/render/NullRenderBackend.h"
#include "platform/render/RenderWorld.h"
#include "squad/SquadRig.h"

namespace {

using Clock = std::chrono::steady_clock;
using squadtest::SquadRig;

constexpr float kDt = 1.f / 60.f;
constexpr int kSettleFrames = 32;
// Worst gap allowed between a runner's place in the engine and in the plain loop at the end:
// the two compose the same sums in a different order, and that drifts by far less.
constexpr float kAgreement = 1e-3f;

struct Box {
    glm::vec3 min, max;
};

// The squad logic of a frame as plain code over arrays: what the engine's frame must not be
// far above. Static colliders sit in a uniform grid of z buckets, one grid per layer.
class PlainSquad {
  public:
    static constexpr float kCell = 1.f;

    void AddStatic(int layer, glm::vec3 center, glm::vec3 size) {
        const Box b{center - size * 0.5f, center + size * 0.5f};
        layers_[layer].boxes.push_back(b);
    }

    // Buckets are laid out once every static is known.
    void Freeze() {
        for (Layer& l : layers_) {
            if (l.boxes.empty()) continue;
            float lo = l.boxes[0].min.z, hi = l.boxes[0].max.z;
            for (const Box& b : l.boxes) {
                lo = std::min(lo, b.min.z);
                hi = std::max(hi, b.max.z);
            }
            l.base = std::floor(lo / kCell);
            l.buckets.assign(size_t(std::floor(hi / kCell) - l.base) + 1, {});
            for (uint32_t i = 0; i < l.boxes.size(); ++i) {
                const auto [first, last] = l.Range(l.boxes[i].min.z, l.boxes[i].max.z);
                for (size_t k = first; k <= last; ++k) l.buckets[k].push_back(i);
            }
        }
    }

    // The squad and its runners as the engine has them now.
    void CopyFrom(const SquadRig& rig, uint32_t supportLayers) {
        supportMask_ = supportLayers;
        squadPos_ = rig.squad->transform()->position();
        speed_ = rig.controller->currentMoveSpeed;
        steering_ = SquadFormation::kSteering;
        radiusFactor_ = rig.formation->radiusFactor;
        const int n = rig.Count();
        local_.resize(size_t(n));
        vel_.resize(size_t(n));
        slot_.resize(size_t(n));
        ground_.assign(size_t(n), -1);
        for (int i = 0; i < n; ++i) {
            const Runner* r = rig.RunnerAt(i);
            local_[size_t(i)] = r->transform()->localPosition();
            vel_[size_t(i)] = r->body()->velocity;
            slot_[size_t(i)] = rig.formation->GetLocalFermatPosition(i);
        }
    }

    [[gnu::noinline]] void Frame(float dt) {
        StepBodies(dt);
        squadPos_.z += speed_ * dt;
        const float radius = radiusFactor_ * std::sqrt(float(local_.size()));
        hits_ += Touches(squadtest::kFinishLayer, squadPos_, SquadDetection::kFinishRadius);
        hits_ += Touches(squadtest::kDoorLayer, squadPos_, radius);
        hits_ += Touches(squadtest::kObstacleLayer, squadPos_, SquadDetection::kCentreObstacleRadius);
        hits_ += Touches(squadtest::kEnemyLayer, squadPos_, 6.f);
        for (size_t i = 0; i < local_.size(); ++i) {
            const glm::vec3 offset = slot_[i] - local_[i];
            const glm::vec3 v = vel_[i];
            vel_[i] = glm::vec3(v.x + (offset.x - v.x) * steering_, v.y, v.z + (offset.z - v.z) * steering_);
        }
        for (size_t i = 0; i < local_.size(); ++i) {
            hits_ += Touches(squadtest::kObstacleLayer, squadPos_ + local_[i], Runner::kObstacleRadius);
            if (local_[i].y < Runner::kFallLimit) local_[i].y = 0.f;
        }
    }

    glm::vec3 RunnerPosition(size_t i) const { return squadPos_ + local_[i]; }
    int hits() const { return hits_; }

  private:
    struct Layer {
        std::vector<Box> boxes;
        std::vector<std::vector<uint32_t>> buckets;
        float base = 0.f;
        std::pair<size_t, size_t> Range(float lo, float hi) const {
            const float last = float(buckets.size() - 1);
            return {size_t(std::clamp(std::floor(lo / kCell) - base, 0.f, last)),
                    size_t(std::clamp(std::floor(hi / kCell) - base, 0.f, last))};
        }
    };

    static bool SphereTouches(const Box& b, glm::vec3 c, float r) {
        const glm::vec3 d = c - glm::clamp(c, b.min, b.max);
        return glm::dot(d, d) <= r * r;
    }

    int Touches(int layer, glm::vec3 c, float r) const {
        const Layer& l = layers_[layer];
        if (l.buckets.empty()) return 0;
        const auto [first, last] = l.Range(c.z - r, c.z + r);
        for (size_t k = first; k <= last; ++k)
            for (uint32_t i : l.buckets[k])
                if (SphereTouches(l.boxes[i], c, r)) return 1;
        return 0;
    }

    // Gravity, the move, and the landing on the highest static top the body reached from above.
    void StepBodies(float dt) {
        const glm::vec3 half(squadtest::kRunnerRadius);
        for (size_t i = 0; i < local_.size(); ++i) {
            glm::vec3& v = vel_[i];
            v += engine::Physics::gravity * dt;
            glm::vec3 delta = v * dt;
            if (v.y <= 0.f) {
                const glm::vec3 at = squadPos_ + local_[i];
                const Box after{at - half + delta, at + half + delta};
                const float lift = Support(i, after, at.y - half.y);
                if (lift > 0.f) {
                    delta.y += lift;
                    if (v.y < 0.f) v.y = 0.f;
                }
            }
            local_[i] += delta;
        }
    }

    static bool Below(const Box& mine, const Box& ground) {
        const glm::vec3 c = (mine.min + mine.max) * 0.5f;
        return c.x >= ground.min.x && c.x <= ground.max.x && c.z >= ground.min.z && c.z <= ground.max.z;
    }

    static float Lift(const Box& mine, float bottomBefore, const Box& ground) {
        const float top = ground.max.y;
        if (bottomBefore < top - 0.05f || mine.min.y >= top) return 0.f;
        return top - mine.min.y;
    }

    // The last support first, as a body on flat road keeps it; a search of the grid otherwise.
    float Support(size_t i, const Box& mine, float bottomBefore) {
        if (ground_[i] >= 0) {
            const Box& g = Static(ground_[i]);
            if (Below(mine, g)) {
                if (mine.min.y >= g.max.y) {
                    if (mine.min.y < g.max.y + 0.05f) return 0.f;
                } else if (float lift = Lift(mine, bottomBefore, g); lift > 0.f) {
                    return lift;
                }
            }
        }
        int best = -1;
        float bestTop = -1e30f;
        for (int layer = 0; layer < kLayers; ++layer) {
            const Layer& l = layers_[layer];
            if (!(supportMask_ & (1u << layer)) || l.buckets.empty()) continue;
            const auto [first, last] = l.Range(mine.min.z, mine.max.z);
            for (size_t k = first; k <= last; ++k)
                for (uint32_t b : l.buckets[k]) {
                    const Box& g = l.boxes[b];
                    const bool overlaps = glm::all(glm::lessThanEqual(mine.min, g.max)) &&
                                          glm::all(glm::lessThanEqual(g.min, mine.max));
                    if (overlaps && bottomBefore >= g.max.y - 0.05f && mine.min.y < g.max.y &&
                        g.max.y > bestTop) {
                        best = layer << 24 | int(b);
                        bestTop = g.max.y;
                    }
                }
        }
        ground_[i] = best;
        return best >= 0 ? Lift(mine, bottomBefore, Static(best)) : 0.f;
    }

    const Box& Static(int id) const { return layers_[id >> 24].boxes[size_t(id & 0xFFFFFF)]; }

    static constexpr int kLayers = 32;
    Layer layers_[kLayers];
    uint32_t supportMask_ = 0;
    glm::vec3 squadPos_{0.f};
    float speed_ = 0.f;
    float steering_ = 0.f;
    float radiusFactor_ = 0.f;
    std::vector<glm::vec3> local_, vel_, slot_;
    std::vector<int> ground_;  // layer << 24 | box index, or -1
    int hits_ = 0;
};

struct SizeResult {
    double engineUs = 0.0;
    double plainUs = 0.0;
    bool agree = true;
};

double MedianOf(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

SizeResult RunSize(int runners) {
    engine::Engine::ResetForTests();
    SquadRig rig;
    rig.PrepareRig();
    rig.runnerGravity = true;  // as in the game: each body falls and is held up by the road every frame
    engine::Physics::supportMask = engine::LayerBit(squadtest::kGroundLayer);  // as the game scene sets it

    PlainSquad plain;
    const auto block = [&plain](int layer, glm::vec3 pos, glm::vec3 size) {
        SquadRig::Block(layer, pos, size);
        plain.AddStatic(layer, pos, size);
    };
    const int reps = runners >= 10000 ? 101 : 401;
    const float radiusFactor = 0.3f;
    const float squadRadius = radiusFactor * std::sqrt(float(runners));
    // The road ahead: obstacles, gates and enemies beyond the squad's reach for every measured
    // frame, so every query searches a populated broadphase but nothing dies or multiplies.
    const float travel = 8.f * kDt * float(kSettleFrames + reps);
    const float ahead = squadRadius + travel + 10.f;
    // The road under the whole squad, wider than the game's so no runner falls off its edge.
    block(squadtest::kGroundLayer, glm::vec3(0.f, -squadtest::kRunnerRadius - 0.5f, ahead * 0.5f),
          glm::vec3(4.f * squadRadius + 20.f, 1.f, 2.f * ahead + 20.f));
    for (int i = 0; i < 200; ++i) {
        const float z = ahead + 2.f * float(i);
        block(squadtest::kObstacleLayer, glm::vec3(float(i % 9) - 4.f, 0.5f, z), glm::vec3(0.8f));
        if (i % 20 == 0) {
            block(squadtest::kDoorLayer, glm::vec3(-2.5f, 1.f, z + 1.f), glm::vec3(5.f, 3.f, 0.2f));
            block(squadtest::kDoorLayer, glm::vec3(2.5f, 1.f, z + 1.f), glm::vec3(5.f, 3.f, 0.2f));
        }
        if (i % 25 == 0) block(squadtest::kEnemyLayer, glm::vec3(0.f, 0.5f, z + 0.5f), glm::vec3(0.5f));
    }
    block(squadtest::kFinishLayer, glm::vec3(0.f, 0.f, ahead + 500.f), glm::vec3(10.f, 1.f, 0.2f));
    plain.Freeze();
    rig.BuildSquad(runners, 10.f, radiusFactor);

    // Settle into play: starts run, the squad runs and the crowd drifts into its slots.
    engine::Engine::RunFrames(2, kDt);
    SquadRig::Play();
    engine::Engine::RunFrames(kSettleFrames - 2, kDt);
    plain.CopyFrom(rig, engine::Physics::supportMask);

    std::vector<double> engineUs, plainUs;
    engineUs.reserve(size_t(reps));
    plainUs.reserve(size_t(reps));
    for (int rep = 0; rep < reps; ++rep) {
        const auto t0 = Clock::now();
        engine::Engine::Tick(kDt);
        const auto t1 = Clock::now();
        plain.Frame(kDt);
        const auto t2 = Clock::now();
        engineUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        plainUs.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }

    SizeResult result{MedianOf(engineUs), MedianOf(plainUs), true};
    if (rig.Count() != runners || plain.hits() != 0) {
        std::fprintf(stderr,
                     "bench_squad: the squad met something while timing (%d of %d runners, %d plain hits)\n",
                     rig.Count(), runners, plain.hits());
        result.agree = false;
    }
    float worst = 0.f;
    for (int i = 0; i < rig.Count() && i < runners; ++i) {
        const glm::vec3 d = rig.RunnerAt(i)->transform()->position() - plain.RunnerPosition(size_t(i));
        worst = std::max(worst, std::max(std::abs(d.x), std::max(std::abs(d.y), std::abs(d.z))));
    }
    if (!(worst <= kAgreement)) {
        std::fprintf(stderr, "bench_squad: %d runners end %g apart from the plain loop's\n", runners,
                     double(worst));
        result.agree = false;
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    engine::InstallPlatform();
    engine::Log::SetStderr(false);
    // The frame as the headless game runs it, which has no frame collected for drawing: the
    // drawing is bench_render's.
    engine::RenderWorld::SetBackend(
        std::make_unique<engine::NullRenderBackend>(engine::NullRenderBackend::Mode::Discard));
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
    std::vector<std::vector<double>> us(sizes.size()), base(sizes.size()), ratio(sizes.size());
    bool agree = true;
    for (int round = 0; round < kRounds; ++round)
        for (size_t k = 0; k < sizes.size(); ++k) {
            const SizeResult r = RunSize(sizes[k]);
            us[k].push_back(r.engineUs);
            base[k].push_back(r.plainUs);
            ratio[k].push_back(r.engineUs / r.plainUs);
            agree = agree && r.agree;
        }
    for (size_t k = 0; k < sizes.size(); ++k) {
        const double median = MedianOf(us[k]);
        std::printf("squad runners=%d step_us=%.1f per_runner_ns=%.1f", sizes[k], median,
                    median * 1000.0 / sizes[k]);
        if (k > 0) {
            std::vector<double> growth;
            for (int round = 0; round < kRounds; ++round)
                growth.push_back(us[k][size_t(round)] / us[k - 1][size_t(round)]);
            std::printf(" vs_previous=%.2fx", MedianOf(growth));
        }
        std::printf(" baseline_us=%.1f ratio_vs_baseline=%.2f\n", MedianOf(base[k]), MedianOf(ratio[k]));
    }
    engine::Engine::ResetForTests();
    return agree ? 0 : 1;
}
