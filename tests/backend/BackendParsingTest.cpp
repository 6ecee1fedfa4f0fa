// The backend's pure checks: numbers, UTF-8 names, fault arguments, loopback callers and which
// fault entry a path meets.
#include <gtest/gtest.h>

#include <climits>

#include "dev_backend/FaultTable.h"
#include "dev_backend/FormFields.h"
#include "dev_backend/LoopbackAddress.h"

using namespace dev_backend;

// The limits are tried on both sides: 2147483647 is accepted and 2147483648, one more, is refused.
// Returning an optional keeps a refused text apart from a real 0, and a partly numeric text such
// as "5x" is refused whole instead of being read as 5.
TEST(BackendParsing, Int32TakesPlainDecimalWithinRangeOnly) {
    const struct {
        const char* text;
        std::optional<std::int32_t> expected;
    } cases[] = {
        {"0", 0},
        {"-17", -17},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"5x", std::nullopt},
        {"1e3", std::nullopt},
        {"-", std::nullopt},
    };
    // The quotes in the message make leading and trailing spaces visible, and show the empty text
    // as a pair of quotes.
    for (const auto& c : cases) EXPECT_EQ(ParseInt32(c.text), c.expected) << "'" << c.text << "'";
}

// Counts characters, not bytes: "Zoë" takes four bytes but counts as 3, and "日本" takes six and
// counts as 2. Malformed input gives no count at all, not the count up to the bad byte. In the
// last row the z also ends the hex escape; a letter from a to f would be read as part of it.
TEST(BackendParsing, Utf8CountsCodePointsAndRefusesMalformedBytes) {
    const struct {
        std::string text;
        std::optional<std::size_t> expected;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"Zoë", 3},
        {"日本", 2},
        {"\xF0\x9F\x8E\xAE", 1},             // a four-byte emoji
        {"\xC3", std::nullopt},              // cut short
        {"\xC0\xAF", std::nullopt},          // overlong '/'
        {"\xED\xA0\x80", std::nullopt},      // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", std::nullopt},  // past U+10FFFF
        {"\xFF", std::nullopt},
        {"a\x80z", std::nullopt},  // a stray continuation byte
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8CodePoints(c.text), c.expected) << c.text;
}

// Covers both the split into path and mode and the limits of the values. Statuses 200 and 600 are
// refused, as is a delay of 600001 ms, and a mode that needs a number is refused without one.
TEST(BackendParsing, FaultArgumentsParseOrRefuse) {
    const struct {
        const char* text;
        bool valid;
        FaultKind kind;
        int status, delayMs;
    } cases[] = {
        {"/ipAddress=down", true, FaultKind::kDown, 0, 0},
        {"*=status=503", true, FaultKind::kStatus, 503, 0},
        {"/video_games/topscore=slow=250", true, FaultKind::kSlow, 0, 250},
        {"/=garbage", true, FaultKind::kGarbage, 0, 0},
        {"/x=truncated", true, FaultKind::kTruncated, 0, 0},
        {"/x=hang", true, FaultKind::kHang, 0, 0},
        {"/x=none", true, FaultKind::kNone, 0, 0},
        {"/x=status=200", false, {}, 0, 0},
        {"/x=status=600", false, {}, 0, 0},
        {"/x=slow=-1", false, {}, 0, 0},
        {"/x=slow=600001", false, {}, 0, 0},
        {"/x=slow=", false, {}, 0, 0},
        {"/x=explode", false, {}, 0, 0},
        {"/x", false, {}, 0, 0},
        {"ipAddress=down", false, {}, 0, 0},
        {"/a b=down", false, {}, 0, 0},
        {"=down", false, {}, 0, 0},
    };
    for (const auto& c : cases) {
        auto fault = ParseFaultArgument(c.text);
        // Compares validity first, so the fields are read only when a fault was returned. The
        // kind, status and delay in the refused rows are fillers that are never checked.
        ASSERT_EQ(fault.has_value(), c.valid) << c.text;
        if (!fault) continue;
        EXPECT_EQ(fault->mode.kind, c.kind) << c.text;
        EXPECT_EQ(fault->mode.status, c.status) << c.text;
        EXPECT_EQ(fault->mode.delayMs, c.delayMs) << c.text;
    }
    // The slash plus kMaxFaultPathLength letters makes the path one character longer than the
    // limit.
    EXPECT_FALSE(ParseFaultArgument("/" + std::string(kMaxFaultPathLength, 'a') + "=down"));
}

// The whole 127 block counts, also when written as an IPv4-mapped IPv6 address. Names are not
// resolved, so "localhost" is refused, and matching only the start of the text would wrongly
// accept "127.0.0.1.evil".
TEST(BackendParsing, OnlyLoopbackCallersCountAsThisMachine) {
    const struct {
        const char* address;
        bool loopback;
    } cases[] = {
        {"127.0.0.1", true},  {"127.255.3.4", true},
        {"::1", true},        {"::ffff:127.0.0.1", true},
        {"10.0.0.1", false},  {"192.168.1.20", false},
        {"128.0.0.1", false}, {"::ffff:10.1.2.3", false},
        {"fe80::1", false},   {"", false},
        {"localhost", false}, {"127.0.0.1.evil", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsLoopbackAddress(c.address), c.loopback) << c.address;
}

TEST(BackendParsing, TheMostSpecificFaultEntryWins) {
    FaultTable table;
    // Dereferencing is valid only because each mode written here parses; a refused mode would
    // leave the optional empty.
    table.Set("*", *ParseFaultMode("status=500"));
    table.Set("/video_games/topscore", *ParseFaultMode("garbage"));
    table.Set("/video_games/topscore/7", *ParseFaultMode("down"));
    EXPECT_EQ(table.Lookup("/video_games/topscore/7").kind, FaultKind::kDown);
    // Id 8 has no entry of its own, so its parent's "garbage" applies and not the "*" entry. Id 7
    // above has one, which beats both.
    EXPECT_EQ(table.Lookup("/video_games/topscore/8").kind, FaultKind::kGarbage);
    EXPECT_EQ(table.Lookup("/video_games/topscore").kind, FaultKind::kGarbage);
    EXPECT_EQ(table.Lookup("/video_games/topscores").kind, FaultKind::kStatus);  // not a parent
    EXPECT_EQ(table.Lookup("/ipAddress").kind, FaultKind::kStatus);
    // One path being down is not enough: "*" holds status=500 here, so the table as a whole is not
    // down.
    EXPECT_FALSE(table.AllDown());
    table.Set("*", FaultMode{});
    EXPECT_EQ(table.Lookup("/ipAddress").kind, FaultKind::kNone);
}

TEST(BackendParsing, FaultTableIsBoundedAndReleaseEndsWaits) {
    FaultTable table;
    // Each path is distinct, so the loop uses up exactly kMaxFaultPaths entries and the next new
    // path must be refused.
    for (std::size_t i = 0; i < kMaxFaultPaths; ++i)
        ASSERT_TRUE(table.Set("/p" + std::to_string(i), *ParseFaultMode("down")));
    EXPECT_FALSE(table.Set("/one-more", *ParseFaultMode("down")));
    EXPECT_TRUE(table.Set("/p0", *ParseFaultMode("garbage")));  // replacing an entry still works
    // Comes before the waits, so the release has to be remembered and not just wake threads
    // already waiting. Without it, Sleep would last a minute and Hang would block the test.
    table.Release();
    EXPECT_FALSE(table.Sleep(60'000));  // returns at once, told it was cut short
    table.Hang();                       // likewise
}
