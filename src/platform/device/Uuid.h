// Random identifiers in the UUID version 4 form, drawn from the OS's entropy so that they never
// follow the game's seeded sequence.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class Uuid {
  public:
    // 36 characters, lower-case hex: xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx, y one of 8, 9, a, b.
    static std::string NewV4();
    // True for text in exactly that form (either case), as NewV4 makes it.
    static bool IsV4(std::string_view text);
    // FNV-1a over the text: a 32-bit seed from an identifier.
    static uint32_t Hash32(std::string_view text);
};

}  // namespace engine
