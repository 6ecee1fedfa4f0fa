// Broadphase against a brute-force reference over random scenes, and the exact shape tests on tables of
// hand-checked cases, touching contacts included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/physics/Aabb.h"
#include "platform/physics/Broadphase.h"
#include "platform/physics/ShapeTests.h"

namespace engine {
namespace {

struct RefProxy {
    bool live = false;
    uint32_t userId = 0;
    int layer = 0;
    Aabb box;
};

std::vector<uint32_t> BruteQuery(const std::vector<RefProxy>& ref, const Aabb& q, uint32_t mask) {
    std::vector<uint32_t> out;
    if (!q.IsValid()) return out;
    for (const RefProxy& p : ref) {
        if (p.live && ((mask >> p.layer) & 1u) && p.box.IsValid() && p.box.Overlaps(q))
            out.push_back(p.userId);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Boxes from tiny to larger than the coarsest grid level, some on exact cell boundaries.
Aabb RandomBox(std::mt19937& rng, float worldHalf) {
    std::uniform_real_distribution<float> pos(-worldHalf, worldHalf);
    std::uniform_int_distribution<int> kind(0, 9);
    glm::vec3 c(pos(rng), pos(rng) * 0.1f, pos(rng));
    float size;
    switch (kind(rng)) {
        case 0:
            size = 0.0f;
            break;
        case 1:
            size = 1e-4f;
            break;
        case 2:
            size = 5.0f + 20.0f * std::uniform_real_distribution<float>(0, 1)(rng);
            break;
        case 3:
            size = 1e5f;
            break;  // beyond every grid level
        case 4:
            c = glm::round(c);
            size = 0.5f;
            break;  // corners exactly on cell edges
        default:
            size = 0.05f + 0.8f * std::uniform_real_distribution<float>(0, 1)(rng);
            break;
    }
    std::uniform_real_distribution<float> stretch(0.3f, 1.0f);
    const glm::vec3 half(size * stretch(rng), size * stretch(rng), size * stretch(rng));
    return {c - half, c + half};
}

struct SceneParams {
    int proxies;
    float worldHalf;
    float baseCell;
};

class BroadphaseRandomScene : public ::testing::TestWithParam<SceneParams> {};

TEST_P(BroadphaseRandomScene, MatchesBruteForceThroughInsertMoveLayerChangeAndRemove) {
    const SceneParams prm = GetParam();
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        Broadphase bp(prm.baseCell);
        bp.UsePackedScan(seed % 2 == 0);   // both scans, where the processor has the packed one
        bp.UseWideVectors(seed % 3 != 0);  // and both sorts, where it has the wide one
        std::vector<RefProxy> ref;
        std::vector<Broadphase::ProxyId> live;
        std::uniform_int_distribution<int> layerDist(0, 31);
        uint32_t nextUser = 0;
        auto insertOne = [&] {
            // Every fourth userId repeats an earlier one: two colliders of one entity.
            const uint32_t user = (nextUser % 4 == 3) ? nextUser / 2 : nextUser;
            ++nextUser;
            const int layer = layerDist(rng) % 5;
            const Aabb box = RandomBox(rng, prm.worldHalf);
            const Broadphase::ProxyId id = bp.Insert(user, layer, box);
            if (ref.size() <= static_cast<size_t>(id)) ref.resize(static_cast<size_t>(id) + 1);
            ASSERT_FALSE(ref[static_cast<size_t>(id)].live) << "live id handed out twice";
            ref[static_cast<size_t>(id)] = {true, user, layer, box};
            live.push_back(id);
        };
        for (int i = 0; i < prm.proxies; ++i) insertOne();

        std::vector<uint32_t> got;
        for (int round = 0; round < 6; ++round) {
            for (int q = 0; q < 40; ++q) {
                const Aabb box = RandomBox(rng, prm.worldHalf);
                const uint32_t mask = (q % 3 == 0) ? ~0u : static_cast<uint32_t>(rng());
                bp.Query(box, mask, got);
                ASSERT_EQ(got, BruteQuery(ref, box, mask))
                    << "seed " << seed << " round " << round << " q " << q;
            }
            // Mutate: small jitters (same cell mostly), teleports, layer changes, removals and re-inserts.
            for (size_t k = 0; k < live.size(); ++k) {
                const Broadphase::ProxyId id = live[k];
                RefProxy& r = ref[static_cast<size_t>(id)];
                switch (rng() % 8) {
                    case 0:
                    case 1:
                    case 2: {
                        const glm::vec3 d(0.05f * ((rng() % 3) - 1.0f), 0.0f, 0.1f);
                        r.box = {r.box.min + d, r.box.max + d};
                        bp.Move(id, r.box);
                        break;
                    }
                    case 3:
                        r.box = RandomBox(rng, prm.worldHalf);
                        bp.Move(id, r.box);
                        break;
                    case 4:
                        r.layer = layerDist(rng) % 5;
                        bp.SetLayer(id, r.layer);
                        break;
                    case 5:
                        bp.Remove(id);
                        r.live = false;
                        live[k] = live.back();
                        live.pop_back();
                        --k;
                        break;
                    default:
                        break;
                }
            }
            for (int i = 0; i < prm.proxies / 6; ++i) insertOne();
            ASSERT_EQ(bp.Count(), live.size());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BroadphaseRandomScene,
                         ::testing::Values(SceneParams{1, 10.0f, 1.0f}, SceneParams{30, 5.0f, 1.0f},
                                           SceneParams{300, 50.0f, 1.0f}, SceneParams{300, 3000.0f, 0.25f},
                                           SceneParams{200, 20.0f, 3.0f}));

TEST(Broadphase, PackedAndBaselineScansFindTheSameCandidatesInTheSameOrder) {
    // The packed scan moves each block's hit ids with a byte shuffle: every pattern of hits in a block,
    // ids using every byte, short and long runs and the overflow list must come out as the baseline's.
    const uint32_t bases[] = {0u, 0x00FFFF00u, 0xFFFFFF00u, 0x80808080u};
    for (uint32_t base : bases) {
        std::mt19937 rng(base);
        std::uniform_real_distribution<float> x(-5, 5), z(0, 40), size(0.05f, 1.5f);
        Broadphase packed;
        for (uint32_t i = 0; i < 600; ++i) {
            const glm::vec3 c(x(rng), 0, z(rng)), half(size(rng));
            packed.Insert(base + i * 0x01010101u, static_cast<int>(i % 2), {c - half, c + half});
        }
        packed.Insert(base + 7, 1, {{-1, -1, -1e30f}, {1, 1, 1e30f}});  // overflow
        Broadphase baseline = packed;
        baseline.UsePackedScan(false);
        packed.UsePackedScan(true);
        for (int q = 0; q < 300; ++q) {
            const float r = q % 3 == 0 ? 0.1f : size(rng) * 4;
            const Aabb box = Aabb::FromSphere({x(rng), 0, z(rng)}, r);
            const uint32_t mask = 1u + static_cast<uint32_t>(q % 3);
            const std::span<const uint32_t> a = packed.QueryUnordered(box, mask);
            const std::vector<uint32_t> fromPacked(a.begin(), a.end());
            const std::span<const uint32_t> b = baseline.QueryUnordered(box, mask);
            ASSERT_EQ(fromPacked, std::vector<uint32_t>(b.begin(), b.end())) << "base " << base << " q " << q;
        }
    }
}

TEST(Broadphase, WideAndNarrowSweepsOfASettledLayerFindTheSameCandidatesInTheSameOrder) {
    // A settled layer's finest level is read eight lanes at a time where the processor has AVX2: every
    // pattern of hits in a block and both ends of a run must come out as the four-lane scan's.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> x(-5, 5), z(0, 80), size(0.05f, 1.2f);
    Broadphase wide;
    for (uint32_t i = 0; i < 600; ++i) {
        const glm::vec3 c(x(rng), 0.5f, z(rng)), half(size(rng));
        wide.Insert(0x00FFFF00u + i * 0x01010101u, 0, {c - half, c + half});
    }
    Broadphase narrow = wide;
    wide.UseWideVectors(true);
    narrow.UseWideVectors(false);
    std::vector<Aabb> probes;
    for (int q = 0; q < 3000; ++q) probes.push_back(Aabb::FromSphere({x(rng), 0.5f, z(rng)}, 3 * size(rng)));
    // The first passes settle both copies; the last is compared.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t q = 0; q < probes.size(); ++q) {
            const std::span<const uint32_t> a = wide.QueryUnordered(probes[q], 1u);
            const std::vector<uint32_t> fromWide(a.begin(), a.end());
            const std::span<const uint32_t> b = narrow.QueryUnordered(probes[q], 1u);
            ASSERT_EQ(fromWide, std::vector<uint32_t>(b.begin(), b.end())) << "pass " << pass << " q " << q;
        }
    }
}

TEST(Broadphase, HugeAndNonFiniteCoordinatesStayExact) {
    const float big = 3e38f, inf = std::numeric_limits<float>::infinity();
    const std::vector<Aabb> boxes = {
        {{-big, -1, -big}, {big, 1, big}},               // spans the whole float range
        {{1e30f, 0, 1e30f}, {1e30f, 0, 1e30f}},          // far point
        {{-1e30f, 0, -1e30f}, {-1e30f + 1, 0, -1e30f}},  // far point, extent lost to rounding
        {{2e8f, 0, -2e8f}, {2e8f + 64, 1, -2e8f + 64}},  // beyond the clamped cell range
        {{-inf, 0, 0}, {inf, 0, 0}},                     // infinite line along x
        {{0, 0, 0}, {0.5f, 0.5f, 0.5f}},
        {{1e7f, 0, 1e7f}, {1e7f + 1, 1, 1e7f + 1}},
    };
    const std::vector<Aabb> queries = {
        {{-1, -1, -1}, {1, 1, 1}},
        {{1e30f, 0, 1e30f}, {1e30f, 0, 1e30f}},
        {{-inf, -inf, -inf}, {inf, inf, inf}},
        {{-1e30f, -1, -1e30f}, {-1e30f, 1, -1e30f}},
        {{2e8f + 32, 0, -2e8f + 32}, {2e8f + 33, 0, -2e8f + 33}},
        {{1e7f + 1, 1, 1e7f + 1}, {1e7f + 2, 2, 1e7f + 2}},  // touches a corner far out
        {{5e37f, 0, 5e37f}, {6e37f, 0, 6e37f}},
    };
    Broadphase bp;
    std::vector<RefProxy> ref;
    for (size_t i = 0; i < boxes.size(); ++i) {
        bp.Insert(static_cast<uint32_t>(i), 0, boxes[i]);
        ref.push_back({true, static_cast<uint32_t>(i), 0, boxes[i]});
    }
    std::vector<uint32_t> got;
    for (const Aabb& q : queries) {
        bp.Query(q, 1u, got);
        EXPECT_EQ(got, BruteQuery(ref, q, 1u));
    }
}

TEST(Broadphase, InvalidBoxesAreNeverReportedUntilMovedToAValidBox) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Broadphase bp;
    const auto inverted = bp.Insert(1, 0, {{1, 1, 1}, {-1, -1, -1}});
    const auto withNan = bp.Insert(2, 0, {{nan, 0, 0}, {1, 1, 1}});
    bp.Insert(3, 0, {{-10, -10, -10}, {10, 10, 10}});
    std::vector<uint32_t> got;
    bp.Query({{-2, -2, -2}, {2, 2, 2}}, ~0u, got);
    EXPECT_EQ(got, (std::vector<uint32_t>{3}));
    // An inverted or NaN query is empty, even though a naive interval test would accept the big box.
    bp.Query({{5, 5, 5}, {-5, -5, -5}}, ~0u, got);
    EXPECT_TRUE(got.empty());
    bp.Query({{nan, 0, 0}, {1, 1, 1}}, ~0u, got);
    EXPECT_TRUE(got.empty());
    bp.Move(inverted, {{0, 0, 0}, {1, 1, 1}});
    bp.Move(withNan, {{0, 0, 0}, {1, 1, 1}});
    bp.Query({{-2, -2, -2}, {2, 2, 2}}, ~0u, got);
    EXPECT_EQ(got, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(bp.Count(), 3u);
}

TEST(Broadphase, RemovedProxiesAreGoneAndTheirIdsAreReusedCleanly) {
    Broadphase bp;
    std::vector<Broadphase::ProxyId> ids;
    for (uint32_t i = 0; i < 50; ++i) {
        ids.push_back(bp.Insert(i, static_cast<int>(i % 3), Aabb::FromSphere({0.1f * i, 0, 0}, 0.3f)));
    }
    for (uint32_t i = 0; i < 50; i += 2) bp.Remove(ids[i]);
    bp.Remove(ids[0]);  // twice: ignored
    EXPECT_EQ(bp.Count(), 25u);
    std::vector<uint32_t> got;
    bp.Query({{-100, -100, -100}, {100, 100, 100}}, ~0u, got);
    ASSERT_EQ(got.size(), 25u);
    for (uint32_t u : got) EXPECT_EQ(u % 2, 1u);
    // Stale ids are ignored by Move and SetLayer; the removed proxy must not reappear.
    bp.Move(ids[4], Aabb::FromSphere({0, 0, 0}, 1));
    bp.SetLayer(ids[4], 0);
    bp.Move(-1, Aabb::FromSphere({0, 0, 0}, 1));
    bp.Move(100000, Aabb::FromSphere({0, 0, 0}, 1));

    // Refill: ids are reused, the new userIds show up and nothing old leaks back.
    std::vector<Broadphase::ProxyId> reused;
    for (uint32_t i = 0; i < 25; ++i)
        reused.push_back(bp.Insert(1000 + i, 1, Aabb::FromSphere({0, 0, 50}, 0.3f)));
    for (auto id : reused) EXPECT_LT(id, 50);
    bp.Query(Aabb::FromSphere({0, 0, 50}, 0.1f), 1u << 1, got);
    ASSERT_EQ(got.size(), 25u);
    EXPECT_EQ(got.front(), 1000u);
    EXPECT_EQ(got.back(), 1024u);
    bp.Query(Aabb::FromSphere({0, 0, 0}, 0.5f), ~0u, got);
    for (uint32_t u : got) EXPECT_EQ(u % 2, 1u) << u;
    EXPECT_EQ(bp.Count(), 50u);
}

TEST(Broadphase, RejectsLayersOutsideTheMask) {
    Broadphase bp;
    EXPECT_THROW(bp.Insert(1, 32, {}), std::out_of_range);
    EXPECT_THROW(bp.Insert(1, -1, {}), std::out_of_range);
    const auto id = bp.Insert(1, 31, {});
    EXPECT_THROW(bp.SetLayer(id, 40), std::out_of_range);
    std::vector<uint32_t> got;
    bp.Query({}, 1u << 31, got);
    EXPECT_EQ(got, (std::vector<uint32_t>{1}));
    bp.Query({}, ~(1u << 31), got);
    EXPECT_TRUE(got.empty());
}

TEST(Broadphase, CopiesAndMovedToBroadphasesAnswerFromTheirOwnLanes) {
    // A query remembers where each layer's lanes are; a copy or a broadphase assigned from another must
    // read its own, also after the original has changed and gone.
    std::mt19937 rng(11);
    std::vector<RefProxy> ref;
    auto original = std::make_unique<Broadphase>();
    for (uint32_t i = 0; i < 300; ++i) {
        const Aabb box = RandomBox(rng, 60.0f);
        const int layer = static_cast<int>(i % 3);
        original->Insert(i, layer, box);
        ref.push_back({true, i, layer, box});
    }
    std::vector<Aabb> queries;
    for (int i = 0; i < 40; ++i) queries.push_back(RandomBox(rng, 60.0f));
    std::vector<uint32_t> got;
    const auto checkAll = [&](Broadphase& bp, const char* what) {
        for (const Aabb& q : queries) {
            bp.Query(q, 0b111u, got);
            ASSERT_EQ(got, BruteQuery(ref, q, 0b111u)) << what;
        }
    };
    checkAll(*original, "original");
    Broadphase copy = *original;
    Broadphase assigned;
    checkAll(assigned = *original, "assigned");  // its own queries ran before, on empty lanes
    Broadphase movedTo;
    movedTo.Query(queries[0], 0b111u, got);
    movedTo = Broadphase(*original);
    // The original's lanes are reallocated and then freed.
    for (uint32_t i = 0; i < 3000; ++i) original->Insert(1000 + i, 1, RandomBox(rng, 60.0f));
    original->Query(queries[0], 0b111u, got);
    original.reset();
    checkAll(copy, "copy");
    checkAll(assigned, "assigned, after the original went");
    checkAll(movedTo, "moved to");
}

TEST(Broadphase, CrowdFramesReuseCellsAndStayExact) {
    // Runners stream forward through cells for many frames: cells empty behind them and are reused ahead.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1);
    Broadphase bp(0.5f);
    std::vector<RefProxy> ref;
    std::vector<glm::vec3> pos;
    for (uint32_t i = 0; i < 400; ++i) {
        pos.push_back({4.5f * u(rng), 0.3f, 20 + 20 * u(rng)});
        ref.push_back({true, i, 8, Aabb::FromSphere(pos.back(), 0.3f)});
        bp.Insert(i, 8, ref.back().box);
    }
    for (uint32_t i = 0; i < 50; ++i) {
        const Aabb box = Aabb::FromSphere({4.5f * u(rng), 0.5f, 200 * (u(rng) + 1)}, 0.5f);
        ref.push_back({true, 400 + i, 9, box});
        bp.Insert(400 + i, 9, box);
    }
    std::vector<uint32_t> got;
    for (int frame = 0; frame < 300; ++frame) {
        for (uint32_t i = 0; i < 400; ++i) {
            pos[i] += glm::vec3(0.05f * u(rng), 0, 0.1f);
            ref[i].box = Aabb::FromSphere(pos[i], 0.3f);
            bp.Move(static_cast<Broadphase::ProxyId>(i), ref[i].box);
        }
        if (frame % 10 != 0) continue;
        for (int q = 0; q < 20; ++q) {
            const Aabb box =
                Aabb::FromSphere(pos[rng() % 400] + glm::vec3(u(rng), 0, u(rng)), q % 2 ? 3.0f : 0.1f);
            const uint32_t mask = q % 2 ? 1u << 8 : 1u << 9;
            bp.Query(box, mask, got);
            ASSERT_EQ(got, BruteQuery(ref, box, mask)) << "frame " << frame;
        }
    }
}

// Scenes aimed at the z buckets: boxes on exact bucket edges, boxes long enough to need coarser levels,
// proxies far outside a level's bucket window, and a crowd streaming further than the window reaches.
struct ZScene {
    const char* name;
    float baseCell;
    float zLo, zHi;      // where the boxes start
    float lenLo, lenHi;  // their length along z
    bool snapToEdges;    // min and max z on whole multiples of the base cell
    float farZ;          // if non-zero, every fifth box is moved out here
};

TEST(Broadphase, ZBucketScenesMatchBruteForce) {
    const ZScene scenes[] = {
        {"edges of unit buckets", 1.0f, -20, 20, 0, 4, true, 0},
        {"edges of quarter buckets", 0.25f, -5, 5, 0, 1, true, 0},
        {"every length up to coarse levels", 1.0f, -100, 100, 0, 3000, false, 0},
        {"negative z only", 0.5f, -5000, -4000, 0, 2, false, 0},
        {"far proxies beyond the window", 1.0f, 0, 50, 0, 2, false, 3e6f},
        {"far negative proxies", 1.0f, 0, 50, 0, 2, false, -3e6f},
        {"huge coordinates", 1.0f, -1e9f, 1e9f, 0, 1e8f, false, 1e30f},
    };
    std::vector<uint32_t> got;
    for (const ZScene& sc : scenes) {
        std::mt19937 rng(42);
        std::uniform_real_distribution<float> z(sc.zLo, sc.zHi), len(sc.lenLo, sc.lenHi), x(-5, 5), u(0, 1);
        Broadphase bp(sc.baseCell);
        std::vector<RefProxy> ref;
        const auto makeBox = [&] {
            float z0 = z(rng), z1 = z0 + len(rng);
            if (sc.snapToEdges) {
                z0 = std::round(z0 / sc.baseCell) * sc.baseCell;
                z1 = std::round(z1 / sc.baseCell) * sc.baseCell;
            }
            const float x0 = x(rng);
            return Aabb{{x0, 0, z0}, {x0 + u(rng), 1, z1}};
        };
        for (uint32_t i = 0; i < 400; ++i) {
            Aabb box = makeBox();
            if (sc.farZ != 0 && i % 5 == 0) box = {{box.min.x, 0, sc.farZ}, {box.max.x, 1, sc.farZ + 1}};
            ASSERT_EQ(bp.Insert(i, static_cast<int>(i % 3), box), static_cast<Broadphase::ProxyId>(i));
            ref.push_back({true, i, static_cast<int>(i % 3), box});
        }
        const auto check = [&](int round) {
            for (int q = 0; q < 200; ++q) {
                Aabb box = makeBox();
                if (q % 7 == 0) box = ref[rng() % ref.size()].box;  // exactly touching a stored box
                if (q % 11 == 0) box = {{-10, -10, -1e38f}, {10, 10, 1e38f}};
                const uint32_t mask = q % 2 ? ~0u : 1u << (q % 3);
                bp.Query(box, mask, got);
                const std::vector<uint32_t> want = BruteQuery(ref, box, mask);
                ASSERT_EQ(got, want) << sc.name << " round " << round << " q " << q;
                const std::span<const uint32_t> unordered = bp.QueryUnordered(box, mask);
                std::vector<uint32_t> sorted(unordered.begin(), unordered.end());
                std::sort(sorted.begin(), sorted.end());
                ASSERT_EQ(sorted, want) << sc.name << " unordered, round " << round << " q " << q;
                // The filtered query asks once per candidate and keeps the order.
                size_t asked = 0;
                const auto keep = [&](uint32_t id) {
                    ++asked;
                    return (id * 2654435761u) % 3 != 0;
                };
                bp.QueryFiltered(box, mask, keep, got);
                std::vector<uint32_t> kept;
                for (uint32_t id : want)
                    if ((id * 2654435761u) % 3 != 0) kept.push_back(id);
                ASSERT_EQ(got, kept) << sc.name << " filtered, round " << round << " q " << q;
                ASSERT_EQ(asked, want.size()) << sc.name << " filtered, round " << round << " q " << q;
            }
        };
        check(0);
        for (int round = 1; round <= 4; ++round) {
            for (uint32_t i = 0; i < ref.size(); ++i) {
                RefProxy& r = ref[i];
                switch ((i + static_cast<uint32_t>(round)) % 5) {
                    case 0:
                        r.box = makeBox();
                        bp.Move(static_cast<Broadphase::ProxyId>(i), r.box);
                        break;
                    case 1: {  // a small step: mostly stays in its bucket, sometimes crosses an edge
                        const glm::vec3 d(0, 0, sc.baseCell * 0.3f);
                        r.box = {r.box.min + d, r.box.max + d};
                        bp.Move(static_cast<Broadphase::ProxyId>(i), r.box);
                        break;
                    }
                    case 2:
                        r.layer = (r.layer + 1) % 3;
                        bp.SetLayer(static_cast<Broadphase::ProxyId>(i), r.layer);
                        break;
                    case 3:  // remove and insert again: the freed id comes straight back
                        bp.Remove(static_cast<Broadphase::ProxyId>(i));
                        r.box = makeBox();
                        ASSERT_EQ(bp.Insert(r.userId, r.layer, r.box), static_cast<Broadphase::ProxyId>(i));
                        break;
                    default:
                        break;
                }
            }
            check(round);
        }
    }
}

TEST(Broadphase, CrowdStreamingPastTheBucketWindowStaysExact) {
    // Runners stream far enough along z that the base level's bucket window cannot follow; they then live in
    // the overflow list until the level empties and its window re-centres on them.
    Broadphase bp(1.0f);
    std::vector<RefProxy> ref;
    for (uint32_t i = 0; i < 20; ++i) {
        ref.push_back({true, i, 0, Aabb::FromSphere({0.4f * i - 4, 0, 0.5f * i}, 0.3f)});
        bp.Insert(i, 0, ref.back().box);
    }
    std::vector<uint32_t> got;
    float z = 0;
    for (int step = 0; step < 12; ++step) {
        z += 20000.0f;  // 12 steps cover 240000 buckets, far beyond the window
        for (uint32_t i = 0; i < 20; ++i) {
            // Half the runners stay behind for a while so the level never empties until they leave too.
            const float zi = (i % 2 == 0 || step > 8) ? z : 0.0f;
            ref[i].box = Aabb::FromSphere({0.4f * i - 4, 0, zi + 0.5f * i}, 0.3f);
            bp.Move(static_cast<Broadphase::ProxyId>(i), ref[i].box);
        }
        for (const float qz : {0.0f, z, z + 5.0f}) {
            const Aabb q{{-5, -1, qz - 1}, {5, 1, qz + 6}};
            bp.Query(q, 1u, got);
            ASSERT_EQ(got, BruteQuery(ref, q, 1u)) << "step " << step << " z " << qz;
        }
    }
}

struct BatchCase {
    const char* name;
    int batch;         // proxies inserted (then removed) between two queries
    int queriesEvery;  // changes between the checks of one batch
    float spread;      // along z: wide enough to grow the bucket windows while lanes wait unsorted
};

// Crowds multiplied and scenes torn down: many inserts and removals between queries, with the new proxies
// moved, relayered and removed before any query has sorted them in, and windows growing meanwhile.
TEST(Broadphase, BatchesOfInsertsAndRemovalsBetweenQueriesStayExact) {
    const BatchCase cases[] = {
        {"one at a time", 1, 1, 50.0f},
        {"few, sorted in one by one", 6, 3, 50.0f},
        {"crowd, rebuilt", 600, 150, 80.0f},
        {"crowd streaming far along z", 400, 400, 5000.0f},
    };
    for (const BatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(static_cast<uint32_t>(c.batch * 7919));
        std::uniform_real_distribution<float> z(-c.spread, c.spread), x(-3.0f, 3.0f), r(0.1f, 0.6f);
        std::uniform_int_distribution<int> op(0, 9), layer(0, 2);
        Broadphase bp(1.0f);
        std::vector<RefProxy> ref;
        std::vector<Broadphase::ProxyId> ids;
        std::vector<uint32_t> got, filtered;
        auto randomBox = [&] { return Aabb::FromSphere({x(rng), 0.0f, z(rng)}, r(rng)); };
        auto check = [&](const char* when) {
            for (int q = 0; q < 8; ++q) {
                const float qz = z(rng);
                const Aabb box{{-4, -1, qz - 3 * r(rng)}, {4, 1, qz + 3 * r(rng)}};
                const uint32_t mask = q == 0 ? 0xFFFFFFFFu : 1u << layer(rng);
                const std::vector<uint32_t> want = BruteQuery(ref, box, mask);
                bp.Query(box, mask, got);
                ASSERT_EQ(got, want) << when;
                bp.QueryFiltered(
                    box, mask, [](uint32_t id) { return id % 3 != 0; }, filtered);
                std::vector<uint32_t> wantFiltered;
                std::copy_if(want.begin(), want.end(), std::back_inserter(wantFiltered),
                             [](uint32_t id) { return id % 3 != 0; });
                ASSERT_EQ(filtered, wantFiltered) << when;
                const std::span<const uint32_t> unordered = bp.QueryUnordered(box, mask);
                std::vector<uint32_t> sorted(unordered.begin(), unordered.end());
                std::sort(sorted.begin(), sorted.end());
                ASSERT_EQ(sorted, want) << when;
            }
        };
        for (int round = 0; round < 6; ++round) {
            // Grow by a batch, touching the new proxies before the queries see them.
            for (int i = 0; i < c.batch; ++i) {
                const auto userId = static_cast<uint32_t>(ref.size());
                ref.push_back({true, userId, layer(rng), randomBox()});
                ids.push_back(bp.Insert(userId, ref.back().layer, ref.back().box));
                const size_t pick = std::uniform_int_distribution<size_t>(0, ref.size() - 1)(rng);
                const int what = ref[pick].live ? op(rng) : 9;  // 9: leave it
                if (what == 0) {
                    ref[pick].live = false;
                    bp.Remove(ids[pick]);
                } else if (what == 1) {
                    ref[pick].layer = layer(rng);
                    bp.SetLayer(ids[pick], ref[pick].layer);
                } else if (what < 4) {
                    // A small step keeps the bucket, a random one usually leaves it.
                    ref[pick].box = what == 2 ? Aabb{ref[pick].box.min + glm::vec3(0, 0, 0.05f),
                                                     ref[pick].box.max + glm::vec3(0, 0, 0.05f)}
                                              : randomBox();
                    bp.Move(ids[pick], ref[pick].box);
                }
                if ((i + 1) % c.queriesEvery == 0) {
                    ASSERT_NO_FATAL_FAILURE(check("growing"));
                }
            }
            ASSERT_NO_FATAL_FAILURE(check("after growing"));
            // Tear most of it down in random order, as a scene going away does.
            std::vector<size_t> order(ref.size());
            for (size_t i = 0; i < order.size(); ++i) order[i] = i;
            std::shuffle(order.begin(), order.end(), rng);
            const size_t keep = round % 2 == 0 ? order.size() / 5 : 0;
            for (size_t k = 0; k + keep < order.size(); ++k) {
                if (!ref[order[k]].live) continue;  // its id may belong to a newer proxy now
                ref[order[k]].live = false;
                bp.Remove(ids[order[k]]);
                if ((k + 1) % static_cast<size_t>(c.queriesEvery) == 0) {
                    ASSERT_NO_FATAL_FAILURE(check("tearing"));
                }
            }
            ASSERT_NO_FATAL_FAILURE(check("after tearing down"));
            const auto live = static_cast<size_t>(
                std::count_if(ref.begin(), ref.end(), [](const RefProxy& p) { return p.live; }));
            ASSERT_EQ(bp.Count(), live);
        }
    }
}

TEST(Broadphase, ManyHitsAndLargeOrRepeatedIdsComeBackSorted) {
    // Result sizes around the small-sort limits, ids past the range that fits the packed sort keys,
    // and repeated ids (two colliders of one entity) must all come back sorted and complete; the small
    // sizes straddle the four-key groups of the rank sort and the sizes of the sorting networks.
    const uint32_t bases[] = {0u, (1u << 24) - 70u, 0xFFFFFF00u, 0x80000000u};
    for (const bool wide : {true, false}) {
        for (uint32_t base : bases) {
            for (int n :
                 {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 48, 63, 64, 65, 127, 128, 129, 300}) {
                Broadphase bp;
                bp.UseWideVectors(wide);
                std::vector<RefProxy> ref;
                std::mt19937 rng(static_cast<uint32_t>(n));
                for (int i = 0; i < n; ++i) {
                    const uint32_t user = base + static_cast<uint32_t>(rng() % static_cast<uint32_t>(n));
                    const Aabb box = Aabb::FromSphere({0.01f * i, 0, 0.3f * (i % 7)}, 0.5f);
                    bp.Insert(user, 0, box);
                    ref.push_back({true, user, 0, box});
                }
                std::vector<uint32_t> got;
                const Aabb q{{-10, -10, -10}, {10, 10, 10}};
                const std::vector<uint32_t> want = BruteQuery(ref, q, 1u);
                bp.Query(q, 1u, got);
                ASSERT_EQ(got, want) << "base " << base << " n " << n;
                // Filtered down to every size below n, each with its repeats: what the sort sees after the
                // exact test.
                for (const uint32_t every : {1u, 2u, 5u}) {
                    const auto keep = [&](uint32_t id) { return (id - base) % every == 0; };
                    bp.QueryFiltered(q, 1u, keep, got);
                    std::vector<uint32_t> kept;
                    std::copy_if(want.begin(), want.end(), std::back_inserter(kept), keep);
                    ASSERT_EQ(got, kept)
                        << "base " << base << " n " << n << " every " << every << " wide " << wide;
                }
            }
        }
    }
}

TEST(Broadphase, FilteredQueryThatRejectsEverythingIsEmptyAndLeavesNothingBehind) {
    Broadphase bp;
    for (uint32_t i = 0; i < 40; ++i) bp.Insert(i, 0, Aabb::FromSphere({0, 0, 0.1f * i}, 1.0f));
    const Aabb q = Aabb::FromSphere({0, 0, 2}, 3.0f);
    std::vector<uint32_t> got{7, 8, 9};
    bp.QueryFiltered(
        q, 1u, [](uint32_t) { return false; }, got);
    EXPECT_TRUE(got.empty());
    // The next answers are whole, not mixed with the rejected candidates.
    bp.QueryFiltered(
        q, 1u, [](uint32_t id) { return id >= 30; }, got);
    EXPECT_EQ(got, (std::vector<uint32_t>{30, 31, 32, 33, 34, 35, 36, 37, 38, 39}));
    bp.Query(q, 1u, got);
    EXPECT_EQ(got.size(), 40u);
    bp.QueryFiltered(
        Aabb{{1, 1, 1}, {0, 0, 0}}, 1u, [](uint32_t) { return true; }, got);
    EXPECT_TRUE(got.empty());
}

// A layer queried many times unchanged answers small probes from a coarse map of where it has proxies.
// Those answers must stay exact, on the map's cell and band edges too, and a change of any kind must be
// seen by the very next probe, a Move small enough for the fast path included.
struct SettledScene {
    const char* name;
    std::vector<Aabb> boxes;
};

std::vector<SettledScene> SettledScenes() {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> x(-5, 5), z(0, 60), size(0.0f, 0.8f);
    SettledScene road{"obstacles along a road", {}};
    for (int i = 0; i < 40; ++i) {
        const glm::vec3 c(x(rng), 0.5f, z(rng));
        road.boxes.push_back({c - size(rng), c + size(rng)});
    }
    road.boxes.push_back({{0, 0, 30}, {0, 0, 30}});  // a point
    road.boxes.push_back({{-5, 0, 0}, {-4, 1, 1}});  // on the ends of both axes
    // Sizes from points to beyond every level, some on cell edges: the finest level's lanes are read in
    // finer cells, the others as levels.
    SettledScene mixed{"every size on several levels", {}};
    for (int i = 0; i < 200; ++i) mixed.boxes.push_back(RandomBox(rng, 30.0f));
    // A layer needs some proxies before it is worth a map: the odd cases come with a few plain ones.
    auto withPlainBoxes = [](const char* name, std::vector<Aabb> boxes) {
        for (int i = 0; i < 16; ++i) boxes.push_back({{-1, 0, 3.0f * i}, {-0.5f, 1, 3.0f * i + 0.5f}});
        return SettledScene{name, std::move(boxes)};
    };
    const float inf = std::numeric_limits<float>::infinity();
    return {
        road,
        mixed,
        {"every proxy at one x and z", std::vector<Aabb>(20, Aabb{{1, 0, 2}, {1, 1, 2}})},
        withPlainBoxes("a proxy reaching to infinity", {{{0, 0, -inf}, {1, 1, 0}}, {{3, 0, 10}, {4, 1, 11}}}),
        withPlainBoxes("far and huge coordinates", {{{-3e38f, 0, 1e30f}, {3e38f, 1, 1e30f}}}),
    };
}

// Each scene once with 256-bit sweeps and sorts and once with 128-bit ones (twice the latter where the
// processor lacks AVX2).
std::vector<std::pair<SettledScene, bool>> WithBothWidths(const std::vector<SettledScene>& scenes) {
    std::vector<std::pair<SettledScene, bool>> out;
    for (const SettledScene& scene : scenes) {
        out.emplace_back(scene, true);
        out.emplace_back(scene, false);
    }
    return out;
}

// Small probes over the scene's whole extent, and ones touching each box at a corner.
std::vector<Aabb> SettledProbes(const std::vector<Aabb>& boxes) {
    std::vector<Aabb> probes;
    for (float z = -2; z <= 64; z += 0.37f) {
        for (float x = -6; x <= 6; x += 0.9f) probes.push_back(Aabb::FromSphere({x, 0.5f, z}, 0.1f));
    }
    for (float z = -33; z <= 64; z += 1.3f) {
        for (float r : {0.7f, 2.5f}) probes.push_back(Aabb::FromSphere({r - 2, 0.5f, z}, r));
    }
    for (const Aabb& b : boxes) {
        probes.push_back({b.max, b.max + 0.2f});
        probes.push_back({b.min - 0.2f, b.min});
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    probes.push_back({{1, 1, 1}, {0, 0, 0}});    // inverted
    probes.push_back({{nan, 0, 0}, {1, 1, 1}});  // NaN
    return probes;
}

void ExpectProbesExact(Broadphase& bp, const std::vector<RefProxy>& ref, const std::vector<Aabb>& probes,
                       uint32_t mask, const char* step) {
    std::vector<uint32_t> got;
    for (const Aabb& q : probes) {
        const std::vector<uint32_t> want = BruteQuery(ref, q, mask);
        bp.Query(q, mask, got);
        ASSERT_EQ(got, want) << step;
        bp.QueryFiltered(
            q, mask, [](uint32_t) { return true; }, got);
        ASSERT_EQ(got, want) << step;
        const std::span<const uint32_t> unordered = bp.QueryUnordered(q, mask);
        got.assign(unordered.begin(), unordered.end());
        std::sort(got.begin(), got.end());
        ASSERT_EQ(got, want) << step;
    }
}

TEST(Broadphase, SettledLayersAnswerProbesExactlyAndSeeEveryChange) {
    constexpr int kLayer = 3, kOther = 4;
    constexpr uint32_t kMask = 1u << kLayer;
    for (const auto& [scene, wide] : WithBothWidths(SettledScenes())) {
        SCOPED_TRACE(scene.name + std::string(wide ? ", wide" : ", narrow"));
        Broadphase bp;
        bp.UseWideVectors(wide);
        std::vector<RefProxy> ref;
        std::vector<Broadphase::ProxyId> ids;
        auto add = [&](int layer, const Aabb& box) {
            ids.push_back(bp.Insert(static_cast<uint32_t>(ref.size()), layer, box));
            ref.push_back({true, static_cast<uint32_t>(ref.size()), layer, box});
        };
        for (const Aabb& b : scene.boxes) add(kLayer, b);
        add(kOther, {{-1, 0, 5}, {1, 1, 6}});
        const std::vector<Aabb> probes = SettledProbes(scene.boxes);
        // Each pass asks far more than enough for the layer to count as settled before it changes. The
        // first probe after a change is one at the changed box, before any other query could refresh the
        // layer.
        auto change = [&](const char* step, const Aabb& at, auto&& apply) {
            ExpectProbesExact(bp, ref, probes, kMask, step);
            apply();
            ExpectProbesExact(bp, ref, {{at.min - 0.01f, at.min + 0.01f}, {at.max - 0.01f, at.max + 0.01f}},
                              kMask, step);
            ExpectProbesExact(bp, ref, probes, kMask, step);
        };
        const Aabb gap{{2.0f, 0.4f, 61.0f}, {2.05f, 0.6f, 61.05f}};  // beyond every proxy
        change("a move into empty road", gap, [&] {
            bp.Move(ids[0], gap);
            ref[0].box = gap;
        });
        // Along x only and by less than a bucket in z: the moves that keep their bucket.
        const Aabb across{gap.min - glm::vec3(4, 0, 0), gap.max - glm::vec3(4, 0, 0)};
        change("a small move across the road", across, [&] {
            bp.Move(ids[0], across);
            ref[0].box = across;
        });
        const Aabb nudged{across.min + glm::vec3(0, 0, 0.3f), across.max + glm::vec3(0, 0, 0.3f)};
        change("a nudge along the road", nudged, [&] {
            bp.Move(ids[0], nudged);
            ref[0].box = nudged;
        });
        const Aabb inserted{{4.5f, 0, 62}, {4.6f, 1, 62.1f}};
        change("an insert", inserted, [&] { add(kLayer, inserted); });
        change("a proxy from another layer", ref[scene.boxes.size()].box, [&] {
            bp.SetLayer(ids[scene.boxes.size()], kLayer);
            ref[scene.boxes.size()].layer = kLayer;
        });
        change("a removal", ref[1].box, [&] {
            bp.Remove(ids[1]);
            ref[1].live = false;
        });
        change("a move to an invalid box and back", gap, [&] {
            bp.Move(ids[0], {{1, 1, 1}, {0, 0, 0}});
            ref[0].live = false;
            ExpectProbesExact(bp, ref, probes, kMask, "while invalid");
            bp.Move(ids[0], gap);
            ref[0].live = true;
            ref[0].box = gap;
        });
    }
}

TEST(Broadphase, CopiesOfASettledLayerAnswerFromTheirOwnMapAndSweep) {
    constexpr uint32_t kMask = 1u << 2;
    const SettledScene scene = SettledScenes().front();
    std::vector<RefProxy> ref;
    auto original = std::make_unique<Broadphase>();
    for (const Aabb& b : scene.boxes) {
        original->Insert(static_cast<uint32_t>(ref.size()), 2, b);
        ref.push_back({true, static_cast<uint32_t>(ref.size()), 2, b});
    }
    const std::vector<Aabb> probes = SettledProbes(scene.boxes);
    ExpectProbesExact(*original, ref, probes, kMask, "original");  // settles it
    Broadphase copy = *original;
    Broadphase assigned;
    ExpectProbesExact(assigned, {}, probes, kMask, "empty");
    assigned = *original;
    // The original changes, settles again with its storage reallocated, and goes.
    for (uint32_t i = 0; i < 500; ++i) original->Insert(1000 + i, 2, {{0, 0, 0.1f * i}, {1, 1, 0.1f * i}});
    std::vector<uint32_t> got;
    for (int pass = 0; pass < 3; ++pass) {
        for (const Aabb& q : probes) original->Query(q, kMask, got);
    }
    original.reset();
    ExpectProbesExact(copy, ref, probes, kMask, "copy");
    ExpectProbesExact(assigned, ref, probes, kMask, "assigned");
}

// A moving proxy keeps its bucket while it stays within reach of it, and is placed to leave room in the
// direction it goes; every way of moving must keep the answers exact, with static neighbours on the same
// layer (their own spans share the level's look-back) and on another layer.
struct MotionCase {
    const char* name;
    float baseCell;
    glm::vec3 step;     // per round
    float jitter;       // random part of the step along every axis
    float grow;         // added to the half size each round (negative shrinks, floored at zero)
    int teleportEvery;  // if non-zero, every so many rounds the proxies jump along z and later come back
};

TEST(Broadphase, MovingProxiesStayExactInEveryDirection) {
    const MotionCase cases[] = {
        {"forward in small steps", 1.0f, {0, 0, 0.1f}, 0.05f, 0, 0},
        {"forward in steps longer than a bucket", 1.0f, {0, 0, 1.7f}, 0.2f, 0, 0},
        {"backward in small steps", 1.0f, {0, 0, -0.13f}, 0.05f, 0, 0},
        {"back and forth over bucket edges", 0.5f, {0, 0, 0}, 0.6f, 0, 0},
        {"growing until a coarser level, then back", 1.0f, {0, 0, 0.05f}, 0.0f, 0.25f, 0},
        {"shrinking to points while moving back", 1.0f, {0, 0, -0.3f}, 0.1f, -0.05f, 0},
        {"teleports far along the road and back", 1.0f, {0, 0, 0.2f}, 0.1f, 0, 5},
    };
    std::vector<uint32_t> got;
    for (const MotionCase& mc : cases) {
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> u(-1, 1);
        Broadphase bp(mc.baseCell);
        std::vector<RefProxy> ref;
        std::vector<glm::vec3> centre;
        std::vector<float> half;
        for (uint32_t i = 0; i < 120; ++i) {
            centre.push_back({4 * u(rng), 0.3f, 30 * u(rng)});
            half.push_back(0.3f + 0.2f * u(rng));
            ref.push_back({true, i, 0, Aabb::FromSphere(centre.back(), half.back())});
            ASSERT_EQ(bp.Insert(i, 0, ref.back().box), static_cast<Broadphase::ProxyId>(i));
        }
        for (uint32_t i = 0; i < 40; ++i) {
            const glm::vec3 c(4 * u(rng), 0.5f, 40 * u(rng));
            const Aabb box = Aabb::FromCenterHalf(c, glm::vec3(0.2f, 0.5f, 0.1f + std::fabs(u(rng)) * 1.5f));
            ref.push_back({true, 120 + i, i % 2 == 0 ? 0 : 1, box});
            bp.Insert(120 + i, ref.back().layer, box);
        }
        for (int round = 1; round <= 40; ++round) {
            for (uint32_t i = 0; i < 120; ++i) {
                centre[i] += mc.step + mc.jitter * glm::vec3(u(rng), 0, u(rng));
                half[i] = std::max(0.0f, half[i] + mc.grow * (round <= 20 ? 1.0f : -1.0f));
                if (mc.teleportEvery != 0 && round % mc.teleportEvery == 0) {
                    centre[i].z += (round / mc.teleportEvery) % 2 == 1 ? 5000.0f : -5000.0f;
                }
                ref[i].box = Aabb::FromSphere(centre[i], half[i]);
                bp.Move(static_cast<Broadphase::ProxyId>(i), ref[i].box);
            }
            for (int q = 0; q < 30; ++q) {
                const glm::vec3 at = centre[rng() % 120] + glm::vec3(u(rng), 0, 2 * u(rng));
                Aabb box = Aabb::FromSphere(at, q % 3 == 0 ? 3.0f : 0.1f);
                if (q % 5 == 4) {
                    // A slab touching a proxy's far end: found only if the look-back reaches its bucket.
                    const float z = ref[rng() % 120].box.max.z;
                    box = {{-10, -10, z}, {10, 10, z}};
                }
                const uint32_t mask = q % 2 == 0 ? 1u : 3u;
                bp.Query(box, mask, got);
                ASSERT_EQ(got, BruteQuery(ref, box, mask)) << mc.name << " round " << round << " q " << q;
            }
        }
    }
}

TEST(Broadphase, ACrowdStartingToRunWidensItsLevelAndStaysExact) {
    // Once enough of a level's proxies have moved, the rest (ones that never moved, props among them, and
    // ones inserted later) are widened in one pass. They must then stay exact on the moves that widening
    // lets through the fast path, up to the far end of their reach and back.
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> u(0, 1);
    Broadphase bp;
    std::vector<RefProxy> ref;
    auto add = [&](int layer, const Aabb& box) {
        ASSERT_EQ(bp.Insert(static_cast<uint32_t>(ref.size()), layer, box),
                  static_cast<Broadphase::ProxyId>(ref.size()));
        ref.push_back({true, static_cast<uint32_t>(ref.size()), layer, box});
    };
    auto runner = [&](float z) { return Aabb{{8 * u(rng) - 4, 0, z}, {8 * u(rng) - 3.5f, 1, z + 0.4f}}; };
    for (int i = 0; i < 200; ++i) add(0, runner(50 * u(rng)));
    for (int i = 0; i < 20; ++i) add(0, {{-1, 0, 2.5f * i}, {1, 1, 2.5f * i + 0.9f}});  // props, never moved
    add(1, {{-5, 0, 0}, {5, 1, 60}});
    std::vector<uint32_t> got;
    auto expectExact = [&](const char* step) {
        for (int q = 0; q < 60; ++q) {
            const RefProxy& near = ref[rng() % ref.size()];
            Aabb box = Aabb::FromSphere(near.box.min + glm::vec3(0, 0.5f, 0.2f), q % 3 == 0 ? 3.0f : 0.1f);
            // A slab at a proxy's far end is found only if the look-back reaches back to its bucket.
            if (q % 2 == 1) box = {{-10, -10, near.box.max.z}, {10, 10, near.box.max.z}};
            for (uint32_t mask : {1u, 3u}) {
                bp.Query(box, mask, got);
                ASSERT_EQ(got, BruteQuery(ref, box, mask)) << step << " query " << q;
            }
        }
    };
    auto move = [&](size_t i, float dz) {
        ref[i].box.min.z += dz;
        ref[i].box.max.z += dz;
        bp.Move(static_cast<Broadphase::ProxyId>(i), ref[i].box);
    };
    expectExact("before any move");
    for (size_t i = 0; i < 40; ++i) move(i, 1.2f);  // a fifth of the level crosses a bucket edge
    expectExact("after the first movers");
    for (int i = 0; i < 30; ++i) add(0, runner(50 * u(rng)));
    expectExact("after inserts into the widened level");
    const float steps[] = {0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, -0.7f, -1.1f, 2.9f};
    for (float dz : steps) {
        for (size_t i = 0; i < ref.size(); ++i) {
            if (ref[i].layer == 0 && (i < 200 || i >= 220)) move(i, dz * (0.5f + u(rng)));
        }
        expectExact("while the crowd runs");
    }
}

TEST(Broadphase, DenseHitsComeBackSortedAroundARepeatedId) {
    // Many distinct ids in a narrow range are sorted through a bitmap; a repeated id needs the other
    // sort, and the bitmap it abandoned must not leak into the next answer.
    Broadphase bp;
    std::vector<RefProxy> ref;
    std::mt19937 rng(3);
    std::vector<uint32_t> ids(400);
    for (uint32_t i = 0; i < ids.size(); ++i) ids[i] = 1000 + 3 * i;
    std::shuffle(ids.begin(), ids.end(), rng);
    std::uniform_real_distribution<float> u(-1, 1);
    for (uint32_t id : ids) {
        const Aabb box = Aabb::FromSphere({4 * u(rng), 0, 20 * u(rng)}, 0.3f);
        bp.Insert(id, 0, box);
        ref.push_back({true, id, 0, box});
    }
    const Aabb queries[] = {
        {{-5, -1, -3}, {5, 1, 3}},    // about 60 hits, the repeated id among them
        {{-5, -1, 8}, {5, 1, 20}},    // as many elsewhere, right after
        {{-5, -1, -21}, {5, 1, 21}},  // all of them
        {{-1, -1, -1}, {1, 1, 1}},    // a handful
    };
    std::vector<uint32_t> got;
    const auto checkAll = [&](const char* when) {
        for (const Aabb& q : queries) {
            bp.Query(q, 1u, got);
            ASSERT_EQ(got, BruteQuery(ref, q, 1u)) << when;
        }
    };
    checkAll("distinct ids");
    const Aabb twin = Aabb::FromSphere({0, 0, 0}, 0.3f);
    const Broadphase::ProxyId repeated = bp.Insert(ids[0], 0, twin);
    ref.push_back({true, ids[0], 0, twin});
    checkAll("with a repeated id");
    bp.Remove(repeated);
    ref.pop_back();
    checkAll("after the repeat left");
}

// ---- exact shape tests ----

struct SphereCase {
    const char* name;
    glm::vec3 c0;
    float r0;
    glm::vec3 c1;
    float r1;
    bool overlap;
};

TEST(Broadphase, GetAabbAndLayerChangesFollowEveryKindOfMove) {
    // Small steps stay in their bucket and touch only the packed lanes; the box read back and the box a
    // layer change re-places must still be the latest one, whichever path each move took.
    struct Step {
        const char* name;
        Aabb box;
    };
    const Aabb start{{0, 0, 10}, {1, 1, 11}};
    const Step steps[] = {
        {"small step in its bucket", {{0.1f, 0, 10.1f}, {1.1f, 1, 11.1f}}},
        {"next bucket", {{0.1f, 0, 14}, {1.1f, 1, 15}}},
        {"longer than every level", {{0, 0, -1e6f}, {1, 1, 1e6f}}},
        {"invalid", {{1, 0, 0}, {0, 1, 1}}},
        {"back on the road", {{-0.0f, 0, 20}, {0.5f, 1, 20.5f}}},
    };
    for (const Step& step : steps) {
        Broadphase bp;
        const Broadphase::ProxyId id = bp.Insert(7, 1, start);
        bp.Move(id, step.box);
        const Aabb got = bp.GetAabb(id);
        EXPECT_EQ(std::memcmp(&got, &step.box, sizeof(Aabb)), 0) << step.name;
        bp.SetLayer(id, 2);
        const Aabb afterLayer = bp.GetAabb(id);
        EXPECT_EQ(std::memcmp(&afterLayer, &step.box, sizeof(Aabb)), 0) << step.name << " after SetLayer";
        std::vector<uint32_t> found;
        bp.Query(step.box.IsValid() ? step.box : start, 1u << 2, found);
        EXPECT_EQ(found, step.box.IsValid() ? std::vector<uint32_t>{7} : std::vector<uint32_t>{})
            << step.name;
        bp.Query(start, 1u << 1, found);
        EXPECT_TRUE(found.empty()) << step.name << " left its old layer";
        bp.Remove(id);
        const Aabb afterRemove = bp.GetAabb(id);
        EXPECT_EQ(std::memcmp(&afterRemove, &step.box, sizeof(Aabb)), 0) << step.name << " after Remove";
    }
}

TEST(Broadphase, PrefetchTakesAnyIdAndChangesNothing) {
    // The hint reads a proxy's record to find its lane: every state a proxy can be in, and ids that were
    // never issued, must be safe to pass and leave the answers as they were.
    Broadphase bp;
    const Broadphase::ProxyId unsorted = bp.Insert(1, 0, {{0, 0, 0}, {1, 1, 1}});
    const Broadphase::ProxyId invalid = bp.Insert(2, 0, {{1, 1, 1}, {0, 0, 0}});
    const Broadphase::ProxyId huge = bp.Insert(3, 0, {{0, 0, -1e30f}, {1, 1, 1e30f}});
    const Broadphase::ProxyId removed = bp.Insert(4, 0, {{0, 0, 5}, {1, 1, 6}});
    const Broadphase::ProxyId coarse = bp.Insert(5, 0, {{0, 0, 0}, {1, 1, 40}});
    bp.Remove(removed);
    const Aabb all{{-1, -1, -100}, {2, 2, 100}};
    const Broadphase::ProxyId ids[] = {unsorted, invalid,
                                       huge,     removed,
                                       coarse,   Broadphase::kNullProxy,
                                       1000,     std::numeric_limits<Broadphase::ProxyId>::min()};
    std::vector<uint32_t> found;
    for (int pass = 0; pass < 2; ++pass) {  // before the new lanes are sorted in, then after
        for (Broadphase::ProxyId id : ids) bp.Prefetch(id);
        bp.Query(all, 1u, found);
        EXPECT_EQ(found, (std::vector<uint32_t>{1, 3, 5})) << "pass " << pass;
    }
}

TEST(ShapeTests, SphereOverlapsSphereTable) {
    const SphereCase cases[] = {
        {"apart", {0, 0, 0}, 1, {3.5f, 0, 0}, 2, false},
        {"touching", {0, 0, 0}, 1, {3, 0, 0}, 2, true},
        {"touching diagonal 3-4-5", {0, 0, 0}, 2, {3, 4, 0}, 3, true},
        {"just apart diagonal", {0, 0, 0}, 2, {3, 4, 0}, 2.999f, false},
        {"contained", {0, 0, 0}, 5, {1, 1, 1}, 0.1f, true},
        {"same center", {2, 2, 2}, 0.5f, {2, 2, 2}, 0.5f, true},
        {"point on surface", {0, 0, 0}, 1, {0, 0, -1}, 0, true},
        {"two points equal", {1, 2, 3}, 0, {1, 2, 3}, 0, true},
        {"negative radius is empty", {0, 0, 0}, -1, {0, 0, 0}, 5, false},
        {"negative radius never cancels", {0, 0, 0}, -3, {10, 0, 0}, -8, false},
        {"NaN radius is empty", {0, 0, 0}, std::numeric_limits<float>::quiet_NaN(), {0, 0, 0}, 5, false},
    };
    for (const SphereCase& c : cases) {
        EXPECT_EQ(SphereOverlapsSphere(c.c0, c.r0, c.c1, c.r1), c.overlap) << c.name;
        EXPECT_EQ(SphereOverlapsSphere(c.c1, c.r1, c.c0, c.r0), c.overlap) << c.name << " (swapped)";
        EXPECT_EQ(SphereOverlapsRoundedBox(c.c0, c.r0, RoundedBox::Sphere(c.c1, c.r1)), c.overlap)
            << c.name << " (prepared)";
    }
}

struct BoxCase {
    const char* name;
    glm::vec3 center;
    float radius;
    glm::vec3 half;
    glm::quat rot;
    bool overlap;
};

TEST(ShapeTests, SphereOverlapsBoxTable) {
    const glm::quat id(1, 0, 0, 0);
    const glm::quat yaw45 = glm::angleAxis(glm::quarter_pi<float>(), glm::vec3(0, 1, 0));
    const glm::quat yaw90 = glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 1, 0));
    const float diag = std::sqrt(2.0f);  // half diagonal of a unit-half box rotated 45 degrees
    const float eps = 1e-4f;
    const BoxCase cases[] = {
        {"center inside", {0.5f, 0, 0}, 0.1f, {1, 1, 1}, id, true},
        {"touching face", {3, 0, 0}, 2, {1, 1, 1}, id, true},
        {"just off face", {3.01f, 0, 0}, 2, {1, 1, 1}, id, false},
        {"touching edge 3-4-5", {4, 5, 0}, 5, {1, 1, 1}, id, true},
        {"near corner but outside", {2, 2, 2}, 1.7f, {1, 1, 1}, id, false},
        {"corner reached", {2, 2, 2}, 1.7321f, {1, 1, 1}, id, true},
        {"point sphere on face", {0, 1, 0}, 0, {1, 1, 1}, id, true},
        {"45 yaw: corner now reaches x", {diag + 0.5f - eps, 0, 0}, 0.5f, {1, 1, 1}, yaw45, true},
        {"45 yaw: just beyond corner", {diag + 0.5f + eps, 0, 0}, 0.5f, {1, 1, 1}, yaw45, false},
        {"unrotated would hit, rotated misses", {1.2f, 0, 1.2f}, 0.3f, {1, 1, 1}, yaw45, false},
        {"yaw 90 puts the long axis on z: inside", {0, 0, 2.5f}, 0.6f, {3, 1, 0.2f}, yaw90, true},
        {"yaw 90: old long axis now misses", {2.5f, 0, 0}, 0.6f, {3, 1, 0.2f}, yaw90, false},
        {"yaw 90: beyond the z end, within reach", {0, 0, 3.5f}, 0.6f, {3, 1, 0.2f}, yaw90, true},
        {"unnormalised quaternion", {diag + 0.5f - eps, 0, 0}, 0.5f, {1, 1, 1}, yaw45 * 3.0f, true},
        {"zero quaternion is identity", {1.5f, 0, 0}, 0.5f, {1, 1, 1}, glm::quat(0, 0, 0, 0), true},
        {"negative half extents", {1.5f, 0, 0}, 0.5f, {-1, -1, -1}, id, true},
        {"flat box (zero thickness)", {0, 0.5f, 0}, 0.5f, {1, 0, 1}, id, true},
        {"negative radius", {0, 0, 0}, -1, {1, 1, 1}, id, false},
    };
    const glm::vec3 boxCenter(0);
    for (const BoxCase& c : cases) {
        EXPECT_EQ(SphereOverlapsBox(c.center, c.radius, boxCenter, c.half, c.rot), c.overlap) << c.name;
        EXPECT_EQ(SphereOverlapsRoundedBox(c.center, c.radius, RoundedBox::Box(boxCenter, c.half, c.rot)),
                  c.overlap)
            << c.name << " (prepared)";
        // Same case translated far down the road: the test works on offsets, not absolute positions.
        const glm::vec3 shift(0, 0, 4096);
        EXPECT_EQ(SphereOverlapsBox(c.center + shift, c.radius, boxCenter + shift, c.half, c.rot), c.overlap)
            << c.name << " (shifted)";
    }
}

struct CapsuleCase {
    const char* name;
    glm::vec3 center;
    float radius;
    glm::vec3 p0, p1;
    float capRadius;
    bool overlap;
};

TEST(ShapeTests, SphereOverlapsCapsuleTable) {
    const CapsuleCase cases[] = {
        {"beside the middle", {0, 0, 2}, 1, {-5, 0, 0}, {5, 0, 0}, 1, true},
        {"just beside the middle", {0, 0, 2.01f}, 1, {-5, 0, 0}, {5, 0, 0}, 1, false},
        {"touching the end cap", {8, 0, 0}, 2, {-5, 0, 0}, {5, 0, 0}, 1, true},
        {"past the end cap, inside the infinite line's reach",
         {8.1f, 0, 0},
         2,
         {-5, 0, 0},
         {5, 0, 0},
         1,
         false},
        {"diagonal off the end 3-4-5", {8, 4, 0}, 4, {-5, 0, 0}, {5, 0, 0}, 1, true},
        {"zero-length segment is a sphere: hit", {0, 3, 0}, 1, {0, 0, 0}, {0, 0, 0}, 2, true},
        {"zero-length segment is a sphere: miss", {0, 3.01f, 0}, 1, {0, 0, 0}, {0, 0, 0}, 2, false},
        {"reversed endpoints", {8, 0, 0}, 2, {5, 0, 0}, {-5, 0, 0}, 1, true},
        {"slanted segment, closest point mid-way", {1, 0, 0}, 0.5f, {0, 0, 0}, {2, 2, 0}, 0.21f, true},
        {"slanted segment, just short", {1, 0, 0}, 0.5f, {0, 0, 0}, {2, 2, 0}, 0.2f, false},
        {"negative capsule radius", {0, 0, 0}, 5, {0, 0, 0}, {1, 0, 0}, -1, false},
    };
    for (const CapsuleCase& c : cases) {
        EXPECT_EQ(SphereOverlapsCapsule(c.center, c.radius, c.p0, c.p1, c.capRadius), c.overlap) << c.name;
        EXPECT_EQ(SphereOverlapsRoundedBox(c.center, c.radius, RoundedBox::Capsule(c.p0, c.p1, c.capRadius)),
                  c.overlap)
            << c.name << " (prepared)";
    }
}

TEST(ShapeTests, PreparedShapesAgreeWithTheDirectTests) {
    // The prepared form must give the same answers as the direct tests: bit for bit for spheres (the
    // broadphase bench and callers may mix them), and for boxes and capsules everywhere except within
    // float rounding of an exact touch.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1, 1);
    int boxHits = 0, capsuleHits = 0;
    for (int i = 0; i < 50000; ++i) {
        const glm::vec3 base(5 * u(rng), u(rng), 1000 * u(rng));
        const glm::vec3 q = base + glm::vec3(2 * u(rng), 2 * u(rng), 2 * u(rng));
        const float r = u(rng) + 0.8f;  // sometimes negative: an empty sphere
        const float shapeR = i % 9 == 0 ? -0.1f : std::fabs(u(rng));
        EXPECT_EQ(SphereOverlapsRoundedBox(q, r, RoundedBox::Sphere(base, shapeR)),
                  SphereOverlapsSphere(q, r, base, shapeR))
            << i;

        const glm::vec3 half(u(rng), u(rng), u(rng));  // signs ignored
        const glm::quat rot = i % 5 == 0 ? glm::quat(0, 0, 0, 0) : glm::quat(u(rng), u(rng), u(rng), u(rng));
        const bool box = SphereOverlapsRoundedBox(q, r, RoundedBox::Box(base, half, rot));
        if (box != SphereOverlapsBox(q, r, base, half, rot)) {
            // Only a graze can differ: the sphere grown or shrunk by a hair must agree with both.
            EXPECT_TRUE(SphereOverlapsBox(q, r + 1e-4f, base, half, rot)) << i;
            EXPECT_FALSE(SphereOverlapsBox(q, r - 1e-4f, base, half, rot)) << i;
        }
        boxHits += box;

        const glm::vec3 p1 = i % 7 == 0 ? base : base + glm::vec3(u(rng), u(rng), u(rng));
        const bool capsule = SphereOverlapsRoundedBox(q, r, RoundedBox::Capsule(base, p1, shapeR));
        if (capsule != SphereOverlapsCapsule(q, r, base, p1, shapeR)) {
            EXPECT_TRUE(SphereOverlapsCapsule(q, r + 1e-4f, base, p1, shapeR)) << i;
            EXPECT_FALSE(SphereOverlapsCapsule(q, r - 1e-4f, base, p1, shapeR)) << i;
        }
        capsuleHits += capsule;
    }
    EXPECT_GT(boxHits, 5000);
    EXPECT_GT(capsuleHits, 5000);
    // Capsules along each axis direction, both signs: the frame built around the axis must stay orthonormal.
    for (const glm::vec3 axis :
         {glm::vec3(0, 0, 1), glm::vec3(0, 0, -1), glm::vec3(1, 0, 0), glm::vec3(0, -1, 0)}) {
        const RoundedBox cap = RoundedBox::Capsule(-axis, axis, 0.5f);
        EXPECT_TRUE(SphereOverlapsRoundedBox(axis * 1.49f, 0.0f, cap));
        EXPECT_FALSE(SphereOverlapsRoundedBox(axis * 1.51f, 0.0f, cap));
        const glm::vec3 side = glm::abs(axis.x) > 0 ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
        EXPECT_TRUE(SphereOverlapsRoundedBox(side * 0.49f + axis * 0.9f, 0.0f, cap));
        EXPECT_FALSE(SphereOverlapsRoundedBox(side * 0.51f + axis * 0.9f, 0.0f, cap));
    }
}

// The prepared test written out plainly, one axis at a time: the packed, vectorised one must match it bit
// for bit, so callers get the same hits whichever path a build takes.
bool ReferenceRoundedBoxTest(const glm::vec3& q, float r, const RoundedBox& s) {
    const glm::vec3 d = q - s.Center();
    const glm::vec3 half = s.Half();
    float dist2 = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const glm::vec3 axis = s.Axis(i);
        const float l = axis.x * d.x + axis.y * d.y + axis.z * d.z;
        const float e = l - std::max(-half[i], std::min(l, half[i]));
        dist2 += e * e;
    }
    const float reach = r + s.Radius();
    return r >= 0.0f && s.Radius() >= 0.0f && dist2 <= reach * reach;
}

TEST(ShapeTests, PreparedTestMatchesThePlainFormulaBitForBit) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> u(-1, 1);
    const glm::quat yaw = glm::angleAxis(0.7f, glm::vec3(0, 1, 0));
    int hits = 0;
    for (int i = 0; i < 30000; ++i) {
        const glm::vec3 base(5 * u(rng), u(rng), 1000 * u(rng));
        const glm::vec3 half(u(rng), u(rng), u(rng));
        const glm::quat rot = i % 3 == 0 ? yaw : glm::quat(u(rng), u(rng), u(rng), u(rng));
        const RoundedBox shapes[] = {RoundedBox::Sphere(base, std::fabs(half.x)),
                                     RoundedBox::Box(base, half, rot),
                                     RoundedBox::Capsule(base, base + half, 0.2f)};
        const float r = i % 11 == 0 ? -0.5f : std::fabs(u(rng)) * 2;
        for (const RoundedBox& s : shapes) {
            // Random probes, and probes placed exactly on a face of the shape grown by r, where a rounding
            // difference would flip the answer.
            const glm::vec3 q = base + glm::vec3(2 * u(rng), 2 * u(rng), 2 * u(rng));
            const glm::vec3 onFace = s.Center() + s.Axis(i % 3) * (s.Half()[i % 3] + s.Radius() + r);
            for (const glm::vec3& p : {q, onFace}) {
                const bool got = SphereOverlapsRoundedBox(p, r, s);
                EXPECT_EQ(got, ReferenceRoundedBoxTest(p, r, s)) << i;
                hits += got;
            }
        }
    }
    EXPECT_GT(hits, 10000);
    // Signed zeros and NaN follow the plain formula's min/max operand order.
    const RoundedBox flat = RoundedBox::Box({0, 0, 0}, {0, 1, 1}, glm::quat(1, 0, 0, 0));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const glm::vec3& p :
         {glm::vec3(-0.0f, 0, 0), glm::vec3(0.0f, -1, 1), glm::vec3(nan, 0, 0), glm::vec3(0, 0, 3)}) {
        for (const float r : {0.0f, 2.0f, nan}) {
            EXPECT_EQ(SphereOverlapsRoundedBox(p, r, flat), ReferenceRoundedBoxTest(p, r, flat))
                << p.x << " " << r;
        }
    }
}

TEST(ShapeTests, WorldAabbsBoundEveryAcceptedContact) {
    // For random shapes, any sphere the exact test accepts must overlap the shape's AABB, otherwise the
    // broadphase would drop a real contact. Also the AABB must be tight-ish (no wild padding).
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1, 1);
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        const glm::vec3 base(3 * u(rng), 3 * u(rng), 1000 * u(rng));
        const glm::vec3 half(std::fabs(u(rng)) + 0.01f, std::fabs(u(rng)) + 0.01f, std::fabs(u(rng)) + 0.01f);
        const glm::quat rot = glm::normalize(glm::quat(u(rng), u(rng), u(rng), u(rng)));
        const glm::vec3 q = base + glm::vec3(3 * u(rng), 3 * u(rng), 3 * u(rng));
        const float r = std::fabs(u(rng));
        const glm::vec3 p1 = base + glm::vec3(u(rng), u(rng), u(rng));
        const Aabb qBox = Aabb::FromSphere(q, r);
        if (SphereOverlapsBox(q, r, base, half, rot)) {
            ++accepted;
            EXPECT_TRUE(qBox.Overlaps(BoxAabb(base, half, rot))) << i;
        }
        if (SphereOverlapsCapsule(q, r, base, p1, half.x)) {
            EXPECT_TRUE(qBox.Overlaps(CapsuleAabb(base, p1, half.x))) << i;
        }
        if (SphereOverlapsSphere(q, r, base, half.y)) {
            EXPECT_TRUE(qBox.Overlaps(SphereAabb(base, half.y))) << i;
        }
        if (SphereOverlapsRoundedBox(q, r, RoundedBox::Box(base, half, rot))) {
            EXPECT_TRUE(qBox.Overlaps(BoxAabb(base, half, rot))) << i << " prepared box";
        }
        if (SphereOverlapsRoundedBox(q, r, RoundedBox::Capsule(base, p1, half.x))) {
            EXPECT_TRUE(qBox.Overlaps(CapsuleAabb(base, p1, half.x))) << i << " prepared capsule";
        }
    }
    EXPECT_GT(accepted, 500);

    const Aabb yawed =
        BoxAabb({0, 0, 0}, {2, 1, 0.5f}, glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 1, 0)));
    EXPECT_NEAR(yawed.max.x, 0.5f, 1e-5f);
    EXPECT_NEAR(yawed.max.y, 1.0f, 1e-5f);
    EXPECT_NEAR(yawed.max.z, 2.0f, 1e-5f);
    const Aabb cap = CapsuleAabb({1, 0, 5}, {-1, 2, 3}, 0.5f);
    EXPECT_NEAR(cap.min.x, -1.5f, 1e-5f);
    EXPECT_NEAR(cap.max.y, 2.5f, 1e-5f);
    EXPECT_NEAR(cap.min.z, 2.5f, 1e-5f);
    // Touching boundaries: a sphere touching an unrotated box face still overlaps the AABB.
    EXPECT_TRUE(
        Aabb::FromSphere({3, 0, 0}, 2).Overlaps(BoxAabb({0, 0, 0}, {1, 1, 1}, glm::quat(1, 0, 0, 0))));
}

}  // namespace
}  // namespace engine
