// Level files that used to grow to gigabytes or run for minutes, each written to a temp folder
// and loaded through the real loader: refused with one line naming the file and the place, or
// accepted and then played headless, the squad never past its maximum and the level over in a
// bounded number of frames.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "bonus/EndStairsBonus.h"
#include "platform/core/Random.h"
#include "platform/json/Json.h"
#include "platform/storage/PlayerPrefs.h"
#include "scene/GameSceneFixture.h"
#include "scene/LevelData.h"
#include "squad/SquadDetection.h"
#include "support/ScopedTempDir.h"

namespace scenetest {
namespace {

using engine::Json;
using tumbleguard::LevelData;

// The shipped file, so every hostile one differs from a good file only where it says.
Json ShippedFile() {
    std::string error;
    auto text = engine::ReadTextFile(std::filesystem::path(TG_ASSETS_DIR) / "levels.json", &error);
    if (!text) ADD_FAILURE() << error;
    engine::JsonParseResult parsed = engine::ParseJson(text ? *text : "{}", "levels.json");
    if (!parsed.value) ADD_FAILURE() << parsed.error;
    return parsed.value ? *parsed.value : Json::object();
}

Json Gate(float z, const std::string& left, const std::string& right) {
    return {{"type", "gate"}, {"z", z}, {"left", left}, {"right", right}};
}
Json RandomGate(float z) {
    return {{"type", "gate"}, {"z", z}, {"random", true}};
}
Json Coin(float x, float z) {
    return {{"type", "coin"}, {"x", x}, {"z", z}};
}
Json Saw(float z) {
    return {{"type", "saw"}, {"z", z}};
}
Json Enemies(float z, int amount) {
    return {{"type", "enemies"}, {"z", z}, {"amount", amount}};
}

// The file's only level: "start", then `name` `times` over, `name` being a new chunk of
// `length` holding `items`.
void OneLevelOf(Json& file, const std::string& name, float length, int times, const Json& items) {
    file["chunks"].push_back({{"name", name}, {"length", length}, {"items", items}});
    Json chunks = Json::array({"start"});
    for (int i = 0; i < times; ++i) chunks.push_back(name);
    file["levels"] = Json::array({{{"name", "hostile"}, {"chunks", chunks}}});
}

Json Repeated(int n, const std::function<Json(int)>& item) {
    Json items = Json::array();
    for (int i = 0; i < n; ++i) items.push_back(item(i));
    return items;
}

// Where a case puts kBulk, the file holds `bulkCount` copies of `bulkItem`: written as text,
// since a million parsed items would cost the test seconds before the loader sees them.
const char* const kBulk = "@bulk@";

struct HostileCase {
    const char* what;
    std::function<void(Json&)> edit;
    const char* refusal;  // in the one-line error; null: accepted and played
    const char* bulkItem = nullptr;
    int bulkCount = 0;
    bool fillsTheSquad = false;  // when played
};

std::string FileText(const Json& file, const HostileCase& c) {
    std::string text = file.dump();
    if (!c.bulkItem) return text;
    std::string bulk;
    bulk.reserve(static_cast<size_t>(c.bulkCount) * (std::char_traits<char>::length(c.bulkItem) + 2));
    for (int i = 0; i < c.bulkCount; ++i) bulk.append(i ? ", " : "").append(c.bulkItem);
    const std::string marker = std::string("\"") + kBulk + "\"";
    return text.replace(text.find(marker), marker.size(), bulk);
}

const HostileCase kCases[] = {
    // x8 luck compounds past any memory; gates add only up to the maximum. A faster squad on
    // short chunks and a short finish keep the test quick; the maximum leaves just the room
    // the design asks for, 1 + 12 x 100, and the stairs the lines of that.
    {"twelve random gates",
     [](Json& f) {
         f["tuning"]["maxSquadSize"] = 1201;
         f["tuning"]["moveSpeed"] = 30;
         f["finish"]["length"] = 20;
         f["finish"]["stairs"] = 49;
         OneLevelOf(f, "luck", 12, 12, Json::array({RandomGate(6)}));
     },
     nullptr, nullptr, 0, true},
    {"a million chunks in one level",
     [](Json& f) {
         OneLevelOf(f, "runway_again", 15, 0, Json::array());
         f["levels"][0]["chunks"].push_back(kBulk);
     },
     "levels.json: larger than 1048576 bytes", R"("runway_again")", 1000000},
    {"one chunk past the most a level may have",
     [](Json& f) { OneLevelOf(f, "runway_again", 15, tumbleguard::kMaxChunksPerLevel, Json::array()); },
     "levels.json: levels[0].chunks: a level may have at most 100 chunks, found 101"},
    {"a chunk with a million items", [](Json& f) { OneLevelOf(f, "sawmill", 30, 1, Json::array({kBulk})); },
     "levels.json: larger than 1048576 bytes", R"({"type": "saw", "z": 15})", 1000000},
    {"one item past the most a chunk may hold",
     [](Json& f) {
         OneLevelOf(f, "sawmill", 30, 1,
                    Repeated(tumbleguard::kMaxItemsPerChunk + 1, [](int) { return Saw(15); }));
     },
     "levels.json: chunks[20].items[64]: a chunk may hold at most 64 items besides coins"},
    {"five x10 gates and a thousand stairs",
     [](Json& f) {
         f["finish"]["stairs"] = 1000;
         OneLevelOf(f, "tenfold", 30, 5, Json::array({Gate(18, "x10", "x10")}));
     },
     "levels.json: finish.stairs: value 1000 is more than 141, the lines of a full squad's pyramid (10000 "
     "runners)"},
    {"five x10 gates on the shipped stairs",
     [](Json& f) { OneLevelOf(f, "tenfold", 30, 5, Json::array({Gate(18, "x10", "x10")})); },
     "levels.json: levels[0]: level 0 (\"hostile\") can finish with 100000 runners by its designed gates, "
     "more than "
     "the squad's maximum of 10000"},
    {"100,000 coins in one chunk", [](Json& f) { OneLevelOf(f, "hoard", 30, 1, Json::array({kBulk})); },
     "levels.json: larger than 1048576 bytes", R"({"type": "coin", "x": -3, "z": 12})", 100000},
    {"one coin past the most a chunk may hold",
     [](Json& f) {
         OneLevelOf(f, "hoard", 30, 1, Repeated(tumbleguard::kMaxCoinsPerChunk + 1, [](int i) {
                        return Coin(float(i % 9 - 4), float(i % 30));
                    }));
     },
     "levels.json: chunks[20].items[256]: a chunk may hold at most 256 coins"},
    {"a chunk full of coins",
     [](Json& f) {
         OneLevelOf(f, "hoard", 30, 1, Repeated(tumbleguard::kMaxCoinsPerChunk, [](int i) {
                        return Coin(float(i % 9 - 4), float(i % 30));
                    }));
     },
     nullptr},
    // Groups of 500 on a chunk a level repeats: the enemies compound as the runners did.
    {"enemy crowds on every chunk",
     [](Json& f) {
         OneLevelOf(f, "horde", 30, 50,
                    Repeated(tumbleguard::kMaxItemsPerChunk, [](int) { return Enemies(15, 500); }));
     },
     "levels.json: levels[0].chunks[1]: chunk \"horde\" brings the level's enemies to 32000, more than the "
     "500"},
    // 64 rows of 32 spikes and 256 coins on each of 99 chunks: 200,000 spikes once.
    {"the fullest chunks repeated over a long level",
     [](Json& f) {
         Json items = Repeated(tumbleguard::kMaxItemsPerChunk, [](int i) {
             return Json{{"type", "spikes"}, {"x", 2}, {"z", 1 + i % 28}, {"width", 4}, {"count", 32}};
         });
         for (int i = 0; i < tumbleguard::kMaxCoinsPerChunk; ++i)
             items.push_back(Coin(float(i % 9 - 4), float(i % 30)));
         OneLevelOf(f, "packed", 30, 99, items);
     },
     "levels.json: levels[0].chunks[1]: chunk \"packed\" brings the level's spikes to 2048, more than the "
     "2000"},
};

class HostileLevelsTest : public SavedGameSceneTest {
  protected:
    void TearDown() override {
        std::string error;
        EXPECT_TRUE(tumbleguard::LoadGameData(&error)) << "the shipped data again: " << error;
        SavedGameSceneTest::TearDown();
    }

    tumbleguard::LevelDataResult WriteAndLoad(const std::string& text) {
        const std::filesystem::path path = dir->Path() / "levels.json";
        std::ofstream(path) << text;
        return tumbleguard::LoadLevelData(path);
    }

    struct Played {
        int peakRunners = 0;
        int frames = 0;
    };

    // Plays the first level with the finger steering to the better door of every gate, until
    // the level ends or `budget` frames have passed.
    Played PlayFirstLevel(const LevelData& data, int budget) {
        Build();
        Tap("PlayButton");
        Played played;
        if (State() != Quillo::GameState::GAME) return played;
        SquadDetection* detection = engine::FindObjectOfType<SquadDetection>();
        const glm::vec2 press(540.f, 500.f);
        engine::Input::InjectPointerDown(press);
        Frames(1);
        const float pressX = Squad()->transform()->position().x;
        const float pixelsPerUnit =
            static_cast<float>(engine::Screen::width()) /
            static_cast<float>(data.Tuning("slideCoefficientX") * data.Tuning("moveCoefficient"));
        bool fingerDown = true;
        for (; played.frames < budget && State() == Quillo::GameState::GAME; ++played.frames) {
            if (!detection->finishLineDetected) {
                float x = 0.f;
                if (!BetterDoorAheadX(Squad()->transform()->position().z, Runners(), x)) x = 0.f;
                engine::Input::InjectPointerMove(press + glm::vec2((x - pressX) * pixelsPerUnit, 0.f));
            } else if (fingerDown) {
                engine::Input::InjectPointerUp(press);
                fingerDown = false;
            }
            Frames(1);
            played.peakRunners = std::max(played.peakRunners, Runners());
        }
        if (fingerDown) engine::Input::InjectPointerUp(press);
        return played;
    }
};

// The road to the finish and the climb of the longest flight at the squad's speed, with a few
// seconds to spare for the run-up and the last lines.
int FrameBudget(const LevelData& data) {
    const double distance = data.LevelLength(data.levels[0]) + data.finish.length +
                            tumbleguard::LongestFlight(data) * EndStairsBonus::kStairSpacing;
    return static_cast<int>(std::ceil(distance / data.Tuning("moveSpeed") * 60.0)) + 600;
}

TEST_F(HostileLevelsTest, EachRefusedFileNamesThePlaceInOneLine) {
    const Json shipped = ShippedFile();
    for (const HostileCase& c : kCases) {
        if (!c.refusal) continue;
        SCOPED_TRACE(c.what);
        Json file = shipped;
        c.edit(file);
        const tumbleguard::LevelDataResult r = WriteAndLoad(FileText(file, c));
        EXPECT_FALSE(r.data);
        EXPECT_NE(r.error.find(c.refusal), std::string::npos)
            << "got: " << r.error << "\nwanted: " << c.refusal;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
    }
}

TEST_F(HostileLevelsTest, EachAcceptedFilePlaysWithinTheLimits) {
    const Json shipped = ShippedFile();
    for (const HostileCase& c : kCases) {
        if (c.refusal) continue;
        SCOPED_TRACE(c.what);
        Json file = shipped;
        c.edit(file);
        tumbleguard::LevelDataResult r = WriteAndLoad(FileText(file, c));
        ASSERT_TRUE(r.data) << r.error;
        const int maxSquad = r.data->maxSquadSize;
        const int budget = FrameBudget(*r.data);
        tumbleguard::UseGameData(std::move(*r.data));
        engine::Random::InitState(7);
        const Played played = PlayFirstLevel(*tumbleguard::CurrentGameData(), budget);
        EXPECT_LE(played.peakRunners, maxSquad);
        if (c.fillsTheSquad) {
            EXPECT_EQ(played.peakRunners, maxSquad) << "the luck of this seed reaches the maximum";
        }
        EXPECT_EQ(State(), Quillo::GameState::LEVELCOMPLETE) << "after " << played.frames << " frames";
        engine::Engine::ResetForTests();
        Quillo::UIManager::ResetStatics();
    }
}

}  // namespace
}  // namespace scenetest
