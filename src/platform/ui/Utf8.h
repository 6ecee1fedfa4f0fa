// UTF-8 helpers for text fields: code points are what a player sees as characters, so limits
// and deletion work on them, never on bytes.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Utf8 {
  public:
    // Code points of `text`; malformed sequences (stray continuation bytes, overlong forms,
    // surrogates, values past U+10FFFF, truncated tails) are skipped byte by byte.
    static std::vector<char32_t> Decode(std::string_view text);
    // Number of code points Decode would return.
    static int Count(std::string_view text);
    // Appends `cp`; returns false (and appends nothing) for a surrogate or a value past U+10FFFF.
    static bool Append(std::string& out, char32_t cp);
    // Removes the last code point; false if `text` was empty.
    static bool PopBack(std::string& text);
    // The first `count` code points of `text` (malformed bytes dropped).
    static std::string Truncate(std::string_view text, int count);
    // `text` with malformed sequences dropped.
    static std::string Sanitize(std::string_view text);
    static bool IsValidCodePoint(char32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }
};

}  // namespace engine
