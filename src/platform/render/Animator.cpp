// Animator parameters and clock.
#include "platform/render/Animator.h"

#include <algorithm>

#include "platform/core/Time.h"

namespace engine {

void Animator::SetInteger(const std::string& name, int value) {
    for (auto& p : ints_) {
        if (p.first != name) continue;
        // Writing the value already held leaves stateTime_ running, so setting the same state
        // every frame does not restart a blend.
        if (p.second != value) stateTime_ = 0.f;
        p.second = value;
        return;
    }
    ints_.emplace_back(name, value);
    // A first write counts as a change even for 0, the value GetInteger already returned for the
    // missing name.
    stateTime_ = 0.f;
}

int Animator::GetInteger(const std::string& name) const {
    for (const auto& p : ints_)
        if (p.first == name) return p.second;
    return 0;
}

bool Animator::HasParameter(const std::string& name) const {
    return std::any_of(ints_.begin(), ints_.end(), [&](const auto& p) { return p.first == name; });
}

void Animator::Update() {
    const float dt = Time::deltaTime * speed;
    time_ += dt;
    stateTime_ += dt;
}

}  // namespace engine
