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

// Reads the whole file as bytes. On failure returns nullopt and, if error is given,
// sets it to "<path>: <reason>".
std::optional<std::string> ReadTextFile(const std::filesystem::path& file, std::string* error);

}  // namespace engine
