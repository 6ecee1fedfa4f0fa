// JSON type used across the engine, plus parsing and file reading that report faults
// as "source:line:column: message" instead of throwing.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Ordered so files written back keep the author's key order.
using Json = nlohmann::ordered_json;

struct JsonParseResult {
    std::optional<Json> value;
    std::string error;  // empty on success
};

// Never throws. Nesting deeper than 512 levels is refused, so a hostile file cannot
// exhaust the stack in later recursive copies or dumps.
JsonParseResult ParseJson(std::string_view text, std::string_view sourceName);

// Data and save files are small; a larger one is damage (or hostile) and is refused rather
// than read into memory whole.
inline constexpr size_t kMaxTextFileBytes = size_t{64} << 20;

// Reads the whole file as bytes, at most maxBytes of them. On failure returns nullopt and, if
// error is given, sets it to "<path>: <reason>".
std::optional<std::string> ReadTextFile(const std::filesystem::path& file, std::string* error,
                                        size_t maxBytes = kMaxTextFileBytes);

}  // namespace engine
