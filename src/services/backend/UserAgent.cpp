// The ad servers read the user agent back out of a query string, so every character that could
// end or split a parameter there is escaped; parentheses are escaped last, in a pass of their own,
// so the log shows when a release or version brought them in.
#include "services/backend/UserAgent.h"

#include "platform/core/Log.h"
#include "platform/device/Device.h"

namespace Nembra::OrvDigital {
namespace {

constexpr std::string_view kEscaped = "@&;:<>=?'/\\!#%+$,{}|^[]\"`";

void ReplaceAll(std::string& text, char from, std::string_view to) {
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        if (c == from)
            out += to;
        else
            out += c;
    }
    text = std::move(out);
}

}  // namespace

std::string UserAgent::Compose(std::string_view versionName, std::string_view release) {
    std::string text = "Tumbleguard/";
    text += versionName;
    text += " (Linux; Android ";
    text += release;
    text += ") ExoPlayerLib/F2.11";
    return text;
}

std::string UserAgent::Escape(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == ' ') {
            out += '+';
        } else if (byte < 0x20 || byte > 0x7E || kEscaped.find(c) != std::string_view::npos) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

const std::string& UserAgent::Get() {
    if (!cached_.empty()) return cached_;
    std::string text = Escape(Compose(engine::Device::appVersionName, engine::Device::osRelease));
    engine::Log::Info("user agent: " + text);
    if (text.find('(') != std::string::npos) {
        engine::Log::Info("user agent: contains (");
        ReplaceAll(text, '(', "%28");
    }
    if (text.find(')') != std::string::npos) {
        engine::Log::Info("user agent: contains )");
        ReplaceAll(text, ')', "%29");
    }
    cached_ = std::move(text);
    return cached_;
}

void UserAgent::ResetForTests() {
    cached_.clear();
}

}  // namespace Nembra::OrvDigital
