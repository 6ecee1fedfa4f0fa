// Reading and checking levels.json. The checks live here, at load time, so that a bad file
// stops the game with one clear line instead of misbehaving in the middle of a level.
#include "scene/LevelData.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <set>

#include "bonus/BonusRunnersParent.h"
#include "bonus/EndStairsBonus.h"
#include "level/BonusUtils.h"
#include "level/DangerFactory.h"
#include "platform/core/SafeInt.h"
#include "squad/SquadFormation.h"

namespace tumbleguard {

// kDefaultMaxSquadSize is also what LevelData keeps when tuning.maxSquadSize is absent and the
// upper limit ReadTuning accepts for it, so changing just one of the two constants stops the build
// here.
static_assert(
    kDefaultMaxSquadSize == SquadFormation::kDefaultMaxRunners,
    "a squad built without data holds as many runners as one built from a file without the setting");

namespace {

using engine::Json;

// Typed access to JSON fields that remembers one error instead of throwing. A getter that returns
// null or nullopt has either recorded a failure or met an absent optional field, so a caller that
// must tell the two apart asks failed(). Callers may carry on after a failure with default values,
// because ParseLevelData hands out no data once failed() is true.
class Reader {
  public:
    explicit Reader(std::string source) : source_(std::move(source)) {}
    const std::string& error() const { return error_; }
    bool failed() const { return !error_.empty(); }

    // The first failure wins. Later ones are often consequences of it, so callers can call this
    // again without hiding the real cause. A full message reads like "levels.json: tuning.fogEnd:
    // must be greater than fogStart".
    void Fail(const std::string& path, const std::string& what) {
        if (error_.empty()) error_ = source_ + ": " + path + ": " + what;
    }

    // Returns a pointer into obj, so it is valid only as long as the parsed document. A key whose
    // value is JSON null still counts as present and is then refused by the type check of the
    // getter that asked for it.
    const Json* Field(const Json& obj, const std::string& path, const char* key, bool required = true) {
        auto it = obj.find(key);
        if (it == obj.end()) {
            if (required) Fail(path, std::string("missing field \"") + key + "\"");
            return nullptr;
        }
        return &*it;
    }

    // Both bounds are inclusive. With required false, an absent field gives nullopt without an
    // error, but a field that is present is still checked in full.
    std::optional<double> Number(const Json& obj, const std::string& path, const char* key, double min,
                                 double max, bool required = true) {
        const Json* v = Field(obj, path, key, required);
        if (!v) return std::nullopt;
        std::string at = path + "." + key;
        if (!v->is_number()) {
            Fail(at, "expected a number, found " + std::string(v->type_name()));
            return std::nullopt;
        }
        double d = v->get<double>();
        // NaN compares false with both bounds, so the range test alone would let it through;
        // isfinite stops it.
        if (!std::isfinite(d) || d < min || d > max) {
            Fail(at, "value " + v->dump() + " is outside " + Range(min, max));
            return std::nullopt;
        }
        return d;
    }

    // Stricter than Number: 5.0 is stored as a floating-point value and is refused even though it
    // is whole.
    std::optional<int> Integer(const Json& obj, const std::string& path, const char* key, int min, int max) {
        const Json* v = Field(obj, path, key);
        if (!v) return std::nullopt;
        std::string at = path + "." + key;
        if (!v->is_number_integer()) {
            Fail(at, "expected an integer, found " + v->dump());
            return std::nullopt;
        }
        // Read as long long so that 3000000000 meets the range test as itself. Narrowing to int
        // first could turn it into a value that passes.
        auto i = v->get<long long>();
        if (i < min || i > max) {
            Fail(at, "value " + v->dump() + " is outside " + Range(min, max));
            return std::nullopt;
        }
        return static_cast<int>(i);
    }

    // An empty string is refused like a wrong type. ReadChunk and ReadPalette rely on this, since
    // names are the keys by which levels refer to chunks and palettes.
    std::optional<std::string> String(const Json& obj, const std::string& path, const char* key) {
        const Json* v = Field(obj, path, key);
        if (!v) return std::nullopt;
        if (!v->is_string() || v->get<std::string>().empty()) {
            Fail(path + "." + key, "expected a non-empty string, found " + v->dump());
            return std::nullopt;
        }
        return v->get<std::string>();
    }

    // Null means absent or not an array. For an optional array only failed() tells which, as
    // ReadPalettes does right after its call.
    const Json* Array(const Json& obj, const std::string& path, const char* key, bool required = true) {
        const Json* v = Field(obj, path, key, required);
        if (v && !v->is_array()) {
            Fail(path + "." + key, "expected an array, found " + std::string(v->type_name()));
            return nullptr;
        }
        return v;
    }

    bool Object(const Json& v, const std::string& path) {
        if (!v.is_object()) {
            Fail(path, "expected an object, found " + std::string(v.type_name()));
            return false;
        }
        return true;
    }

  private:
    static std::string Range(double min, double max) {
        auto fmt = [](double d) {
            // to_string writes six decimals, and the trailing zeros go first, then a bare point:
            // 0.5 becomes "0.500000" and then "0.5"; 40 becomes "40.000000", "40." and then "40".
            // The point stops the trimming, so the zeros of 10000 survive.
            std::string s = std::to_string(d);
            s.erase(s.find_last_not_of('0') + 1);
            if (!s.empty() && s.back() == '.') s.pop_back();
            return s;
        };
        return "[" + fmt(min) + ", " + fmt(max) + "]";
    }

    std::string source_;
    // Empty means no failure so far. Fail always puts separators into the text, so a recorded
    // error can't be mistaken for none.
    std::string error_;
};

// Builds the paths shown in errors and can be nested: Index("levels[0].chunks", 2) gives
// "levels[0].chunks[2]".
std::string Index(const std::string& path, size_t i) {
    return path + "[" + std::to_string(i) + "]";
}

// Used before a Reader exists, so it builds the same "source: path: what" form by hand, with "$"
// standing for the root of the document.
std::string TooLargeError(const std::string& source, size_t bytes) {
    return source + ": $: the file is " + std::to_string(bytes) + " bytes, more than the " +
           std::to_string(kMaxLevelFileBytes) + " a level file may hold";
}

// "+20" adds twenty runners, "x3" triples the squad.
std::optional<BonusSpec> ParseBonus(Reader& r, const Json& v, const std::string& path) {
    // Two characters are the least a bonus can have: the sign and one digit.
    if (!v.is_string() || v.get<std::string>().size() < 2) {
        r.Fail(path, "expected a bonus such as \"+20\" or \"x3\", found " + v.dump());
        return std::nullopt;
    }
    std::string s = v.get<std::string>();
    // The 0 and 1 stored in type are cast to BonusType in LevelDataBestRunners, so they must keep
    // matching the values of that enum.
    BonusSpec b;
    if (s[0] == '+')
        b.type = 0;
    else if (s[0] == 'x' || s[0] == 'X')
        b.type = 1;
    else {
        r.Fail(path, "a bonus starts with '+' or 'x', found " + v.dump());
        return std::nullopt;
    }
    std::string digits = s.substr(1);
    // Six digits at most keep stoi from overflowing; the largest text that passes is 999999.
    // Leading zeros count towards the six, so "+0000020" is refused.
    if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) {
        r.Fail(path, "the bonus value must be a whole number below 1000000, found " + v.dump());
        return std::nullopt;
    }
    b.value = std::stoi(digits);
    // The digit test lets zero through, so "+0" and "x0" stop here. "x1" and "x10" pass, "x11"
    // does not.
    if (b.value < 1 || (b.type == 1 && b.value > 10)) {
        r.Fail(path, b.type == 1 ? "a multiplier must be 1 to 10, found " + v.dump()
                                 : "an add bonus must be at least 1, found " + v.dump());
        return std::nullopt;
    }
    return b;
}

// Reads one gate into the chunk. The gate is added even when a field failed, which does no harm
// because the recorded error discards the whole LevelData. The chunk's length must be known by
// now, as it is the upper bound for z.
void ReadGate(Reader& r, const Json& item, const std::string& path, float length, ChunkSpec& chunk) {
    GateSpec g;
    if (auto z = r.Number(item, path, "z", 0.0, length)) g.z = static_cast<float>(*z);
    const Json* random = r.Field(item, path, "random", false);
    if (random && !random->is_boolean()) r.Fail(path + ".random", "expected true or false");
    // An absent "random" means a designed gate. For a random gate, left and right are not read at
    // all, so whatever stands there goes unchecked.
    g.random = random && random->is_boolean() && random->get<bool>();
    if (!g.random) {
        const Json* left = r.Field(item, path, "left");
        const Json* right = left ? r.Field(item, path, "right") : nullptr;
        if (left && right) {
            if (auto b = ParseBonus(r, *left, path + ".left")) g.left = *b;
            if (auto b = ParseBonus(r, *right, path + ".right")) g.right = *b;
        }
    }
    chunk.gates.push_back(g);
}

// Works in two passes: first it collects the extra fields as plain numbers, then it holds them
// against the rules of the type. "coin" has no rule table, so the second pass is skipped for it.
void ReadProp(Reader& r, const Json& item, const std::string& path, const std::string& type, float length,
              ChunkSpec& chunk) {
    PropSpec p;
    p.type = type;
    if (auto z = r.Number(item, path, "z", 0.0, length)) p.z = static_cast<float>(*z);
    if (auto x = r.Number(item, path, "x", -50.0, 50.0, false)) p.x = static_cast<float>(*x);
    for (const auto& [key, value] : item.items()) {
        // These three are handled already: type by ReadChunk, x and z just above. Any other key
        // must be a number, because p.numbers stores nothing else.
        if (key == "type" || key == "x" || key == "z") continue;
        if (!value.is_number() || !std::isfinite(value.get<double>())) {
            r.Fail(path + "." + key, "expected a finite number, found " + value.dump());
            return;
        }
        p.numbers[key] = value.get<double>();
    }
    // Going over the settings found in the file, rather than over the rules, is what catches
    // misspelt names; the loop over the rules further down catches the missing ones.
    if (const std::vector<PropSettingRule>* rules = PropSettingRules(type)) {
        for (const auto& [key, value] : p.numbers) {
            const PropSettingRule* rule = nullptr;
            for (const PropSettingRule& candidate : *rules)
                if (key == candidate.key) rule = &candidate;
            if (!rule) {
                std::string known;
                for (const PropSettingRule& candidate : *rules)
                    known += (known.empty() ? "" : ", ") + std::string(candidate.key);
                r.Fail(path + "." + key, "unknown setting for " + type + " (known: " + known + ")");
                return;
            }
            // Called for its range check and its error text; the value itself is already in
            // p.numbers.
            if (!r.Number(item, path, rule->key, rule->min, rule->max)) return;
            // Unlike Reader::Integer this accepts 3.0 and refuses only a real fraction such as
            // 3.5. PiecesOn casts "count" and "amount" to int, which would silently drop a
            // fraction.
            if (rule->integer && value != std::floor(value)) {
                r.Fail(path + "." + key, "expected a whole number, found " + item.at(key).dump());
                return;
            }
        }
        for (const PropSettingRule& rule : *rules)
            if (rule.required && !p.Has(rule.key)) {
                r.Fail(path, std::string("missing field \"") + rule.key + "\"");
                return;
            }
    }
    chunk.props.push_back(std::move(p));
}

// Reads one chunk and appends it to out.chunks. The set of names is shared by the calls for one
// file, so it sees duplicates across all chunks read so far.
void ReadChunk(Reader& r, const Json& c, const std::string& path, std::set<std::string>& names,
               LevelData& out) {
    if (!r.Object(c, path)) return;
    ChunkSpec chunk;
    if (auto name = r.String(c, path, "name")) chunk.name = *name;
    if (auto len = r.Number(c, path, "length", 1.0, 10000.0)) chunk.length = static_cast<float>(*len);
    // Stops before the name goes into the set and before length is used as the bound for item
    // positions; after a failure either may still hold its default.
    if (r.failed()) return;
    // Levels refer to chunks by name and FindChunk returns the first match, so a second chunk of
    // the same name could never be placed.
    if (!names.insert(chunk.name).second) {
        r.Fail(path + ".name", "chunk \"" + chunk.name + "\" is defined twice");
        return;
    }
    // Items are optional: a chunk without them is valid and adds only its length to a level.
    if (const Json* items = r.Array(c, path, "items", false)) {
        int coins = 0;
        int others = 0;
        for (size_t i = 0; i < items->size() && !r.failed(); ++i) {
            const Json& item = (*items)[i];
            std::string at = Index(path + ".items", i);
            if (!r.Object(item, at)) return;
            auto type = r.String(item, at, "type");
            if (!type) return;
            // The counter goes up inside the test and so includes the current item: exactly
            // kMaxCoinsPerChunk coins pass and the next one fails. Gates count among the others,
            // as does an item of unknown type before it is refused below.
            if (*type == "coin" ? ++coins > kMaxCoinsPerChunk : ++others > kMaxItemsPerChunk) {
                r.Fail(at, *type == "coin"
                               ? "a chunk may hold at most " + std::to_string(kMaxCoinsPerChunk) + " coins"
                               : "a chunk may hold at most " + std::to_string(kMaxItemsPerChunk) +
                                     " items besides coins");
                return;
            }
            // Gates go to their own list because their fields are bonus texts and a flag, which
            // the numbers-only PropSpec could not hold.
            if (*type == "gate")
                ReadGate(r, item, at, chunk.length, chunk);
            else if (IsKnownPropType(*type))
                ReadProp(r, item, at, *type, chunk.length, chunk);
            else
                r.Fail(at + ".type", "unknown item type \"" + *type + "\"");
        }
    }
    out.chunks.push_back(std::move(chunk));
}

// Reads the finish with plain range checks only. How its values fit the levels and the squad is
// left to the Check functions, which need the tuning and levels to be read first.
void ReadFinish(Reader& r, const Json& root, LevelData& out) {
    const Json* f = r.Field(root, "$", "finish");
    if (!f || !r.Object(*f, "finish")) return;
    if (auto v = r.Number(*f, "finish", "length", 1.0, 10000.0)) out.finish.length = static_cast<float>(*v);
    if (auto v = r.Integer(*f, "finish", "stairs", 1, 1000)) out.finish.stairs = *v;
    if (auto v = r.Number(*f, "finish", "stairDepth", 0.5, 20.0))
        out.finish.stairDepth = static_cast<float>(*v);
    if (auto v = r.Number(*f, "finish", "stairRise", 0.0, 5.0)) out.finish.stairRise = static_cast<float>(*v);
    // The one optional field here; when it is absent, FinishSpec's own default stays.
    if (auto v = r.Number(*f, "finish", "bonusStep", 0.0, 10.0, false))
        out.finish.bonusStep = static_cast<float>(*v);
}

// Every line of the bonus pyramid needs a stair to stay on; `finish.stairs` is the longest
// flight a level may have, and a level designed for a crowd that needs more would be paid
// less than its lines earn.
void CheckStairsHoldEveryPyramid(Reader& r, const LevelData& data) {
    for (size_t i = 0; i < data.levels.size(); ++i) {
        // CheckDesignFitsTheSquad has already passed when this runs, so best is no more than
        // maxSquadSize although DesignedBestRunners itself does not cut it there.
        const int best = DesignedBestRunners(data, data.levels[i], kStartRunners);
        // For example, 20 runners need 6 lines, since 5 lines hold 15 and 6 hold 21; a finish with
        // 5 stairs would be refused.
        const int lines = PyramidWidth(best);  // a triangular crowd fills all W lines
        if (data.finish.stairs < lines) {
            r.Fail("finish.stairs", "value " + std::to_string(data.finish.stairs) + " is too few: level " +
                                        std::to_string(i) + " (\"" + data.levels[i].name +
                                        "\") can finish with " + std::to_string(best) +
                                        " runners, a pyramid of " + std::to_string(lines) + " lines");
            return;
        }
    }
}

// A full squad stacks into PyramidWidth(maxSquadSize) lines, one a stair: a longer flight
// would be built for lines no crowd can make.
void CheckStairsFitAFullSquad(Reader& r, const LevelData& data) {
    // Gives the upper limit for finish.stairs, while CheckStairsHoldEveryPyramid gives the lower
    // one. With maxSquadSize 100 the pyramid has 14 lines (13 hold 91, 14 hold 105), so 14 stairs
    // pass and 15 do not.
    const int lines = PyramidWidth(data.maxSquadSize);
    if (data.finish.stairs <= lines) return;
    r.Fail("finish.stairs", "value " + std::to_string(data.finish.stairs) + " is more than " +
                                std::to_string(lines) + ", the lines of a full squad's pyramid (" +
                                std::to_string(data.maxSquadSize) +
                                " runners): the stairs past it could never be reached");
}

// Gates add only up to the squad's maximum, so random multipliers just saturate there; but a
// level whose designed gates alone pass it asks for runners that no gate can give.
void CheckDesignFitsTheSquad(Reader& r, const LevelData& data) {
    for (size_t i = 0; i < data.levels.size(); ++i) {
        // This has to be the uncapped count: BestCaseRunners cuts at maxSquadSize, so its result
        // could never exceed it and the check would not fire.
        const int best = DesignedBestRunners(data, data.levels[i], kStartRunners);
        if (best <= data.maxSquadSize) continue;
        r.Fail(Index("levels", i),
               "level " + std::to_string(i) + " (\"" + data.levels[i].name + "\") can finish with " +
                   std::to_string(best) + " runners by its designed gates, more than the squad's " +
                   "maximum of " + std::to_string(data.maxSquadSize) + " (tuning.maxSquadSize)");
        return;
    }
}

// One per gate, saw and coin, one per spike of a row and per enemy of a group.
LevelPieces PiecesOn(const ChunkSpec& chunk) {
    LevelPieces n;
    n.gates = static_cast<int>(chunk.gates.size());
    for (const PropSpec& p : chunk.props) {
        if (p.type == "saw") ++n.saws;
        if (p.type == "coin") ++n.coins;
        // A row that names no count gets the default of SpikeBuildSettings, so the total includes
        // rows the file leaves to that default.
        if (p.type == "spikes") n.spikes += static_cast<int>(p.Number("count", SpikeBuildSettings{}.spikes));
        // "amount" is a required setting, so the 0.0 is not reached for a group that passed
        // ReadProp.
        if (p.type == "enemies") n.enemies += static_cast<int>(p.Number("amount", 0.0));
    }
    return n;
}

// Pairs a field of LevelPieces with its name in error messages. The member pointer lets one loop
// add up and compare the kinds, and reach the same field in kPieceKinds' limit,
// kMaxPiecesPerLevel.
struct PieceKind {
    const char* name;
    int LevelPieces::*count;
};
// A new kind of piece needs a row here as well as a count in PiecesOn; without the row it is
// neither summed over a level nor held to its limit.
constexpr PieceKind kPieceKinds[] = {{"gates", &LevelPieces::gates},
                                     {"saws", &LevelPieces::saws},
                                     {"spikes", &LevelPieces::spikes},
                                     {"enemies", &LevelPieces::enemies},
                                     {"coins", &LevelPieces::coins}};

// Adds a chunk's pieces to a level's; the first kind that passes its limit, or null.
const PieceKind* AddPieces(LevelPieces& level, const LevelPieces& chunk) {
    const PieceKind* past = nullptr;
    for (const PieceKind& k : kPieceKinds) {
        // Saturating, so a huge sum stays at the int limit and still compares as too large instead
        // of overflowing. The loop goes on after a limit is passed, which leaves the level's
        // totals complete.
        level.*k.count = engine::SaturatingAdd(level.*k.count, chunk.*k.count);
        // The limit itself is allowed. When several kinds pass theirs with the same chunk, the
        // order of kPieceKinds decides which is reported.
        if (!past && level.*k.count > kMaxPiecesPerLevel.*k.count) past = &k;
    }
    return past;
}

// The pyramid keeps its height while it climbs: line i walks at i line heights, so only a rise
// of one line height puts every line on its own stair (any other leaves lines in mid-air or
// inside the steps).
void CheckStairRiseIsALine(Reader& r, const LevelData& data) {
    // An exact comparison without tolerance: a rise that is merely close is refused too.
    if (data.finish.stairRise == BonusRunnersParent::kLineHeight) return;
    r.Fail("finish.stairRise",
           "must be " + EndStairsBonus::FloatText(BonusRunnersParent::kLineHeight) +
               ", the height of a pyramid line, so every line lands on its stair; found " +
               EndStairsBonus::FloatText(data.finish.stairRise));
}

// These names are also the words the file must use: ReadPalette compares the "scenery" text with
// them, case included.
const char* SceneryName(SceneryKind kind) {
    switch (kind) {
        case SceneryKind::Water:
            return "water";
        case SceneryKind::Meadow:
            return "meadow";
        case SceneryKind::Desert:
            return "desert";
        case SceneryKind::Snow:
            return "snow";
    }
    return "";
}

// ReadPalette searches this table and lists it in its error. A new kind needs an entry here and a
// case in SceneryName before a file can use it.
constexpr SceneryKind kSceneryKinds[] = {SceneryKind::Water, SceneryKind::Meadow, SceneryKind::Desert,
                                         SceneryKind::Snow};

std::optional<glm::vec3> ReadColor(Reader& r, const Json& obj, const std::string& path, const char* key) {
    const Json* v = r.Field(obj, path, key);
    if (!v) return std::nullopt;
    const std::string at = path + "." + key;
    // is_number comes first because get<double>() on a string or an object would throw.
    auto channel = [](const Json& c) {
        return c.is_number() && std::isfinite(c.get<double>()) && c.get<double>() >= 0.0 &&
               c.get<double>() <= 1.0;
    };
    // The order matters: the size and the channels are looked at only once the value is known to
    // be an array. [0.2, 0.5, 1] passes; [51, 128, 255] and a list with a fourth value do not.
    if (!v->is_array() || v->size() != 3 || !std::all_of(v->begin(), v->end(), channel)) {
        r.Fail(at, "expected a colour [r, g, b] of numbers 0 to 1, found " + v->dump());
        return std::nullopt;
    }
    return glm::vec3((*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>());
}

// Ties a key of the file to the PaletteSpec field it fills.
struct PaletteColor {
    const char* key;
    glm::vec3 PaletteSpec::*color;
};
// Drives both the reading of colours and the test for unknown keys, so a new colour needs just a
// row here. Each colour listed is required in a palette.
constexpr PaletteColor kPaletteColors[] = {
    {"sky", &PaletteSpec::sky},      {"horizon", &PaletteSpec::horizon}, {"ground", &PaletteSpec::ground},
    {"bank", &PaletteSpec::bank},    {"foliage", &PaletteSpec::foliage}, {"stone", &PaletteSpec::stone},
    {"accent", &PaletteSpec::accent}};

void ReadPalette(Reader& r, const Json& p, const std::string& path, LevelData& out) {
    if (!r.Object(p, path)) return;
    PaletteSpec palette;
    if (auto name = r.String(p, path, "name")) palette.name = *name;
    if (r.failed()) return;
    if (palette.name.size() > kMaxPaletteNameLength) {
        r.Fail(path + ".name",
               "a palette name may have at most " + std::to_string(kMaxPaletteNameLength) + " characters");
        return;
    }
    // Levels choose palettes by name, so a second one with the same name could not be reached that
    // way.
    for (const PaletteSpec& other : out.palettes)
        if (other.name == palette.name) {
            r.Fail(path + ".name", "palette \"" + palette.name + "\" is defined twice");
            return;
        }
    auto kind = r.String(p, path, "scenery");
    if (!kind) return;
    const SceneryKind* found = nullptr;
    std::string known;
    // Keeps going after a match so that the list of known names is complete for the error below.
    // found points into a constant table and stays valid after the loop.
    for (const SceneryKind& k : kSceneryKinds) {
        if (*kind == SceneryName(k)) found = &k;
        known += (known.empty() ? "" : ", ") + std::string(SceneryName(k));
    }
    if (!found) {
        r.Fail(path + ".scenery", "unknown scenery \"" + *kind + "\" (known: " + known + ")");
        return;
    }
    palette.scenery = *found;
    for (const PaletteColor& c : kPaletteColors) {
        auto color = ReadColor(r, p, path, c.key);
        if (!color) return;
        palette.*c.color = *color;
    }
    // Comes after the required keys, so a misspelt one is normally reported above as the missing
    // field; what ends up here is a key beyond the full set.
    for (const auto& [key, value] : p.items()) {
        const bool isColor = std::any_of(std::begin(kPaletteColors), std::end(kPaletteColors),
                                         [&](const PaletteColor& c) { return key == c.key; });
        if (isColor || key == "name" || key == "scenery") continue;
        r.Fail(path + "." + key, "unknown palette value (misspelt?)");
        return;
    }
    out.palettes.push_back(std::move(palette));
}

void ReadPalettes(Reader& r, const Json& root, LevelData& out) {
    const Json* palettes = r.Array(root, "$", "palettes", false);
    if (r.failed()) return;
    // Without the field there is a single default palette. Together with the refusal of an empty
    // list below, this guarantees at least one palette, which ReadLevelPalette needs for its
    // modulo.
    if (!palettes) {
        out.palettes.push_back(PaletteSpec{.name = "default"});
        return;
    }
    if (palettes->empty() || palettes->size() > static_cast<size_t>(kMaxPalettes)) {
        r.Fail("palettes", "expected 1 to " + std::to_string(kMaxPalettes) + " palettes, found " +
                               std::to_string(palettes->size()));
        return;
    }
    for (size_t i = 0; i < palettes->size() && !r.failed(); ++i)
        ReadPalette(r, (*palettes)[i], Index("palettes", i), out);
}

// A level's own palette by name; without one, the palettes take turns.
void ReadLevelPalette(Reader& r, const Json& l, const std::string& at, size_t index, const LevelData& data,
                      LevelSpec& level) {
    const int count = static_cast<int>(data.palettes.size());
    // Sets the turn-taking palette first, and a named one replaces it below. With 3 palettes,
    // level 4 (counted from 0) gets palette 1. ReadPalettes must have run, or count would be zero
    // here.
    level.palette = static_cast<int>(index % static_cast<size_t>(count));
    // Only asks whether the field is there; String below checks its type.
    if (!r.Field(l, at, "palette", false)) return;
    auto name = r.String(l, at, "palette");
    if (!name) return;
    for (int i = 0; i < count; ++i)
        if (data.palettes[static_cast<size_t>(i)].name == *name) {
            level.palette = i;
            return;
        }
    r.Fail(at + ".palette", "unknown palette \"" + *name + "\"");
}

// Builds each level from chunk names and checks its totals as it goes. Chunks and palettes must be
// read before this, since names are looked up in out.
void ReadLevels(Reader& r, const Json& root, LevelData& out) {
    const Json* levels = r.Array(root, "$", "levels");
    if (!levels) return;
    // No return is needed: the loop has nothing to go over when the list is empty.
    if (levels->empty()) r.Fail("levels", "at least one level is needed");
    // Keyed by address, which holds only because out.chunks does not change during this function;
    // adding a chunk here could move the others and leave dangling keys.
    std::map<const ChunkSpec*, LevelPieces> pieces;  // chunks repeat over levels
    for (size_t i = 0; i < levels->size() && !r.failed(); ++i) {
        const Json& l = (*levels)[i];
        std::string at = Index("levels", i);
        if (!r.Object(l, at)) return;
        LevelSpec level;
        if (auto name = r.String(l, at, "name")) level.name = *name;
        ReadLevelPalette(r, l, at, i, out, level);
        // Catches a bad name as well as a bad palette, as neither call above returns on its own.
        if (r.failed()) return;
        const Json* chunks = r.Array(l, at, "chunks");
        if (!chunks) return;
        if (chunks->size() > static_cast<size_t>(kMaxChunksPerLevel)) {
            r.Fail(at + ".chunks", "a level may have at most " + std::to_string(kMaxChunksPerLevel) +
                                       " chunks, found " + std::to_string(chunks->size()));
            return;
        }
        // Starts from zero for each level, while the cache of counts per chunk is kept for the
        // whole file.
        LevelPieces placed;
        for (size_t k = 0; k < chunks->size(); ++k) {
            const Json& c = (*chunks)[k];
            std::string cat = Index(at + ".chunks", k);
            if (!c.is_string()) {
                r.Fail(cat, "expected a chunk name, found " + c.dump());
                return;
            }
            const ChunkSpec* chunk = out.FindChunk(c.get<std::string>());
            if (!chunk) {
                r.Fail(cat, "unknown chunk \"" + c.get<std::string>() + "\"");
                return;
            }
            auto cached = pieces.find(chunk);
            if (cached == pieces.end()) cached = pieces.emplace(chunk, PiecesOn(*chunk)).first;
            // Checked after every chunk, so the error points at the one that crosses the limit. A
            // chunk placed three times is counted three times.
            if (const PieceKind* kind = AddPieces(placed, cached->second)) {
                r.Fail(cat, "chunk \"" + chunk->name + "\" brings the level's " + kind->name + " to " +
                                std::to_string(placed.*kind->count) + ", more than the " +
                                std::to_string(kMaxPiecesPerLevel.*kind->count) + " a level may hold");
                return;
            }
            level.chunks.push_back(c.get<std::string>());
        }
        // The progress bar divides by the distance to the finish.
        if (out.LevelLength(level) <= 0.f) {
            r.Fail(at + ".chunks", "a level of zero length: it needs at least one chunk");
            return;
        }
        out.levels.push_back(std::move(level));
    }
}

// Reads the required numbers, then the optional squad size, then refuses leftovers. The
// comparisons at the end need all required keys to be in the map: operator[] would otherwise
// insert a zero for a missing one.
void ReadTuning(Reader& r, const Json& root, LevelData& out) {
    const Json* t = r.Field(root, "$", "tuning");
    if (!t || !r.Object(*t, "tuning")) return;
    for (const TuningKey& key : RequiredTuningKeys()) {
        auto v = r.Number(*t, "tuning", key.name, key.min, key.max);
        if (!v) return;
        out.tuning[key.name] = *v;
    }
    if (r.Field(*t, "tuning", "maxSquadSize", false)) {
        // A file can lower the squad's maximum but not raise it above the built-in default.
        auto v = r.Integer(*t, "tuning", "maxSquadSize", 1, kDefaultMaxSquadSize);
        if (!v) return;
        out.maxSquadSize = *v;
    }
    for (const auto& [key, value] : t->items()) {
        // By now out.tuning holds every required key, so a key that is not in it and is not
        // maxSquadSize is unknown.
        if (out.tuning.count(key) || key == "maxSquadSize") continue;
        r.Fail("tuning." + key, "unknown tuning value (misspelt?)");
        return;
    }
    // Fog that ends before it starts would cover the whole road at once.
    if (out.tuning["fogEnd"] <= out.tuning["fogStart"])
        r.Fail("tuning.fogEnd", "must be greater than fogStart");
    // Coins are counted in whole numbers.
    const double coin = out.tuning["coinValue"];
    if (coin != std::floor(coin)) r.Fail("tuning.coinValue", "expected a whole number of coins");
}

}  // namespace

// One table serves as both the list of keys a file must have and their inclusive ranges. Adding an
// entry makes the key mandatory, so existing files fail to load until they have it.
const std::vector<TuningKey>& RequiredTuningKeys() {
    static const std::vector<TuningKey> keys = {
        {"roadWidth", 4.0, 40.0},         {"moveSpeed", 0.5, 60.0},
        {"moveCoefficient", 0.1, 200.0},  {"slideCoefficientX", 0.1, 20.0},
        {"slideCoefficientY", 0.0, 20.0}, {"radiusFactor", 0.01, 2.0},
        {"angleFactor", 0.1, 10.0},       {"enemiesDetectionRadius", 0.5, 50.0},
        {"cameraDistance", 1.0, 60.0},    {"cameraHeight", 1.0, 60.0},
        {"cameraLookAhead", 0.0, 60.0},   {"cameraFieldOfView", 20.0, 100.0},
        {"cameraDamping", 0.0, 5.0},      {"fogStart", 0.0, 1000.0},
        {"fogEnd", 1.0, 2000.0},          {"coinValue", 0.0, 1000.0},
    };
    return keys;
}

// "coin" is named separately because it has no settings table. "gate" is not a prop type;
// ReadChunk handles it before asking here.
bool IsKnownPropType(const std::string& type) {
    return type == "coin" || PropSettingRules(type) != nullptr;
}

// Null means the type has no table, which covers "coin" as well as unknown types, so use
// IsKnownPropType to tell them apart. The tables are static, so the returned pointers stay valid.
const std::vector<PropSettingRule>* PropSettingRules(const std::string& type) {
    // Patrol ends are world x on the road; durations are seconds per leg (0: a leg a frame).
    static const std::vector<PropSettingRule> saw = {
        {"minX", -20.0, 20.0, false, false},   {"maxX", -20.0, 20.0, false, false},
        {"duration", 0.0, 60.0, false, false}, {"radius", 0.2, 3.0, false, false},
        {"spin", 0.0, 5000.0, false, false},
    };
    static const std::vector<PropSettingRule> spikes = {
        {"width", 0.2, 20.0, false, false},    {"count", 1.0, 32.0, true, false},
        {"minX", -20.0, 20.0, false, false},   {"maxX", -20.0, 20.0, false, false},
        {"duration", 0.0, 60.0, false, false},
    };
    static const std::vector<PropSettingRule> enemies = {
        {"amount", 1.0, 500.0, true, true},       {"radiusFactor", 0.05, 2.0, false, false},
        {"angleFactor", 0.1, 10.0, false, false}, {"speed", 0.0, 50.0, false, false},
        {"reach", 0.5, 20.0, false, false},
    };
    if (type == "saw") return &saw;
    if (type == "spikes") return &spikes;
    if (type == "enemies") return &enemies;
    return nullptr;
}

namespace {

// The better door of every designed gate, and `random` for a random gate, each cut at `cap` as
// the squad is.
template <class RandomGate>
int LevelDataBestRunners(const LevelData& data, const LevelSpec& level, int startRunners, int cap,
                         RandomGate random) {
    // The squad's size after one door. GetRunnersAmountToAdd gives the change, not the new size,
    // hence the addition.
    auto after = [](int count, const BonusSpec& b) {
        const Bonus bonus(static_cast<BonusType>(b.type), b.value);
        return engine::SaturatingAdd(count, BonusUtils::GetRunnersAmountToAdd(count, bonus));
    };
    // Keeps a start outside 0 to cap from carrying through the gates.
    int n = std::clamp(startRunners, 0, cap);
    for (const std::string& name : level.chunks) {
        const ChunkSpec* chunk = data.FindChunk(name);
        // ReadLevels refuses unknown names, so this skip matters only for a LevelData filled in
        // another way.
        if (!chunk) continue;
        // Taking the larger result at each gate gives the best total, because a bigger squad never
        // comes out of a later add or multiply smaller than a lesser one would. For example, 5
        // runners at "+20" and "x3" go on as 25, not 15.
        for (const GateSpec& g : chunk->gates)
            n = std::min(cap, g.random ? random(n) : std::max(after(n, g.left), after(n, g.right)));
    }
    return n;
}

// Taken from the lists in BonusUtils at compile time, so the estimates follow when those lists
// change.
constexpr int kLevelDataRandomAdd =
    *std::max_element(BonusUtils::addValues.begin(), BonusUtils::addValues.end());
constexpr int kLevelDataRandomMultiply =
    *std::max_element(BonusUtils::multiplyValues.begin(), BonusUtils::multiplyValues.end());

}  // namespace

// The largest squad that can really arrive: random gates may multiply, and each step is cut at
// maxSquadSize. FlightStairs builds on it.
int BestCaseRunners(const LevelData& data, const LevelSpec& level, int startRunners) {
    return LevelDataBestRunners(data, level, startRunners, data.maxSquadSize, [](int n) {
        return std::max(engine::SaturatingAdd(n, kLevelDataRandomAdd),
                        engine::SaturatingMul(n, kLevelDataRandomMultiply));
    });
}

// What the level asks for by design: a random gate counts as its largest add and never as a
// multiplier, and only the int range limits the sum. That lets the load checks see a design that
// goes past the squad's maximum.
int DesignedBestRunners(const LevelData& data, const LevelSpec& level, int startRunners) {
    return LevelDataBestRunners(data, level, startRunners, std::numeric_limits<int>::max(),
                                [](int n) { return engine::SaturatingAdd(n, kLevelDataRandomAdd); });
}

// One stair for each line of the best-case pyramid, but at least kMinFlightStairs. The outer min
// comes last, so finish.stairs wins even where it is below that minimum.
int FlightStairs(const LevelData& data, const LevelSpec& level) {
    const int lines = PyramidWidth(BestCaseRunners(data, level, kStartRunners));
    return std::min(std::max(lines, kMinFlightStairs), data.finish.stairs);
}

// Zero when there are no levels.
int LongestFlight(const LevelData& data) {
    int longest = 0;
    for (const LevelSpec& level : data.levels) longest = std::max(longest, FlightStairs(data, level));
    return longest;
}

// The smallest w for which w lines, holding 1 + 2 + ... + w = w(w+1)/2 runners, have room for
// everyone. For 7 runners the root gives about 3.27, rounded up to 4: three lines hold 6, four
// hold 10.
int PyramidWidth(int runners) {
    if (runners <= 0) return 0;
    // The closed formula may land one off through floating-point rounding, and the two loops below
    // settle it with whole numbers. long long is needed because for the largest int w is 65536,
    // and w * (w + 1) no longer fits in an int.
    long long w = static_cast<long long>(std::ceil((std::sqrt(8.0 * runners + 1.0) - 1.0) / 2.0));
    while (w * (w + 1) / 2 < runners) ++w;
    while (w > 1 && (w - 1) * w / 2 >= runners) --w;
    return static_cast<int>(w);
}

// The pointer leads into chunks and is lost when that vector grows or is replaced. Null means no
// chunk has this name.
const ChunkSpec* LevelData::FindChunk(const std::string& name) const {
    for (const ChunkSpec& c : chunks)
        if (c.name == name) return &c;
    return nullptr;
}

// Returns a reference into palettes, or to a static fallback, so the caller must not keep it
// longer than this LevelData.
const PaletteSpec& LevelData::PaletteForLevel(int savedLevel) const {
    static const PaletteSpec fallback{.name = "default"};
    if (palettes.empty()) return fallback;      // a LevelData made by hand, not loaded
    const int level = std::max(savedLevel, 0);  // a corrupt negative save reads as the first
    // Past the last level there is no stored choice, so the palettes take turns by the saved
    // number: with 5 levels and 3 palettes, saved level 7 gets palette 1.
    const size_t index = level < static_cast<int>(levels.size())
                             ? static_cast<size_t>(levels[static_cast<size_t>(level)].palette)
                             : static_cast<size_t>(level) % palettes.size();
    // Holds an index set by hand within the list; those from ReadLevelPalette are already inside
    // it.
    return palettes[std::min(index, palettes.size() - 1)];
}

// A chunk counts as often as the level names it, and unknown names add nothing. Loaded chunks are
// at least 1 long, so in ReadLevels a zero sum means an empty chunk list.
float LevelData::LevelLength(const LevelSpec& level) const {
    float sum = 0.f;
    for (const std::string& name : level.chunks)
        if (const ChunkSpec* c = FindChunk(name)) sum += c->length;
    return sum;
}

// An unknown key is a mistake in the calling code, not in the file: it stops a build with asserts,
// and with asserts off it reads as 0.0.
double LevelData::Tuning(const std::string& key) const {
    auto it = tuning.find(key);
    assert(it != tuning.end() && "tuning key not in RequiredTuningKeys");
    return it == tuning.end() ? 0.0 : it->second;
}

LevelDataResult ParseLevelData(std::string_view text, const std::string& sourceName) {
    LevelDataResult result;
    // Repeated here although LoadLevelData limits its read, because this function also takes text
    // that did not come from there.
    if (text.size() > kMaxLevelFileBytes) {
        result.error = TooLargeError(sourceName, text.size());
        return result;
    }
    engine::JsonParseResult parsed = engine::ParseJson(text, sourceName);
    if (!parsed.value) {
        result.error = parsed.error;
        return result;
    }
    // The Json pointers that Reader gives out lead into parsed, so it has to outlive all the
    // reading below.
    const Json& root = *parsed.value;
    Reader r(sourceName);
    LevelData data;
    if (!r.Object(root, "$")) {
        result.error = r.error();
        return result;
    }
    // The order of the steps follows what they need: the squad checks use maxSquadSize from the
    // tuning, and levels look up chunks and palettes. After a failure here, the chunk loop does
    // not run and the later steps are skipped.
    ReadTuning(r, root, data);
    std::set<std::string> names;
    if (const Json* chunks = r.Array(root, "$", "chunks")) {
        for (size_t i = 0; i < chunks->size() && !r.failed(); ++i)
            ReadChunk(r, (*chunks)[i], Index("chunks", i), names, data);
    }
    if (!r.failed()) ReadFinish(r, root, data);
    if (!r.failed()) ReadPalettes(r, root, data);
    if (!r.failed()) ReadLevels(r, root, data);
    if (!r.failed()) CheckStairRiseIsALine(r, data);
    if (!r.failed()) CheckStairsFitAFullSquad(r, data);
    // Runs before the stairs are compared with the levels, so a level that asks for too many
    // runners is reported as that and not as a lack of stairs.
    if (!r.failed()) CheckDesignFitsTheSquad(r, data);
    if (!r.failed()) CheckStairsHoldEveryPyramid(r, data);
    if (r.failed()) {
        result.error = r.error();
        return result;
    }
    // The shop section is read from the same root but reports through its own returned text, where
    // empty means success, instead of through the Reader.
    if (std::string shopError = ReadShopSpec(root, sourceName, &data.shop); !shopError.empty()) {
        result.error = shopError;
        return result;
    }
    // Set only once every check has passed, so a result with an error carries no data.
    result.data = std::move(data);
    return result;
}

LevelDataResult LoadLevelData(const std::filesystem::path& file) {
    std::string error;
    // Refused as it is read: reading a huge file whole would be the exhaustion itself.
    auto text = engine::ReadTextFile(file, &error, kMaxLevelFileBytes);
    // The reader's error is passed on unchanged, as there is no text to parse.
    if (!text) return LevelDataResult{std::nullopt, error};
    // Errors from parsing carry only the file's name, without its folder.
    return ParseLevelData(*text, file.filename().string());
}

}  // namespace tumbleguard
