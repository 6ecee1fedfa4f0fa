// The ad servers' user agent: escaped for a query string, parentheses in a pass of their own,
// built once per process.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/core/Log.h"
#include "platform/device/Device.h"
#include "services/backend/UserAgent.h"

using Nembra::OrvDigital::UserAgent;

namespace {

// Checks the user agent in its plain form from Compose, its escaped form from Escape and the
// finished value from Get. Get builds its value from the Device fields on the first call and keeps
// it for the process, so the fixture resets it before and after each test. A test must therefore
// set the Device fields before its first Get.
class UserAgentTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        UserAgent::ResetForTests();
    }
    void TearDown() override {
        // Resetting here keeps a value built from this test's Device fields from reaching tests of
        // other fixtures in the same process.
        UserAgent::ResetForTests();
        EngineTest::TearDown();
    }
};

TEST_F(UserAgentTest, VersionOnePointFourOnAndroidElevenComesOutByteForByte) {
    engine::Device::appVersionName = "1.4";
    engine::Device::osRelease = "11";
    // Compose gives the readable text; Get then turns slashes into %2f, spaces into plus signs and
    // parentheses into %28 and %29.
    EXPECT_EQ(UserAgent::Compose("1.4", "11"), "Tumbleguard/1.4 (Linux; Android 11) ExoPlayerLib/F2.11");
    EXPECT_EQ(UserAgent::Get(), "Tumbleguard%2f1.4+%28Linux%3b+Android+11%29+ExoPlayerLib%2fF2.11");
}

TEST_F(UserAgentTest, EscapeTable) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Hex digits are lowercase and a space becomes a plus sign. The zero byte is built with a
    // length, because a plain literal would end at it and give an empty string.
    const Case cases[] = {
        {"@&;:<>=?", "%40%26%3b%3a%3c%3e%3d%3f"},
        {"'/\\!#%+$,", "%27%2f%5c%21%23%25%2b%24%2c"},
        {"{}|^[]\"`", "%7b%7d%7c%5e%5b%5d%22%60"},
        {"a b  c", "a+b++c"},
        {"()", "()"},  // parentheses are the accessor's second pass
        {"\t", "%09"},
        {std::string(1, '\0'), "%00"},
        {"\x1f", "%1f"},
        {"\x7f", "%7f"},
        {"\xc3\xa9", "%c3%a9"},  // é as UTF-8: each byte on its own
        {"\xff", "%ff"},
        {"AZaz09-_.~*", "AZaz09-_.~*"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(UserAgent::Escape(c.in), c.out) << "input: " << c.in;
}

TEST_F(UserAgentTest, BuiltOnceAndLoggedOnceWhenReadTwice) {
    engine::Device::appVersionName = "1.4";
    engine::Device::osRelease = "11";
    // The capture starts before the first Get, the only call that logs.
    engine::LogCapture log;
    const std::string first = UserAgent::Get();
    engine::Device::osRelease = "12";  // a later change does not rebuild it
    const std::string second = UserAgent::Get();
    EXPECT_EQ(first, second);
    // The logged text still has plain parentheses, so it is written after Escape and before the
    // second pass.
    EXPECT_EQ(log.Count("user agent: Tumbleguard%2f1.4+(Linux%3b+Android+11)+ExoPlayerLib%2fF2.11"), 1u);
    EXPECT_EQ(log.Count("user agent: contains ("), 1u);
    EXPECT_EQ(log.Count("user agent: contains )"), 1u);
    // One line for the value and one for each kind of parenthesis make three; a rebuild on the
    // second Get would raise the count.
    EXPECT_EQ(log.Count("user agent: "), 3u);
}

TEST_F(UserAgentTest, ReleaseWithSpacesAndSymbolsStaysOneQueryValue) {
    engine::Device::appVersionName = "2.0 beta";
    engine::Device::osRelease = "14 (QPR1)&x=1";
    // The release's "&x=1" becomes %26x%3d1, so it cannot begin another query parameter.
    EXPECT_EQ(UserAgent::Get(),
              "Tumbleguard%2f2.0+beta+%28Linux%3b+Android+14+%28QPR1%29%26x%3d1%29+ExoPlayerLib%2fF2.11");
}

}  // namespace
