// The user-agent text the ad servers receive in their tag URLs: the game's name and version, the
// OS release and the player library's mark, URL-escaped. Built once per process.
#pragma once
#include <string>
#include <string_view>

namespace Nembra::OrvDigital {

class UserAgent {
  public:
    // The escaped text; built (and logged) on the first call, the same text on every later one.
    static const std::string& Get();

    // "Tumbleguard/<version> (Linux; Android <release>) ExoPlayerLib/F2.11", unescaped.
    static std::string Compose(std::string_view versionName, std::string_view release);
    // Space becomes '+'; bytes outside 0x20..0x7E and the URL-special characters become
    // "%" and two lower-case hex digits. Parentheses stay as they are.
    static std::string Escape(std::string_view text);

    static void ResetForTests();

  private:
    static inline std::string cached_;
};

}  // namespace Nembra::OrvDigital
