// Squad-level skin holder; each runner's own skin manager does the work, this one has none.
#pragma once
#include "platform/core/Component.h"

class SquadSkinManager : public engine::Component {
  public:
    void Start() override {}
    void Update() override {}
};
