/*
 * Measures, cuts and classifies text by decoded code point rather than by byte, so lengths and
 * cuts follow whole characters.
 */
#include "services/leaderboard/NameText.h"

#include <clocale>
#include <cwctype>

#include "platform/ui/Utf8.h"

namespace Nembra::OrvDigital {
namespace {

int UnitsOf(char32_t cp) {
    return cp > 0xFFFF ? 2 : 1;
}

// Made once and kept for the process: the process-wide locale stays the program's own.
locale_t Utf8Classes() {
    static const locale_t classes = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return classes;
}

}  // namespace

bool NameText::IsLetterOrDigit(char32_t cp) {
    if (cp < 0x80) return (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
    if (!engine::Utf8::IsValidCodePoint(cp)) return false;
    const locale_t classes = Utf8Classes();
    // When newlocale failed, the null locale makes a non-ASCII character count as neither letter
    // nor digit.
    return classes && iswalnum_l(static_cast<wint_t>(cp), classes) != 0;
}

int NameText::Utf16Length(std::string_view text) {
    int units = 0;
    for (char32_t cp : engine::Utf8::Decode(text)) units += UnitsOf(cp);
    return units;
}

std::string NameText::CutToUtf16(std::string_view text, int units) {
    std::string out;
    int used = 0;
    for (char32_t cp : engine::Utf8::Decode(text)) {
        // Stops at the first character that does not fit instead of skipping it: "ab", an emoji
        // and "c" cut to 3 units give "ab", not "abc".
        if (used + UnitsOf(cp) > units) break;
        used += UnitsOf(cp);
        engine::Utf8::Append(out, cp);
    }
    return out;
}

}  // namespace Nembra::OrvDigital
