// The squad object with its components and first runner, the count bubble, and the finger
// slide that steers it.
#include "bonus/BonusRunnersParent.h"
#include "game_flow/SlideInput.h"
#include "level/Sky.h"
#include "platform/core/Engine.h"
#include "platform/core/Template.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Text3D.h"
#include "scene/CoinPickup.h"
#include "scene/Layers.h"
#include "scene/SceneBuilders.h"
#include "scene/SceneSettings.h"
#include "scene/SceneTemplates.h"
#include "squad/CountBubble.h"
#include "squad/Runner.h"
#include "squad/SquadAnimator.h"
#include "squad/SquadColorizer.h"
#include "squad/SquadController.h"
#include "squad/SquadDetection.h"
#include "squad/SquadFormation.h"
#include "squad/SquadSkinManager.h"

namespace tumbleguard {
namespace {

// Assembles the player's squad from the level's tuning values and the look settings, and connects
// the finger slide to it. BuildSquad adds the components to one object, links them to each other,
// builds the count bubble as a separate object and places the first runner under the squad. It
// also creates the coin pickup, which refers to the same formation. BuildInput then attaches press
// and drag events to the controller that BuildSquad returns, so the squad has to be built first.
float SquadTuning(const LevelData& data, const char* key) {
    return static_cast<float>(data.Tuning(key));
}

// The count floats over the squad but is not its child: the squad's children are its runners.
engine::Text3D* BuildCountBubble(engine::Transform* squad, engine::GameObject*& bubbleOut) {
    const SquadLook look;
    auto* bubble = engine::GameObject::Create("CountBubble");
    bubble->AddComponent<Sky>()->target = squad;
    bubble->transform()->SetPosition(squad->position());
    auto* pill = engine::GameObject::Create("Pill", bubble->transform());
    pill->transform()->SetLocalPosition({0.f, look.bubbleHeight, 0.f});
    auto* r = pill->AddComponent<engine::MeshRenderer>();
    r->sharedMaterial = SharedSceneMaterials().bubblePill;
    auto* label = engine::GameObject::Create("Count", pill->transform());
    // Moves the text off the pill's plane toward negative z, so the two do not lie at the same
    // depth.
    label->transform()->SetLocalPosition({0.f, 0.f, -look.bubbleTextLift});
    auto* text = label->AddComponent<engine::Text3D>();
    // Matches the single runner the squad is built with.
    text->text = "1";
    text->fontSize = look.bubbleSize;
    text->color = look.bubbleColor;
    text->faceCamera = true;
    auto* fit = bubble->AddComponent<CountBubble>();
    fit->pill = pill->transform();
    fit->pillRenderer = r;
    fit->label = text;
    fit->pillHeight = look.bubblePillHeight;
    fit->pillPadding = look.bubblePillPadding;
    fit->charWidth = look.bubbleCharWidth;
    fit->hideSeconds = look.bubbleHideSeconds;
    // The formation needs both the text and the whole bubble, so the text is returned and the
    // bubble's root goes out through the reference.
    bubbleOut = bubble;
    return text;
}

void WireDetection(SquadDetection* detection, SquadFormation* formation, const LevelData& data) {
    detection->squadFormation = formation;
    // These fields take masks made by layers::Mask, not plain layer numbers; a bare number would
    // select the wrong layers.
    detection->doorLayer = layers::Mask(layers::kGate);
    detection->finishLayer = layers::Mask(layers::kFinish);
    detection->obstacleLayer = layers::Mask(layers::kObstacle);
    detection->enemiesLayer = layers::Mask(layers::kEnemy);
    detection->enemiesDetectionRadius = SquadTuning(data, "enemiesDetectionRadius");
}

}  // namespace

// All components are added before any are linked, because they point at one another: the
// controller, the detection and the coin pickup need the formation, and the formation needs the
// bonus parent and the bubble.
SquadParts BuildSquad(const LevelData& data) {
    const SquadLook look;
    auto* squad = engine::GameObject::Create("Squad");
    squad->transform()->SetPosition({0.f, 0.f, look.startZ});
    auto* controller = squad->AddComponent<SquadController>();
    auto* formation = squad->AddComponent<SquadFormation>();
    auto* detection = squad->AddComponent<SquadDetection>();
    auto* animator = squad->AddComponent<SquadAnimator>();
    auto* colorizer = squad->AddComponent<SquadColorizer>();
    squad->AddComponent<SquadSkinManager>();
    auto* bonus = squad->AddComponent<BonusRunnersParent>();
    bonus->xSpacing = look.bonusLineSpacing;
    bonus->SetEnabled(false);  // until the finish line hands it the runners

    controller->squadFormation = formation;
    controller->moveSpeed = SquadTuning(data, "moveSpeed");
    controller->moveCoefficient = SquadTuning(data, "moveCoefficient");
    controller->platformWidth = SquadTuning(data, "roadWidth");

    engine::GameObject* bubble = nullptr;
    formation->squadAmountText = BuildCountBubble(squad->transform(), bubble);
    formation->groupAmountBubble = bubble;
    formation->bonusRunnersParent = bonus;
    // Both factors are in place before GetFermatPosition(0) is called for the first runner below;
    // keep that order when moving these lines.
    formation->radiusFactor = SquadTuning(data, "radiusFactor");
    formation->angleFactor = SquadTuning(data, "angleFactor");
    formation->maxRunners = data.maxSquadSize;
    // Found by name, so the runner template must be registered before the squad is built. The same
    // prefab makes the first runner below.
    formation->runnerPrefab = engine::TemplateRegistry::Find(kRunnerTemplate);

    WireDetection(detection, formation, data);
    animator->runnersParent = squad->transform();
    colorizer->soldiersMaterial = SharedSceneMaterials().runner;

    // The squad starts with one runner of its own: the formation copies its skin to new ones.
    engine::GameObject* first = engine::Instantiate(formation->runnerPrefab, formation->GetFermatPosition(0),
                                                    glm::quat(1.f, 0.f, 0.f, 0.f), squad->transform());
    // If no runner was created, the name and the detection's runner reference are skipped and the
    // rest of the squad is still built.
    if (first) {
        first->name = "Runner_0";
        detection->runner = first->GetComponent<Runner>();
    }

    auto* pickupGo = engine::GameObject::Create("CoinPickup");
    auto* pickup = pickupGo->AddComponent<CoinPickup>();
    pickup->squad = formation;
    // The cast drops any fraction, so a tuning value of 2.9 gives coins worth 2.
    pickup->coinValue = static_cast<int>(data.Tuning("coinValue"));
    pickup->coinMask = layers::Mask(layers::kCoin);
    return SquadParts{squad, controller};
}

void BuildInput(const LevelData& data, SquadController* controller) {
    auto* go = engine::GameObject::Create("SlideInput");
    auto* slide = go->AddComponent<Quillo::SlideInput>();
    slide->slideCoefficient = {SquadTuning(data, "slideCoefficientX"),
                               SquadTuning(data, "slideCoefficientY")};
    // Press and drag must go to the same controller, since the slide is judged against the
    // position stored at the press.
    slide->onMouseDown.Add(controller, &SquadController::StoreClickedPosition);
    slide->onMouseDrag.Add(controller, &SquadController::GetSlideValue);
}

}  // namespace tumbleguard
