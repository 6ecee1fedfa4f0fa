// Overlap benchmark: engine Broadphase + exact shape tests against brute force and Bullet's btDbvtBroadphase,
// on static road scenes and on a moving crowd frame. Prints one line per case for scripts/run-bench.
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include <glm/gtc/quaternion.hpp>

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
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using engine::Aabb;
using engine::Broadphase;
using Clock = std::chrono::steady_clock;

constexpr int kRunnerLayer = 8;
constexpr int kObstacleLayer = 9;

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

btVector3 Bt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }

// Bullet without pair bookkeeping: queries and tree upkeep only, the fair peer of a query-only broadphase.
struct BulletWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btNullPairCache pairs;
    btDbvtBroadphase broadphase{&pairs};
    std::vector<btBroadphaseProxy*> proxies;

    BulletWorld() { broadphase.m_deferedcollide = true; }
    ~BulletWorld() {
        for (btBroadphaseProxy* p : proxies) broadphase.destroyProxy(p, &dispatcher);
    }
    void Add(const Aabb& b, size_t index) {
        proxies.push_back(broadphase.createProxy(Bt(b.min), Bt(b.max), SPHERE_SHAPE_PROXYTYPE,
                                                 reinterpret_cast<void*>(index), 1, -1, &dispatcher));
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

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

[[noreturn]] void Mismatch(const char* what, long a, long b) {
    std::fprintf(stderr, "overlap: %s disagree (%ld vs %ld)\n", what, a, b);
    std::exit(1);
}

void StaticCase(int n) {
    std::mt19937 rng(1234u + static_cast<unsigned>(n));
    const float roadLength = n / 10.0f;
    const Colliders colliders = MakeColliders(rng, n, 0, roadLength);

    struct QuerySphere {
        glm::vec3 p;
        float r;
    };
    const int queryCount = 200000;
    std::vector<QuerySphere> queries;
    std::uniform_real_distribution<float> qx(-5, 5), qz(0, roadLength), qr(0.5f, 3.0f), qy(0, 1);
    for (int i = 0; i < queryCount; ++i) queries.push_back({{qx(rng), qy(rng), qz(rng)}, qr(rng)});

    Broadphase ours;
    for (size_t i = 0; i < colliders.size(); ++i) ours.Insert(static_cast<uint32_t>(i), kObstacleLayer, colliders.boxes[i]);
    BulletWorld bullet;
    for (size_t i = 0; i < colliders.size(); ++i) bullet.Add(colliders.boxes[i], i);
    bullet.broadphase.optimize();

    std::vector<uint32_t> found;
    const uint32_t mask = 1u << kObstacleLayer;
    auto oursQuery = [&](const QuerySphere& q) {
        ours.Query(Aabb::FromSphere(q.p, q.r), mask, found);
        long hits = 0;
        for (uint32_t id : found) hits += Hits(colliders, id, q.p, q.r);
        return hits;
    };
    for (const QuerySphere& q : queries) oursQuery(q);  // warm-up pass: buffers reach their final size

    long oursHits = 0;
    const uint64_t allocsBefore = gAllocs;
    auto t0 = Clock::now();
    for (const QuerySphere& q : queries) oursHits += oursQuery(q);
    auto t1 = Clock::now();
    const double allocsPerQuery = static_cast<double>(gAllocs - allocsBefore) / queryCount;
    const double oursNs = Seconds(t0, t1) * 1e9 / queryCount;

    long bulletHits = 0;
    const QuerySphere* current = nullptr;
    BulletVisitor visitor([&](size_t id) { bulletHits += Hits(colliders, id, current->p, current->r); });
    t0 = Clock::now();
    for (const QuerySphere& q : queries) {
        current = &q;
        bullet.broadphase.aabbTest(Bt(q.p - q.r), Bt(q.p + q.r), visitor);
    }
    t1 = Clock::now();
    const double bulletNs = Seconds(t0, t1) * 1e9 / queryCount;
    if (oursHits != bulletHits) Mismatch("ours and bullet", oursHits, bulletHits);

    // Brute force costs O(N) per query: fewer queries at large N keep the run short.
    const int bruteCount = std::min(queryCount, 20000000 / n);
    long bruteHits = 0, oursSubsetHits = 0;
    t0 = Clock::now();
    for (int i = 0; i < bruteCount; ++i) {
        const QuerySphere& q = queries[static_cast<size_t>(i)];
        for (size_t id = 0; id < colliders.size(); ++id) bruteHits += Hits(colliders, id, q.p, q.r);
    }
    t1 = Clock::now();
    const double bruteNs = Seconds(t0, t1) * 1e9 / bruteCount;
    for (int i = 0; i < bruteCount; ++i) oursSubsetHits += oursQuery(queries[static_cast<size_t>(i)]);
    if (oursSubsetHits != bruteHits) Mismatch("ours and brute force", oursSubsetHits, bruteHits);

    std::printf("overlap colliders=%d ours_ns=%.1f bullet_ns=%.1f brute_ns=%.1f ratio_vs_bullet=%.2f allocs_per_query=%g\n",
                n, oursNs, bulletNs, bruteNs, bulletNs / oursNs, allocsPerQuery);
    std::fflush(stdout);
}

// One crowd frame: every runner steps forward and jitters, then runners probe obstacles and enemies probe
// runners. Both engines replay the same random steps from the same start.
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

double OursCrowd(Crowd crowd, long& hits) {
    Broadphase bp;
    std::vector<Broadphase::ProxyId> ids;
    for (size_t i = 0; i < crowd.runners.size(); ++i) {
        ids.push_back(bp.Insert(static_cast<uint32_t>(i), kRunnerLayer, engine::SphereAabb(crowd.runners[i], kRunnerRadius)));
    }
    for (size_t i = 0; i < crowd.obstacles.size(); ++i) bp.Insert(static_cast<uint32_t>(i), kObstacleLayer, crowd.obstacles.boxes[i]);
    std::mt19937 rng(99);
    std::vector<uint32_t> found;
    hits = 0;
    double seconds = 0;
    for (int frame = 0; frame < kWarmFrames + kFrames; ++frame) {
        StepRunners(crowd.runners, rng);  // game logic, outside the timing
        for (glm::vec3& e : crowd.enemies) e.z += 0.1f;
        const auto t0 = Clock::now();
        for (size_t i = 0; i < crowd.runners.size(); ++i) bp.Move(ids[i], engine::SphereAabb(crowd.runners[i], kRunnerRadius));
        long frameHits = 0;
        for (const glm::vec3& p : crowd.runners) {
            bp.Query(Aabb::FromSphere(p, kRunnerProbe), 1u << kObstacleLayer, found);
            for (uint32_t id : found) frameHits += Hits(crowd.obstacles, id, p, kRunnerProbe);
        }
        for (const glm::vec3& e : crowd.enemies) {
            bp.Query(Aabb::FromSphere(e, kEnemyProbe), 1u << kRunnerLayer, found);
            for (uint32_t id : found) frameHits += engine::SphereOverlapsSphere(e, kEnemyProbe, crowd.runners[id], kRunnerRadius);
        }
        const auto t1 = Clock::now();
        if (frame >= kWarmFrames) {
            seconds += Seconds(t0, t1);
            hits += frameHits;
        }
    }
    return seconds / kFrames;
}

double BulletCrowd(Crowd crowd, long& hits) {
    // One tree per layer: a single shared tree would make every runner probe wade through its neighbours.
    BulletWorld runners, obstacles;
    for (size_t i = 0; i < crowd.runners.size(); ++i) {
        runners.Add(engine::SphereAabb(crowd.runners[i], kRunnerRadius), i);
    }
    for (size_t i = 0; i < crowd.obstacles.size(); ++i) obstacles.Add(crowd.obstacles.boxes[i], i);
    obstacles.broadphase.optimize();
    std::mt19937 rng(99);
    hits = 0;
    long frameHits = 0;
    const glm::vec3* probe = nullptr;
    BulletVisitor obstacleVisitor([&](size_t id) { frameHits += Hits(crowd.obstacles, id, *probe, kRunnerProbe); });
    BulletVisitor runnerVisitor([&](size_t id) {
        frameHits += engine::SphereOverlapsSphere(*probe, kEnemyProbe, crowd.runners[id], kRunnerRadius);
    });
    double seconds = 0;
    for (int frame = 0; frame < kWarmFrames + kFrames; ++frame) {
        StepRunners(crowd.runners, rng);
        for (glm::vec3& e : crowd.enemies) e.z += 0.1f;
        const auto t0 = Clock::now();
        for (size_t i = 0; i < crowd.runners.size(); ++i) {
            const Aabb b = engine::SphereAabb(crowd.runners[i], kRunnerRadius);
            runners.broadphase.setAabb(runners.proxies[i], Bt(b.min), Bt(b.max), &runners.dispatcher);
        }
        frameHits = 0;
        for (const glm::vec3& p : crowd.runners) {
            probe = &p;
            obstacles.broadphase.aabbTest(Bt(p - kRunnerProbe), Bt(p + kRunnerProbe), obstacleVisitor);
        }
        for (const glm::vec3& e : crowd.enemies) {
            probe = &e;
            runners.broadphase.aabbTest(Bt(e - kEnemyProbe), Bt(e + kEnemyProbe), runnerVisitor);
        }
        const auto t1 = Clock::now();
        if (frame >= kWarmFrames) {
            seconds += Seconds(t0, t1);
            hits += frameHits;
        }
    }
    return seconds / kFrames;
}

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

    long oursHits = 0, bulletHits = 0;
    const double oursUs = OursCrowd(crowd, oursHits) * 1e6;
    const double bulletUs = BulletCrowd(crowd, bulletHits) * 1e6;
    if (oursHits != bulletHits) Mismatch("crowd ours and bullet", oursHits, bulletHits);
    std::printf("overlap-moving runners=%d ours_us=%.1f bullet_us=%.1f ratio_vs_bullet=%.2f\n", n, oursUs, bulletUs,
                bulletUs / oursUs);
    std::fflush(stdout);
}

}  // namespace

int main() {
    for (int n : {1000, 10000, 100000}) StaticCase(n);
    for (int n : {1000, 10000}) MovingCase(n);
    return 0;
}
