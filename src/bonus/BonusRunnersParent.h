// The bonus pyramid's controller on the squad object: disabled during the run, enabled once
// at the finish line, when the formation hands it the runners. It stacks the crowd into lines,
// leaves the bottom line on each stair it reaches and completes the level with the reward.
#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "squad/RunnerData.h"

namespace engine {
class RectTransform;
}

class EndStairsBonus;
class CoinFlight;

// The pyramid's shape for a crowd of n: the bottom line is `width` wide, each line above one
// narrower; `lowLines` is the number of lines that are completely filled.
struct PyramidShape {
    int width = 0;
    int lowLines = 0;  // the floor of the inverse triangular number
};

class BonusRunnersParent : public engine::Component {
  public:
    // Raised with the line index each time a line stays behind on a stair.
    static inline engine::Event<int> OnLineDropped;

    // Scene settings.
    float xSpacing = 0.f;                        // horizontal distance between neighbours of a line
    engine::Ref<EndStairsBonus> endStairsBonus;  // looked up when empty
    engine::Ref<CoinFlight> levelCompleteParticleControl;
    engine::Ref<engine::RectTransform> levelCompleteCoinImage;

    std::vector<RunnerData> runnersData;
    int currentStairBonusIndex = 0;  // next stair to reach = lines released so far

    // A line is left behind this far short of its stair's centre.
    static constexpr float kReleaseLead = 1.7f;
    static constexpr float kLineHeight = 1.7f;
    static constexpr int kStarsCount = 3;

    void OnEnable() override;
    void Update() override;

    void StoreRunnersData();
    void ManageFormationNew();
    void ManageEndBonusState();
    void DropRunnersLine(int lineIndex);
    void CheckForLevelComplete();
    void SetLevelComplete();

    bool levelCompleted() const { return levelCompleted_; }

    static PyramidShape ShapeFor(int runnerCount);
    // First child index of line i in a pyramid `width` wide.
    static int LineStart(int line, int width);
    // The multiplier earned with `linesReleased` lines, the label of stair linesReleased - 2,
    // never above the last stair's label.
    static float Multiplier(float bonusStep, int linesReleased, int stairCount);
    // 10 x trunc(50 x m), never below 0, and not a coin short where m is a float a hair
    // below the label it stands for.
    static int RewardCount(float multiplier);

  private:
    EndStairsBonus* Stairs();
    bool levelCompleted_ = false;
};
