// Designer data of the road: chunk templates (length and what stands where), the finish
// chunk, the designed level sequences and the tuning values of the game scene, read from
// assets/levels.json. Every fault names the file and the JSON path of the bad value.
#pragma once
#include <filesystem>
#include <glm/glm.hpp>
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
    int stairs = 0;  // the longest flight a level may have (each builds what its gates need)
    float stairDepth = 0.f;
    float stairRise = 0.f;
    float bonusStep = 0.2f;  // multiplier added per stair
};

// What grows beside the road: each kind has its own props (see SceneryBuilder).
enum class SceneryKind { Water, Meadow, Desert, Snow };

// The look of a level's surroundings: the sky from top to horizon (the fog takes the horizon's
// colour, so the road's far end melts into it), the ground to the horizon, the strip along
// the road, and the three colours the scenery's props are painted in.
struct PaletteSpec {
    std::string name;
    SceneryKind scenery = SceneryKind::Meadow;
    glm::vec3 sky{0.55f, 0.78f, 0.98f};
    glm::vec3 horizon{0.80f, 0.90f, 0.99f};
    glm::vec3 ground{0.70f, 0.90f, 0.72f};
    glm::vec3 bank{0.62f, 0.84f, 0.62f};
    glm::vec3 foliage{0.36f, 0.72f, 0.38f};  // trees, bushes, cacti, pines, island tops
    glm::vec3 stone{0.62f, 0.64f, 0.70f};    // rocks, roofs, mesas
    glm::vec3 accent{0.96f, 0.92f, 0.84f};   // walls, sand islands, dunes, snow mounds
};
// "palettes" is optional (one palette of the defaults above stands in); a file may name at most
// this many, each name at most kMaxPaletteNameLength bytes.
inline constexpr int kMaxPalettes = 16;
inline constexpr size_t kMaxPaletteNameLength = 40;

struct LevelSpec {
    std::string name;
    std::vector<std::string> chunks;
    // Index into LevelData::palettes: the level's "palette" by name, or without one the
    // palettes in turn by level index.
    int palette = 0;
};

// What a level file may ask for, in one place. The loader refuses a file past any of these, so
// no file can build a crowd, a road or a flight that exhausts memory or plays for minutes.
//
// The squad's maximum size is the designer's "tuning.maxSquadSize" (optional, a whole number
// 1 .. kDefaultMaxSquadSize, which is also its default). Gates add only up to it, so random
// multipliers that compound (x8 a gate) saturate there; a full squad of 10,000 costs about
// 140 MB and a few seconds of frames a level, twice that already 260 MB and a pyramid too tall
// to climb in a minute. The designed gates alone (every gate's better door, a random gate at
// its largest add) must not pass it: past it they would ask for runners no gate can give.
inline constexpr int kDefaultMaxSquadSize = 10000;
// The whole file, read and parsed at once: hundreds of times the shipped file.
inline constexpr size_t kMaxLevelFileBytes = size_t{1} << 20;
// A level builds all its chunks with its scene; a hundred shipped ones run three minutes.
inline constexpr int kMaxChunksPerLevel = 100;
// Gates, saws, spikes and enemy groups on one chunk, coins not counted.
inline constexpr int kMaxItemsPerChunk = 64;
// Coins on one chunk: each is a live object with a trigger, cheap but not free.
inline constexpr int kMaxCoinsPerChunk = 256;
// The live objects the chunks of one level place, repeats included. Each costs frames, and a
// chunk of 64 spike rows of 32 repeated a hundred times made 200,000 of them (220 s of frames
// for 300 game seconds). Measured headless beside a squad of 635: a saw about 2.4 us a frame,
// an enemy 0.75 us, a spike 0.12 us, and a coin 0.36 ms once, when it is picked up (its effects;
// 100,000 coins took most of a minute). At these bounds, a few dozen times the fullest shipped
// level, every kind together stays near a millisecond a frame. An enemy group counts its
// amount, a spike row its count.
struct LevelPieces {
    int gates = 0;
    int saws = 0;
    int spikes = 0;
    int enemies = 0;
    int coins = 0;
};
inline constexpr LevelPieces kMaxPiecesPerLevel{
    .gates = 100, .saws = 100, .spikes = 2000, .enemies = 500, .coins = 500};
// finish.stairs: 1 .. the lines of a full squad's pyramid, PyramidWidth(maxSquadSize) (141 at
// 10,000): a stair past it could never be reached.

struct LevelData {
    std::map<std::string, double> tuning;
    int maxSquadSize = kDefaultMaxSquadSize;  // "tuning.maxSquadSize"
    std::vector<ChunkSpec> chunks;            // file order
    FinishSpec finish;
    std::vector<LevelSpec> levels;
    std::vector<PaletteSpec> palettes;  // never empty once loaded
    ShopSpec shop;

    const ChunkSpec* FindChunk(const std::string& name) const;
    // The palette of saved level `savedLevel` (0 the first): a designed level's own; past the
    // designed list, where the road is drawn at random, the palettes in turn by level index.
    const PaletteSpec& PaletteForLevel(int savedLevel) const;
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
// better door; a random gate counts as its best draw (+100 or x8). Never more than
// `data.maxSquadSize`, as gates add only up to it.
int BestCaseRunners(const LevelData& data, const LevelSpec& level, int startRunners);
// The largest crowd a level is built to bring to the finish: the same, but a random gate at
// the most it can add (+100), and not cut at the squad's maximum (the loader refuses a level
// whose design passes it). Random multipliers are luck that compounds over the rest of the
// road (three random gates can make a pyramid of hundreds of lines), which no flight of
// distinguishable colours could hold; the finish must hold what the design gives. Saturates
// at int32.
int DesignedBestRunners(const LevelData& data, const LevelSpec& level, int startRunners);
// Width W of the bonus pyramid for a crowd of `runners` (its bottom line, and the most lines it
// can have): the smallest W with W(W+1)/2 >= runners.
int PyramidWidth(int runners);
// The squad a level starts with: the scene's one runner.
inline constexpr int kStartRunners = 1;
// A level's flight of bonus stairs: one stair for every line of the largest pyramid the level
// can make, luck included, but at most `finish.stairs` (a luckier crowd leaves its extra lines
// on the top stair, for the top stair's multiplier), and at least kMinFlightStairs so a small
// crowd still climbs a real flight. Each level has its own, so the hues sweep over its stairs.
inline constexpr int kMinFlightStairs = 10;
int FlightStairs(const LevelData& data, const LevelSpec& level);
// The longest flight of all levels: the flight of a road drawn at random past the designed list.
int LongestFlight(const LevelData& data);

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
