// The reading rules every configuration record shares. A record never fails on a missing or
// mistyped key: it falls back to its default, so one odd field cannot cost the whole document.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/Json.h"

namespace Nembra::OrvDigital {

class JsonFields {
  public:
    // Every list a document can set is bounded; entries past this are ignored with one warning.
    static constexpr size_t kMaxListEntries = 1000;

    // The member under key, or null when the node is no object or lacks the key.
    static const engine::Json* Find(const engine::Json& node, std::string_view key);

    // A string's contents or a number's decimal text; null when missing, JSON null, or of
    // another type (a bool reads as "true" or "false").
    static std::optional<std::string> Text(const engine::Json& node, std::string_view key);
    static std::optional<std::string> TextOf(const engine::Json& value);

    // A number truncated toward zero and saturated to int32; a string holding a number is read
    // as that number; any other value gives 0. Missing or JSON null gives the fallback.
    static int32_t Int32(const engine::Json& node, std::string_view key, int32_t fallback = 0);
    static int32_t Int32Of(const engine::Json& value);

    // The elements of an array, or the member values of an object in document order; anything
    // else gives none. path names the list in the warning a too long list logs.
    static std::vector<const engine::Json*> Elements(const engine::Json* value, std::string_view path);

    // One record per element of the list under key.
    template <class Record>
    static std::vector<Record> List(const engine::Json& node, std::string_view key, std::string_view path) {
        std::vector<Record> records;
        for (const engine::Json* element : Elements(Find(node, key), path)) records.emplace_back(*element);
        return records;
    }

    // How a text field prints in a record's text form: a null prints as nothing.
    static const std::string& Printed(const std::optional<std::string>& text);

    // "null" for no text, the text quoted otherwise: for messages that must show what was there.
    static std::string Quoted(const std::optional<std::string>& text);
};

}  // namespace Nembra::OrvDigital
