/*
 * Turns the document in GameDataStore into answers for the ad code. Readers start from
 * DocumentWithGame, mostly by way of GDD_GAME, and pass its absence on as nullopt. Flags, links
 * and texts are looked up on each call, while the tag lists are cached in static members and
 * outlive a replaced document until ResetStatics. InitLoyalty needs a stored document: it raises
 * the provider event, parses the interval text and sets AD_INTERVAL and current_interval_index,
 * which AD_INTERVAL_COMPLETE then counts down.
 */
#include "services/backend/Orv_GlobalRef.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <random>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/core/TextTrim.h"
#include "services/backend/GameDataStore.h"
#include "services/backend/JsonFields.h"

using Nembra::OrvDigital::Game;
using Nembra::OrvDigital::GameDataStore;
using Nembra::OrvDigital::GlobalGameData;
using Nembra::OrvDigital::JsonFields;

namespace {

// The stored document, if it has the game entry every reader needs. Holding the pointer keeps
// the document alive while it is read, even if a new one is stored meanwhile.
std::shared_ptr<const GlobalGameData> DocumentWithGame() {
    // The pointer is copied once and then tested, so the check and the caller's reads concern the
    // same document.
    std::shared_ptr<const GlobalGameData> document = GameDataStore::current;
    if (!document || document->game.empty()) return nullptr;
    return document;
}

std::optional<std::string> TextOrEmpty(const std::optional<std::string>& text) {
    return text.value_or("");
}

// The member pointer selects which list to read, so both tag kinds share this code; each entry
// only needs a tag field.
template <class Tags>
std::optional<Orv_GlobalRef::TagList> CachedTags(std::optional<Orv_GlobalRef::TagList>& cache,
                                                 const Tags GlobalGameData::*list) {
    // An empty list is cached like a full one, because the optional is set either way. Without a
    // document nothing is cached, so a later call tries again.
    if (cache) return cache;
    const std::shared_ptr<const GlobalGameData> document = DocumentWithGame();
    if (!document) return std::nullopt;
    Orv_GlobalRef::TagList tags;
    for (const auto& entry : (*document).*list) tags.push_back(entry.tag);
    cache = std::move(tags);
    return cache;
}

enum class IntegerRead { Ok, NotANumber, OutOfRange };

// A decimal integer with white space around it and an optional sign.
IntegerRead ReadInteger(std::string_view text, int32_t& value) {
    text = engine::TrimSpace(text);
    // from_chars accepts a minus but no plus, so the plus is removed by hand. The check below then
    // refuses "+-5", which would otherwise read as -5.
    bool plus = !text.empty() && text.front() == '+';
    if (plus) text.remove_prefix(1);
    if (text.empty() || (plus && text.front() == '-')) return IntegerRead::NotANumber;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out of range is reported only if the digits run to the end of the text: 99999999999 is too
    // large, while 99999999999x is not a number.
    if (ec == std::errc::result_out_of_range && end == text.data() + text.size())
        return IntegerRead::OutOfRange;
    if (ec != std::errc() || end != text.data() + text.size()) return IntegerRead::NotANumber;
    return IntegerRead::Ok;
}

// The generator is built at the first draw or seed call, so a seed set before the first draw is
// not overwritten later.
std::mt19937_64& IntervalRandom() {
    static std::mt19937_64 generator{std::random_device{}()};
    return generator;
}

// Both ends can be drawn: 2 and 5 give 2, 3, 4 or 5. Ordering them also meets the distribution's
// precondition that its lower bound is not above its upper one.
int32_t DrawInterval(int32_t first, int32_t second) {
    // A range written backwards is meant as the same range.
    std::uniform_int_distribution<int32_t> draw(std::min(first, second), std::max(first, second));
    return draw(IntervalRandom());
}

}  // namespace

// Returns a copy, so the caller's record stays valid after the document is replaced.
std::optional<Game> Orv_GlobalRef::GDD_GAME() {
    const auto document = DocumentWithGame();
    if (!document) return std::nullopt;
    return document->game.front();
}

std::optional<std::vector<Nembra::OrvDigital::Score>> Orv_GlobalRef::GDD_SCOREBOARD() {
    const auto document = DocumentWithGame();
    if (!document) return std::nullopt;
    return document->score;
}

std::optional<std::vector<Nembra::OrvDigital::TagRegular>> Orv_GlobalRef::GDD_TAGS_REGULAR() {
    const auto document = DocumentWithGame();
    if (!document) return std::nullopt;
    return document->tags_regular;
}

std::optional<std::vector<Nembra::OrvDigital::TagReward>> Orv_GlobalRef::GDD_TAGS_REWARD() {
    const auto document = DocumentWithGame();
    if (!document) return std::nullopt;
    return document->tags_reward;
}

// Only 1 means on; a missing key reads as 0 and gives false, which differs from nullopt for no
// document.
std::optional<bool> Orv_GlobalRef::FLAG_AD_VOLUME() {
    const auto game = GDD_GAME();
    if (!game) return std::nullopt;
    return game->flag_ad_volume == 1;
}

std::optional<int32_t> Orv_GlobalRef::GetRewardTriggerAmount(REWARD_TRIGGER _type) {
    const auto game = GDD_GAME();
    if (!game) return std::nullopt;
    switch (_type) {
        case REWARD_TRIGGER::PLAYTIME:
            return game->reward_timer;
        case REWARD_TRIGGER::HIGHSCORE:
            return game->reward_highscore;
    }
    // Both members return above, so only a value cast into the enum gets here.
    return 0;
}

ProviderChoice Orv_GlobalRef::ChooseProvider(int32_t flagAdmob) {
    switch (flagAdmob) {
        case 2:
            return {AdProvider::RANDOM, "RANDOM", true};
        case 1:
            return {AdProvider::ADMOB, "ADMOB", true};
        case 0:
            return {AdProvider::IMA, "IMA", false};
        // Behaves like 0, but the log name tells an unexpected flag, such as 7, from a real 0.
        default:
            return {AdProvider::IMA, "IMA(default)", false};
    }
}

// RANDOM is returned as it is; no provider is drawn here. Because each call can raise the event,
// listeners must cope with repeats.
std::optional<AdProvider> Orv_GlobalRef::AD_PROVIDER() {
    const auto game = GDD_GAME();
    if (!game) return std::nullopt;
    const ProviderChoice choice = ChooseProvider(game->flag_admob);
    engine::Log::Info("ad provider: " + std::string(choice.logName));
    if (choice.needsAdmobManager) admobManagerNeeded.Invoke();
    return choice.provider;
}

std::optional<Orv_GlobalRef::TagList> Orv_GlobalRef::TagsRegular() {
    return CachedTags(TAGS_REGULAR, &GlobalGameData::tags_regular);
}

std::optional<Orv_GlobalRef::TagList> Orv_GlobalRef::TagsReward() {
    return CachedTags(TAGS_REWARD, &GlobalGameData::tags_reward);
}

std::optional<std::string> Orv_GlobalRef::SOCIAL_MEDIA_TEXT() {
    const auto game = GDD_GAME();
    if (!game) return std::nullopt;
    return TextOrEmpty(game->social_media_text);
}

std::optional<std::string> Orv_GlobalRef::EXCHANGE_COINS_LINK() {
    const auto game = GDD_GAME();
    if (!game) return std::nullopt;
    return TextOrEmpty(game->android_link);
}

std::optional<std::string> Orv_GlobalRef::EXCHANGE_COINS_TEXT() {
    const auto game = GDD_GAME();
    if (!game) return std::nullopt;
    return TextOrEmpty(game->android_text);
}

std::optional<std::string> Orv_GlobalRef::RATE_US_LINK() {
    const auto game = GDD_GAME();
    if (!game) return std::nullopt;
    return TextOrEmpty(game->google_play_link);
}

std::optional<bool> Orv_GlobalRef::DisplayLoyaltyBtn() {
    const auto game = GDD_GAME();
    if (!game) return std::nullopt;
    return game->flag_loyalty_android == 1;
}

// With AD_INTERVAL 2 and the index at 2, calls take it to 1 and 0 and return false; the third
// takes it to -1, restores 2 and returns true.
bool Orv_GlobalRef::AD_INTERVAL_COMPLETE() {
    if (AD_INTERVAL <= 0) return true;
    // The index is reset whenever it goes below zero, so it never nears the int32 limit.
    --current_interval_index;
    if (current_interval_index >= 0) return false;
    current_interval_index = AD_INTERVAL;
    return true;
}

// Only a null or empty text means no interval; one of white space alone is an error. On failure
// kind stays None, though first may already be set, as with "4-x", so callers must test error
// before using the numbers.
IntervalSetting Orv_GlobalRef::ParseInterval(const std::optional<std::string>& text) {
    IntervalSetting setting;
    if (!text || text->empty()) return setting;
    const std::string_view trimmed = engine::TrimSpace(*text);
    auto fail = [&](IntegerRead why) {
        setting.error = JsonFields::Quoted(text) + (why == IntegerRead::OutOfRange
                                                        ? " holds a number beyond the 32-bit range"
                                                        : " is not a number or a range");
        return setting;
    };
    // A hyphen always splits, so "-3" has an empty first piece and fails instead of reading as a
    // negative count. "2-5-9" gives 2 and 5.
    const size_t dash = trimmed.find('-');
    if (dash == std::string_view::npos) {
        const IntegerRead read = ReadInteger(trimmed, setting.first);
        if (read != IntegerRead::Ok) return fail(read);
        setting.kind = IntervalSetting::Kind::Fixed;
        return setting;
    }
    // Split at every hyphen; the first two pieces are the range, any further ones are ignored.
    const std::string_view rest = trimmed.substr(dash + 1);
    const std::string_view secondPiece = rest.substr(0, rest.find('-'));
    IntegerRead read = ReadInteger(trimmed.substr(0, dash), setting.first);
    if (read == IntegerRead::Ok) read = ReadInteger(secondPiece, setting.second);
    if (read != IntegerRead::Ok) return fail(read);
    setting.kind = IntervalSetting::Kind::Range;
    return setting;
}

void Orv_GlobalRef::InitLoyalty() {
    const auto game = GDD_GAME();
    if (!game) return;
    // Called for its log line and event, not its result. It precedes the parsing so that a bad
    // interval text cannot keep the event from being raised.
    AD_PROVIDER();
    // Cleared before parsing, so a throw or an absent text leaves every ad opportunity open
    // instead of keeping the previous interval.
    AD_INTERVAL = 0;
    engine::Log::Info("ad_interval from api = " + JsonFields::Printed(game->ads_between_levels));
    const IntervalSetting setting = ParseInterval(game->ads_between_levels);
    if (!setting.error.empty()) throw std::runtime_error("ads_between_levels: " + setting.error);
    switch (setting.kind) {
        case IntervalSetting::Kind::None:
            // The index can stay as it is, since AD_INTERVAL_COMPLETE does not look at it while
            // AD_INTERVAL is 0.
            return;
        case IntervalSetting::Kind::Range:
            AD_INTERVAL = DrawInterval(setting.first, setting.second);
            engine::Log::Info("ad_interval from range(" + std::to_string(setting.first) + ", " +
                              std::to_string(setting.second) + ") = " + std::to_string(AD_INTERVAL));
            break;
        case IntervalSetting::Kind::Fixed:
            AD_INTERVAL = setting.first;
            engine::Log::Info("ad_interval fixed = " + std::to_string(AD_INTERVAL));
            break;
    }
    // Starting at the full count makes the first ad wait as long as later ones.
    current_interval_index = AD_INTERVAL;
}

void Orv_GlobalRef::SeedIntervalRandom(uint64_t seed) {
    IntervalRandom().seed(seed);
}

// The stored document and the interval generator are not touched, so the document readers go on
// answering until GameDataStore::Reset is called.
void Orv_GlobalRef::ResetStatics() {
    ADMOB_REWARDED = false;
    SIGNIN_FIRST_CHECK_PENDING = true;
    PREVIOUS_SIGNIN_STATE = false;
    SOCIAL_MEDIA_IMAGE.reset();
    PlayRewardTimerStarted = false;
    PlayTimerActive = false;
    TAGS_REGULAR.reset();
    TAGS_REWARD.reset();
    PLAYER_GAME_ID = 0;
    AD_INTERVAL = 0;
    current_interval_index = -1;
}
