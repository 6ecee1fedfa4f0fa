// Carries a backend result to its listeners: the top-score list, or null when none is available.
// Listeners are added and removed by identity and run in the order they were added.
#pragma once
#include <vector>

#include "platform/core/Event.h"
#include "services/backend/Score.h"

namespace Nembra::OrvDigital {

// A class rather than an alias, so callers can declare it ahead of use.
class MyEvent : public engine::Event<const std::vector<Score>*> {};

}  // namespace Nembra::OrvDigital
