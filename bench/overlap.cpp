// Overlap benchmark: engine Broadphase + exact shape tests against brute force and Bullet's broadphases, on
// static road scenes and on a moving crowd frame. Bullet runs in every sensible configuration and our time is
// compared with its fastest; every side's exact hit set is checked per query. Prints one line per case for
// scripts/run-bench.
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <new>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "platform/physics/Aabb.h"
#include "platform/physics/Broadphase.h"
#include "platform/physics/ShapeTests.h"

// Global allocation counter: the engine's Query and Move must not touch the heap once warmed up.
static uint64_t gAllocs = 0;
void* operator new(std::size_t n) {
    ++gAllocs;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using engine::Aabb;
using engine::Broadphase;
using Clock = std::chrono::steady_clock;

constexpr int kRunnerLayer = 8;
constexpr int kObstacleLayer = 9;
// Timings are taken over this many rounds, every side once per round in turn, and the median is kept: a
// noisy neighbour then slows one round of a side rather than the whole of one side.
constexpr int kRounds = 5;

// Road obstacles: bounds for the broadphases and the shape the exact test reads, prepared once as the
// engine's colliders would; kept apart so the exact test's lookups touch one dense array.
struct Colliders {
    std::vector<Aabb> boxes;
    std::vector<engine::RoundedBox> shapes;
    size_t size() const { return boxes.size(); }
};

// The one exact test every side runs on its candidates: ours, brute force and Bullet.
bool Hits(const Colliders& c, size_t id, const glm::vec3& p, float r) {
    return engine::SphereOverlapsRoundedBox(p, r, c.shapes[id]);
}

// Half spheres, half boxes with a random yaw, some tilted; all lying on the road surface.
Colliders MakeColliders(std::mt19937& rng, int n, float zMin, float zMax) {
    std::uniform_real_distribution<float> x(-5, 5), z(zMin, zMax), u(0, 1);
    Colliders out;
    out.boxes.reserve(static_cast<size_t>(n));
    out.shapes.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        if ((i % 2) == 1) {
            const glm::vec3 half(0.2f + 0.6f * u(rng), 0.2f + 0.6f * u(rng), 0.2f + 0.6f * u(rng));
            glm::quat rot = glm::angleAxis(6.2831853f * u(rng), glm::vec3(0, 1, 0));
            if (i % 10 == 1) rot = rot * glm::angleAxis(0.5f * u(rng), glm::vec3(1, 0, 0));
            const glm::vec3 center(x(rng), half.y, z(rng));
            out.boxes.push_back(engine::BoxAabb(center, half, rot));
            out.shapes.push_back(engine::RoundedBox::Box(center, half, rot));
        } else {
            const float r = 0.2f + 0.4f * u(rng);
            const glm::vec3 center(x(rng), r, z(rng));
            out.boxes.push_back(engine::SphereAabb(center, r));
            out.shapes.push_back(engine::RoundedBox::Sphere(center, r));
        }
    }
    return out;
}

btVector3 Bt(const glm::vec3& v) {
    return btVector3(v.x, v.y, v.z);
}

// How a Bullet peer is set up. The dbvt broadphase is the one Bullet recommends; its queries read both of
// its trees directly, so no pair search (calculateOverlappingPairs) is needed for them and none is timed,
// except where a configuration runs it once up front to let the static set settle as a stepped world does.
struct BulletConfig {
    enum class Kind { kDbvt, kSweep } kind = Kind::kDbvt;
    bool optimize = false;  // optimize() once the static colliders are in
    bool settle = false;    // a few pair searches, which move resting proxies to the fixed tree
    float prediction = 0;   // m_prediction: how far ahead a moving proxy's tree box reaches
    bool moving = false;    // the crowd scene, where the prediction is part of the name
    std::string Name() const {
        if (kind == Kind::kSweep) return "sweep32";
        std::string s = "dbvt";
        if (moving) s += "_prediction" + std::to_string(static_cast<int>(prediction));
        if (optimize) s += "_optimized";
        if (settle) s += "_settled";
        return s;
    }
};

// Bullet without pair bookkeeping: queries and tree upkeep only, the fair peer of a query-only broadphase.
struct BulletWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btNullPairCache pairs;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::vector<btBroadphaseProxy*> proxies;

    BulletWorld(const BulletConfig& c, const btVector3& worldMin, const btVector3& worldMax,
                unsigned maxProxies) {
        if (c.kind == BulletConfig::Kind::kSweep) {
            broadphase = std::make_unique<bt32BitAxisSweep3>(worldMin, worldMax, maxProxies + 2, &pairs);
        } else {
            auto dbvt = std::make_unique<btDbvtBroadphase>(&pairs);
            dbvt->m_deferedcollide = true;  // no pair search on every setAabb
            dbvt->m_prediction = c.prediction;
            broadphase = std::move(dbvt);
        }
    }
    ~BulletWorld() {
        for (btBroadphaseProxy* p : proxies) broadphase->destroyProxy(p, &dispatcher);
    }
    void Add(const Aabb& b, size_t index) {
        proxies.push_back(broadphase->createProxy(Bt(b.min), Bt(b.max), SPHERE_SHAPE_PROXYTYPE,
                                                  reinterpret_cast<void*>(index), 1, -1, &dispatcher));
    }
    void Move(size_t index, const Aabb& b) {
        broadphase->setAabb(proxies[index], Bt(b.min), Bt(b.max), &dispatcher);
    }
    // Called once the static colliders are in.
    void Prepare(const BulletConfig& c) {
        auto* dbvt = dynamic_cast<btDbvtBroadphase*>(broadphase.get());
        if (dbvt == nullptr) return;
        if (c.optimize) dbvt->optimize();
        if (c.settle) {
            for (int i = 0; i <= btDbvtBroadphase::STAGECOUNT + 1; ++i)
                dbvt->calculateOverlappingPairs(&dispatcher);
        }
    }
};

template <class Fn>
struct BulletVisitor : btBroadphaseAabbCallback {
    Fn fn;
    explicit BulletVisitor(Fn f) : fn(f) {}
    bool process(const btBroadphaseProxy* proxy) override {
        fn(reinterpret_cast<size_t>(proxy->m_clientObject));
        return true;
    }
};

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Times per side, ours and ours unordered first: the index of the Bullet setup with the lowest median.
size_t FastestBullet(const std::vector<std::vector<double>>& times) {
    size_t best = 0;
    for (size_t c = 1; c + 2 < times.size(); ++c) {
        if (Median(times[c + 2]) < Median(times[best + 2])) best = c;
    }
    return best;
}

// Per-query record of the exact hits, to compare sides query by query: either a count (while timed) or a
// hash of the sorted id set (while checked).
struct HitSink {
    explicit HitSink(bool recordHits = false) : record(recordHits) {}
    bool record;
    long count = 0;
    std::vector<uint32_t> ids;
    std::vector<uint64_t> hashes;

    // Counted without a branch while timed, as a hit is hard to predict: that cost, which both
    // sides would pay alike, stays out of what is compared.
    void Test(bool hit, size_t id) {
        count += hit;
        if (record && hit) ids.push_back(static_cast<uint32_t>(id));
    }
    void EndQuery() {
        if (!record) return;
        std::sort(ids.begin(), ids.end());
        uint64_t h = 0x9E3779B97F4A7C15ull ^ ids.size();
        for (uint32_t id : ids) h = (h ^ id) * 0x100000001B3ull + (h >> 29);
        hashes.push_back(h);
        ids.clear();
    }
};

// Exits non-zero at the first query whose hit sets differ.
void CheckSame(const char* scene, const std::string& a, const std::vector<uint64_t>& ha, const std::string& b,
               const std::vector<uint64_t>& hb) {
    const size_t n = std::min(ha.size(), hb.size());
    for (size_t i = 0; i < n; ++i) {
        if (ha[i] != hb[i]) {
            std::fprintf(stderr, "overlap: %s: %s and %s find different hits at query %zu\n", scene,
                         a.c_str(), b.c_str(), i);
            std::exit(1);
        }
    }
    if (ha.size() != hb.size()) {
        std::fprintf(stderr, "overlap: %s: %s ran %zu queries, %s %zu\n", scene, a.c_str(), ha.size(),
                     b.c_str(), hb.size());
        std::exit(1);
    }
}

struct QuerySphere {
    glm::vec3 p;
    float r;
};

std::vector<BulletConfig> StaticConfigs(int n) {
    std::vector<BulletConfig> configs;
    BulletConfig c;
    configs.push_back(c);  // built by plain insertion
    c.optimize = true;
    configs.push_back(c);
    c.optimize = false;
    c.settle = true;
    configs.push_back(c);
    // Sweep and prune inserts in O(n) per proxy, too slow to build at the largest size.
    if (n <= 10000) configs.push_back(BulletConfig{BulletConfig::Kind::kSweep});
    return configs;
}

void StaticCase(int n) {
    std::mt19937 rng(1234u + static_cast<unsigned>(n));
    const float roadLength = n / 10.0f;
    const Colliders colliders = MakeColliders(rng, n, 0, roadLength);

    const int queryCount = n >= 100000 ? 20000 : 50000;
    std::vector<QuerySphere> queries;
    std::uniform_real_distribution<float> qx(-5, 5), qz(0, roadLength), qr(0.5f, 3.0f), qy(0, 1);
    for (int i = 0; i < queryCount; ++i) queries.push_back({{qx(rng), qy(rng), qz(rng)}, qr(rng)});
    const std::string scene = "static " + std::to_string(n);

    Broadphase ours;
    for (size_t i = 0; i < colliders.size(); ++i)
        ours.Insert(static_cast<uint32_t>(i), kObstacleLayer, colliders.boxes[i]);
    const std::vector<BulletConfig> configs = StaticConfigs(n);
    std::vector<std::unique_ptr<BulletWorld>> bullets;
    for (const BulletConfig& c : configs) {
        bullets.push_back(std::make_unique<BulletWorld>(
            c, btVector3(-10, -10, -10), btVector3(10, 10, roadLength + 10), static_cast<unsigned>(n)));
        for (size_t i = 0; i < colliders.size(); ++i) bullets.back()->Add(colliders.boxes[i], i);
        bullets.back()->Prepare(c);
    }

    std::vector<uint32_t> found;
    const uint32_t mask = 1u << kObstacleLayer;
    // As the game's OverlapSphere asks: the exact test on every candidate inside the query, the hits
    // sorted by id.
    auto runOurs = [&](HitSink& sink) {
        for (const QuerySphere& q : queries) {
            ours.QueryFiltered(
                Aabb::FromSphere(q.p, q.r), mask, [&](uint32_t id) { return Hits(colliders, id, q.p, q.r); },
                found);
            for (uint32_t id : found) sink.Test(true, id);
            sink.EndQuery();
        }
    };
    // Candidates in no order, as Bullet's callback gets them, each tested outside: the sorted contract's
    // cost left out.
    auto runOursUnordered = [&](HitSink& sink) {
        for (const QuerySphere& q : queries) {
            for (uint32_t id : ours.QueryUnordered(Aabb::FromSphere(q.p, q.r), mask)) {
                sink.Test(Hits(colliders, id, q.p, q.r), id);
            }
            sink.EndQuery();
        }
    };
    auto runBullet = [&](BulletWorld& bullet, HitSink& sink) {
        const QuerySphere* current = nullptr;
        BulletVisitor visitor([&](size_t id) { sink.Test(Hits(colliders, id, current->p, current->r), id); });
        for (const QuerySphere& q : queries) {
            current = &q;
            bullet.broadphase->aabbTest(Bt(q.p - q.r), Bt(q.p + q.r), visitor);
            sink.EndQuery();
        }
    };

    // Checked first, untimed; this also warms our buffers up to their final size.
    HitSink oursCheck(true), unorderedCheck(true);
    runOurs(oursCheck);
    runOursUnordered(unorderedCheck);
    CheckSame(scene.c_str(), "ours", oursCheck.hashes, "ours unordered", unorderedCheck.hashes);
    for (size_t c = 0; c < configs.size(); ++c) {
        HitSink check(true);
        runBullet(*bullets[c], check);
        CheckSame(scene.c_str(), "ours", oursCheck.hashes, "bullet " + configs[c].Name(), check.hashes);
    }
    // Brute force costs O(N) per query: fewer queries at large N keep the run short.
    const size_t bruteCount = static_cast<size_t>(std::min(queryCount, 20000000 / n));
    HitSink brute(true);
    const auto b0 = Clock::now();
    for (size_t i = 0; i < bruteCount; ++i) {
        const QuerySphere& q = queries[i];
        for (size_t id = 0; id < colliders.size(); ++id) {
            brute.Test(Hits(colliders, id, q.p, q.r), id);
        }
        brute.EndQuery();
    }
    const double bruteNs = Seconds(b0, Clock::now()) * 1e9 / static_cast<double>(bruteCount);
    oursCheck.hashes.resize(bruteCount);
    CheckSame(scene.c_str(), "ours", oursCheck.hashes, "brute force", brute.hashes);

    // Timed: every side once per round, starting with a different one each round. Sides 0 and 1 are ours
    // (sorted, unordered), the rest Bullet's configurations.
    const size_t sides = configs.size() + 2;
    std::vector<std::vector<double>> ns(sides);
    uint64_t oursAllocs = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (size_t k = 0; k < sides; ++k) {
            const size_t side = (k + static_cast<size_t>(round)) % sides;
            HitSink sink;
            const uint64_t allocsBefore = gAllocs;
            const auto t0 = Clock::now();
            if (side == 0) {
                runOurs(sink);
            } else if (side == 1) {
                runOursUnordered(sink);
            } else {
                runBullet(*bullets[side - 2], sink);
            }
            const auto t1 = Clock::now();
            if (side < 2) oursAllocs += gAllocs - allocsBefore;
            ns[side].push_back(Seconds(t0, t1) * 1e9 / queryCount);
        }
    }
    const double oursNs = Median(ns[0]), unorderedNs = Median(ns[1]);
    const size_t best = FastestBullet(ns);
    const double bulletNs = Median(ns[best + 2]);
    std::printf(
        "overlap colliders=%d ours_ns=%.1f bullet_ns=%.1f brute_ns=%.1f ratio_vs_bullet=%.2f "
        "allocs_per_query=%g bullet_best=%s ours_unordered_ns=%.1f ratio_unordered_vs_bullet=%.2f\n",
        n, oursNs, bulletNs, bruteNs, bulletNs / oursNs,
        static_cast<double>(oursAllocs) / (2.0 * queryCount * kRounds), configs[best].Name().c_str(),
        unorderedNs, bulletNs / unorderedNs);
    std::fflush(stdout);
}

// One crowd frame: every runner steps forward and jitters, then runners probe obstacles and enemies probe
// runners. Every side replays the same random steps from the same start.
struct Crowd {
    std::vector<glm::vec3> runners;
    Colliders obstacles;
    std::vector<glm::vec3> enemies;
};

constexpr float kRunnerRadius = 0.3f;
constexpr float kRunnerProbe = 0.1f;
constexpr float kEnemyProbe = 3.0f;
constexpr int kWarmFrames = 3;
constexpr int kFrames = 20;

void StepRunners(std::vector<glm::vec3>& runners, std::mt19937& rng) {
    std::uniform_real_distribution<float> jitter(-0.05f, 0.05f);
    for (glm::vec3& p : runners) {
        p.x = std::clamp(p.x + jitter(rng), -4.7f, 4.7f);
        p.z += 0.1f;
    }
}

// What one run of a side gives: its mean frame time, the heap allocations of its timed frames, and, when
// asked, the hash of every query's hits of every frame, warm-up included.
struct CrowdRun {
    double seconds = 0;
    uint64_t allocs = 0;
    std::vector<uint64_t> hashes;
};

// Runs the frames; `side` moves the runners (sync) and answers the two probes, each calling sink.Hit per
// exact hit. The checked queries run again after the timed frame, on the same state.
template <class Side>
CrowdRun RunCrowd(Crowd crowd, bool check, Side& side) {
    std::mt19937 rng(99);
    CrowdRun run;
    HitSink timed, checked(true);
    for (int frame = 0; frame < kWarmFrames + kFrames; ++frame) {
        StepRunners(crowd.runners, rng);  // game logic, outside the timing
        for (glm::vec3& e : crowd.enemies) e.z += 0.1f;
        const uint64_t allocsBefore = gAllocs;
        const auto t0 = Clock::now();
        side.Sync(crowd.runners);
        side.Probe(crowd, timed);
        const auto t1 = Clock::now();
        if (frame >= kWarmFrames) {
            run.seconds += Seconds(t0, t1);
            run.allocs += gAllocs - allocsBefore;
        }
        if (check) side.Probe(crowd, checked);
    }
    run.seconds /= kFrames;
    run.hashes = std::move(checked.hashes);
    return run;
}

struct OursCrowd {
    // QueryFiltered, as the game's OverlapSphere calls it; else QueryUnordered, as Bullet's callback sees
    // candidates.
    bool sorted = true;
    Broadphase bp;
    std::vector<Broadphase::ProxyId> ids;
    std::vector<uint32_t> found;

    OursCrowd(const Crowd& crowd, bool sortedHits) : sorted(sortedHits) {
        for (size_t i = 0; i < crowd.runners.size(); ++i) {
            ids.push_back(bp.Insert(static_cast<uint32_t>(i), kRunnerLayer,
                                    engine::SphereAabb(crowd.runners[i], kRunnerRadius)));
        }
        for (size_t i = 0; i < crowd.obstacles.size(); ++i) {
            bp.Insert(static_cast<uint32_t>(i), kObstacleLayer, crowd.obstacles.boxes[i]);
        }
    }
    void Sync(const std::vector<glm::vec3>& runners) {
        for (size_t i = 0; i < runners.size(); ++i)
            bp.Move(ids[i], engine::SphereAabb(runners[i], kRunnerRadius));
    }
    // Calls sink.Test for every candidate with the exact answer `hits` gives it.
    template <class Hits>
    void Find(const Aabb& box, uint32_t mask, HitSink& sink, Hits&& hits) {
        if (sorted) {
            bp.QueryFiltered(box, mask, hits, found);
            for (uint32_t id : found) sink.Test(true, id);
        } else {
            for (uint32_t id : bp.QueryUnordered(box, mask)) sink.Test(hits(id), id);
        }
        sink.EndQuery();
    }
    void Probe(const Crowd& crowd, HitSink& sink) {
        for (const glm::vec3& p : crowd.runners) {
            Find(Aabb::FromSphere(p, kRunnerProbe), 1u << kObstacleLayer, sink,
                 [&](uint32_t id) { return Hits(crowd.obstacles, id, p, kRunnerProbe); });
        }
        for (const glm::vec3& e : crowd.enemies) {
            Find(Aabb::FromSphere(e, kEnemyProbe), 1u << kRunnerLayer, sink, [&](uint32_t id) {
                return engine::SphereOverlapsSphere(e, kEnemyProbe, crowd.runners[id], kRunnerRadius);
            });
        }
    }
};

// One broadphase per layer: a single shared one would make every runner probe wade through its neighbours.
struct BulletCrowd {
    BulletWorld runners, obstacles;

    BulletCrowd(const Crowd& crowd, const BulletConfig& c, float roadEnd)
        : runners(c, btVector3(-10, -10, -10), btVector3(10, 10, roadEnd),
                  static_cast<unsigned>(crowd.runners.size())),
          obstacles(c, btVector3(-10, -10, -10), btVector3(10, 10, roadEnd),
                    static_cast<unsigned>(crowd.obstacles.size())) {
        for (size_t i = 0; i < crowd.runners.size(); ++i) {
            runners.Add(engine::SphereAabb(crowd.runners[i], kRunnerRadius), i);
        }
        for (size_t i = 0; i < crowd.obstacles.size(); ++i) obstacles.Add(crowd.obstacles.boxes[i], i);
        obstacles.Prepare(c);
    }
    void Sync(const std::vector<glm::vec3>& positions) {
        for (size_t i = 0; i < positions.size(); ++i)
            runners.Move(i, engine::SphereAabb(positions[i], kRunnerRadius));
    }
    void Probe(const Crowd& crowd, HitSink& sink) {
        const glm::vec3* probe = nullptr;
        BulletVisitor obstacleVisitor(
            [&](size_t id) { sink.Test(Hits(crowd.obstacles, id, *probe, kRunnerProbe), id); });
        BulletVisitor runnerVisitor([&](size_t id) {
            sink.Test(engine::SphereOverlapsSphere(*probe, kEnemyProbe, crowd.runners[id], kRunnerRadius),
                      id);
        });
        for (const glm::vec3& p : crowd.runners) {
            probe = &p;
            obstacles.broadphase->aabbTest(Bt(p - kRunnerProbe), Bt(p + kRunnerProbe), obstacleVisitor);
            sink.EndQuery();
        }
        for (const glm::vec3& e : crowd.enemies) {
            probe = &e;
            runners.broadphase->aabbTest(Bt(e - kEnemyProbe), Bt(e + kEnemyProbe), runnerVisitor);
            sink.EndQuery();
        }
    }
};

std::vector<BulletConfig> MovingConfigs() {
    std::vector<BulletConfig> configs;
    for (bool optimize : {false, true}) {
        for (float prediction : {0.0f, 1.0f, 2.0f, 4.0f}) {
            BulletConfig c;
            c.moving = true;
            c.optimize = optimize;  // of the obstacles' tree; the runners' tree is rebuilt by its moves
            c.prediction = prediction;
            configs.push_back(c);
        }
    }
    configs.push_back(BulletConfig{BulletConfig::Kind::kSweep});
    return configs;
}

// Brute force over the same frames, for the per-query check.
struct BruteCrowd {
    void Sync(const std::vector<glm::vec3>&) {}
    void Probe(const Crowd& crowd, HitSink& sink) {
        for (const glm::vec3& p : crowd.runners) {
            for (size_t id = 0; id < crowd.obstacles.size(); ++id) {
                sink.Test(Hits(crowd.obstacles, id, p, kRunnerProbe), id);
            }
            sink.EndQuery();
        }
        for (const glm::vec3& e : crowd.enemies) {
            for (size_t id = 0; id < crowd.runners.size(); ++id) {
                sink.Test(engine::SphereOverlapsSphere(e, kEnemyProbe, crowd.runners[id], kRunnerRadius), id);
            }
            sink.EndQuery();
        }
    }
};

void MovingCase(int n) {
    std::mt19937 rng(777u + static_cast<unsigned>(n));
    // About two runners per square unit of road, the packing of a big squad.
    const float stretch = n / 20.0f;
    const float travel = 0.1f * (kWarmFrames + kFrames);
    Crowd crowd;
    std::uniform_real_distribution<float> x(-4.7f, 4.7f), z(0, stretch);
    for (int i = 0; i < n; ++i) crowd.runners.push_back({x(rng), kRunnerRadius, z(rng)});
    crowd.obstacles = MakeColliders(rng, 200, 0, stretch + travel);
    for (int i = 0; i < 50; ++i) crowd.enemies.push_back({x(rng), 0.5f, z(rng)});
    const std::string scene = "crowd " + std::to_string(n);
    const float roadEnd = stretch + travel + 20;

    const std::vector<BulletConfig> configs = MovingConfigs();
    BruteCrowd brute;
    const std::vector<uint64_t> reference = RunCrowd(crowd, true, brute).hashes;

    // Every side builds afresh each round, so each run starts from the same state; round 0 also checks.
    // Sides 0 and 1 are ours (sorted, unordered), the rest Bullet's configurations.
    const size_t sides = configs.size() + 2;
    std::vector<std::vector<double>> us(sides);
    uint64_t oursAllocs = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (size_t k = 0; k < sides; ++k) {
            const size_t side = (k + static_cast<size_t>(round)) % sides;
            const bool check = round == 0;
            CrowdRun run;
            std::string name;
            if (side < 2) {
                OursCrowd ours(crowd, side == 0);
                run = RunCrowd(crowd, check, ours);
                oursAllocs += run.allocs;
                name = side == 0 ? "ours" : "ours unordered";
            } else {
                BulletCrowd bullet(crowd, configs[side - 2], roadEnd);
                run = RunCrowd(crowd, check, bullet);
                name = "bullet " + configs[side - 2].Name();
            }
            if (check) CheckSame(scene.c_str(), name, run.hashes, "brute force", reference);
            us[side].push_back(run.seconds * 1e6);
        }
    }
    const double oursUs = Median(us[0]), unorderedUs = Median(us[1]);
    const size_t best = FastestBullet(us);
    const double bulletUs = Median(us[best + 2]);
    std::printf(
        "overlap-moving runners=%d ours_us=%.1f bullet_us=%.1f ratio_vs_bullet=%.2f allocs_per_frame=%g "
        "bullet_best=%s ours_unordered_us=%.1f ratio_unordered_vs_bullet=%.2f\n",
        n, oursUs, bulletUs, bulletUs / oursUs, static_cast<double>(oursAllocs) / (2.0 * kFrames * kRounds),
        configs[best].Name().c_str(), unorderedUs, bulletUs / unorderedUs);
    std::fflush(stdout);
}

}  // namespace

int main() {
    for (int n : {1000, 10000, 100000}) StaticCase(n);
    for (int n : {1000, 10000}) MovingCase(n);
    return 0;
}
