// The service settings file: the shipped one loads, every key is checked, a typo or a bad value
// is refused with one line naming the file and the key.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "EngineFixture.h"
#include "platform/device/Device.h"
#include "platform/json/Json.h"
#include "services/backend/ServiceSettings.h"
#include "support/ScopedTempDir.h"

using Nembra::OrvDigital::ServiceSettings;

namespace {

class ServiceSettingsTest : public EngineTest {
  protected:
    // A good file's values, as a test changes them one at a time.
    static engine::Json GoodFile() {
        // Parsed afresh on each call, so a test's edits never reach another. Two of the URLs end
        // in a slash on purpose, to show that it is trimmed, and both timeouts differ from their
        // defaults, so a value that was read can be told from one filled in.
        return engine::Json::parse(R"({
            "backend_url": "https://127.0.0.1:47380",
            "device_url": "https://127.0.0.1:47381/",
            "game_id": "5",
            "ad_units": {"banner": "/1,2/b-1", "interstitial": "/1,2/i-1", "rewarded": "/1,2/r-1", "app_open": "/1,2/o-1"},
            "probe_url": "http://127.0.0.1:47382/",
            "ca_file": "",
            "connect_timeout_ms": 2000,
            "request_timeout_ms": 4000
        })");
    }
};

TEST_F(ServiceSettingsTest, ShippedFileLoads) {
    std::string error;
    const auto s = ServiceSettings::Load(std::filesystem::path(TG_ASSETS_DIR) / "settings.json", &error);
    // ASSERT rather than EXPECT: the lines below dereference the optional, which is empty after a
    // refusal, and the error text then says why.
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->gameId, "5");
    EXPECT_FALSE(s->adUnits.appOpen.empty());
    // UrlProblem answers with an empty string for a good URL and with the reason otherwise.
    EXPECT_EQ(ServiceSettings::UrlProblem(s->backendUrl), "");
    EXPECT_EQ(ServiceSettings::UrlProblem(s->deviceUrl), "");
    EXPECT_EQ(ServiceSettings::UrlProblem(s->probeUrl), "");
}

TEST_F(ServiceSettingsTest, GoodFileGivesItsValuesAndTheHttpSettings) {
    std::string error;
    // The path is only a name here, since Parse gets the text itself; it heads the error messages
    // and gives the folder for a relative ca_file, which this file leaves empty.
    const auto s = ServiceSettings::Parse(GoodFile().dump(), "/cfg/settings.json", &error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->backendUrl, "https://127.0.0.1:47380");
    EXPECT_EQ(s->deviceUrl, "https://127.0.0.1:47381");  // paths are appended to it
    EXPECT_EQ(s->gameId, "5");
    EXPECT_EQ(s->adUnits.banner, "/1,2/b-1");
    EXPECT_EQ(s->adUnits.interstitial, "/1,2/i-1");
    EXPECT_EQ(s->adUnits.rewarded, "/1,2/r-1");
    EXPECT_EQ(s->adUnits.appOpen, "/1,2/o-1");
    // The probe address loses its trailing slash just like the device one.
    EXPECT_EQ(s->probeUrl, "http://127.0.0.1:47382");
    EXPECT_EQ(s->caFile, "");

    // Set before Http() is called, because the user agent it returns carries the app version.
    engine::Device::appVersionName = "2.3.4";
    const engine::HttpSettings http = s->Http();
    EXPECT_EQ(http.caFile, "");
    EXPECT_EQ(http.connectTimeoutMs, 2000);
    EXPECT_EQ(http.totalTimeoutMs, 4000);
    EXPECT_EQ(http.userAgent, "Tumbleguard/2.3.4");
    // No settings key covers the body limit, so it must stay at the HTTP layer's own default.
    EXPECT_EQ(http.maxBodyBytes, engine::HttpSettings{}.maxBodyBytes);
}

TEST_F(ServiceSettingsTest, WatchdogFlagsAndGameNameAreReadOrDefaulted) {
    std::string error;
    // GoodFile holds none of the three optional keys, so this parse shows their defaults.
    const auto defaults = ServiceSettings::Parse(GoodFile().dump(), "settings.json", &error);
    ASSERT_TRUE(defaults) << error;
    EXPECT_FALSE(defaults->forceRestart);
    EXPECT_TRUE(defaults->autoRefreshPostOffline);
    EXPECT_EQ(defaults->gameName, "Tumbleguard");

    engine::Json file = GoodFile();
    // Both flags get the opposite of their default; a key that was ignored would show up as the
    // old value.
    file["force_restart"] = true;
    file["auto_refresh_post_offline"] = false;
    // The ü is outside ASCII and takes two bytes in UTF-8, yet it has to pass the
    // printable-character check and come back unchanged.
    file["game_name"] = "Tümbleguard";
    const auto s = ServiceSettings::Parse(file.dump(), "settings.json", &error);
    ASSERT_TRUE(s) << error;
    EXPECT_TRUE(s->forceRestart);
    EXPECT_FALSE(s->autoRefreshPostOffline);
    EXPECT_EQ(s->gameName, "Tümbleguard");
}

TEST_F(ServiceSettingsTest, LeftOutTimeoutsAndCaFileTakeTheirDefaults) {
    engine::Json file = GoodFile();
    // Left out altogether, not emptied or set to 0: a timeout of 0 is refused, as the table of bad
    // values shows.
    file.erase("ca_file");
    file.erase("connect_timeout_ms");
    file.erase("request_timeout_ms");
    std::string error;
    const auto s = ServiceSettings::Parse(file.dump(), "settings.json", &error);
    ASSERT_TRUE(s) << error;
    // 10 and 30 seconds, against the 2000 and 4000 ms that GoodFile would have given.
    EXPECT_EQ(s->connectTimeoutMs, 10000);
    EXPECT_EQ(s->requestTimeoutMs, 30000);
    EXPECT_EQ(s->caFile, "");
}

TEST_F(ServiceSettingsTest, BadValuesAreRefusedNamingFileAndKey) {
    struct Case {
        const char* key;       // dotted path of the value to change
        const char* value;     // JSON text; null: leave the key out
        const char* expected;  // the start of the error after "settings.json: "
    };
    // Each row breaks one key of an otherwise good file, so the error can only be about that key.
    // Several rows sit just past a limit: ten digits for game_id, 600001 ms for a timeout, 42
    // characters for game_name. 18446744073709551615 is the largest unsigned 64-bit number and
    // would turn into -1 if it were narrowed to a signed one; it must be refused, not wrapped. The
    // ad unit rows lack the whole form, the name, a numeric second code, or have a space in the
    // name.
    const Case cases[] = {
        {"backend_url", nullptr, "backend_url: missing"},
        {"backend_url", R"("ftp://127.0.0.1")", "backend_url: expected an http:// or https:// URL"},
        {"backend_url", R"("127.0.0.1:47380")", "backend_url: expected an http:// or https:// URL"},
        {"backend_url", R"("https://127.0.0.1 :47380")", "backend_url: a URL may hold no spaces"},
        {"backend_url", R"("https://")", "backend_url: the URL names no host"},
        {"backend_url", "47380", "backend_url: expected a string, found 47380"},
        {"device_url", R"("https://bad\thost")", "device_url: a URL may hold no spaces"},
        {"device_url", nullptr, "device_url: missing"},
        {"probe_url", R"("")", "probe_url: expected an http:// or https:// URL"},
        {"game_id", nullptr, "game_id: missing"},
        {"game_id", "5", "game_id: expected a string, found 5"},
        {"game_id", R"("")", "game_id: expected 1 to 9 digits"},
        {"game_id", R"("5a")", "game_id: expected 1 to 9 digits"},
        {"game_id", R"("-5")", "game_id: expected 1 to 9 digits"},
        {"game_id", R"("1234567890")", "game_id: expected 1 to 9 digits"},
        {"ad_units", nullptr, "ad_units: missing"},
        {"ad_units", R"("b-1")", "ad_units: expected an object"},
        {"ad_units.banner", R"("")", "ad_units.banner: expected an ad unit id of 1 to 256"},
        {"ad_units.rewarded", nullptr, "ad_units.rewarded: missing"},
        {"ad_units.app_open", "3", "ad_units.app_open: expected a string"},
        {"ad_units.native", R"("n-1")", "ad_units.native: unknown key"},
        {"ad_units.banner", R"("b-1")",
         "ad_units.banner: expected an ad unit id of the form /CODE,CODE/NAME"},
        {"ad_units.interstitial", R"("/12,34")", "ad_units.interstitial: expected an ad unit id of the form"},
        {"ad_units.rewarded", R"("/12,x/name")", "ad_units.rewarded: expected an ad unit id of the form"},
        {"ad_units.app_open", R"("/12,34/na me")", "ad_units.app_open: expected an ad unit id of the form"},
        {"backend_host", R"("https://127.0.0.1")", "backend_host: unknown key (misspelt?)"},
        {"connect_timeout_ms", "0", "connect_timeout_ms: expected whole milliseconds from 1 to 600000"},
        {"connect_timeout_ms", "600001", "connect_timeout_ms: expected whole milliseconds"},
        {"request_timeout_ms", "-1", "request_timeout_ms: expected whole milliseconds"},
        {"request_timeout_ms", "1.5", "request_timeout_ms: expected whole milliseconds"},
        {"request_timeout_ms", R"("30000")", "request_timeout_ms: expected whole milliseconds"},
        {"request_timeout_ms", "18446744073709551615", "request_timeout_ms: expected whole milliseconds"},
        {"ca_file", "true", "ca_file: expected a string"},
        {"force_restart", R"("yes")", "force_restart: expected true or false"},
        {"auto_refresh_post_offline", "1", "auto_refresh_post_offline: expected true or false"},
        {"game_name", R"("")", "game_name: expected 1 to 40 printable characters"},
        {"game_name", R"("Tumble\nguard")", "game_name: expected 1 to 40 printable characters"},
        {"game_name", R"("Tumbleguard Tumbleguard Tumbleguard Tumble")", "game_name: expected 1 to 40"},
        {"game_name", "5", "game_name: expected a string"},
        {"ca_file", R"("no-such-ca.pem")", "ca_file: no such file: settings-dir/no-such-ca.pem"},
    };
    for (const Case& c : cases) {
        engine::Json file = GoodFile();
        const std::string key = c.key;
        const size_t dot = key.find('.');
        // Has to be a reference, as the edit below must land in file itself. "ad_units.banner"
        // gives the ad_units object as parent and "banner" as leaf; a key without a dot gives the
        // whole file and the key unchanged.
        engine::Json& parent = dot == std::string::npos ? file : file[key.substr(0, dot)];
        const std::string leaf = dot == std::string::npos ? key : key.substr(dot + 1);
        // Tests the pointer, not the text: a null removes the key, while any JSON text is stored.
        // Assigning also creates keys the good file lacks, which is how backend_host and
        // ad_units.native become unknown keys.
        if (c.value)
            parent[leaf] = engine::Json::parse(c.value);
        else
            parent.erase(leaf);
        std::string error;
        EXPECT_FALSE(ServiceSettings::Parse(file.dump(), "settings-dir/settings.json", &error)) << c.key;
        // rfind with position 0 can match only at the start, so this is a "starts with" check; the
        // rest of the message is free to change.
        EXPECT_EQ(error.rfind(std::string("settings-dir/settings.json: ") + c.expected, 0), 0u)
            << c.key << ": " << error;
        // The error is meant to be a single log line, even where the refused value itself held a
        // line break, as one game_name row does.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST_F(ServiceSettingsTest, BrokenOrMissingFileNamesTheFile) {
    // In order: JSON cut off in the middle, reported with its line number; valid JSON of the wrong
    // type, where $ stands for the root; an empty file; and a text one byte over the size limit,
    // whose spaces would fail as JSON too, so the expected message proves that the size is checked
    // first.
    const std::pair<std::string, std::string> cases[] = {
        {"{ \"backend_url\": ", "settings.json:1:"},
        {"[]", "settings.json: $: expected an object of settings"},
        {"", "settings.json:"},
        {std::string(ServiceSettings::kMaxFileBytes + 1, ' '), "settings.json: larger than"},
    };
    for (const auto& [text, expected] : cases) {
        std::string error;
        EXPECT_FALSE(ServiceSettings::Parse(text, "settings.json", &error));
        EXPECT_EQ(error.rfind(expected, 0), 0u) << error;
    }
    std::string error;
    // Load has to report a file it can't read in the same "path: reason" shape; the reason is left
    // unchecked beyond that.
    EXPECT_FALSE(ServiceSettings::Load("/no/such/folder/settings.json", &error));
    EXPECT_EQ(error.rfind("/no/such/folder/settings.json: ", 0), 0u) << error;
}

TEST_F(ServiceSettingsTest, RelativeCaFileResolvesAgainstTheSettingsFolder) {
    engine::test::ScopedTempDir dir("settings");
    std::filesystem::create_directories(dir.Path() / "certs");
    // One header line is enough, because the settings only look for the file and don't read a
    // certificate from it. The temporary stream closes at the end of the statement, so the content
    // is on disk before Load runs; the same goes for settings.json below.
    std::ofstream(dir.Path() / "certs" / "ca.pem") << "-----BEGIN CERTIFICATE-----\n";
    engine::Json file = GoodFile();
    file["ca_file"] = "certs/ca.pem";
    std::ofstream(dir.Path() / "settings.json") << file.dump();

    std::string error;
    const auto s = ServiceSettings::Load(dir.Path() / "settings.json", &error);
    ASSERT_TRUE(s) << error;
    // "certs/ca.pem" is joined to the folder of the settings file, not to the working directory of
    // the test.
    EXPECT_EQ(s->caFile, (dir.Path() / "certs" / "ca.pem").string());
    EXPECT_EQ(s->Http().caFile, s->caFile);

    file["ca_file"] = (dir.Path() / "certs" / "ca.pem").string();  // absolute stays as it is
    // The folder /elsewhere need not exist: an absolute ca_file ignores the settings path, so a
    // wrong join would show here.
    const auto absolute = ServiceSettings::Parse(file.dump(), "/elsewhere/settings.json", &error);
    ASSERT_TRUE(absolute) << error;
    EXPECT_EQ(absolute->caFile, (dir.Path() / "certs" / "ca.pem").string());

    file["ca_file"] = "certs";  // a folder is not a CA file
    // Parsed under the real folder's path, so "certs" resolves to something that does exist and is
    // refused only for being a directory.
    EXPECT_FALSE(ServiceSettings::Parse(file.dump(), (dir.Path() / "settings.json").string(), &error));
    EXPECT_NE(error.find("ca_file: no such file"), std::string::npos) << error;
}

TEST_F(ServiceSettingsTest, PointAtSendsBothHostsToOneBackend) {
    std::string error;
    // Not const, since PointAt changes the settings in place.
    auto s = ServiceSettings::Parse(GoodFile().dump(), "settings.json", &error);
    ASSERT_TRUE(s) << error;
    // The trailing slash is trimmed here as it is in Parse, so both hosts come out in the form
    // that paths are appended to.
    s->PointAt("http://127.0.0.1:9999/");
    EXPECT_EQ(s->backendUrl, "http://127.0.0.1:9999");
    EXPECT_EQ(s->deviceUrl, "http://127.0.0.1:9999");
    EXPECT_EQ(s->probeUrl, "http://127.0.0.1:47382");  // the probe is not the backend
}

TEST_F(ServiceSettingsTest, UrlRules) {
    // The scheme is matched in either case, and a bracketed IPv6 host with a port is accepted.
    // Refused are an empty host, even with a path behind it, a single slash after the scheme,
    // other schemes, spaces and control characters such as 0x7f, and a URL of 3008 characters,
    // which is over the length limit.
    const std::pair<std::string, bool> cases[] = {
        {"https://127.0.0.1:47380", true},
        {"http://example.test/path?q=1", true},
        {"HTTPS://EXAMPLE.TEST", true},
        {"https://[::1]:8443", true},
        {"https://", false},
        {"https:///path", false},
        {"http:/host", false},
        {"file:///etc/passwd", false},
        {"https://host/a b", false},
        {"https://host\n", false},
        {"https://host\x7f", false},
        {"https://" + std::string(3000, 'a'), false},
        {"", false},
    };
    for (const auto& [url, good] : cases) EXPECT_EQ(ServiceSettings::UrlProblem(url).empty(), good) << url;
}

}  // namespace
