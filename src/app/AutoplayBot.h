// Plays the game as a player would: it looks at the scene (the squad, the gates ahead, the
// state shown on screen) and acts only through injected pointer and key input — clicking
// buttons at their screen positions and sliding a finger to steer. One line per level.
#pragma once
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Ref.h"

class BonusRunnersParent;
class Door;
class Enemy;
class SquadController;
class SquadFormation;
namespace Quillo {
class SlideInput;
}

namespace tumbleguard {

// What the bot reads of the scene: the squad, the slide input, the bonus, the gates and the
// enemy crowds.
// Gathered once in a while, not searched for every frame: a level holds thousands of objects.
struct RoadSighting {
    engine::Ref<SquadController> squad;
    engine::Ref<SquadFormation> formation;
    engine::Ref<Quillo::SlideInput> slide;
    engine::Ref<BonusRunnersParent> bonus;
    std::vector<engine::Ref<Door>> doors;
    std::vector<engine::Ref<Enemy>> enemies;
    static RoadSighting Take();
};

struct LevelOutcome {
    int level = 0;       // 1-based, as the HUD shows it
    std::string result;  // complete, gameover, finish, timeout
    int peakRunners = 0;
    int lines = 0;
    int coins = 0;
    double seconds = 0.0;  // game seconds from play to the end
    int lost = 0;          // runners that died on the road (saws, spikes, enemies)
    uint64_t hash = 0;     // the scene, game state and coins as play stopped
};

std::string FormatOutcome(const LevelOutcome& o);
// The run's result in words, for a person reading the terminal.
std::string DescribeOutcomes(const std::vector<LevelOutcome>& outcomes);

class AutoplayBot {
  public:
    struct Settings {
        int levels = 3;
        double timeoutSeconds = 300.0;
        bool devShortcuts = false;  // may press the level-complete key when the bonus cannot finish
        // Only watches and reports the levels (a replay or a person plays): injects nothing.
        bool watchOnly = false;
    };
    explicit AutoplayBot(Settings settings);
    ~AutoplayBot();
    AutoplayBot(const AutoplayBot&) = delete;
    AutoplayBot& operator=(const AutoplayBot&) = delete;

    // Before each engine frame: queue the input of that frame.
    void BeforeFrame();
    // After each engine frame: watch what happened.
    void AfterFrame();
    bool IsDone() const { return done_; }
    const std::vector<LevelOutcome>& outcomes() const { return outcomes_; }
    std::string SummaryLine(double wallSeconds) const;
    // Called with each finished level's line (once the next scene is up).
    std::function<void(const LevelOutcome&)> onLevelEnd;
    // Called in the frame play stops, with the level and its hash.
    std::function<void(const LevelOutcome&)> onLevelDecided;

    // Where the bot wants the squad: the door of the nearest gate ahead that yields more.
    static float ChooseLaneX(float squadZ, int runners, float currentX);
    static float ChooseLaneX(const RoadSighting& road, float squadZ, int runners, float currentX);

  private:
    enum class Phase { WaitForMenu, Playing, AfterFinish, LevelEnded, WaitForReload };

    void CloseSdkAd();
    void Click(const std::string& buttonName);
    void ClickAt(glm::vec2 at);
    bool EnterName();
    static bool AdInTheWay();
    static bool AdMessageShown();
    void StartLevel();
    void Steer();
    void EndLevel(const std::string& result);
    void ObserveRunners();
    void Record();
    const RoadSighting& Sight();

    Settings settings_;
    Phase phase_ = Phase::WaitForMenu;
    int phaseFrames_ = 0;
    bool done_ = false;
    bool trace_ = false;  // TG_BOT_TRACE: a state line every second on stderr
    std::vector<LevelOutcome> outcomes_;
    LevelOutcome current_;
    double startTime_ = 0.0;
    double finishTime_ = 0.0;
    int startCoins_ = 0;
    int lastCoins_ = 0;
    int coinsStableFrames_ = 0;
    int sceneLoads_ = 0;
    RoadSighting sighting_;
    int sightingLoad_ = -1;
    int sightingFrame_ = 0;

    // Pointer state of the bot's one finger.
    bool fingerDown_ = false;
    glm::vec2 pressAt_{0.f};
    float clickedSquadX_ = 0.f;
    std::optional<glm::vec2> pendingRelease_;
    bool nameTyped_ = false;
    bool consentClicked_ = false;     // the consent panel asks once a run
    bool releaseIsConsent_ = false;   // the pending release ends that click
    engine::EventConnection deaths_;  // counts the runners lost, as a player watches them fall
};

}  // namespace tumbleguard
