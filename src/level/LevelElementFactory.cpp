// Procedural level elements: unit boxes and spheres from the mesh library, scaled per part,
// so all gates (or finish tiles) share meshes and, given shared materials, batches.
#include "level/LevelElementFactory.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "level/Coin.h"
#include "level/Door.h"
#include "level/FinishLine.h"
#include "platform/core/GameObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Material.h"
#include "platform/render/MeshLibrary.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/PartBuilder.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Text3D.h"

namespace {

using engine::PartBuilder;

// Turns settings into object trees for a gate, a finish line or a coin, keeping no state between
// calls. Each builder resolves its materials, creates a root carrying the game component, hangs
// parts and colliders under or on it, and stores pointers to those pieces in the component, so it
// can reach them without searching the tree. Heights are measured from the root's origin at road
// level, with x across the road and z along it. Box dimensions pass through PartBuilder::Size
// before positions are derived from them, so neighbouring parts still meet when a setting is out
// of range.
struct LefDoorParts {
    engine::BoxCollider* collider;
    engine::Text3D* label;
    engine::MeshRenderer* panel;
};

// The door object stays at road level and its pieces are raised instead. The caller passes x
// already signed, negative for the left door, and wires the returned pointers into Door.
LefDoorParts LefBuildDoor(const char* name, float x, const GateBuildSettings& s, engine::Transform* gate,
                          const std::shared_ptr<engine::Material>& mat) {
    const float w = PartBuilder::Size(s.doorWidth), h = PartBuilder::Size(s.doorHeight);
    auto* go = engine::GameObject::Create(name, gate);
    // The door's side is read from this object's world x, so the collider sits on it.
    go->transform()->SetLocalPosition({x, 0.f, 0.f});
    go->SetLayer(PartBuilder::Layer(s.gateLayer));
    auto* collider = go->AddComponent<engine::BoxCollider>();
    collider->SetSize({w, h, PartBuilder::Size(s.colliderDepth)});
    // Boxes are centred on their middle, so half the height puts the lower edge on the road: a
    // height of 3.2 gives a centre of 1.6 and a span of 0 to 3.2.
    collider->SetCenter({0.f, h * 0.5f, 0.f});

    // Shares width, height and centre with the collider, so what is seen matches what is hit; only
    // the depth differs.
    auto* panel = PartBuilder::Part("Panel", "Box", go->transform(), {0.f, h * 0.5f, 0.f},
                                    {w, h, PartBuilder::Size(s.panelThickness)}, mat);

    auto* labelObject = engine::GameObject::Create("Label", go->transform());
    labelObject->transform()->SetLocalPosition(
        {0.f, PartBuilder::Finite(s.labelHeight, h * 0.5f), PartBuilder::Finite(s.labelOffsetZ)});
    auto* label = labelObject->AddComponent<engine::Text3D>();
    label->fontSize = PartBuilder::Size(s.labelSize);
    label->color = s.labelColor;
    label->alignment = engine::Text3DAlignment::Center;
    label->faceCamera = true;
    return {collider, label, panel};
}

}  // namespace

engine::GameObject* LevelElementFactory::BuildGate(const GateBuildSettings& s, engine::Transform* parent) {
    auto addMat = PartBuilder::MaterialOr(s.addMaterial, "transparent", "GateAdd", s.addColor);
    auto mulMat = PartBuilder::MaterialOr(s.multiplyMaterial, "transparent", "GateMultiply", s.multiplyColor);
    auto postMat = PartBuilder::MaterialOr(s.postMaterial, "lit", "GatePost", s.postColor);
    // Any bonus type other than Multiply gets the add material.
    auto matFor = [&](const Bonus& b) { return b.GetBonusType() == BonusType::Multiply ? mulMat : addMat; };

    auto* root = engine::GameObject::Create("Gate", parent);
    auto* door = root->AddComponent<Door>();
    door->randomBonuses = s.randomBonuses;
    door->leftBonus = s.leftBonus;
    door->rightBonus = s.rightBonus;

    // Doors sit strictly either side of x = 0 whatever the setting's sign.
    const float cx = PartBuilder::Size(s.doorCenterX);
    // With the defaults the left door spans -4.8 to -0.2 and the right one 0.2 to 4.8, leaving a
    // 0.4 gap that the 0.3 wide middle post stands in.
    const LefDoorParts left = LefBuildDoor("LeftDoor", -cx, s, root->transform(), matFor(s.leftBonus));
    const LefDoorParts right = LefBuildDoor("RightDoor", cx, s, root->transform(), matFor(s.rightBonus));
    door->doorsColliders = {left.collider, right.collider};
    door->leftDoorText = left.label;
    door->rightDoorText = right.label;
    door->leftDoorPanel = left.panel;
    door->rightDoorPanel = right.panel;
    // Both materials are handed over, whichever the panels start with, so Door holds the look for
    // either bonus type.
    door->addDoorMaterial = addMat;
    door->multiplyDoorMaterial = mulMat;

    // Posts at both outer edges and between the doors.
    const float pw = PartBuilder::Size(s.postWidth), ph = PartBuilder::Size(s.postHeight);
    // Half a door plus half a post past the door's centre makes the faces touch: 2.5 + 2.3 + 0.15
    // = 4.95, so the post covers 4.8 to 5.1.
    const float outer = cx + PartBuilder::Size(s.doorWidth) * 0.5f + pw * 0.5f;
    const float xs[] = {-outer, 0.f, outer};
    for (float x : xs)
        door->postRenderers.push_back(
            PartBuilder::Part("Post", "Box", root->transform(), {x, ph * 0.5f, 0.f}, {pw, ph, pw}, postMat));
    door->sinkSeconds = PartBuilder::Finite(s.sinkSeconds);
    // The taller of post and door decides, otherwise its top would stay above the road: max(3.6,
    // 3.2) + 0.5 = 4.1.
    door->sinkDepth = std::max(ph, PartBuilder::Size(s.doorHeight)) + PartBuilder::Finite(s.sinkClearance);
    door->labelOpaqueDistance = PartBuilder::Finite(s.labelOpaqueDistance);
    door->labelFadeLength = PartBuilder::Finite(s.labelFadeLength);
    door->labelFarShare = PartBuilder::Finite(s.labelFarShare, 1.f);
    door->labelFadeSeconds = PartBuilder::Finite(s.labelFadeSeconds);
    return root;
}

// Tiles, arch, confetti and trigger all take their span from the same width, centred on x = 0, so
// a change of width keeps them aligned.
engine::GameObject* LevelElementFactory::BuildFinishLine(const FinishLineBuildSettings& s,
                                                         engine::Transform* parent) {
    auto matA = PartBuilder::MaterialOr(s.checkerMaterialA, "lit", "FinishCheckerA", s.checkerColorA);
    auto matB = PartBuilder::MaterialOr(s.checkerMaterialB, "lit", "FinishCheckerB", s.checkerColorB);
    auto archMat = PartBuilder::MaterialOr(s.archMaterial, "lit", "FinishArch", s.archColor);
    const float width = PartBuilder::Size(s.width), depth = PartBuilder::Size(s.stripDepth);

    auto* root = engine::GameObject::Create("FinishLine", parent);
    auto* finish = root->AddComponent<FinishLine>();

    auto* strip = engine::GameObject::Create("Checker", root->transform());
    // The lower bound of 1 also keeps the tile size divisions below from dividing by zero.
    const int cols = std::clamp(s.checkerColumns, 1, kMaxCheckerColumns);
    const int rows = std::clamp(s.checkerRows, 1, kMaxCheckerRows);
    const float tw = width / float(cols), td = depth / float(rows);
    const float lift = PartBuilder::Finite(s.stripLift);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // The half step addresses tile centres rather than corners: ten columns over a width
            // of 10 run from -4.5 to 4.5, and two rows over 1.6 sit at -0.4 and 0.4.
            const glm::vec3 center{-width * 0.5f + tw * (float(c) + 0.5f), lift,
                                   -depth * 0.5f + td * (float(r) + 0.5f)};
            // Row plus column parity gives tiles that share an edge different materials: (0,0) is
            // A, (0,1) and (1,0) are B, (1,1) is A.
            PartBuilder::Part("Tile", "Plane", strip->transform(), center, {tw, 1.f, td},
                              (r + c) % 2 == 0 ? matA : matB);
        }

    auto* arch = engine::GameObject::Create("Arch", root->transform());
    const float pw = PartBuilder::Size(s.archPostWidth), ah = PartBuilder::Size(s.archHeight),
                bh = PartBuilder::Size(s.archBeamHeight);
    // The posts stand outside the strip, inner faces on its edges: 5 + 0.25 = 5.25, covering 5 to
    // 5.5.
    const float postX = width * 0.5f + pw * 0.5f;
    for (float x : {-postX, postX})
        PartBuilder::Part("ArchPost", "Box", arch->transform(), {x, (ah + bh) * 0.5f, 0.f}, {pw, ah + bh, pw},
                          archMat);
    // The underside sits at archHeight and the ends are flush with the posts' outer faces: 5 to
    // 5.7 high and 11 wide by default. The posts rise to the same top, so they fill the corners.
    PartBuilder::Part("ArchBeam", "Box", arch->transform(), {0.f, ah + bh * 0.5f, 0.f},
                      {width + 2.f * pw, bh, pw}, archMat);

    // Zero is allowed: the loop is skipped, so nothing divides by the count and the confetti list
    // stays empty.
    const int emitters = std::clamp(s.confettiEmitters, 0, kMaxConfettiEmitters);
    for (int i = 0; i < emitters; ++i) {
        auto* go = engine::GameObject::Create("Confetti", root->transform());
        // Each emitter sits in the middle of its equal share of the width: three over 10 land at
        // about -3.33, 0 and 3.33.
        go->transform()->SetLocalPosition(
            {-width * 0.5f + width * (float(i) + 0.5f) / float(emitters), ah, 0.f});
        go->transform()->SetLocalEulerAngles({-90.f, 0.f, 0.f});  // cone axis (+z) points up
        // The empty check comes first because the modulo needs a non-zero size. With three
        // colours, the fourth emitter reuses the first.
        const glm::vec4 color =
            s.confettiColors.empty() ? glm::vec4(1.f) : s.confettiColors[size_t(i) % s.confettiColors.size()];
        auto* ps = PartBuilder::Burst(go, {s.confettiPerBurst, 1.f, s.confettiLifetime, s.confettiSpeedMin,
                                           s.confettiSpeedMax, s.confettiSizeMin, s.confettiSizeMax,
                                           s.confettiGravity, color, engine::ParticleShape::Cone});
        // Set after Burst because the burst settings carry no angle. The fallback of 40 is applied
        // before the clamp, which would let a NaN through.
        ps->shapeAngle = std::clamp(PartBuilder::Finite(s.confettiConeAngle, 40.f), 0.f, 90.f);
        finish->confettis.push_back(ps);
    }

    // The layer goes on this child alone, so the strip and arch are not put on the finish layer.
    auto* trigger = engine::GameObject::Create("FinishTrigger", root->transform());
    trigger->SetLayer(PartBuilder::Layer(s.finishLayer));
    auto* box = trigger->AddComponent<engine::BoxCollider>();
    const float ch = PartBuilder::Size(s.colliderHeight);
    box->SetSize({width, ch, PartBuilder::Size(s.colliderDepth)});
    box->SetCenter({0.f, ch * 0.5f, 0.f});
    return root;
}

// The root stays at road level and hoverHeight is applied separately to the body, the collider and
// the burst; all three must use the same value to stay together.
engine::GameObject* LevelElementFactory::BuildCoin(const CoinBuildSettings& s, engine::Transform* parent) {
    auto mat = PartBuilder::MaterialOr(s.material, "lit", "Coin", s.color);
    auto* root = engine::GameObject::Create("Coin", parent);
    auto* coin = root->AddComponent<Coin>();
    const float hover = PartBuilder::Finite(s.hoverHeight);
    const float d = PartBuilder::Size(s.diameter);
    // A sphere flattened along z: a disc facing the oncoming squad.
    coin->renderer = PartBuilder::Part("Body", "Sphere", root->transform(), {0.f, hover, 0.f},
                                       {d, d, PartBuilder::Size(s.thickness)}, mat);

    root->SetLayer(PartBuilder::Layer(s.coinLayer));
    auto* collider = root->AddComponent<engine::SphereCollider>();
    // The default radius of 0.5 reaches 0.1 past the 0.8 wide disc, so a coin is touched slightly
    // before its visible edge.
    collider->SetRadius(PartBuilder::Size(s.colliderRadius));
    collider->SetCenter({0.f, hover, 0.f});
    coin->collider = collider;

    auto* burstObject = engine::GameObject::Create("Burst", root->transform());
    burstObject->transform()->SetLocalPosition({0.f, hover, 0.f});
    // Equal minimum and maximum give every particle the same speed and size. The colour comes from
    // the settings even when a material was passed in, so a caller supplying one should keep the
    // two matched.
    auto* burst = PartBuilder::Burst(
        burstObject, {s.burstCount, 1.f, s.burstLifetime, s.burstSpeed, s.burstSpeed, s.burstSize,
                      s.burstSize, 0.f, s.color, engine::ParticleShape::Sphere});
    coin->explodeParticles = burst;
    return root;
}
