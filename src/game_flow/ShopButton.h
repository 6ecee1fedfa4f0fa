// One item button of the skin shop: its background, the item's picture (hidden while locked),
// an optional locked mark (shown only while locked) and the selection outline.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Button;
class GameObject;
class Image;
}  // namespace engine

namespace Quillo {

class ShopButton : public engine::Component {
  public:
    // Scene settings.
    engine::Ref<engine::Image> containerImage;
    engine::Ref<engine::Image> itemImage;
    engine::Ref<engine::Image> contour;
    engine::Ref<engine::GameObject> lockedMark;  // optional: the "?" over a locked item
    // Found on the same object when missing.
    engine::Ref<engine::Button> thisButton;

    void Awake() override;
    void Start() override;

    void Lock();
    void Unlock();
    void SetSelected(bool state);

  private:
    void FindButton();
};

}  // namespace Quillo
