/*
 * Fills a row's two labels, turning the name and the score into display text through static
 * helpers that need no row.
 */
#include "services/leaderboard/LeaderboardEntry.h"

#include <charconv>
#include <cmath>

#include "platform/ui/Text.h"
#include "platform/ui/Utf8.h"
#include "services/leaderboard/NameText.h"

namespace Nembra::OrvDigital {

void LeaderboardEntry::init(const std::string& playerName, double playerScore) {
    if (engine::Text* t = pname.Get()) t->text = ShownName(playerName);
    if (engine::Text* t = pscore.Get()) t->text = ScoreText(playerScore);
}

std::string LeaderboardEntry::ShownName(const std::string& name) {
    // Any name the backend holds is shown, but only as well-formed text.
    const std::string clean = engine::Utf8::Sanitize(name);
    // Twelve plain letters pass whole; thirteen become the first twelve plus the dots.
    if (NameText::Utf16Length(clean) <= kShownNameUnits) return clean;
    return NameText::CutToUtf16(clean, kShownNameUnits) + "...";
}

std::string LeaderboardEntry::ScoreText(double score) {
    if (std::isnan(score)) return "NaN";
    if (std::isinf(score)) return score > 0 ? "Infinity" : "-Infinity";
    // The shortest form of a double fits in 32 characters; to_chars writes no terminator, so the
    // string is built from the range.
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, score);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

}  // namespace Nembra::OrvDigital
