// How the ad stack reads the remote configuration: the stored document's first game entry turned
// into decisions (provider, tags, interval, rewards, links), plus a few process-wide ad flags.
//
// Members that read the document return std::nullopt until a document with at least one game
// entry is stored: callers take that as "no ad for now". Once there is one, a null text in the
// record reads as empty text.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Event.h"
#include "services/backend/Game.h"
#include "services/backend/Score.h"
#include "services/backend/TagRegular.h"
#include "services/backend/TagReward.h"

enum class RewardType : int32_t { SHOP_FREE_COINS = 0 };
enum class AdProvider : int32_t { IMA = 0, ADMOB = 1, RANDOM = 2 };
// No member is 0.
enum class REWARD_TRIGGER : int32_t { HIGHSCORE = 1, PLAYTIME = 2 };

// The provider a flag_admob value selects, with the name its log line gives it.
struct ProviderChoice {
    AdProvider provider = AdProvider::IMA;
    std::string_view logName;  // "RANDOM", "ADMOB", "IMA" or "IMA(default)"
    bool needsAdmobManager = false;
};

// What an ads_between_levels text asks for: nothing, a fixed skip count, or a range to draw from
// (kept as written, a larger first number included).
struct IntervalSetting {
    enum class Kind { None, Fixed, Range };
    Kind kind = Kind::None;
    int32_t first = 0;   // the fixed count, or the range's first number
    int32_t second = 0;  // the range's second number
    std::string error;   // set when the text is neither; names the text, e.g. "x-3" is not ...
};

class Orv_GlobalRef {
  public:
    Orv_GlobalRef() = delete;

    // Tag URLs in document order; a tag the document left null stays null.
    using TagList = std::vector<std::optional<std::string>>;

    // Process-wide state, with its value before any use.
    static inline bool ADMOB_REWARDED = false;  // the ads SDK reports an earned reward here
    static inline bool SIGNIN_FIRST_CHECK_PENDING = true;
    static inline bool PREVIOUS_SIGNIN_STATE = false;
    static inline std::optional<std::string> SOCIAL_MEDIA_IMAGE;  // a sprite name
    static inline bool PlayRewardTimerStarted = false;
    static inline bool PlayTimerActive = false;
    // Filled at the first read after a document arrived, then kept for the process.
    static inline std::optional<TagList> TAGS_REGULAR;
    static inline std::optional<TagList> TAGS_REWARD;
    static inline int32_t PLAYER_GAME_ID = 0;
    // Ad opportunities skipped between two ads; 0 or less lets every one through.
    static inline int32_t AD_INTERVAL = 0;
    static inline int32_t current_interval_index = -1;

    // Raised when the provider may use the ads SDK; the ad player creates its manager once.
    static inline engine::Event<> admobManagerNeeded;

    static std::optional<Nembra::OrvDigital::Game> GDD_GAME();
    static std::optional<std::vector<Nembra::OrvDigital::Score>> GDD_SCOREBOARD();
    static std::optional<std::vector<Nembra::OrvDigital::TagRegular>> GDD_TAGS_REGULAR();
    static std::optional<std::vector<Nembra::OrvDigital::TagReward>> GDD_TAGS_REWARD();

    static std::optional<bool> FLAG_AD_VOLUME();
    // The reward for the trigger; 0 for a value outside REWARD_TRIGGER.
    static std::optional<int32_t> GetRewardTriggerAmount(REWARD_TRIGGER _type);
    // Chosen afresh on each read; logs its line and, for the ads SDK, raises admobManagerNeeded.
    static std::optional<AdProvider> AD_PROVIDER();
    static std::optional<TagList> TagsRegular();
    static std::optional<TagList> TagsReward();
    static std::optional<std::string> SOCIAL_MEDIA_TEXT();
    static std::optional<std::string> EXCHANGE_COINS_LINK();
    static std::optional<std::string> EXCHANGE_COINS_TEXT();
    static std::optional<std::string> RATE_US_LINK();
    static std::optional<bool> DisplayLoyaltyBtn();

    // One read per ad opportunity: false while opportunities are being skipped, then true once
    // and the countdown starts over.
    static bool AD_INTERVAL_COMPLETE();

    // Sets up the interval from the stored game entry (run after each stored document): a range
    // is drawn anew and the countdown restarts. Throws std::runtime_error on a text that is no
    // number or range, leaving AD_INTERVAL 0 and the countdown as it was. Does nothing before a
    // document with a game entry is stored.
    static void InitLoyalty();

    // The decisions without the state, for tools that only show them.
    static ProviderChoice ChooseProvider(int32_t flagAdmob);
    static IntervalSetting ParseInterval(const std::optional<std::string>& text);

    // The range draw has a generator of its own, seeded from the OS: drawing from the game's
    // generator would make seeded play depend on when a network answer arrives.
    static void SeedIntervalRandom(uint64_t seed);

    // Back to the state before first use (tag caches too); listeners of admobManagerNeeded stay.
    static void ResetStatics();
};
