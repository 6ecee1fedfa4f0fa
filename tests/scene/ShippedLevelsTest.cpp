// The designed levels as shipped: enough of them, every item where the squad can meet it, time
// to read and steer between gates, and dangers introduced one kind at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "scene/LevelData.h"
#include "scene/SceneSettings.h"

namespace {

using tumbleguard::LevelData;
using tumbleguard::LevelSpec;

const LevelData& Shipped() {
    static const tumbleguard::LevelDataResult r =
        tumbleguard::LoadLevelData(std::filesystem::path(TG_ASSETS_DIR) / "levels.json");
    if (!r.data) ADD_FAILURE() << r.error;
    static const LevelData empty;
    return r.data ? *r.data : empty;
}

// One thing on the road, in level coordinates.
struct Placed {
    std::string type;  // "gate" or the prop's type
    float z = 0.f;
    const tumbleguard::PropSpec* prop = nullptr;
};

std::vector<Placed> Layout(const LevelData& data, const LevelSpec& level) {
    std::vector<Placed> out;
    float start = 0.f;
    for (const std::string& name : level.chunks) {
        const tumbleguard::ChunkSpec* chunk = data.FindChunk(name);
        if (!chunk) continue;
        for (const auto& g : chunk->gates) out.push_back({"gate", start + g.z, nullptr});
        for (const auto& p : chunk->props) out.push_back({p.type, start + p.z, &p});
        start += chunk->length;
    }
    std::sort(out.begin(), out.end(), [](const Placed& a, const Placed& b) { return a.z < b.z; });
    return out;
}

std::set<std::string> DangerKinds(const LevelData& data, const LevelSpec& level) {
    std::set<std::string> kinds;
    for (const Placed& p : Layout(data, level))
        if (p.type == "saw" || p.type == "spikes" || p.type == "enemies") kinds.insert(p.type);
    return kinds;
}

}  // namespace

TEST(ShippedLevels, TwelveOrMoreLevelsOfPlayableLength) {
    const LevelData& data = Shipped();
    ASSERT_GE(data.levels.size(), 12u);
    const double speed = data.Tuning("moveSpeed");
    for (const LevelSpec& level : data.levels) {
        const float length = data.LevelLength(level);
        EXPECT_TRUE(std::isfinite(length)) << level.name;
        // From a short first run to a minute and a half at the squad's speed.
        EXPECT_GE(length / speed, 8.0) << level.name;
        EXPECT_LE(length / speed, 90.0) << level.name;
    }
}

// An item off the road is never met; a spike row past the rail pokes out of the scenery.
TEST(ShippedLevels, EveryItemStandsOnTheRoad) {
    const LevelData& data = Shipped();
    const float half = static_cast<float>(data.Tuning("roadWidth")) * 0.5f;
    for (const LevelSpec& level : data.levels) {
        for (const Placed& p : Layout(data, level)) {
            if (!p.prop) continue;
            const auto& prop = *p.prop;
            const float reach =
                prop.type == "spikes" ? static_cast<float>(prop.Number("width", 0.0)) * 0.5f : 0.f;
            std::vector<float> xs = {prop.x};
            if (prop.Has("minX")) xs.push_back(static_cast<float>(prop.Number("minX", 0.0)));
            if (prop.Has("maxX")) xs.push_back(static_cast<float>(prop.Number("maxX", 0.0)));
            for (float x : xs)
                EXPECT_LE(std::abs(x) + reach, half + 1e-4f)
                    << level.name << ": " << prop.type << " at z=" << p.z;
        }
    }
}

// The squad needs a run-up before the first item and time to read and steer between gates.
TEST(ShippedLevels, GatesLeaveTimeToReadAndSteer) {
    const LevelData& data = Shipped();
    const float startZ = tumbleguard::SquadLook().startZ;
    const double speed = data.Tuning("moveSpeed");
    for (const LevelSpec& level : data.levels) {
        const std::vector<Placed> items = Layout(data, level);
        ASSERT_FALSE(items.empty()) << level.name;
        EXPECT_GE((items.front().z - startZ) / speed, 1.5) << level.name << ": the first item comes too soon";
        float previousGate = -1.f;
        for (const Placed& p : items) {
            if (p.type != "gate") continue;
            if (previousGate >= 0.f) {
                EXPECT_GE((p.z - previousGate) / speed, 2.0)
                    << level.name << ": gates at z=" << previousGate << " and " << p.z;
            }
            previousGate = p.z;
        }
    }
}

// Gates alone first, then saws and spikes, then enemy crowds, and the last levels mix them all.
TEST(ShippedLevels, DangersArriveOneKindAtATime) {
    const LevelData& data = Shipped();
    ASSERT_GE(data.levels.size(), 12u);
    auto firstWith = [&](const char* kind) {
        for (size_t i = 0; i < data.levels.size(); ++i)
            if (DangerKinds(data, data.levels[i]).count(kind)) return i;
        return data.levels.size();
    };
    EXPECT_TRUE(DangerKinds(data, data.levels[0]).empty());
    EXPECT_TRUE(DangerKinds(data, data.levels[1]).empty());
    const size_t saw = firstWith("saw"), spikes = firstWith("spikes"), enemies = firstWith("enemies");
    EXPECT_GE(saw, 2u);
    EXPECT_GE(spikes, 2u);
    EXPECT_GT(enemies, saw);
    EXPECT_GT(enemies, spikes);
    for (size_t i = data.levels.size() - 3; i < data.levels.size(); ++i)
        EXPECT_EQ(DangerKinds(data, data.levels[i]).size(), 3u) << data.levels[i].name;
}
