// White space cut from both ends of a text, as files and server answers are read.
#pragma once
#include <string_view>

namespace engine {

inline std::string_view TrimSpace(std::string_view text) {
    constexpr std::string_view kSpace = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace engine
