// Saws, spikes and enemy groups as levels.json items: their settings are checked at load with
// the file and the place of a bad value, and chunk templates build them with those settings.
#include <gtest/gtest.h>

#include <string>

#include "EngineFixture.h"
#include "level/CircularSaw.h"
#include "level/Enemy.h"
#include "level/GroupSpawner.h"
#include "level/Spike_Move.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/physics/Collider.h"
#include "scene/GameData.h"
#include "scene/Layers.h"
#include "scene/LevelData.h"
#include "scene/SceneTemplates.h"

namespace {

// Follows danger items from JSON text to scene objects. DangerFile wraps an item list in an
// otherwise valid levels file, and ParseLevelData returns either data or an error naming the
// place. For the chunk test that data goes to UseGameData, after which the chunk's template is
// looked up and instantiated. The last test reads the shipped levels file instead and checks in
// which levels the dangers appear.
std::string DangerFile(const std::string& items) {
    std::string tuning = "{";
    for (const tumbleguard::TuningKey& k : tumbleguard::RequiredTuningKeys()) {
        double v = k.min;
        if (std::string(k.name) == "fogEnd") v = 100.0;
        // The text starts as a lone brace of size 1, so the first key gets no comma and every
        // later one does.
        tuning += (tuning.size() > 1 ? ", \"" : "\"") + std::string(k.name) + "\": " + std::to_string(v);
    }
    tuning += "}";
    // The tests lean on these values: the chunk's length of 40 is the upper limit for an item's z,
    // and its name "a" is what the level lists and the chunk test looks up.
    return R"({"tuning": )" + tuning + R"(, "chunks": [{"name": "a", "length": 40, "items": [)" + items +
           R"(]}], "finish": {"length": 40, "stairs": 4, "stairDepth": 2, "stairRise": 1.7},
           "levels": [{"name": "one", "chunks": ["a"]}]})";
}

}  // namespace

TEST(DangerItems, BadSettingsAreRefusedWithTheirPlace) {
    struct Case {
        std::string items;
        std::string expected;
    };
    // Each expected text is the start of a message, the item's path followed by the reason; where
    // it stops early, the rest may vary. The cases cover a value out of range, a misspelt key, a
    // fraction where a whole number is needed, a wrong type and a missing required field.
    const Case cases[] = {
        {R"({"type": "saw", "z": 5, "radius": 9})", "chunks[0].items[0].radius: value 9 is outside [0.2, 3]"},
        {R"({"type": "saw", "z": 5, "sped": 3})",
         "chunks[0].items[0].sped: unknown setting for saw (known: minX, maxX"},
        {R"({"type": "saw", "z": 5, "duration": -1})", "chunks[0].items[0].duration: value -1 is outside"},
        {R"({"type": "spikes", "z": 5, "count": 2.5})", "chunks[0].items[0].count: expected a whole number"},
        {R"({"type": "spikes", "z": 5, "width": "wide"})",
         "chunks[0].items[0].width: expected a finite number"},
        {R"({"type": "enemies", "z": 5})", "chunks[0].items[0]: missing field \"amount\""},
        {R"({"type": "enemies", "z": 5, "amount": 0})",
         "chunks[0].items[0].amount: value 0 is outside [1, 500]"},
        {R"({"type": "enemies", "z": 50, "amount": 3})", "chunks[0].items[0].z: value 50 is outside [0, 40]"},
    };
    for (const Case& c : cases) {
        auto r = tumbleguard::ParseLevelData(DangerFile(c.items), "levels.json");
        EXPECT_FALSE(r.data) << c.items;
        // The file name in front is the label passed as the second argument, so the error must
        // carry it together with the path.
        EXPECT_NE(r.error.find("levels.json: " + c.expected), std::string::npos)
            << "got: " << r.error << "\nwanted: " << c.expected;
    }
    // The counterpart to the refusals: the same wrapper with valid items must parse, which shows
    // that the errors above come from the items. It also shows that the settings left out here,
    // such as a saw's duration or a group's speed, are optional.
    auto ok = tumbleguard::ParseLevelData(
        DangerFile(
            R"({"type": "saw", "z": 5, "minX": -2, "maxX": 2}, {"type": "enemies", "z": 9, "amount": 4})"),
        "levels.json");
    ASSERT_TRUE(ok.data) << ok.error;
    EXPECT_EQ(ok.data->chunks[0].props.size(), 2u);
}

// Instantiating a chunk and running frames needs the engine fixture; the parser tests do without
// it.
class DangerChunkTest : public EngineTest {};

TEST_F(DangerChunkTest, AChunkTemplateBuildsItsSawsSpikesAndEnemyGroupsWithTheirSettings) {
    auto r = tumbleguard::ParseLevelData(DangerFile(R"(
        {"type": "saw", "z": 5, "minX": -3, "maxX": 1, "duration": 1.5, "spin": 200},
        {"type": "spikes", "x": 2, "z": 12, "width": 2, "count": 3},
        {"type": "spikes", "z": 18, "minX": -2, "maxX": 2, "duration": 2},
        {"type": "enemies", "x": -1, "z": 30, "amount": 6, "speed": 3, "reach": 4})"),
                                         "levels.json");
    ASSERT_TRUE(r.data) << r.error;
    // Has to come before the template lookup below, which finds chunk "a" by the name in this
    // data. The data is moved out, so r.data is not read again.
    tumbleguard::UseGameData(std::move(*r.data));
    engine::GameObject* chunk =
        engine::Instantiate(engine::TemplateRegistry::Find(tumbleguard::ChunkTemplateName("a")),
                            glm::vec3(0.f, 0.f, 100.f), glm::quat(1.f, 0.f, 0.f, 0.f));
    ASSERT_NE(chunk, nullptr);
    auto* saw = chunk->GetComponentInChildren<CircularSaw>();
    ASSERT_NE(saw, nullptr);
    EXPECT_EQ(saw->minMaxX, glm::vec2(-3.f, 1.f));
    EXPECT_EQ(saw->patrolDuration, 1.5f);
    EXPECT_EQ(saw->rotationSpeed, 200.f);
    EXPECT_EQ(saw->gameObject()->layer(), tumbleguard::layers::kObstacle);
    // The item's z counts from the start of its chunk: 100 for the chunk plus 5 for the saw gives
    // 105.
    EXPECT_FLOAT_EQ(saw->transform()->position().z, 105.f);

    const auto movers = chunk->GetComponentsInChildren<Spike_Move>();
    ASSERT_EQ(movers.size(), 1u);  // only the spikes given patrol ends patrol
    EXPECT_EQ(movers[0]->minMaxX, glm::vec2(-2.f, 2.f));

    auto* spawner = chunk->GetComponentInChildren<GroupSpawner>();
    ASSERT_NE(spawner, nullptr);
    EXPECT_EQ(spawner->amount, 6);
    ASSERT_NE(spawner->objectToSpawn, nullptr);
    // Read from the object the spawner copies, before any enemy has been spawned, so the settings
    // must already sit on that prototype.
    Enemy* proto = spawner->objectToSpawn->Peek<Enemy>();
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(proto->moveSpeed, 3.f);
    EXPECT_EQ(proto->detectionDistance, 4.f);
    // The enemy searches by layer mask, whereas its own layer below is a plain index; the two are
    // not interchangeable.
    EXPECT_EQ(proto->runnersLayer, tumbleguard::layers::Mask(tumbleguard::layers::kRunner));
    EXPECT_EQ(proto->gameObject()->layer(), tumbleguard::layers::kEnemy);

    // The group's six enemies and the saw's place at the minX end of its patrol are both expected
    // after a single frame.
    Frames(1);
    EXPECT_EQ(spawner->transform()->childCount(), 6);
    EXPECT_FLOAT_EQ(saw->transform()->position().x, -3.f);
}

TEST(DangerItems, TheShippedLevelsStartWithGatesAndBringEveryDangerLater) {
    auto r = tumbleguard::LoadLevelData(std::filesystem::path(TG_ASSETS_DIR) / "levels.json");
    ASSERT_TRUE(r.data) << r.error;
    const tumbleguard::LevelData& d = *r.data;
    ASSERT_GE(d.levels.size(), 8u);
    // True if any chunk listed by the level holds an item of the given type.
    auto has = [&d](const tumbleguard::LevelSpec& l, const char* type) {
        for (const std::string& name : l.chunks)
            for (const tumbleguard::PropSpec& p : d.FindChunk(name)->props)
                if (p.type == type) return true;
        return false;
    };
    // Index 0 to 2 must be free of all three dangers, so whatever the next loop finds comes from
    // the fourth level or later.
    for (size_t i = 0; i < 3; ++i) {
        for (const char* t : {"saw", "spikes", "enemies"}) EXPECT_FALSE(has(d.levels[i], t)) << i << " " << t;
    }
    bool saw = false, spikes = false, enemies = false, mixed = false;
    for (const auto& l : d.levels) {
        saw |= has(l, "saw");
        spikes |= has(l, "spikes");
        enemies |= has(l, "enemies");
        // Counts only when enemies and a saw or spikes share one level; having them in separate
        // levels is not enough.
        mixed |= has(l, "enemies") && (has(l, "saw") || has(l, "spikes"));
    }
    EXPECT_TRUE(saw && spikes && enemies && mixed);
}
