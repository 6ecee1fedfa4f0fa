// The bonus pyramid's controller on the squad object: disabled during the run, enabled once
// at the finish line, when the formation hands it the runners.
#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "squad/RunnerData.h"

class BonusRunnersParent : public engine::Component {
public:
    // Raised with the line index each time a line stays behind on a stair.
    static inline engine::Event<int> OnLineDropped;

    // Scene setting: horizontal distance between neighbours of a line.
    float xSpacing = 0.f;
    std::vector<RunnerData> runnersData;
    int currentStairBonusIndex = 0;  // next stair to reach = lines released so far

    void OnEnable() override;
};
