/*
 * Validates client text strictly, answering nullopt instead of a partial result. The integer
 * parsers share one template, and the UTF-8 counter decodes each sequence in order to check it.
 */
#include "dev_backend/FormFields.h"

#include <charconv>

namespace dev_backend {

namespace {

template <typename T>
std::optional<T> ParseDecimal(std::string_view text) {
    // from_chars takes a leading '-' but no '+' and no spaces, which is the form we want.
    if (text.empty()) return std::nullopt;
    T value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // "12x" stops before the end and "2147483648" overflows 32 bits; both are refused.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::int32_t> ParseInt32(std::string_view text) {
    return ParseDecimal<std::int32_t>(text);
}

std::optional<std::int64_t> ParseInt64(std::string_view text) {
    return ParseDecimal<std::int64_t>(text);
}

std::optional<std::size_t> Utf8CodePoints(std::string_view text) {
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length;
        char32_t cp;
        if (lead < 0x80) {
            length = 1;
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            cp = lead & 0x07;
        } else {
            return std::nullopt;
        }
        // Checked before the continuation bytes are read, so a sequence cut off at the end cannot
        // cause a read past the text.
        if (i + length > text.size()) return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            // Each continuation byte adds six bits: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 =
            // 0xE9, one code point.
            cp = (cp << 6) | (next & 0x3F);
        }
        // Smallest value that needs each length, indexed by length: C0 80 decodes to 0, below
        // 0x80, and is refused as overlong.
        static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kShortest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        i += length;
        ++count;
    }
    return count;
}

}  // namespace dev_backend
