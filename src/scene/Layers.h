// The game scene's physics layers, named in one place so that what a template puts on a layer
// and what a query masks can never disagree.
#pragma once
#include <cstdint>

#include "platform/physics/Physics.h"

namespace tumbleguard::layers {

inline constexpr int kDefault = 0;
inline constexpr int kUi = 5;
inline constexpr int kGround = 6;  // road surface: holds the runners up
inline constexpr int kRunner = 8;
inline constexpr int kGate = 9;
inline constexpr int kFinish = 10;
inline constexpr int kObstacle = 11;
inline constexpr int kEnemy = 12;
inline constexpr int kCoin = 13;

inline uint32_t Mask(int layer) {
    return engine::LayerBit(layer);
}

}  // namespace tumbleguard::layers
