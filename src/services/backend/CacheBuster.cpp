// Two generators of their own, seeded from random UUIDs: the game's seeded sequence (engine::Random)
// must not shift with the number of ad requests, and replays must not repeat these numbers.
#include "services/backend/CacheBuster.h"

#include <chrono>
#include <limits>
#include <memory>
#include <random>

#include "platform/core/SafeInt.h"
#include "platform/device/Uuid.h"

namespace Nembra::OrvDigital {
namespace {

struct Generators {
    std::mt19937 first{engine::Uuid::Hash32(engine::Uuid::NewV4())};
    std::mt19937 second{engine::Uuid::Hash32(engine::Uuid::NewV4())};
    // Non-negative and below INT32_MAX.
    std::uniform_int_distribution<int32_t> draw{0, std::numeric_limits<int32_t>::max() - 1};
};

std::unique_ptr<Generators>& TheGenerators() {
    static std::unique_ptr<Generators> generators;
    return generators;
}

double NowEpochMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

int32_t CacheBuster::ClockTerm(double epochMs) {
    if (epochMs == std::numeric_limits<double>::infinity()) return std::numeric_limits<int32_t>::min();
    return engine::SaturatingTrunc(epochMs);
}

int32_t CacheBuster::Combine(int32_t ms, int32_t a, int32_t b) {
    // Unsigned arithmetic wraps by definition; signed overflow would be undefined.
    const uint32_t sum = static_cast<uint32_t>(ms) + static_cast<uint32_t>(a) + static_cast<uint32_t>(b);
    return static_cast<int32_t>(sum);
}

std::string CacheBuster::At(double epochMs) {
    ms_ = ClockTerm(epochMs);
    auto& generators = TheGenerators();
    if (!generators) generators = std::make_unique<Generators>();
    const int32_t first = generators->draw(generators->first);
    const int32_t second = generators->draw(generators->second);
    return std::to_string(Combine(ms_, first, second));
}

std::string CacheBuster::GetRandomCB() {
    return At(NowEpochMs());
}

void CacheBuster::ResetForTests() {
    TheGenerators().reset();
    ms_ = 0;
}

}  // namespace Nembra::OrvDigital
