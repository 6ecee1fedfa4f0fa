// Player names as the leaderboard measures them: in UTF-16 units, as the backend's other
// clients count, so "three characters" means the same on every device.
#pragma once
#include <string>
#include <string_view>

namespace Nembra::OrvDigital {

class NameText {
  public:
    // UTF-16 units of `text` (a character past U+FFFF counts two); malformed bytes count none.
    static int Utf16Length(std::string_view text);
    // The longest start of `text` within `units` UTF-16 units. A character that would not fit
    // whole is left out, so a cut never splits a surrogate pair into half an emoji.
    static std::string CutToUtf16(std::string_view text, int units);
    // A letter or a digit of any script (the C library's Unicode tables); ASCII only where the
    // system has no UTF-8 locale.
    static bool IsLetterOrDigit(char32_t cp);
};

}  // namespace Nembra::OrvDigital
