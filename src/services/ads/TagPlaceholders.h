// Fills an ad tag URL's placeholders, matched exactly and case-sensitively in this order:
// {UA} (already URL-escaped, inserted as it is), {IP}, {CB} (one number for every occurrence),
// {ADVERTISERID}; the address and the id are percent-encoded, as values in a URL must be. Only
// the tag's own text is searched: a value that holds a placeholder's name is inserted as it is.
#pragma once
#include <string>
#include <string_view>

namespace Nembra::OrvDigital {

struct TagValues {
    std::string userAgent;
    std::string ip;
    std::string cacheBuster;
    std::string advertisingId;
};

struct FilledTag {
    std::string url;
    bool ua = false, ip = false, cb = false, advertisingId = false;  // which ones were present
};

FilledTag FillTagPlaceholders(std::string_view tag, const TagValues& values);

}  // namespace Nembra::OrvDigital
