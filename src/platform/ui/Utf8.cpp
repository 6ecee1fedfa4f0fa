// Strict UTF-8 decoding (RFC 3629) so bad bytes from a backend or keyboard never reach a label.
#include "platform/ui/Utf8.h"

namespace engine {

namespace {

// Length of the well-formed sequence at `i` and its code point, or 0 when malformed.
size_t Utf8SeqAt(std::string_view s, size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t len = 0;
    // Smallest code point that needs this length. C0 80 decodes to 0, below 0x80, so it is
    // rejected as overlong.
    char32_t minimum = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        minimum = 0x10000;
    } else {
        // A continuation byte (80 to BF) or F8 and above cannot start a sequence.
        return 0;
    }
    // Checked before the loop, which would otherwise read past the end on a cut-off tail.
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < minimum || !Utf8::IsValidCodePoint(cp)) return 0;
    return len;
}

}  // namespace

std::vector<char32_t> Utf8::Decode(std::string_view text) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const size_t len = Utf8SeqAt(text, i, cp);
        if (len == 0) {
            // Skipping just one byte keeps a good character after a broken lead: E2 41 still
            // yields "A".
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

// Walks exactly as Decode does, without building the vector; the two must skip alike to agree.
int Utf8::Count(std::string_view text) {
    int n = 0;
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const size_t len = Utf8SeqAt(text, i, cp);
        if (len == 0) {
            ++i;
            continue;
        }
        ++n;
        i += len;
    }
    return n;
}

bool Utf8::Append(std::string& out, char32_t cp) {
    if (!IsValidCodePoint(cp)) return false;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // The reverse of the decoder's shifts: 0x20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return true;
}

bool Utf8::PopBack(std::string& text) {
    if (text.empty()) return false;
    // Step back over continuation bytes to the lead byte (at most three of them).
    size_t start = text.size() - 1;
    for (int k = 0; k < 3 && start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80; ++k)
        --start;
    char32_t cp = 0;
    // The sequence must end exactly at the text's end. For "A" plus a stray 80, start lands on "A"
    // with length 1 against 2 bytes, so only the stray byte goes.
    if (Utf8SeqAt(text, start, cp) != text.size() - start)
        start = text.size() - 1;  // malformed tail: one byte
    text.erase(start);
    return true;
}

std::string Utf8::Truncate(std::string_view text, int count) {
    std::string out;
    int n = 0;
    // A zero or negative count gives an empty string.
    for (size_t i = 0; i < text.size() && n < count;) {
        char32_t cp = 0;
        const size_t len = Utf8SeqAt(text, i, cp);
        if (len == 0) {
            ++i;
            continue;
        }
        out.append(text.substr(i, len));
        ++n;
        i += len;
    }
    return out;
}

std::string Utf8::Sanitize(std::string_view text) {
    // A code point takes at least one byte, so the byte length is limit enough and only malformed
    // bytes drop out.
    return Truncate(text, static_cast<int>(text.size()));
}

}  // namespace engine
