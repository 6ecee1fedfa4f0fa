// Scenery recipes per kind and their placement. A prop is a few unit meshes (a recipe's
// parts); each part is one renderer directly under the scenery root, so the scene holds no
// deeper transforms than it must and every part of a shape joins its shape's instanced batch.
#include "scene/SceneryBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <memory>
#include <span>

#include "platform/core/GameObject.h"
#include "platform/render/Material.h"
#include "platform/render/MeshLibrary.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/PartBuilder.h"
#include "scene/SceneSettings.h"
#include "scene/SceneryMeshes.h"

namespace tumbleguard {
namespace {

// Wider than the bonus stairs (1.6 road widths), so no prop stands in the flight.
constexpr float kClearanceWidthFactor = 1.8f;
// Dressed beyond the road's ends: behind the follow camera's start, past the last stair.
constexpr float kSceneryMarginBehind = 20.f;  // from the start line: the camera looks ahead
constexpr float kSceneryMarginAhead = 40.f;
// Spacing jitter: a slot's next neighbour comes 0.8 to 1.2 spacings on.
constexpr float kJitterMin = 0.8f;
constexpr float kJitterSpan = 0.4f;
// The strips along the road float this far over the ground plane, against depth fighting.
constexpr float kBankLift = 0.03f;
constexpr glm::vec4 kTrunkColor{0.55f, 0.38f, 0.26f, 1.f};
constexpr float kGlintLighten = 0.35f;  // of the ground toward white

struct PartRecipe {
    const char* mesh;
    SceneryTint tint;
    glm::vec3 center;  // at scale 1, from the prop's foot
    glm::vec3 size;
    glm::vec3 euler{0.f};  // the part's own turn, degrees
};

struct PropRecipe {
    std::span<const PartRecipe> parts;
    float minScale, maxScale;
    int weight;
    float turn = 360.f;  // degrees of random turn about its foot, centred on none
};

// One band of props running along both sides: from `from` to `to` beyond the clearance, a prop
// every `spacing` units of road on each side.
struct BandRecipe {
    float from, to;
    float spacing;
    std::span<const PropRecipe> props;
};

using P = PartRecipe;
constexpr auto kFoliage = SceneryTint::Foliage;
constexpr auto kStone = SceneryTint::Stone;
constexpr auto kAccent = SceneryTint::Accent;
constexpr auto kTrunk = SceneryTint::Trunk;
constexpr auto kGlint = SceneryTint::Glint;
constexpr const char* kSphere = "Sphere";
constexpr const char* kBox = "Box";
constexpr const char* kPlane = "Plane";

// Water: rocks near the road, sandy islands with bushes further out.
constexpr P kRock[] = {{kSphere, kStone, {0.f, 0.1f, 0.f}, {1.6f, 1.1f, 1.3f}}};
constexpr P kRockPair[] = {{kSphere, kStone, {0.f, 0.1f, 0.f}, {1.5f, 1.f, 1.2f}},
                           {kSphere, kStone, {1.1f, 0.f, 0.6f}, {0.9f, 0.7f, 0.8f}}};
constexpr P kIsland[] = {{kSceneryDomeMesh, kAccent, {0.f, 0.f, 0.f}, {6.f, 4.4f, 4.5f}},
                         {kSphere, kFoliage, {0.8f, 0.7f, 0.4f}, {1.8f, 1.5f, 1.8f}},
                         {kSphere, kFoliage, {-0.9f, 0.5f, -0.5f}, {1.3f, 1.1f, 1.3f}}};
// Light streaks on the water, lying across the road's direction like the crests of waves.
constexpr P kRipple[] = {{kPlane, kGlint, {0.f, 0.02f, 0.f}, {2.6f, 1.f, 0.18f}}};
constexpr float kRippleTurn = 24.f;
constexpr PropRecipe kWaterNear[] = {
    {kRock, 0.9f, 2.f, 3}, {kRockPair, 0.9f, 1.6f, 2}, {kRipple, 0.8f, 1.6f, 3, kRippleTurn}};
constexpr PropRecipe kWaterFar[] = {{kIsland, 0.8f, 1.5f, 3},
                                    {kRock, 1.2f, 2.4f, 2},
                                    {kRockPair, 1.f, 2.f, 1},
                                    {kRipple, 1.f, 2.f, 3, kRippleTurn}};

// Grass: bushes and round trees, houses and blocks further out.
constexpr P kTree[] = {{kSceneryCylinderMesh, kTrunk, {0.f, 0.6f, 0.f}, {0.35f, 1.2f, 0.35f}},
                       {kSphere, kFoliage, {0.f, 1.9f, 0.f}, {2.f, 1.9f, 2.f}}};
constexpr P kBush[] = {{kSphere, kFoliage, {0.f, 0.25f, 0.f}, {1.5f, 1.f, 1.3f}},
                       {kSphere, kFoliage, {0.75f, 0.15f, 0.3f}, {1.f, 0.8f, 0.9f}}};
// The pyramid's corners lie on its axes: turned by 45 degrees its base is a square of side
// 0.71 of its size.
constexpr P kHouse[] = {
    {kBox, kAccent, {0.f, 0.8f, 0.f}, {2.4f, 1.6f, 2.4f}},
    {kSceneryPyramidMesh, kStone, {0.f, 2.15f, 0.f}, {3.7f, 1.1f, 3.7f}, {0.f, 45.f, 0.f}}};
constexpr P kBlock[] = {{kBox, kAccent, {0.f, 1.2f, 0.f}, {2.f, 2.4f, 2.f}},
                        {kBox, kStone, {0.f, 2.5f, 0.f}, {2.2f, 0.2f, 2.2f}}};
constexpr PropRecipe kMeadowNear[] = {{kBush, 0.7f, 1.3f, 3}, {kTree, 0.8f, 1.2f, 2}};
constexpr PropRecipe kMeadowFar[] = {
    {kTree, 0.9f, 1.6f, 4}, {kHouse, 0.9f, 1.3f, 2}, {kBlock, 0.9f, 1.4f, 1}, {kBush, 1.f, 1.5f, 1}};

// Sand: cacti and stones near the road, dunes and mesas further out.
constexpr P kCactus[] = {
    {kSceneryCylinderMesh, kFoliage, {0.f, 1.1f, 0.f}, {0.55f, 2.2f, 0.55f}},
    {kSceneryCylinderMesh, kFoliage, {0.55f, 1.45f, 0.f}, {0.35f, 0.9f, 0.35f}},
    {kSceneryCylinderMesh, kFoliage, {0.35f, 1.05f, 0.f}, {0.3f, 0.5f, 0.3f}, {0.f, 0.f, 90.f}}};
constexpr P kPebble[] = {{kSphere, kStone, {0.f, 0.05f, 0.f}, {1.2f, 0.8f, 1.f}}};
constexpr P kMesa[] = {{kBox, kStone, {0.f, 0.7f, 0.f}, {3.f, 1.4f, 2.4f}},
                       {kBox, kStone, {0.3f, 1.8f, 0.2f}, {1.8f, 0.8f, 1.5f}}};
constexpr P kDune[] = {{kSceneryDomeMesh, kAccent, {0.f, 0.f, 0.f}, {8.f, 6.f, 5.f}}};
constexpr PropRecipe kDesertNear[] = {{kCactus, 0.8f, 1.3f, 3}, {kPebble, 0.6f, 1.4f, 2}};
constexpr PropRecipe kDesertFar[] = {{kDune, 0.8f, 1.5f, 2}, {kMesa, 0.9f, 1.8f, 2}, {kCactus, 1.f, 1.5f, 2}};

// Snow: pines, white mounds, a few grey rocks.
constexpr P kPine[] = {{kSceneryCylinderMesh, kTrunk, {0.f, 0.35f, 0.f}, {0.35f, 0.7f, 0.35f}},
                       {kSceneryConeMesh, kFoliage, {0.f, 1.4f, 0.f}, {2.f, 1.8f, 2.f}},
                       {kSceneryConeMesh, kFoliage, {0.f, 2.4f, 0.f}, {1.4f, 1.6f, 1.4f}}};
constexpr P kMound[] = {{kSceneryDomeMesh, kAccent, {0.f, 0.f, 0.f}, {5.f, 4.4f, 4.f}}};
constexpr PropRecipe kSnowNear[] = {{kPine, 0.7f, 1.2f, 3}, {kRock, 0.6f, 1.2f, 1}};
constexpr PropRecipe kSnowFar[] = {{kPine, 0.9f, 1.7f, 4}, {kMound, 0.8f, 1.5f, 2}, {kRock, 1.f, 2.f, 1}};

// Near bands start at the clearance; far bands hold the bigger props, further apart.
constexpr BandRecipe kWaterBands[] = {{0.f, 5.f, 7.f, kWaterNear}, {4.f, 18.f, 8.f, kWaterFar}};
constexpr BandRecipe kMeadowBands[] = {{0.f, 4.f, 6.f, kMeadowNear}, {4.f, 18.f, 5.f, kMeadowFar}};
constexpr BandRecipe kDesertBands[] = {{0.f, 4.f, 7.f, kDesertNear}, {4.f, 18.f, 7.f, kDesertFar}};
constexpr BandRecipe kSnowBands[] = {{0.f, 4.f, 6.f, kSnowNear}, {4.f, 18.f, 5.f, kSnowFar}};

std::span<const BandRecipe> BandsFor(SceneryKind kind) {
    switch (kind) {
        case SceneryKind::Water:
            return kWaterBands;
        case SceneryKind::Meadow:
            return kMeadowBands;
        case SceneryKind::Desert:
            return kDesertBands;
        case SceneryKind::Snow:
            return kSnowBands;
    }
    return {};
}

// SplitMix64: tiny, fast and well mixed; the scenery's own, apart from the game's random.
class SceneryRandom {
  public:
    explicit SceneryRandom(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    float Unit() { return static_cast<float>(Next() >> 40) / static_cast<float>(1ull << 24); }  // [0, 1)
    float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }

  private:
    uint64_t state_;
};

const PropRecipe& PickProp(std::span<const PropRecipe> props, SceneryRandom& rng) {
    int total = 0;
    for (const PropRecipe& p : props) total += p.weight;
    int pick = static_cast<int>(rng.Unit() * static_cast<float>(total));
    for (const PropRecipe& p : props) {
        if (pick < p.weight) return p;
        pick -= p.weight;
    }
    return props.back();
}

// How far a prop at scale 1 reaches from its foot, whatever its turn: every part's unit box
// fits in a ball of half its diagonal (a dome's box is lower still).
float Reach(const PropRecipe& prop) {
    float reach = 0.f;
    for (const PartRecipe& part : prop.parts)
        reach = std::max(
            reach, glm::length(glm::vec2(part.center.x, part.center.z)) + 0.5f * glm::length(part.size));
    return reach;
}

float MeanParts(std::span<const PropRecipe> props) {
    float parts = 0.f;
    int weights = 0;
    for (const PropRecipe& p : props) {
        parts += static_cast<float>(p.weight) * static_cast<float>(p.parts.size());
        weights += p.weight;
    }
    return weights > 0 ? parts / static_cast<float>(weights) : 0.f;
}

// The pieces the bands place over `length` on average: a slot every spacing on each side.
float ExpectedPieces(std::span<const BandRecipe> bands, float length) {
    float pieces = 0.f;
    for (const BandRecipe& band : bands) pieces += 2.f * length / band.spacing * MeanParts(band.props);
    return pieces;
}

void AddProp(const PropRecipe& prop, const glm::vec3& foot, float scale, float yaw,
             std::vector<SceneryPiece>& out) {
    const glm::quat turn = glm::angleAxis(yaw, glm::vec3(0.f, 1.f, 0.f));
    for (const PartRecipe& part : prop.parts) {
        SceneryPiece piece;
        piece.mesh = part.mesh;
        piece.tint = part.tint;
        piece.position = foot + turn * (part.center * scale);
        piece.rotation = turn * glm::quat(glm::radians(part.euler));
        piece.scale = part.size * scale;
        out.push_back(piece);
    }
}

glm::vec4 TintColor(const PaletteSpec& palette, SceneryTint tint) {
    switch (tint) {
        case SceneryTint::Foliage:
            return glm::vec4(palette.foliage, 1.f);
        case SceneryTint::Stone:
            return glm::vec4(palette.stone, 1.f);
        case SceneryTint::Accent:
            return glm::vec4(palette.accent, 1.f);
        case SceneryTint::Trunk:
            return kTrunkColor;
        case SceneryTint::Glint:
            return glm::vec4(glm::mix(palette.ground, glm::vec3(1.f), kGlintLighten), 1.f);
    }
    return glm::vec4(1.f);
}

// Strips of the palette's bank colour between the road and the props, the road's whole length.
void BuildBanks(engine::Transform* root, const SceneryArea& area, float groundY,
                const std::shared_ptr<engine::Material>& material) {
    const float half = area.roadWidth * 0.5f;
    const float width = SceneryClearance(area.roadWidth) - half;
    const float length = area.endZ - area.startZ;
    const float centerZ = (area.startZ + area.endZ) * 0.5f;
    for (float side : {-1.f, 1.f})
        engine::PartBuilder::Part("Bank", "Plane", root,
                                  {side * (half + width * 0.5f), groundY + kBankLift, centerZ},
                                  {width, 1.f, length}, material);
}

}  // namespace

float SceneryClearance(float roadWidth) {
    return roadWidth * 0.5f * kClearanceWidthFactor;
}

uint32_t ScenerySeed(int savedLevel) {
    SceneryRandom mix(static_cast<uint64_t>(static_cast<uint32_t>(savedLevel)) + 0x5CE4E11ull);
    return static_cast<uint32_t>(mix.Next());
}

SceneryArea SceneryAreaForLevel(const LevelData& data, int savedLevel) {
    SceneryArea area;
    area.roadWidth = static_cast<float>(data.Tuning("roadWidth"));
    float roadLength = 0.f;
    int stairs = 0;
    const bool designed = savedLevel >= 0 && savedLevel < static_cast<int>(data.levels.size());
    if (designed) {
        const LevelSpec& level = data.levels[static_cast<size_t>(savedLevel)];
        roadLength = data.LevelLength(level);
        stairs = FlightStairs(data, level);
    } else {
        for (const LevelSpec& level : data.levels) roadLength = std::max(roadLength, data.LevelLength(level));
        stairs = LongestFlight(data);
    }
    area.startZ = -kSceneryMarginBehind;
    area.endZ = roadLength + data.finish.length + static_cast<float>(stairs) * data.finish.stairDepth +
                kSceneryMarginAhead;
    return area;
}

namespace {

// One pass over the bands with their spacings stretched by `stretch`; false (and a partial
// list) once the pieces would pass the budget.
bool PlaceBands(std::span<const BandRecipe> bands, const SceneryArea& area, uint32_t seed, float stretch,
                std::vector<SceneryPiece>& pieces) {
    pieces.clear();
    SceneryRandom rng(seed);
    const float clearance = SceneryClearance(area.roadWidth);
    const float groundY = -RoadLook{}.slabThickness;
    for (const BandRecipe& band : bands) {
        const float spacing = band.spacing * stretch;
        for (float side : {-1.f, 1.f}) {
            for (float z = area.startZ + rng.Unit() * spacing; z < area.endZ;
                 z += spacing * (kJitterMin + kJitterSpan * rng.Unit())) {
                const PropRecipe& prop = PickProp(band.props, rng);
                const float scale = rng.Range(prop.minScale, prop.maxScale);
                const float x = clearance + Reach(prop) * scale + rng.Range(band.from, band.to);
                const float yaw = glm::radians(rng.Range(-0.5f, 0.5f) * prop.turn);
                if (pieces.size() + prop.parts.size() > static_cast<size_t>(kSceneryMaxPieces)) return false;
                AddProp(prop, {side * x, groundY, z}, scale, yaw, pieces);
            }
        }
    }
    return true;
}

}  // namespace

std::vector<SceneryPiece> PlanScenery(SceneryKind kind, const SceneryArea& area, uint32_t seed) {
    std::vector<SceneryPiece> pieces;
    const float length = area.endZ - area.startZ;
    if (!(length > 0.f) || !std::isfinite(length) || !std::isfinite(area.roadWidth)) return pieces;
    const std::span<const BandRecipe> bands = BandsFor(kind);
    // A long road spreads its props thinner, so the budget holds; a draw that still passes it
    // is laid again a little sparser, never cut off at its far end.
    constexpr float kBudgetShare = 0.9f;
    constexpr float kSparserStep = 1.05f;
    float stretch = std::max(1.f, ExpectedPieces(bands, length) / (kBudgetShare * kSceneryMaxPieces));
    while (!PlaceBands(bands, area, seed, stretch, pieces)) stretch *= kSparserStep;
    return pieces;
}

engine::GameObject* BuildScenery(const LevelData& data, int savedLevel) {
    RegisterSceneryMeshes();
    const PaletteSpec& palette = data.PaletteForLevel(savedLevel);
    const SceneryArea area = SceneryAreaForLevel(data, savedLevel);
    auto* root = engine::GameObject::Create("Scenery");

    // One family for all tints: each shape is one batch whatever the colours.
    auto base = std::make_shared<engine::Material>("lit", "Scenery");
    auto tinted = [&](const glm::vec4& color) {
        auto m = base->Clone();
        m->SetColor(color);
        return m;
    };
    constexpr SceneryTint kTints[] = {SceneryTint::Foliage, SceneryTint::Stone, SceneryTint::Accent,
                                      SceneryTint::Trunk, SceneryTint::Glint};
    std::array<std::shared_ptr<engine::Material>, std::size(kTints)> materials;
    for (SceneryTint tint : kTints) materials[static_cast<size_t>(tint)] = tinted(TintColor(palette, tint));
    BuildBanks(root->transform(), area, -RoadLook{}.slabThickness, tinted(glm::vec4(palette.bank, 1.f)));

    for (const SceneryPiece& piece : PlanScenery(palette.scenery, area, ScenerySeed(savedLevel))) {
        auto* go = engine::GameObject::Create("Prop", root->transform());
        go->transform()->SetLocalPosition(piece.position);
        go->transform()->SetLocalRotation(piece.rotation);
        go->transform()->SetLocalScale(piece.scale);
        auto* r = go->AddComponent<engine::MeshRenderer>();
        r->mesh = engine::MeshLibrary::Find(piece.mesh);
        r->sharedMaterial = materials[static_cast<size_t>(piece.tint)];
    }
    return root;
}

}  // namespace tumbleguard
