// Designer data of the road: chunk templates (length and what stands where), the finish
// chunk, the designed level sequences and the tuning values of the game scene, read from
// assets/levels.json. Every fault names the file and the JSON path of the bad value.
#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/Json.h"
#include "scene/ShopData.h"

namespace tumbleguard {

struct BonusSpec {
    int type = 0;  // 0 add, 1 multiply (the door's bonus types)
    int value = 0;
};

struct GateSpec {
    float z = 0.f;
    bool random = false;
    BonusSpec left, right;
};

// Anything placed on a chunk besides gates: the type names a template kind that the scene
// builder knows; numbers are its settings.
struct PropSpec {
    std::string type;
    float x = 0.f;
    float z = 0.f;
    std::map<std::string, double> numbers;

    double Number(const std::string& key, double fallback) const {
        auto it = numbers.find(key);
        return it == numbers.end() ? fallback : it->second;
    }
    bool Has(const std::string& key) const { return numbers.count(key) != 0; }
};

struct ChunkSpec {
    std::string name;
    float length = 0.f;
    std::vector<GateSpec> gates;
    std::vector<PropSpec> props;
};

struct FinishSpec {
    float length = 0.f;
    int stairs = 0;
    float stairDepth = 0.f;
    float stairRise = 0.f;
    float bonusStep = 0.2f;  // multiplier added per stair
};

struct LevelSpec {
    std::string name;
    std::vector<std::string> chunks;
};

struct LevelData {
    std::map<std::string, double> tuning;
    std::vector<ChunkSpec> chunks;  // file order
    FinishSpec finish;
    std::vector<LevelSpec> levels;
    ShopSpec shop;

    const ChunkSpec* FindChunk(const std::string& name) const;
    float LevelLength(const LevelSpec& level) const;
    double Tuning(const std::string& key) const;  // asserts the loader checked it
};

struct LevelDataResult {
    std::optional<LevelData> data;
    std::string error;  // "<file>: <json path>: <what is wrong>"
};

LevelDataResult ParseLevelData(std::string_view text, const std::string& sourceName);
LevelDataResult LoadLevelData(const std::filesystem::path& file);

// Tuning keys the game scene needs, each with its allowed range; the loader rejects a file
// that lacks one or holds a value outside it.
struct TuningKey {
    const char* name;
    double min;
    double max;
};
const std::vector<TuningKey>& RequiredTuningKeys();

// The most runners a level can bring to the finish: `startRunners`, then at every gate the
// better door; a random gate counts as its best draw (+100 or x8). Saturates at int32.
int BestCaseRunners(const LevelData& data, const LevelSpec& level, int startRunners);
// Width W of the bonus pyramid for a crowd of `runners` (its bottom line, and the most lines it
// can have): the smallest W with W(W+1)/2 >= runners.
int PyramidWidth(int runners);
// The squad a level starts with: the scene's one runner.
inline constexpr int kStartRunners = 1;

// Prop types the scene builder can place, with the numbers each may carry.
bool IsKnownPropType(const std::string& type);

// The settings a danger item ("saw", "spikes", "enemies") may carry, each with its range;
// the loader refuses unknown, missing or out-of-range ones. Null for types without a list.
struct PropSettingRule {
    const char* key;
    double min;
    double max;
    bool integer;
    bool required;
};
const std::vector<PropSettingRule>* PropSettingRules(const std::string& type);

}  // namespace tumbleguard
