// The flight of bonus stairs past the finish line: built once when it starts, stair i as
// child i, each stair coloured by its place on the colour circle and labelled with its
// multiplier.
#pragma once
#include <glm/glm.hpp>
#include <string>

#include "platform/core/Component.h"

namespace engine {
class Template;
}

class EndStairsBonus : public engine::Component {
  public:
    // Scene settings.
    const engine::Template* stairPrefab = nullptr;  // carries a BonusStair
    int stairCount = 0;
    float stairHeight = 0.f;
    float bonusStep = 0.f;
    // The flight stays out of sight until the main camera comes this close to it along the
    // road, so it never stands as a tower over the road ahead; 0 shows it from the start.
    float revealDistance = 0.f;

    // The reveal distance holds for a camera looking along the road at least this much (the z
    // of its forward axis); one looking down onto it sees the flight at once.
    static constexpr float kRoadViewMinForwardZ = 0.5f;
    // Stairs stand this far apart along the road, whatever the settings.
    static constexpr float kStairSpacing = 3.f;

    void Start() override;
    void LateUpdate() override;
    void SpawnStairs();
    bool revealed() const { return revealed_; }
    // The multiplier of stair `lineIndex`.
    float GetBonus(int lineIndex) const;
    // The multiplier stair `index`'s label shows: the same value kept to the decimals the step
    // is written with, so a 0.2 step reads x9.4 at stair 42 where float arithmetic gives
    // 9.400001.
    float LabelValue(int index) const;

    // Where stair i's centre goes, relative to the stairs object's world position.
    glm::vec3 StairOffset(int index) const;
    // The stair's colour: hue i / count on the circle, saturation and value 0.8.
    static glm::vec4 StairColor(int index, int count);
    // "x" and the multiplier in the default float text form: "x1", "x1.2", "x2".
    static std::string BonusLabel(float multiplier);
    // At most seven significant digits, no trailing zeros, '.' whatever the locale.
    static std::string FloatText(float value);
    // HSV (all in [0, 1]) to RGB with alpha 1.
    static glm::vec4 HsvToRgb(float hue, float saturation, float value);

  private:
    bool CameraIsNear() const;
    void ShowStairs(bool shown);

    bool revealed_ = true;
};
