/*
 * Keeps exact key rules in a map and numbered families in a list; lookup tries the exact names
 * first, so one overrides a family that would also match.
 */
#include "platform/storage/PrefsSchema.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace engine {
namespace {

bool IsDecimalIndex(std::string_view text) {
    // The cast matters because isdigit is undefined for negative char values.
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

PrefsSchema& PrefsSchema::Int(std::string key, int min, int max) {
    keys_[std::move(key)] = PrefRule{PrefType::Int, min, max};
    return *this;
}

PrefsSchema& PrefsSchema::String(std::string key) {
    keys_[std::move(key)] = PrefRule{PrefType::String};
    return *this;
}

PrefsSchema& PrefsSchema::NumberedInt(std::string prefix, int min, int max) {
    numbered_.emplace_back(std::move(prefix), PrefRule{PrefType::Int, min, max});
    return *this;
}

std::optional<PrefRule> PrefsSchema::Find(std::string_view key) const {
    if (const auto it = keys_.find(key); it != keys_.end()) return it->second;
    // Families are tried in declaration order and the first match wins. With prefix
    // "ITEMUNLOCKED", "ITEMUNLOCKED12" leaves "12" and matches; the bare prefix does not.
    for (const auto& [prefix, rule] : numbered_) {
        if (key.size() > prefix.size() && key.substr(0, prefix.size()) == prefix &&
            IsDecimalIndex(key.substr(prefix.size())))
            return rule;
    }
    return std::nullopt;
}

}  // namespace engine
