// One pass over the tag as it came: a value is written out and never read again, so a value
// holding a placeholder's text (a hostile user agent with "{CB}" in it) stays that text.
#include "services/ads/TagPlaceholders.h"

#include <array>

#include "platform/net/Http.h"

namespace Nembra::OrvDigital {

FilledTag FillTagPlaceholders(std::string_view tag, const TagValues& values) {
    FilledTag out;
    struct Placeholder {
        std::string_view name;
        std::string value;
        bool* present;
    };
    const std::array<Placeholder, 4> placeholders{{
        {"{UA}", values.userAgent, &out.ua},
        {"{IP}", engine::Http::UrlEncode(values.ip), &out.ip},
        {"{CB}", engine::Http::UrlEncode(values.cacheBuster), &out.cb},
        {"{ADVERTISERID}", engine::Http::UrlEncode(values.advertisingId), &out.advertisingId},
    }};
    out.url.reserve(tag.size());
    size_t i = 0;
    while (i < tag.size()) {
        const Placeholder* match = nullptr;
        if (tag[i] == '{') {
            for (const Placeholder& p : placeholders)
                if (tag.substr(i, p.name.size()) == p.name) match = &p;
        }
        if (!match) {
            out.url += tag[i++];
            continue;
        }
        out.url += match->value;
        *match->present = true;
        i += match->name.size();
    }
    return out;
}

}  // namespace Nembra::OrvDigital
