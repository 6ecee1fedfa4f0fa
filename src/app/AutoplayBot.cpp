// The autoplay bot: a state machine over what the screen shows, acting through input only.
#include "app/AutoplayBot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "bonus/BonusRunnersParent.h"
#include "core/PlayerPrefsManager.h"
#include "game_flow/RoadManager.h"
#include "game_flow/SlideInput.h"
#include "game_flow/UIManager.h"
#include "level/BonusUtils.h"
#include "level/Door.h"
#include "level/Enemy.h"
#include "level/ObstaclePatrol.h"
#include "platform/ads/AdPresenter.h"
#include "platform/core/Engine.h"
#include "platform/core/SafeInt.h"
#include "platform/core/StateHash.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/UiLayout.h"
#include "scene/Layers.h"
#include "services/ads/OrvAdBridge.h"
#include "services/ads/Vo_AdPlay.h"
#include "services/backend/API_Manager.h"
#include "services/leaderboard/CheckScoreEligibility.h"
#include "squad/Runner.h"
#include "squad/SquadController.h"
#include "squad/SquadFormation.h"

namespace tumbleguard {
namespace {

using Quillo::GameState;
using Quillo::UIManager;

constexpr float kLookAhead = 45.f;      // world units of road the bot reads ahead
constexpr int kPanelSettleFrames = 90;  // let a panel's entrance animation finish before clicking
constexpr int kCoinsStableFrames = 45;  // the coin flight is over when the balance stops moving
constexpr double kFinishGraceSeconds = 60.0;
constexpr int kRewardWaitFrames = 900;  // give up waiting for reward coins after 15 s
constexpr const char* kBotName = "Autoplay";
const char* const kConsentButton = "ConsentOkButton";  // the first run's consent panel

SquadController* FindSquad() {
    return engine::FindObjectOfType<SquadController>();
}

// The screen centre of an element's rectangle, if it is laid out.
std::optional<glm::vec2> ElementCenter(engine::Transform* t) {
    engine::UiNode node;
    if (t && engine::UiLayout::Resolve(t, node)) return node.screenRect.center();
    return std::nullopt;
}

// The screen centre of a live, visible button with this object name.
std::optional<glm::vec2> ButtonCenter(const std::string& name) {
    for (engine::Button* b : engine::FindObjectsOfType<engine::Button>()) {
        if (b->gameObject()->name != name) continue;
        // A disabled canvas (the consent panel before it decides to show) draws and takes nothing.
        const engine::Canvas* canvas = engine::Canvas::RootOf(b->transform());
        if (!canvas || !canvas->isActiveAndEnabled()) continue;
        engine::UiNode node;
        if (engine::UiLayout::Resolve(b->transform(), node)) return node.screenRect.center();
    }
    return std::nullopt;
}

int SavedLevel() {
    return Quillo::PlayerPrefsManager::GetLevel();
}

// The squad a door leaves, as the gate pays it: never past the squad's maximum.
int RunnersAfter(const Bonus& b, int runners, const SquadFormation* formation) {
    const int amount = BonusUtils::GetRunnersAmountToAdd(runners, b);
    const int cap = formation ? formation->maxRunners : std::numeric_limits<int>::max();
    return std::min(engine::SaturatingAdd(runners, std::max(0, amount)), std::max(runners, cap));
}

constexpr float kDodgeAhead = 14.f;   // how far ahead a saw or spike row is steered around
constexpr float kDodgeMargin = 0.4f;  // kept between the crowd's edge and a danger's reach
constexpr float kEnemyReach = 25.f;   // enemies this far past a gate are weighed with it

// A danger's reach across the road at its z: a patrolling one covers its whole patrol.
struct BotDanger {
    float z, xMin, xMax;
};

// Sphere queries stepped along the road: cheap however large the crowd, since only the
// obstacle layer is asked.
std::vector<BotDanger> BotDangersAhead(float fromZ, float toZ) {
    std::vector<BotDanger> found;
    constexpr float kStep = 6.f, kRadius = 8.f;
    for (float z = fromZ; z < toZ + kStep; z += kStep) {
        for (engine::Collider* c :
             engine::Physics::OverlapSphere({0.f, 0.f, z}, kRadius, layers::Mask(layers::kObstacle))) {
            const engine::Aabb b = c->WorldBounds();
            const float cz = (b.min.z + b.max.z) * 0.5f;
            if (cz < fromZ || cz > toZ) continue;
            BotDanger d{cz, b.min.x, b.max.x};
            if (const auto* p = c->gameObject()->GetComponentInParent<ObstaclePatrol>()) {
                const float half = (b.max.x - b.min.x) * 0.5f;
                d.xMin = std::min(p->minMaxX.x, p->minMaxX.y) - half;
                d.xMax = std::max(p->minMaxX.x, p->minMaxX.y) + half;
            }
            bool seen = false;
            for (const BotDanger& o : found) seen |= o.z == d.z && o.xMin == d.xMin && o.xMax == d.xMax;
            if (!seen) found.push_back(d);
        }
    }
    return found;
}

bool BotLaneFree(float x, float radius, const std::vector<BotDanger>& dangers) {
    for (const BotDanger& d : dangers)
        if (x + radius + kDodgeMargin > d.xMin && x - radius - kDodgeMargin < d.xMax) return false;
    return true;
}

// Runners the crowd would lose to dangers it cannot swerve around before the gate at gateZ.
int BotLossOnTheWay(const std::vector<BotDanger>& onTheWay, float doorX, float radius, int runners,
                    float gateZ) {
    int lost = 0;
    for (const BotDanger& d : onTheWay) {
        if (gateZ - d.z > 6.f) continue;  // far enough before the gate to steer back after it
        const float overlap = std::min(doorX + radius, d.xMax) - std::max(doorX - radius, d.xMin);
        if (overlap > 0.f && radius > 0.f)
            lost += static_cast<int>(runners * std::min(1.f, overlap / (2.f * radius)) * 0.5f);
    }
    return lost;
}

// Enemies waiting past the gate that a crowd of this radius on lane x would pass within reach of.
int BotEnemiesPast(const std::vector<engine::Ref<Enemy>>& enemies, float gateZ, float x, float radius) {
    int n = 0;
    for (const engine::Ref<Enemy>& ref : enemies) {
        const Enemy* e = ref.Get();
        if (!e || !e->isActiveAndEnabled()) continue;
        const glm::vec3 p = e->transform()->position();
        if (e->state == Enemy::State::Idle && p.z > gateZ && p.z < gateZ + kEnemyReach &&
            std::abs(p.x - x) < e->detectionDistance + radius)
            ++n;
    }
    return n;
}

}  // namespace

std::string FormatOutcome(const LevelOutcome& o) {
    char buf[256];
    std::snprintf(
        buf, sizeof buf,
        "autoplay level=%d result=%s runners=%d lines=%d coins=%d seconds=%.2f lost=%d hash=%016llx", o.level,
        o.result.c_str(), o.peakRunners, o.lines, o.coins, o.seconds, o.lost,
        static_cast<unsigned long long>(o.hash));
    return buf;
}

std::string DescribeOutcomes(const std::vector<LevelOutcome>& outcomes) {
    if (outcomes.empty()) return "The bot played no level to its end.";
    const auto completed = std::count_if(outcomes.begin(), outcomes.end(),
                                         [](const LevelOutcome& o) { return o.result == "complete"; });
    return "The bot played " + std::to_string(outcomes.size()) +
           (outcomes.size() == 1 ? " level" : " levels") + " and completed " + std::to_string(completed) +
           ".";
}

RoadSighting RoadSighting::Take() {
    RoadSighting road;
    road.squad = FindSquad();
    road.formation = engine::FindObjectOfType<SquadFormation>();
    road.slide = engine::FindObjectOfType<Quillo::SlideInput>();
    road.bonus = engine::FindObjectOfType<BonusRunnersParent>(true);
    for (Door* d : engine::FindObjectsOfType<Door>()) road.doors.emplace_back(d);
    for (Enemy* e : engine::FindObjectsOfType<Enemy>()) road.enemies.emplace_back(e);
    return road;
}

AutoplayBot::AutoplayBot(Settings settings)
    : settings_(settings), trace_(std::getenv("TG_BOT_TRACE") != nullptr) {
    deaths_ = Runner::OnRunnerDied.Connect([this](Runner*) {
        if (phase_ == Phase::Playing) ++current_.lost;
    });
}

AutoplayBot::~AutoplayBot() {
    Runner::OnRunnerDied.Disconnect(deaths_);
}

float AutoplayBot::ChooseLaneX(float squadZ, int runners, float currentX) {
    return ChooseLaneX(RoadSighting::Take(), squadZ, runners, currentX);
}

float AutoplayBot::ChooseLaneX(const RoadSighting& road, float squadZ, int runners, float currentX) {
    const Door* best = nullptr;
    float bestZ = 0.f;
    for (const engine::Ref<Door>& ref : road.doors) {
        const Door* d = ref.Get();
        if (!d || !d->gameObject()->activeInHierarchy()) continue;
        bool live = false;
        float z = 0.f;
        for (const auto& c : d->doorsColliders) {
            if (!c || !c->isActiveAndEnabled()) continue;
            live = true;
            z = c->transform()->position().z;
        }
        if (!live || z < squadZ - 0.5f || z > squadZ + kLookAhead) continue;
        if (!best || z < bestZ) {
            best = d;
            bestZ = z;
        }
    }
    const SquadFormation* formation = road.formation.Get();
    const float radius = formation ? formation->GetSquadRadius() : 0.f;
    float target = currentX;
    if (best) {
        float leftX = 0.f, rightX = 0.f;
        for (const auto& c : best->doorsColliders) {
            if (!c) continue;
            float x = c->transform()->TransformPoint(c->center()).x;
            (x > 0.f ? rightX : leftX) = x;
        }
        // What each door leaves after the dangers on the way and the enemies waiting past it:
        // a door that keeps the crowd alive beats one that would not, then the larger count.
        const std::vector<BotDanger> onTheWay = BotDangersAhead(squadZ, bestZ);
        auto after = [&](const Bonus& b, float x) {
            const int arriving = std::max(1, runners - BotLossOnTheWay(onTheWay, x, radius, runners, bestZ));
            return RunnersAfter(b, arriving, formation) - BotEnemiesPast(road.enemies, bestZ, x, radius);
        };
        const int left = after(best->leftBonus, leftX);
        const int right = after(best->rightBonus, rightX);
        if ((left > 0) != (right > 0))
            target = left > 0 ? leftX : rightX;
        else if (left == right)
            target = std::abs(currentX - leftX) < std::abs(currentX - rightX) ? leftX : rightX;
        else
            target = left > right ? leftX : rightX;
    }
    // Steer around saws and spikes close ahead: the free x nearest the chosen one, if any.
    const std::vector<BotDanger> near = BotDangersAhead(squadZ - 0.5f, squadZ + kDodgeAhead);
    if (near.empty() || BotLaneFree(target, radius, near)) return target;
    const SquadController* squad = road.squad.Get();
    const float half = std::max(0.f, (squad ? squad->platformWidth : 10.f) * 0.5f - radius);
    float bestFree = target, bestGap = -1.f;
    for (float x = -half; x <= half + 1e-3f; x += 0.25f) {
        if (!BotLaneFree(x, radius, near)) continue;
        const float gap = std::abs(x - target);
        // Of two equally near, the one nearer the middle keeps more room for the next turn.
        if (bestGap < 0.f || gap < bestGap || (gap == bestGap && std::abs(x) < std::abs(bestFree))) {
            bestGap = gap;
            bestFree = x;
        }
    }
    return bestFree;
}

bool AutoplayBot::AdInTheWay() {
    using Nembra::OrvDigital::OrvAdBridge;
    using Nembra::OrvDigital::Vo_AdPlay;
    const Vo_AdPlay* player = Vo_AdPlay::instance.Get();
    const OrvAdBridge* bridge = OrvAdBridge::instance.Get();
    return (player && player->isAdPlaying) || (bridge && bridge->AdPending());
}

bool AutoplayBot::AdMessageShown() {
    const auto* bridge = Nembra::OrvDigital::OrvAdBridge::instance.Get();
    const engine::GameObject* message = bridge ? bridge->displaymessage.Get() : nullptr;
    return message && message->activeInHierarchy();
}

void AutoplayBot::CloseSdkAd() {
    if (engine::AdPresenter::FullScreenFormat() == engine::AdFormat::Rewarded &&
        !engine::AdPresenter::RewardTimeReached())
        return;
    engine::Button* close = engine::AdPresenter::CloseButton();
    if (!close) return;
    if (std::optional<glm::vec2> at = ElementCenter(close->transform()))
        ClickAt(*at);
    else
        close->Click();
}

void AutoplayBot::Click(const std::string& buttonName) {
    if (std::optional<glm::vec2> at = ButtonCenter(buttonName)) ClickAt(*at);
}

void AutoplayBot::ClickAt(glm::vec2 at) {
    engine::Input::InjectPointerDown(at);
    pendingRelease_ = at;
}

// A new best opens the name entry over the level-complete panel: focus the field, type a name
// unless the last one is already there, submit. True while the entry is open.
bool AutoplayBot::EnterName() {
    const auto* check = Nembra::OrvDigital::CheckScoreEligibility::instance.Get();
    const engine::GameObject* entry = check ? check->EnterName.Get() : nullptr;
    engine::TextInput* field = check ? check->nameinput.Get() : nullptr;
    if (!entry || !entry->activeInHierarchy() || !field) {
        nameTyped_ = false;
        return false;
    }
    if (field->text().empty() && !nameTyped_) {
        if (!field->isFocused()) {
            if (auto at = ElementCenter(field->transform())) ClickAt(*at);
        } else {
            engine::Input::InjectText(kBotName);
            nameTyped_ = true;
        }
    } else if (!field->text().empty()) {
        Click("SubmitNameButton");
    } else {
        Click("LaterButton");  // the field took none of it
    }
    return true;
}

void AutoplayBot::BeforeFrame() {
    if (done_ || settings_.watchOnly) return;
    if (pendingRelease_) {
        engine::Input::InjectPointerUp(*pendingRelease_);
        pendingRelease_.reset();
        // The consent is accepted while the menu settles: the play click keeps its frame, so the
        // seeded game goes as it would without the panel.
        if (!releaseIsConsent_) return;
        releaseIsConsent_ = false;
    }
    ++phaseFrames_;
    // An SDK ad waits for its close: a player closes it once it may, a rewarded one only after
    // its countdown (closing early forfeits the reward).
    if (engine::AdPresenter::IsFullScreenShowing()) {
        phaseFrames_ = 0;
        CloseSdkAd();
        return;
    }
    // A tag ad covers the screen and plays to its end by itself; a player waits for it, then
    // dismisses the message a failed rewarded ad leaves.
    if (AdInTheWay()) {
        phaseFrames_ = 0;
        return;
    }
    if (AdMessageShown()) {
        Click("AdMessageOkButton");
        return;
    }
    switch (phase_) {
        case Phase::WaitForMenu:
            if (EnterName()) break;  // a slow answer can open it over the next menu
            if (UIManager::gameState != GameState::MENU) break;
            if (phaseFrames_ <= 3 && !consentClicked_ && ButtonCenter(kConsentButton)) {
                Click(kConsentButton);
                consentClicked_ = releaseIsConsent_ = true;
            } else if (phaseFrames_ > 3) {
                Click("PlayButton");
            }
            break;
        case Phase::Playing:
            Steer();
            break;
        case Phase::AfterFinish:
            if (fingerDown_) {
                engine::Input::InjectPointerUp(pressAt_);
                fingerDown_ = false;
            }
            // The bonus has no way to end on its own: in developer mode the shortcut ends it.
            if (settings_.devShortcuts && engine::Time::timeExact - finishTime_ > 3.0 &&
                phaseFrames_ % 30 == 0) {
                engine::Input::InjectKeyDown(engine::KeyCode::C);  // a tap: down and up in one frame
                engine::Input::InjectKeyUp(engine::KeyCode::C);
            }
            break;
        case Phase::LevelEnded:
            if (EnterName()) break;  // it covers the next button
            // After a completed level the reward flies in first; the next click waits for it
            // (a flight cut short by the reload would still be paid, but the player would not wait).
            if (phaseFrames_ > kPanelSettleFrames && coinsStableFrames_ > kCoinsStableFrames &&
                (current_.result != "complete" || lastCoins_ != startCoins_ ||
                 phaseFrames_ > kRewardWaitFrames)) {
                Click(UIManager::gameState == GameState::GAMEOVER ? "RetryButton" : "NextButton");
                phase_ = Phase::WaitForReload;
                phaseFrames_ = 0;
                sceneLoads_ = engine::SceneManager::loadCount();
            }
            break;
        case Phase::WaitForReload:
            break;
    }
}

// The road is built when its scene starts, so one reading per level would do; a slow refresh
// still catches anything spawned later. Reading costs a walk over every object.
const RoadSighting& AutoplayBot::Sight() {
    constexpr int kSightingFrames = 300;
    const int loads = engine::SceneManager::loadCount();
    const int frame = engine::Time::frameCount;
    if (loads != sightingLoad_ || frame - sightingFrame_ >= kSightingFrames) {
        sighting_ = RoadSighting::Take();
        sightingLoad_ = loads;
        sightingFrame_ = frame;
    }
    return sighting_;
}

void AutoplayBot::Steer() {
    const RoadSighting& road = Sight();
    SquadController* squad = road.squad.Get();
    if (!squad) return;
    glm::vec3 pos = squad->transform()->position();
    int runners = squad->transform()->childCount();
    const float width = static_cast<float>(engine::Screen::width());
    const float height = static_cast<float>(engine::Screen::height());
    if (!fingerDown_) {
        pressAt_ = {width * 0.5f, height * 0.3f};
        engine::Input::InjectPointerDown(pressAt_);
        fingerDown_ = true;
        clickedSquadX_ = pos.x;
        return;
    }
    // The slide maps finger travel to squad x through the slide input's and the controller's
    // coefficients; the bot reads them, as a player learns how far a swipe carries the squad.
    const Quillo::SlideInput* slide = road.slide.Get();
    float unitsPerWidth = (slide ? slide->slideCoefficient.x : 1.f) * squad->moveCoefficient;
    if (unitsPerWidth <= 0.f) return;
    float target = ChooseLaneX(road, pos.z, runners, pos.x);
    float fingerX = pressAt_.x + (target - clickedSquadX_) / unitsPerWidth * width;
    fingerX = std::clamp(fingerX, 0.f, width - 1.f);
    engine::Input::InjectPointerMove({fingerX, pressAt_.y});
}

void AutoplayBot::StartLevel() {
    sightingLoad_ = -1;  // read the road as it stands when play starts
    current_ = LevelOutcome{};
    current_.level = engine::SaturatingAdd(SavedLevel(), 1);
    startTime_ = engine::Time::timeExact;
    startCoins_ = lastCoins_ = UIManager::COINS;
    coinsStableFrames_ = 0;
    fingerDown_ = false;
    phase_ = Phase::Playing;
    phaseFrames_ = 0;
}

void AutoplayBot::ObserveRunners() {
    const RoadSighting& road = Sight();
    if (const SquadController* squad = road.squad.Get())
        current_.peakRunners = std::max(current_.peakRunners, squad->transform()->childCount());
    if (const BonusRunnersParent* bonus = road.bonus.Get())
        current_.lines = std::max(current_.lines, bonus->currentStairBonusIndex);
}

void AutoplayBot::EndLevel(const std::string& result) {
    current_.result = result;
    current_.seconds = engine::Time::timeExact - startTime_;
    // The scene as play stopped, with the state and balance the screen shows: after the reload
    // every level would look the same.
    current_.hash = engine::HashMix(
        engine::HashMix(engine::SceneStateHash(), static_cast<uint64_t>(UIManager::gameState)),
        static_cast<uint64_t>(static_cast<int64_t>(UIManager::COINS)));
    if (onLevelDecided) onLevelDecided(current_);
    phase_ = Phase::LevelEnded;
    phaseFrames_ = 0;
    sceneLoads_ = engine::SceneManager::loadCount();
    if (fingerDown_ && !settings_.watchOnly) {
        engine::Input::InjectPointerUp(pressAt_);
        fingerDown_ = false;
    }
}

void AutoplayBot::Record() {
    // Counted after the reload: coins of a flight cut short are credited as the scene goes.
    current_.coins = UIManager::COINS - startCoins_;
    outcomes_.push_back(current_);
    if (onLevelEnd) onLevelEnd(current_);
}

void AutoplayBot::AfterFrame() {
    if (done_) return;
    GameState state = UIManager::gameState;
    if (trace_ && engine::Time::frameCount % 60 == 0) {
        SquadController* squad = FindSquad();
        std::fprintf(
            stderr, "bot t=%.1f phase=%d state=%d z=%.1f x=%.2f runners=%d\n", engine::Time::time,
            static_cast<int>(phase_), static_cast<int>(state), squad ? squad->transform()->position().z : 0.f,
            squad ? squad->transform()->position().x : 0.f, squad ? squad->transform()->childCount() : 0);
    }
    switch (phase_) {
        case Phase::WaitForMenu:
            if (state == GameState::GAME) StartLevel();
            break;
        case Phase::Playing:
        case Phase::AfterFinish: {
            ObserveRunners();
            if (state == GameState::LEVELCOMPLETE) {
                EndLevel("complete");
                break;
            }
            if (state == GameState::GAMEOVER) {
                EndLevel("gameover");
                break;
            }
            double elapsed = engine::Time::timeExact - startTime_;
            const SquadController* squad = Sight().squad.Get();
            if (phase_ == Phase::Playing && squad && !squad->canControl) {
                phase_ = Phase::AfterFinish;
                phaseFrames_ = 0;
                finishTime_ = engine::Time::timeExact;
            }
            if (phase_ == Phase::AfterFinish && !settings_.devShortcuts &&
                engine::Time::timeExact - finishTime_ > kFinishGraceSeconds) {
                EndLevel("finish");
                Record();
                done_ = true;  // nothing ends the level from here without the shortcut
            } else if (elapsed > settings_.timeoutSeconds) {
                EndLevel("timeout");
                Record();
                done_ = true;
            }
            break;
        }
        case Phase::LevelEnded: {
            int coins = UIManager::COINS;
            coinsStableFrames_ = coins == lastCoins_ ? coinsStableFrames_ + 1 : 0;
            lastCoins_ = coins;
            current_.coins = coins - startCoins_;
            // Whoever plays clicks on; the level is over once the scene reloads, as for the bot.
            if (settings_.watchOnly && engine::SceneManager::loadCount() != sceneLoads_) {
                Record();
                if (static_cast<int>(outcomes_.size()) >= settings_.levels) done_ = true;
                phase_ = Phase::WaitForMenu;
                phaseFrames_ = 0;
            }
            break;
        }
        case Phase::WaitForReload:
            if (engine::SceneManager::loadCount() != sceneLoads_) {
                Record();
                if (static_cast<int>(outcomes_.size()) >= settings_.levels) done_ = true;
                phase_ = Phase::WaitForMenu;
                phaseFrames_ = 0;
            } else if (phaseFrames_ > 600) {
                Record();
                done_ = true;  // the button never reloaded the scene
            }
            ++phaseFrames_;
            break;
    }
}

std::string AutoplayBot::SummaryLine(double wallSeconds) const {
    int complete = 0, gameover = 0, finish = 0, timeout = 0;
    double game = 0.0;
    for (const LevelOutcome& o : outcomes_) {
        complete += o.result == "complete";
        gameover += o.result == "gameover";
        finish += o.result == "finish";
        timeout += o.result == "timeout";
        game += o.seconds;
    }
    char buf[320];
    double speedup = wallSeconds > 0.0 ? game / wallSeconds : 0.0;
    std::snprintf(
        buf, sizeof buf,
        "autoplay levels=%d complete=%d gameover=%d finish=%d timeout=%d game_seconds=%.1f wall_seconds=%.2f "
        "speedup=%.0f backend=%s config=%s ads=%d/%d ads_sdk=%d ads_tags=%d",
        static_cast<int>(outcomes_.size()), complete, gameover, finish, timeout, game, wallSeconds, speedup,
        Nembra::OrvDigital::API_Manager::BackendAnswered() ? "ok" : "unreachable",
        Nembra::OrvDigital::API_Manager::GameData() ? "loaded" : "missing",
        Nembra::OrvDigital::OrvAdBridge::adsShown, Nembra::OrvDigital::OrvAdBridge::adsRequested,
        Nembra::OrvDigital::OrvAdBridge::sdkAdsShown, Nembra::OrvDigital::OrvAdBridge::tagAdsShown);
    return buf;
}

}  // namespace tumbleguard
