// A gate across the road: a left and a right door, each with a bonus; touching either door
// switches both off, so a gate yields runners exactly once.
#pragma once
#include <memory>
#include <vector>

#include "level/Bonus.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Collider;
class Material;
class MeshRenderer;
class Text3D;
}  // namespace engine

class Door : public engine::Component {
  public:
    // Scene settings.
    bool randomBonuses = false;
    Bonus rightBonus;
    Bonus leftBonus;
    std::vector<engine::Ref<engine::Collider>> doorsColliders;
    engine::Ref<engine::Text3D> rightDoorText;
    engine::Ref<engine::Text3D> leftDoorText;
    // Optional look: each panel gets the shared material of its door's bonus type once the
    // bonuses are known (random gates only know them at start). Missing pieces are skipped.
    engine::Ref<engine::MeshRenderer> rightDoorPanel;
    engine::Ref<engine::MeshRenderer> leftDoorPanel;
    std::shared_ptr<engine::Material> addDoorMaterial;
    std::shared_ptr<engine::Material> multiplyDoorMaterial;
    // The frame around the doors; it goes with the panels once the gate has paid.
    std::vector<engine::Ref<engine::MeshRenderer>> postRenderers;
    // A paid gate's panels and posts sink this far over this time, then switch off; with no
    // time they switch off at once. Only look: the colliders stay where they are.
    float sinkDepth = 0.f;
    float sinkSeconds = 0.f;
    // Only the next gate's labels read fully. Those of the gates after it show at most
    // labelFarShare of their opacity, and fade out from labelOpaqueDistance ahead of the main
    // camera over labelFadeLength; labels move to a new opacity over labelFadeSeconds. No fade
    // length keeps every label opaque.
    float labelOpaqueDistance = 0.f;
    float labelFadeLength = 0.f;
    float labelFarShare = 1.f;
    float labelFadeSeconds = 0.f;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    ~Door() override;

    // Gates on active objects, in the order they went live.
    static const std::vector<Door*>& Live();
    // The unpaid gate nearest ahead of `z` (the camera's): the one the squad meets next.
    static const Door* NextUnpaid(float z);
    // Labels fade only for a camera that looks along the road at least this much (the z of
    // its forward axis): the follow camera looks about 35 degrees down it.
    static constexpr float kRoadViewMinForwardZ = 0.5f;

    void SetRandomBonuses();
    void ConfigureBonusTexts();
    void ConfigurePanelMaterials();
    // Called by the squad with the door collider it touched and its runner count. Switches
    // the doors off first; a collider whose object stands at world x > 0 is the right door,
    // anything else the left. A gate pays out once: later calls yield 0.
    int GetRunnersAmountToAdd(engine::Collider* collidedDoor, int currentRunnersAmount);
    void DisableDoors();

    bool used() const { return used_; }

    // Share of a label's own opacity at `distance` ahead of the camera: 1 up to `opaque`,
    // falling linearly to 0 at `opaque + fadeLength`; 1 everywhere without a fade length.
    static float LabelFade(float distance, float opaque, float fadeLength);

  private:
    // A paid gate goes as a whole: its panels and posts would otherwise stand between the
    // follow camera and the squad just after it, when the player most wants to see the crowd.
    void RetireLook();
    void FadeLabels();

    bool used_ = false;
    float leftLabelAlpha_ = 1.f;
    float rightLabelAlpha_ = 1.f;
    float labelShare_ = -1.f;  // of the labels' own opacity shown now; set the first frame
};
