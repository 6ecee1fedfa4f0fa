// Coin icon pulse: a kick per credited coin, capped, easing back to the resting scale.
#include "feedback/CoinIconPulse.h"

#include <algorithm>
#include <cmath>

#include "feedback/ParticleControl.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

void CoinIconPulse::Awake() {
    restScale_ = transform()->localScale();
    ParticleControl::OnCoinAddedAction.Add(this, &CoinIconPulse::Pulse);
}

void CoinIconPulse::OnDestroy() {
    ParticleControl::OnCoinAddedAction.Remove(this, &CoinIconPulse::Pulse);
}

void CoinIconPulse::Pulse() {
    pulse_ = std::min(pulse_ + std::max(0.f, pulsePerCoin), std::max(0.f, maxPulse));
    Apply();
}

void CoinIconPulse::Update() {
    if (pulse_ <= 0.f) return;
    // Real time: the icon settles even while the game clock is stopped for an ad.
    const float dt = engine::Time::unscaledDeltaTime;
    pulse_ = settleSeconds > 0.f ? pulse_ * std::exp(-dt / settleSeconds) : 0.f;
    if (pulse_ < 1e-3f) pulse_ = 0.f;
    Apply();
}

void CoinIconPulse::Apply() {
    transform()->SetLocalScale(restScale_ * (1.f + pulse_));
}
