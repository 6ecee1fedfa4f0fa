// Cones move along their own y only, below the road surface when sunk; a long hold up and a
// shorter hold down, with eased moves between, keep the row mostly showing its full height.
#include "level/SpikeRise.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace {

// Phase marks within a cycle.
constexpr float kSpikeSinkStart = 0.45f;
constexpr float kSpikeSinkEnd = 0.6f;
constexpr float kSpikeRiseStart = 0.85f;

float SpikeEase(float t) {
    t = std::clamp(t, 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

}  // namespace

float SpikeRise::RaisedShare(float phase, float low) {
    low = std::isfinite(low) ? std::clamp(low, 0.f, 1.f) : 0.f;
    phase = std::isfinite(phase) ? phase - std::floor(phase) : 0.f;
    float up = 1.f;  // how far from the low point toward the top
    if (phase >= kSpikeRiseStart)
        up = SpikeEase((phase - kSpikeRiseStart) / (1.f - kSpikeRiseStart));
    else if (phase >= kSpikeSinkEnd)
        up = 0.f;
    else if (phase >= kSpikeSinkStart)
        up = 1.f - SpikeEase((phase - kSpikeSinkStart) / (kSpikeSinkEnd - kSpikeSinkStart));
    return low + (1.f - low) * up;
}

void SpikeRise::Start() {
    clock = 0.f;
    Place();
}

void SpikeRise::Update() {
    clock += engine::Time::deltaTime;
    // Wrapped so hours of play keep full precision in the phase.
    if (cycle > 0.f && clock >= cycle) clock = std::fmod(clock, cycle);
    Place();
}

void SpikeRise::Place() {
    for (size_t i = 0; i < cones.size(); ++i) {
        engine::GameObject* cone = cones[i].Get();
        if (!cone) continue;
        const float share =
            cycle > 0.f ? RaisedShare((clock - stagger * static_cast<float>(i)) / cycle, lowShare) : 1.f;
        engine::Transform* t = cone->transform();
        glm::vec3 p = t->localPosition();
        p.y = baseHeight - (1.f - share) * coneHeight;
        t->SetLocalPosition(p);
    }
}
