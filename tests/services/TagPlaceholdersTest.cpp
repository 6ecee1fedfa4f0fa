/*
 * Checks how an ad tag's placeholders are replaced by the device's values. One table drives it:
 * each row's tag and values go through FillTagPlaceholders, and both the finished URL and the four
 * flags are compared. The rows pin down that the tag is read in a single pass, that names must
 * match exactly, and that the address and the advertising id are percent-encoded while the user
 * agent goes in as given.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/ads/TagPlaceholders.h"

using Nembra::OrvDigital::FilledTag;
using Nembra::OrvDigital::FillTagPlaceholders;
using Nembra::OrvDigital::TagValues;

namespace {

struct PlaceholderCase {
    const char* name;
    std::string tag;
    TagValues values;
    std::string url;
    // True when the tag itself held that placeholder, whatever its value: in "empty values" ip is
    // true although nothing was inserted.
    bool ua, ip, cb, advertisingId;
};

TEST(TagPlaceholdersTest, FillsEveryPlaceholderOnceFromTheTagAsItCame) {
    const TagValues plain{"Mozilla%2F5.0", "203.0.113.7", "-1234", "ab-12"};
    // Two rows need a closer look. In "{IP{UA}}" only the inner {UA} is a placeholder, so "{IP"
    // and the last brace stay around the agent. In the row whose values name placeholders, the
    // agent's {CB} and {IP} stay as text, because inserted values are not scanned again;
    // advertisingId is false there, since {ADVERTISERID} came from a value and not from the tag.
    const std::vector<PlaceholderCase> cases = {
        {"each one", "https://a.example/t?ua={UA}&ip={IP}&cb={CB}&id={ADVERTISERID}", plain,
         "https://a.example/t?ua=Mozilla%2F5.0&ip=203.0.113.7&cb=-1234&id=ab-12", true, true, true, true},
        {"each one twice", "{CB}/{UA}/{IP}/{ADVERTISERID}/{CB}/{UA}/{IP}/{ADVERTISERID}", plain,
         "-1234/Mozilla%2F5.0/203.0.113.7/ab-12/-1234/Mozilla%2F5.0/203.0.113.7/ab-12", true, true, true,
         true},
        {"none present", "https://a.example/t?x=1", plain, "https://a.example/t?x=1", false, false, false,
         false},
        {"only the cache buster", "https://a.example/t?cb={CB}", plain, "https://a.example/t?cb=-1234", false,
         false, true, false},
        {"case and near misses kept", "{cb}{ UA}{IP{UA}}{ADVERTISER_ID}", plain,
         "{cb}{ UA}{IPMozilla%2F5.0}{ADVERTISER_ID}", true, false, false, false},
        {"address and id percent-encoded, the agent as given",
         "ua={UA}&ip={IP}&id={ADVERTISERID}",
         {"a%20b&c", "2001:db8::1", "1", "id with&=#?/"},
         "ua=a%20b&c&ip=2001%3Adb8%3A%3A1&id=id%20with%26%3D%23%3F%2F",
         true,
         true,
         false,
         true},
        {"a value naming a placeholder stays that text",
         "ua={UA}&cb={CB}&ip={IP}",
         {"evil{CB}{IP}", "{ADVERTISERID}", "7", "secret"},
         "ua=evil{CB}{IP}&cb=7&ip=%7BADVERTISERID%7D",
         true,
         true,
         true,
         false},
        {"empty values", "ip={IP}&id={ADVERTISERID}", {"", "", "", ""}, "ip=&id=", false, true, false, true},
        {"empty tag", "", plain, "", false, false, false, false},
    };
    for (const PlaceholderCase& c : cases) {
        // Names the row in any failure below, as the five checks look alike for each of them.
        SCOPED_TRACE(c.name);
        const FilledTag filled = FillTagPlaceholders(c.tag, c.values);
        EXPECT_EQ(filled.url, c.url);
        EXPECT_EQ(filled.ua, c.ua);
        EXPECT_EQ(filled.ip, c.ip);
        EXPECT_EQ(filled.cb, c.cb);
        EXPECT_EQ(filled.advertisingId, c.advertisingId);
    }
}

}  // namespace
