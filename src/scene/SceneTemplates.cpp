// Template factories of the game scene. Each builds its tree from levels.json and the scene's
// look settings; gates, the finish line and coins come from the level element factory.
#include "scene/SceneTemplates.h"

#include "game_flow/RoadChunk.h"
#include "level/DangerFactory.h"
#include "level/LevelElementFactory.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Animator.h"
#include "platform/render/Material.h"
#include "platform/render/MeshLibrary.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/PartBuilder.h"
#include "platform/render/ParticleSystem.h"
#include "scene/BonusBuilder.h"
#include "scene/Layers.h"
#include "scene/RunnerFigure.h"
#include "scene/RunnerSkins.h"
#include "scene/SceneSettings.h"
#include "squad/Runner.h"
#include "squad/RunnerSkinManager.h"

namespace tumbleguard {
namespace {

// Makes a new material on each call, so sharing rests on SharedSceneMaterials calling this once
// per slot and everyone else reading the slots.
std::shared_ptr<engine::Material> SceneMaterial(const char* shader, const char* name,
                                                const glm::vec4& color) {
    auto m = std::make_shared<engine::Material>(shader, name);
    m->SetColor(color);
    return m;
}

}  // namespace

// Lays the slab so that the chunk's origin is the middle of its near edge: the slab object sits
// half a length ahead and its parts are centred on it, so a 30 long chunk covers z 0 to 30. The
// walking surface is at y 0, which is why gates, coins and dangers can be placed at height 0.
void BuildRoadSlab(engine::Transform* chunk, float length, float width,
                   const std::shared_ptr<engine::Material>& surface) {
    const RoadLook look;
    SceneMaterials& m = SharedSceneMaterials();
    auto* slab = engine::GameObject::Create("Road", chunk);
    slab->SetLayer(layers::kGround);
    slab->transform()->SetLocalPosition({0.f, 0.f, length * 0.5f});
    auto* box = slab->AddComponent<engine::BoxCollider>();
    // The collider matches the visible box: 0.4 thick and centred at -0.2, it reaches from y -0.4
    // up to 0. It is as wide as the road without the rails, so there is no ground under a runner
    // past the edge.
    box->SetSize({width, look.slabThickness, length});
    box->SetCenter({0.f, -look.slabThickness * 0.5f, 0.f});
    engine::PartBuilder::Part("Surface", "Box", slab->transform(), {0.f, -look.slabThickness * 0.5f, 0.f},
                              {width, look.slabThickness, length}, surface);
    // Continuous stripes: chunks of any length then join without a break in the pattern.
    for (int k = 1; k < look.lanes; ++k) {
        // Stripes stand on the borders between lanes, not on the road's edges. A road 6 wide with
        // 3 lanes gets them at -3 + 2 = -1 and -3 + 4 = 1; a single lane gets none.
        const float x = -width * 0.5f + width * static_cast<float>(k) / static_cast<float>(look.lanes);
        // The small lift keeps the stripe from lying in the same plane as the surface, where the
        // two would flicker.
        engine::PartBuilder::Part("Stripe", "Plane", slab->transform(), {x, look.stripeLift, 0.f},
                                  {look.stripeWidth, 1.f, length}, m.stripe);
    }
    // Half a rail beyond the road's edge, so the rail's inner face meets the slab and takes no
    // walking width: on a road 6 wide it is centred at 3.125 and covers 3 to 3.25.
    const float railX = width * 0.5f + look.railWidth * 0.5f;
    // The rail also covers the slab's side. With the defaults it is 0.35 + 0.4 = 0.75 tall and
    // centred at -0.025, so it runs from the slab's underside at -0.4 to 0.35 above the road.
    for (float x : {-railX, railX})
        engine::PartBuilder::Part("Rail", "Box", slab->transform(),
                                  {x, look.railHeight * 0.5f - look.slabThickness * 0.5f, 0.f},
                                  {look.railWidth, look.railHeight + look.slabThickness, length}, m.rail);
}

namespace {

// Turns a level's gate into the factory's settings. The bonus types are cast straight across, so
// their values in the level data must keep matching those of BonusType.
GateBuildSettings GateSettingsFor(const GateSpec& g) {
    SceneMaterials& m = SharedSceneMaterials();
    GateBuildSettings s;
    s.randomBonuses = g.random;
    s.leftBonus = Bonus(static_cast<BonusType>(g.left.type), g.left.value);
    s.rightBonus = Bonus(static_cast<BonusType>(g.right.type), g.right.value);
    s.gateLayer = layers::kGate;
    s.addMaterial = m.gateAdd;
    s.multiplyMaterial = m.gateMultiply;
    s.postMaterial = m.gatePost;
    return s;
}

// Enemies share one template unless a group asks for its own speed or reach.
std::string EnemyTemplateName(const PropSpec& p) {
    // Either key alone is enough for a separate template, even if its value equals the default.
    if (!p.Has("speed") && !p.Has("reach")) return kEnemyTemplate;
    const EnemyBuildSettings d;
    // The missing one of the two is filled with its default, so a group with only speed 3 gets the
    // shared name plus "/3.000000/" and the default reach. Groups with the same pair share a name;
    // to_string keeps six decimals, so values that differ only beyond them count as equal.
    return std::string(kEnemyTemplate) + "/" + std::to_string(p.Number("speed", d.moveSpeed)) + "/" +
           std::to_string(p.Number("reach", d.detectionDistance));
}

// Runs inside the enemy templates' closures, which supply the speed and reach. The figure's own
// layer is given as a layer number, but what it looks for is given as a mask.
engine::GameObject* BuildEnemyFigure(float speed, float reach) {
    EnemyBuildSettings s;
    s.enemyLayer = layers::kEnemy;
    s.runnersLayerMask = layers::Mask(layers::kRunner);
    s.moveSpeed = speed;
    s.detectionDistance = reach;
    s.mesh = RunnerFigureMesh();  // a runner of the other side
    s.material = SharedSceneMaterials().enemy;
    return DangerFactory::BuildEnemy(s);
}

// Saws, spikes and enemy groups of a chunk; their settings were range-checked at load.
void BuildDanger(const PropSpec& p, engine::Transform* chunk) {
    SceneMaterials& m = SharedSceneMaterials();
    // A key the level leaves out falls back to the value passed in, mostly the factory's own
    // default, so levels.json need only list what differs.
    auto f = [&p](const char* key, float fallback) { return static_cast<float>(p.Number(key, fallback)); };
    if (p.type == "saw") {
        SawBuildSettings s;
        s.obstacleLayer = layers::kObstacle;
        // Without patrol ends both fall back to the prop's x, so the two ends coincide there. This
        // is the only use of p.x for a saw, as the track itself is placed at x 0.
        s.minX = f("minX", p.x);
        s.maxX = f("maxX", p.x);
        s.patrolDuration = f("duration", s.patrolDuration);
        s.radius = f("radius", s.radius);
        s.rotationSpeed = f("spin", s.rotationSpeed);
        s.bladeMaterial = m.sawBlade;
        s.hubMaterial = m.sawHub;
        s.slotMaterial = m.sawSlot;
        // The patrol ends are world x; the track stands on the centre line.
        DangerFactory::BuildSaw(s, chunk)->transform()->SetLocalPosition({0.f, 0.f, p.z});
        return;
    }
    if (p.type == "spikes") {
        SpikeBuildSettings s;
        s.obstacleLayer = layers::kObstacle;
        s.width = f("width", s.width);
        s.spikes = static_cast<int>(p.Number("count", s.spikes));
        // One end is enough to make the spikes patrol; the other then falls back to the prop's x.
        // With x 1 and only minX -1 the ends are -1 and 1.
        s.patrol = p.Has("minX") || p.Has("maxX");
        s.minX = f("minX", p.x);
        s.maxX = f("maxX", p.x);
        s.patrolDuration = f("duration", s.patrolDuration);
        s.spikeMaterial = m.spike;
        s.plateMaterial = m.spikePlate;
        DangerFactory::BuildSpikes(s, chunk)->transform()->SetLocalPosition({p.x, 0.f, p.z});
        return;
    }
    if (p.type == "enemies") {
        EnemyGroupBuildSettings s;
        s.amount = static_cast<int>(p.Number("amount", s.amount));
        s.radiusFactor = f("radiusFactor", s.radiusFactor);
        s.angleFactor = f("angleFactor", s.angleFactor);
        // Speed and reach belong to the enemy template; a group that sets them gets its own.
        const engine::Template* enemy = engine::TemplateRegistry::Find(EnemyTemplateName(p));
        // The template is looked up under the name RegisterSceneTemplates gave it for this same
        // prop, so the registration must have run before a chunk with enemies is built.
        DangerFactory::BuildEnemyGroup(s, enemy, chunk)->transform()->SetLocalPosition({p.x, 0.f, p.z});
    }
}

// Builds one designed chunk when its template's closure runs. Everything hangs under the root, so
// the z of gates and props counts from the chunk's near edge. The RoadChunk component and the slab
// take the same length and must keep agreeing.
engine::GameObject* BuildChunk(const ChunkSpec& spec, float roadWidth) {
    auto* root = engine::GameObject::Create("Chunk_" + spec.name);
    root->AddComponent<Quillo::RoadChunk>()->length = spec.length;
    BuildRoadSlab(root->transform(), spec.length, roadWidth, SharedSceneMaterials().road);
    for (const GateSpec& g : spec.gates) {
        engine::GameObject* gate = LevelElementFactory::BuildGate(GateSettingsFor(g), root->transform());
        gate->transform()->SetLocalPosition({0.f, 0.f, g.z});
    }
    CoinBuildSettings coin;
    coin.coinLayer = layers::kCoin;
    coin.material = SharedSceneMaterials().coin;
    for (const PropSpec& p : spec.props) {
        if (p.type == "coin") {
            engine::GameObject* c = LevelElementFactory::BuildCoin(coin, root->transform());
            c->transform()->SetLocalPosition({p.x, 0.f, p.z});
        } else {
            // Every prop that is not a coin goes here; a type BuildDanger does not know adds
            // nothing to the chunk.
            BuildDanger(p, root->transform());
        }
    }
    return root;
}

// The counterpart of BuildChunk for the end of a level: a slab in the run-out colour, the finish
// line across the full road a little way in, and the bonus stairs, which take their measures from
// the same spec.
engine::GameObject* BuildFinishChunk(const FinishSpec& spec, float roadWidth) {
    const RoadLook look;
    SceneMaterials& m = SharedSceneMaterials();
    auto* root = engine::GameObject::Create("Chunk_Finish");
    root->AddComponent<Quillo::RoadChunk>()->length = spec.length;
    BuildRoadSlab(root->transform(), spec.length, roadWidth, m.runOut);
    FinishLineBuildSettings f;
    f.finishLayer = layers::kFinish;
    f.width = roadWidth;
    f.checkerMaterialA = m.checkerA;
    f.checkerMaterialB = m.checkerB;
    f.archMaterial = m.arch;
    engine::GameObject* line = LevelElementFactory::BuildFinishLine(f, root->transform());
    line->transform()->SetLocalPosition({0.f, 0.f, look.finishLineOffset});
    AddBonusStairs(root->transform(), spec);
    return root;
}

// Lifetime and size are each passed twice, as both ends of their range, so particles differ in
// speed but not in those. The values are positional and must follow the order of the burst's
// fields.
engine::ParticleSystem* BuildRunnerBurst(engine::GameObject* go, const RunnerLook& look) {
    return engine::PartBuilder::Burst(
        go,
        {look.burstCount, look.burstLifetime, look.burstLifetime, look.burstSpeedMin, look.burstSpeedMax,
         look.burstSize, look.burstSize, look.burstGravity, look.squadColor, engine::ParticleShape::Sphere});
}

engine::GameObject* BuildRunner() {
    const RunnerLook look;
    auto* go = engine::GameObject::Create("Runner");
    go->SetLayer(layers::kRunner);
    // Gravity on, held up by the road: a runner pushed past the edge falls instead of floating.
    go->AddComponent<engine::Rigidbody>()->useGravity = true;
    auto* collider = go->AddComponent<engine::SphereCollider>();
    collider->SetRadius(look.colliderRadius);
    collider->SetCenter(look.colliderCenter);
    engine::ParticleSystem* burst = BuildRunnerBurst(go, look);

    // Skin k is the shop's item k; each has its own animator with the "State" parameter.
    auto* skinsParent = engine::GameObject::Create("Skins", go->transform());
    auto* skin = engine::GameObject::Create("Skin_0", skinsParent->transform());
    skin->AddComponent<engine::Animator>()->SetInteger(kRunnerStateParameter, 0);
    auto* renderer = skin->AddComponent<engine::MeshRenderer>();
    renderer->mesh = RunnerFigureMesh();
    // All runners in skin 0 point at this one material, so a change to its colour shows on the
    // whole crowd at once.
    renderer->sharedMaterial = SharedSceneMaterials().runner;

    auto* skins = go->AddComponent<RunnerSkinManager>();
    skins->skinsParent = skinsParent;
    // Only skin 0's renderer exists at this point; BuildRunnerSkin appends those of a later skin,
    // so that they too are hidden when the runner dies.
    skins->skinsRenderers = {renderer};
    UseLazyRunnerSkins(skins);  // the other skins are made when a runner first wears them
    auto* runner = go->AddComponent<Runner>();
    runner->skinManager = skins;
    runner->collider = collider;
    runner->explodeParticles = burst;
    runner->obstaclesLayer = layers::Mask(layers::kObstacle);
    return go;
}

}  // namespace

// Registration and lookup must both go through this name. The chunk's name is all that tells two
// chunks apart here, so it has to be unique in the level data.
std::string ChunkTemplateName(const std::string& chunkName) {
    return "Chunk/" + chunkName;
}

// The set is made on the first call and lives until the process ends. Callers get a reference to
// the one set, so a change made through it reaches everything that uses that material. The
// settings structs are created only to read their default colours.
SceneMaterials& SharedSceneMaterials() {
    static SceneMaterials m = [] {
        const RoadLook road;
        const RunnerLook runner;
        const WorldLook world;
        const SquadLook squad;
        const GateBuildSettings gate;
        const FinishLineBuildSettings finish;
        const CoinBuildSettings coin;
        SceneMaterials s;
        s.runner = SceneMaterial("lit", "Soldiers", runner.squadColor);
        s.road = SceneMaterial("lit", "Road", road.surfaceColor);
        s.stripe = SceneMaterial("unlit", "RoadStripe", road.stripeColor);
        s.rail = SceneMaterial("lit", "RoadRail", road.railColor);
        s.runOut = SceneMaterial("lit", "RoadRunOut", road.runOutColor);
        s.ground = SceneMaterial("lit", "Ground", world.groundColor);
        s.cloud = SceneMaterial("unlit", "Cloud", world.cloudColor);
        s.bubblePill = SceneMaterial("unlit", "CountBubble", squad.bubblePillColor);
        s.gateAdd = SceneMaterial("transparent", "GateAdd", gate.addColor);
        s.gateMultiply = SceneMaterial("transparent", "GateMultiply", gate.multiplyColor);
        s.gatePost = SceneMaterial("lit", "GatePost", gate.postColor);
        s.checkerA = SceneMaterial("lit", "FinishCheckerA", finish.checkerColorA);
        s.checkerB = SceneMaterial("lit", "FinishCheckerB", finish.checkerColorB);
        s.arch = SceneMaterial("lit", "FinishArch", finish.archColor);
        s.coin = SceneMaterial("lit", "Coin", coin.color);
        const SawBuildSettings saw;
        const SpikeBuildSettings spikes;
        const EnemyBuildSettings enemy;
        s.sawBlade = SceneMaterial("lit", "SawBlade", saw.bladeColor);
        s.sawHub = SceneMaterial("lit", "SawHub", saw.hubColor);
        s.sawSlot = SceneMaterial("lit", "SawSlot", saw.slotColor);
        s.spike = SceneMaterial("lit", "Spike", spikes.spikeColor);
        s.spikePlate = SceneMaterial("lit", "SpikePlate", spikes.plateColor);
        s.enemy = SceneMaterial("lit", "Enemy", enemy.color);
        // Crowds get a disc each on the ground instead of a place in the sun's shadow map.
        s.runner->SetBlobShadow(true);
        s.enemy->SetBlobShadow(true);
        return s;
    }();
    return m;
}

// Registers closures that build the objects later. The road width is read once and copied into
// them, so a later change of the tuning does not reach templates already registered.
void RegisterSceneTemplates(const LevelData& data) {
    const float width = static_cast<float>(data.Tuning("roadWidth"));
    engine::TemplateRegistry::Register(kRunnerTemplate, [] { return BuildRunner(); });
    const EnemyBuildSettings enemy;
    engine::TemplateRegistry::Register(
        kEnemyTemplate, [enemy] { return BuildEnemyFigure(enemy.moveSpeed, enemy.detectionDistance); });
    for (const ChunkSpec& chunk : data.chunks)
        for (const PropSpec& p : chunk.props) {
            // Groups on the defaults are covered by the shared template above.
            if (p.type != "enemies" || EnemyTemplateName(p) == kEnemyTemplate) continue;
            // The fallbacks must be the same as in EnemyTemplateName, or a template's name would
            // promise a speed or reach its figure does not have.
            const float speed = static_cast<float>(p.Number("speed", enemy.moveSpeed));
            const float reach = static_cast<float>(p.Number("reach", enemy.detectionDistance));
            engine::TemplateRegistry::Register(EnemyTemplateName(p),
                                               [speed, reach] { return BuildEnemyFigure(speed, reach); });
        }
    for (const ChunkSpec& chunk : data.chunks) {
        // The closure keeps a pointer into the level data, not a copy. The data must outlive the
        // templates, and its chunk list must not grow or be reassigned after this, or the pointers
        // dangle. The finish spec below is held the same way.
        const ChunkSpec* spec = &chunk;
        engine::TemplateRegistry::Register(ChunkTemplateName(chunk.name),
                                           [spec, width] { return BuildChunk(*spec, width); });
    }
    const FinishSpec* finish = &data.finish;
    engine::TemplateRegistry::Register(kFinishTemplate,
                                       [finish, width] { return BuildFinishChunk(*finish, width); });
    RegisterBonusTemplates(data);
}

}  // namespace tumbleguard
