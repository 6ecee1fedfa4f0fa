// Small shared helpers: screen centre, coin text, panel show/hide, and a few general lookups.
#pragma once
#include <array>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/core/Random.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace engine {
class Image;
class PanelGroup;
class Transform;
class Collider;
}  // namespace engine

namespace Quillo {

class Utils {
  public:
    // Pixels, as floats.
    static glm::vec2 GetScreenCenter();
    static float GetScreenRatio();

    // Groups digits in threes with one space: 999 -> "999", 1234 -> "1 234",
    // 12345678 -> "12 345 678"; negatives keep their sign in front ("-1 000").
    static std::string FormatAmountString(int amount);

    // Showing: opacity 1, interactable, blocks input; hiding the reverse. Never deactivates.
    static void EnableCG(engine::PanelGroup* panel);
    static void DisableCG(engine::PanelGroup* panel);
    // Shows `toShow` and hides every other panel of the list; a null `toShow` hides them all.
    template <size_t N>
    static void HideAllCGs(const std::array<engine::Ref<engine::PanelGroup>, N>& panels,
                           engine::PanelGroup* toShow) {
        for (const auto& p : panels) ShowOrHide(p.Get(), p.Get() == toShow && toShow);
    }
    static void HideAllCGs(const std::vector<engine::Ref<engine::PanelGroup>>& panels,
                           engine::PanelGroup* toShow);

    // Closest by world distance; null (or -1) for an empty list. Ties go to the earlier entry.
    static engine::Transform* GetClosestTransform(const glm::vec3& from,
                                                  const std::vector<engine::Transform*>& list);
    static int GetClosestPointIndex(const glm::vec3& from, const std::vector<glm::vec3>& points);
    static std::vector<engine::Transform*> CollidersToTransforms(
        const std::vector<engine::Collider*>& colliders);

    // A toggle's icon fade: over `seconds`, from one colour to the other, toward `onColor`
    // while *isOn holds. The flag is read every frame, so the setting, not the caller, decides
    // the direction; the routine runs one frame past the duration so the last step lands
    // exactly on the end colour. `isOn` must outlive the routine (the toggles pass a static).
    static engine::Routine FadeToggleIcon(engine::Ref<engine::Image> image, glm::vec4 offColor,
                                          glm::vec4 onColor, const bool* isOn, float seconds);

    // Uniform pick; the list must not be empty.
    template <class T>
    static T& GetRandomElement(std::vector<T>& list) {
        return list[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(list.size())))];
    }

  private:
    static void ShowOrHide(engine::PanelGroup* panel, bool show);
};

}  // namespace Quillo
