/*
 * Checks a configuration document read from a file and summarises how its provider, ad tags and ad
 * interval are understood. RunConfigCheck reads, parses and checks the shape before it builds a
 * GlobalGameData, then has Orv_GlobalRef interpret the first game's fields. The first problem ends
 * the run with one error line; the helpers above it word that line and the summary.
 */
#include "services/backend/ConfigCheck.h"

#include "platform/json/Json.h"
#include "services/backend/GlobalGameData.h"
#include "services/backend/JsonFields.h"
#include "services/backend/Orv_GlobalRef.h"

namespace Nembra::OrvDigital {
namespace {

using engine::Json;

// A JSON Pointer token: "~" and "/" inside a key are escaped.
std::string PointerToken(const std::string& key) {
    // One pass over the input keeps an added "~" from being escaped again: "a/b~c" becomes
    // "a~1b~0c".
    std::string token;
    for (char c : key) {
        if (c == '~')
            token += "~0";
        else if (c == '/')
            token += "~1";
        else
            token += c;
    }
    return token;
}

// Where the game list's first entry sits: the records are read from an array's elements or an
// object's member values alike.
std::string FirstGamePlace(const Json& games) {
    // begin() needs a non-empty object, so call this only after MissingGame has returned empty. A
    // first key "a/b" gives "/game/a~1b".
    if (games.is_object()) return "/game/" + PointerToken(games.begin().key());
    return "/game/0";
}

// Why the document has no game entry to read, or empty when it has one.
std::string MissingGame(const Json& root) {
    const Json* games = JsonFields::Find(root, "game");
    if (!games) return "missing, a document needs one game";
    // Tested before empty(), so a null or a string is reported by its type and not as an empty
    // list.
    if (!games->is_structured())
        return std::string("a ") + games->type_name() + ", a document needs a list with one game";
    if (games->empty()) return "empty list, a document needs one game";
    return {};
}

std::string IntervalText(const IntervalSetting& setting) {
    switch (setting.kind) {
        case IntervalSetting::Kind::Fixed:
            return "fixed " + std::to_string(setting.first);
        case IntervalSetting::Kind::Range:
            // Reversed bounds are accepted and shown both ways: 5 and 2 give "range 5..2 (drawn as
            // 2..5)".
            return "range " + std::to_string(setting.first) + ".." + std::to_string(setting.second) +
                   (setting.first > setting.second ? " (drawn as " + std::to_string(setting.second) + ".." +
                                                         std::to_string(setting.first) + ")"
                                                   : "");
        case IntervalSetting::Kind::None:
            break;
    }
    return "none (every opportunity may show an ad)";
}

template <class Tag>
std::string TagLines(const char* name, const std::vector<Tag>& tags) {
    std::string text = std::string(name) + ": " + std::to_string(tags.size()) + "\n";
    // A null tag still gets its own line, so the lines match the count in the heading.
    for (const Tag& tag : tags) text += "  " + (tag.tag ? *tag.tag : std::string("(null)")) + "\n";
    return text;
}

}  // namespace

int RunConfigCheck(const std::filesystem::path& file, std::string* out, std::string* err) {
    const std::string source = file.string();
    // Returns the exit value 1, so each check can report and leave in one statement; err may be
    // null.
    auto fail = [&](const std::string& line) {
        if (err) *err = line;
        return 1;
    };
    std::string readError;
    const std::optional<std::string> text = engine::ReadTextFile(file, &readError, kMaxConfigFileBytes);
    if (!text) return fail(readError);
    const engine::JsonParseResult parsed = engine::ParseJson(*text, source);
    if (!parsed.value) return fail(parsed.error);
    const Json& root = *parsed.value;
    if (!root.is_object()) return fail(source + ": /: a document is an object, found " + root.type_name());
    if (const std::string why = MissingGame(root); !why.empty()) return fail(source + ": /game: " + why);

    const GlobalGameData document(root);
    // front() needs a game entry, as does the dereferenced Find below; the MissingGame check has
    // to stay ahead of both.
    const Game& game = document.game.front();
    const IntervalSetting interval = Orv_GlobalRef::ParseInterval(game.ads_between_levels);
    if (!interval.error.empty())
        return fail(source + ": " + FirstGamePlace(*JsonFields::Find(root, "game")) +
                    "/ads_between_levels: " + interval.error);

    const ProviderChoice provider = Orv_GlobalRef::ChooseProvider(game.flag_admob);
    // Indexed by the provider enum's numeric value, so the order here must follow the enum.
    static const char* const kProviderNames[] = {"IMA", "ADMOB", "RANDOM"};
    // Written only after every check has passed, so a failed run leaves *out untouched.
    if (out) {
        *out = "document: " + document.ToString() + "\n";
        *out += "provider: " + std::string(kProviderNames[static_cast<int>(provider.provider)]) +
                " (logged as \"ad provider: " + std::string(provider.logName) + "\")\n";
        *out += TagLines("tags_regular", document.tags_regular);
        *out += TagLines("tags_reward", document.tags_reward);
        *out += "interval: " + IntervalText(interval) + "\n";
    }
    return 0;
}

}  // namespace Nembra::OrvDigital
