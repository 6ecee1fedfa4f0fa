// Version 4 identifiers: 122 random bits from std::random_device, the version and variant bits set.
#include "platform/device/Uuid.h"

#include <array>
#include <cctype>
#include <random>

namespace engine {
namespace {

constexpr size_t kTextLength = 36;

// Indexes into the 36-character text. NewV4 places the same dashes by byte index instead: before
// bytes 4, 6, 8 and 10, which is text positions 8, 13, 18 and 23.
bool IsDashAt(size_t i) {
    return i == 8 || i == 13 || i == 18 || i == 23;
}

}  // namespace

std::string Uuid::NewV4() {
    std::random_device entropy;
    std::array<uint8_t, 16> bytes{};
    for (size_t i = 0; i < bytes.size(); i += 4) {
        const uint32_t word = entropy();
        // One 32-bit draw fills four bytes, lowest first.
        for (size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<uint8_t>(word >> (8 * k));
    }
    // Keeps the low four bits: 0xAB becomes 0x4B, so the digit at text position 14 is 4.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    // Keeps the low six bits: 0xFF becomes 0xBF and 0x00 becomes 0x80, so position 19 reads 8, 9,
    // a or b.
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(kTextLength);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0F];
    }
    return text;
}

bool Uuid::IsV4(std::string_view text) {
    if (text.size() != kTextLength) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        // std::isxdigit is undefined for negative values, which a plain char can hold.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (IsDashAt(i) ? c != '-' : !std::isxdigit(c)) return false;
    }
    // The length check above keeps positions 14 and 19 in range.
    const char variant = static_cast<char>(std::tolower(static_cast<unsigned char>(text[19])));
    return text[14] == '4' && (variant == '8' || variant == '9' || variant == 'a' || variant == 'b');
}

uint32_t Uuid::Hash32(std::string_view text) {
    // Empty text returns this starting value unchanged. The multiplication wraps modulo 2^32.
    uint32_t hash = 2166136261u;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

}  // namespace engine
