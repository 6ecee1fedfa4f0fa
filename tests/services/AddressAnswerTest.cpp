// The address in the address host's answers: read as JSON, trimmed, kept only when it is an
// IPv4 or IPv6 address; anything else leaves the known address as it was.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "EngineFixture.h"
#include "platform/core/Log.h"
#include "services/backend/AddressAnswer.h"

using Nembra::OrvDigital::AddressAnswer;

namespace {

class AddressAnswerTest : public EngineTest {};

TEST_F(AddressAnswerTest, AnswerTable) {
    struct Case {
        const char* body;
        std::optional<std::string> address;
    };
    const Case cases[] = {
        {R"({"ip":"203.0.113.7"})", "203.0.113.7"},
        {R"({"address":"203.0.113.7"})", "203.0.113.7"},  // the only string member
        {R"({"ip":"2001:db8::1"})", "2001:db8::1"},       // not cut at its first colon
        {R"({"ip":"::ffff:192.0.2.1"})", "::ffff:192.0.2.1"},
        {R"({"ip":"  203.0.113.7 \n"})", "203.0.113.7"},
        {R"({"ip":"203.0.113.7", "status":"ok", "n":1})", "203.0.113.7"},
        {R"({"status":200, "addr":"198.51.100.2"})", "198.51.100.2"},  // non-strings do not count
        {" \n{\"ip\":\"203.0.113.7\"}\n", "203.0.113.7"},
        {R"({"ip":"203.0.113.7\""})", std::nullopt},  // a trailing quote is not part of an address
        {R"({"ip":"203.0.113.7"})"
         "\"",
         std::nullopt},
        {R"({"ip":"999.1.1.1"})", std::nullopt},
        {R"({"ip":"203.0.113"})", std::nullopt},
        {R"({"ip":"fe80::1%eth0"})", std::nullopt},
        {R"({"ip":"203.0.113.7/24"})", std::nullopt},
        {R"({"ip":""})", std::nullopt},
        {R"({"ip":7})", std::nullopt},  // a non-string ip is not skipped
        {R"({"ip":null, "other":"203.0.113.7"})", std::nullopt},
        {R"({"a":"203.0.113.7", "b":"198.51.100.2"})", std::nullopt},  // two string members, no ip
        {R"({"data":{"ip":"203.0.113.7"}})", std::nullopt},            // nested
        {R"(["203.0.113.7"])", std::nullopt},
        {R"("203.0.113.7")", std::nullopt},
        {"203.0.113.7", std::nullopt},  // not JSON
        {"<html>502 Bad Gateway</html>", std::nullopt},
        {"", std::nullopt},
        {"{}", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(AddressAnswer::Read(c.body), c.address) << "body: " << c.body;
}

TEST_F(AddressAnswerTest, OverlongValueIsRefusedNotCopied) {
    const std::string body = "{\"ip\":\"" + std::string(100000, '1') + "\"}";
    EXPECT_EQ(AddressAnswer::Read(body), std::nullopt);
}

TEST_F(AddressAnswerTest, NoAddressKeepsTheKnownOneAndLogsOneLine) {
    std::optional<std::string> userIp;
    EXPECT_TRUE(AddressAnswer::Apply(R"({"ip":"203.0.113.7"})", "address lookup", userIp));
    EXPECT_EQ(userIp, "203.0.113.7");

    engine::LogCapture log;
    EXPECT_FALSE(AddressAnswer::Apply("garbage", "device-id upload", userIp));
    EXPECT_EQ(userIp, "203.0.113.7");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text,
              "ip: no valid address in the device-id upload answer; kept \"203.0.113.7\"");

    EXPECT_TRUE(AddressAnswer::Apply(R"({"ip":"2001:db8::1"})", "device-id upload", userIp));
    EXPECT_EQ(userIp, "2001:db8::1");

    std::optional<std::string> none;
    EXPECT_FALSE(AddressAnswer::Apply("", "address lookup", none));
    EXPECT_EQ(none, std::nullopt);
    EXPECT_TRUE(log.Contains("ip: no valid address in the address lookup answer; kept none"));
}

}  // namespace
