// Checks of the text the clients send: integers, names and bounded free text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace dev_backend {

// Decimal text with an optional leading '-', nothing else around it, within the type's range.
std::optional<std::int32_t> ParseInt32(std::string_view text);
std::optional<std::int64_t> ParseInt64(std::string_view text);

// Code points of well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF); nullopt
// when the bytes are not UTF-8.
std::optional<std::size_t> Utf8CodePoints(std::string_view text);

}  // namespace dev_backend
