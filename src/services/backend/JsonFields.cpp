#include "services/backend/JsonFields.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/SafeInt.h"
#include "platform/core/TextTrim.h"

namespace Nembra::OrvDigital {
namespace {

using engine::Json;

// from_chars leaves the value alone when it is past double's reach: a negative exponent made it
// too small (zero), anything else too large.
double PastDoubleRange(std::string_view digits) {
    const size_t e = digits.find_first_of("eE");
    const bool tiny = e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-';
    return tiny ? 0.0 : HUGE_VAL;
}

// A decimal number with an optional sign and exponent, white space around it allowed. Words that
// from_chars would take ("inf", "nan") and hex are refused: they are no number a backend writes.
std::optional<double> NumberInText(std::string_view text) {
    text = engine::TrimSpace(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.'))
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range)
        value = PastDoubleRange(text);
    else if (ec != std::errc())
        return std::nullopt;
    return negative ? -value : value;
}

// Whole floats print without a fraction, so 3.0 reads as the text 3 as an integer would.
std::string DecimalText(const Json& number) {
    if (number.is_number_integer()) return number.dump();
    const double v = number.get<double>();
    if (std::trunc(v) == v && std::abs(v) < 1e15) return std::to_string(static_cast<int64_t>(v));
    return number.dump();
}

}  // namespace

const Json* JsonFields::Find(const Json& node, std::string_view key) {
    if (!node.is_object()) return nullptr;
    const auto it = node.find(std::string(key));
    return it == node.end() ? nullptr : &*it;
}

std::optional<std::string> JsonFields::TextOf(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return DecimalText(value);
    if (value.is_boolean()) return value.dump();
    return std::nullopt;
}

std::optional<std::string> JsonFields::Text(const Json& node, std::string_view key) {
    const Json* value = Find(node, key);
    return value ? TextOf(*value) : std::nullopt;
}

int32_t JsonFields::Int32Of(const Json& value) {
    if (value.is_number_unsigned()) {
        const uint64_t v = value.get<uint64_t>();
        return v > uint64_t{INT32_MAX} ? INT32_MAX : static_cast<int32_t>(v);
    }
    if (value.is_number_integer()) return engine::SaturatingNarrow(value.get<int64_t>());
    if (value.is_number_float()) return engine::SaturatingTrunc(value.get<double>());
    if (value.is_string()) {
        const std::optional<double> number = NumberInText(value.get_ref<const std::string&>());
        return number ? engine::SaturatingTrunc(*number) : 0;
    }
    return 0;
}

int32_t JsonFields::Int32(const Json& node, std::string_view key, int32_t fallback) {
    const Json* value = Find(node, key);
    if (!value || value->is_null()) return fallback;
    return Int32Of(*value);
}

std::vector<const Json*> JsonFields::Elements(const Json* value, std::string_view path) {
    std::vector<const Json*> elements;
    if (!value || !value->is_structured()) return elements;
    if (value->size() > kMaxListEntries)
        engine::Log::Warning(std::string(path) + ": " + std::to_string(value->size()) +
                             " entries, reading the first " + std::to_string(kMaxListEntries));
    for (const Json& element : *value) {
        if (elements.size() == kMaxListEntries) break;
        elements.push_back(&element);
    }
    return elements;
}

const std::string& JsonFields::Printed(const std::optional<std::string>& text) {
    static const std::string nothing;
    return text ? *text : nothing;
}

std::string JsonFields::Quoted(const std::optional<std::string>& text) {
    // Parsed texts are valid UTF-8, but a message must never throw over one that is not.
    return text ? Json(*text).dump(-1, ' ', false, Json::error_handler_t::replace) : "null";
}

}  // namespace Nembra::OrvDigital
