// Pyramid places, line releases at the stairs and the level's completion with its reward.
#include "bonus/BonusRunnersParent.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "bonus/EndStairsBonus.h"
#include "core/CoinFlight.h"
#include "core/Utils.h"
#include "game_flow/UIManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/ui/RectTransform.h"
#include "squad/Runner.h"

namespace {
int64_t PyramidTriangle(int64_t k) {
    return k * (k + 1) / 2;
}
}  // namespace

void BonusRunnersParent::OnEnable() {
    StoreRunnersData();
    ManageFormationNew();
    currentStairBonusIndex = 0;
}

void BonusRunnersParent::Update() {
    if (!Quillo::UIManager::IsGame()) return;
    ManageEndBonusState();
    CheckForLevelComplete();
}

PyramidShape BonusRunnersParent::ShapeFor(int runnerCount) {
    if (runnerCount <= 0) return PyramidShape{};
    // The inverse of the triangular number, in float as designed ...
    const float s = (std::sqrt(8.f * static_cast<float>(runnerCount) + 1.f) - 1.f) / 2.f;
    int64_t width = static_cast<int64_t>(std::ceil(s));
    // ... then made exact: for large crowds float rounding can land a step short, and a
    // pyramid one place too narrow would push its last runner off the top line.
    const int64_t n = runnerCount;
    while (PyramidTriangle(width) < n) ++width;
    while (width > 1 && PyramidTriangle(width - 1) >= n) --width;
    PyramidShape shape;
    shape.width = static_cast<int>(width);
    shape.lowLines = PyramidTriangle(width) == n ? shape.width : shape.width - 1;
    return shape;
}

int BonusRunnersParent::LineStart(int line, int width) {
    const int64_t i = line;
    return static_cast<int>(i * width - i * (i - 1) / 2);
}

void BonusRunnersParent::StoreRunnersData() {
    engine::Transform* squad = transform();
    const int n = squad->childCount();
    const PyramidShape shape = ShapeFor(n);
    runnersData.reserve(runnersData.size() + static_cast<size_t>(n));
    // Children fill the lines bottom first, each line from its first place; walking line and
    // place along with the child index gives the same line as subtracting line widths.
    int line = 0;
    int place = 0;
    for (int j = 0; j < n; ++j) {
        if (place >= shape.width - line) {
            ++line;
            place = 0;
        }
        const float half = static_cast<float>(shape.width - line - 1) / 2.f;
        const glm::vec3 position(xSpacing * (static_cast<float>(place) - half),
                                 kLineHeight * static_cast<float>(line), 0.f);
        Runner* runner = squad->GetChild(j)->gameObject()->GetComponent<Runner>();
        runnersData.emplace_back(runner, position, line);
        ++place;
    }
}

void BonusRunnersParent::ManageFormationNew() {
    engine::Transform* squad = transform();
    const int n = squad->childCount();
    // The records of this hand-over are the last n appended.
    const size_t base =
        runnersData.size() >= static_cast<size_t>(n) ? runnersData.size() - static_cast<size_t>(n) : 0;
    for (int j = 0; j < n && base + static_cast<size_t>(j) < runnersData.size(); ++j) {
        if (Runner* runner = squad->GetChild(j)->gameObject()->GetComponent<Runner>())
            runner->AssignPyramidLocalPosition(runnersData[base + static_cast<size_t>(j)].position);
    }
}

EndStairsBonus* BonusRunnersParent::Stairs() {
    if (!endStairsBonus) endStairsBonus = engine::FindObjectOfType<EndStairsBonus>();
    return endStairsBonus.Get();
}

void BonusRunnersParent::ManageEndBonusState() {
    EndStairsBonus* stairs = Stairs();
    if (!stairs) return;
    engine::Transform* flight = stairs->transform();
    const int count = flight->childCount();
    bool reached = true;  // no stair to wait for
    if (count > 0) {
        // Past the last stair the remaining lines stay at it, one a frame, so a pyramid taller
        // than the flight still empties and the level completes.
        engine::Transform* stair = flight->GetChild(std::min(currentStairBonusIndex, count - 1));
        reached = transform()->position().z > stair->position().z - kReleaseLead;
    }
    if (!reached) return;
    const int line = currentStairBonusIndex;
    DropRunnersLine(line);
    if (OnLineDropped.HasHandlers()) OnLineDropped.Invoke(line);
    ++currentStairBonusIndex;
}

void BonusRunnersParent::DropRunnersLine(int lineIndex) {
    for (const RunnerData& record : runnersData) {
        if (record.line != lineIndex) continue;
        Runner* runner = record.runner.Get();
        // A runner that died on the way has already left the squad.
        if (!runner || runner->IsDead()) continue;
        runner->Stop();
    }
}

void BonusRunnersParent::CheckForLevelComplete() {
    if (!levelCompleted_ && transform()->childCount() == 0) SetLevelComplete();
}

float BonusRunnersParent::Multiplier(float bonusStep, int linesReleased, int stairCount) {
    int stair = linesReleased - 2;
    if (stairCount > 0) stair = std::min(stair, stairCount - 1);
    return bonusStep * static_cast<float>(stair) + 1.f;
}

int BonusRunnersParent::RewardCount(float multiplier) {
    // A multiplier such as 4.2 is a float just below it (4.1999998), and 50 x that truncated
    // would pay 2090 under a x4.2 label: the product is taken a few float steps up, which
    // lifts it over the whole number it stands for and never over a real fraction (87.5).
    const double fifty = 50.0 * static_cast<double>(multiplier) * (1.0 + 1e-6);
    // Zero or less (a single line with a step of 1 or more) pays nothing rather than a debt.
    if (!(fifty >= 1.0)) return 0;
    constexpr double kMaxTenths = 214748364.0;  // 10 x this still fits an int32
    if (fifty >= kMaxTenths) return 2147483640;
    return 10 * static_cast<int>(std::trunc(fifty));
}

void BonusRunnersParent::SetLevelComplete() {
    levelCompleted_ = true;
    if (Quillo::UIManager::setLevelCompleteDelegate.HasHandlers())
        Quillo::UIManager::setLevelCompleteDelegate.Invoke(kStarsCount);
    EndStairsBonus* stairs = Stairs();
    const float step = stairs ? stairs->bonusStep : 0.f;
    const int built = stairs ? stairs->transform()->childCount() : 0;
    const float m = Multiplier(step, currentStairBonusIndex, built);
    engine::Log::Info("Bonus : " + EndStairsBonus::FloatText(m));
    const int coins = RewardCount(m);
    if (CoinFlight* flight = levelCompleteParticleControl.Get())
        flight->PlayControlledParticles(Quillo::Utils::GetScreenCenter(), levelCompleteCoinImage.Get(),
                                        coins);
    else if (coins > 0)
        Quillo::UIManager::AddCoins(coins);  // nothing to show the coins with; they are still earned
}
