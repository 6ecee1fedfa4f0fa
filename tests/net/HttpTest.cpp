/*
 * Runs the HTTP client against a small server on the loopback address and checks results, limits,
 * redirects, form encoding, cancelling and resetting. Starting a request only queues it: the
 * client moves on inside Poll, so a test stores the answer from its callback and keeps polling
 * until it is there. Requests and settings belong to the whole process, so the fixtures that
 * change them put them back afterwards. Further fixtures let engine frames do the polling and
 * repeat the exchange over TLS with certificates made on the spot, and a last test looks at signal
 * handling in a separate process.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "net/LocalHttpServer.h"
#include "platform/net/Http.h"
#include "support/ScopedTempDir.h"

using engine::Http;
using engine::HttpFormFields;
using engine::HttpResult;
using engine::HttpSettings;
using engine::test::LocalHttpServer;

namespace {

// Polls until done() or five real seconds; true when done() came true.
bool PollUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The condition is tested before the deadline, so an answer that has already arrived counts
    // even when time has just run out.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Callbacks run inside this call, on the test's own thread, so the locals they capture
        // need no lock.
        Http::Poll(10);
    }
    return true;
}

// A port that was bound and is closed again: nothing listens there.
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroing the address leaves the port at 0, which asks the system to choose a free one.
    // getsockname then reads back which port it chose.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    // The port is stored in network byte order and has to be turned round before it goes into a
    // URL.
    return ntohs(addr.sin_port);
}

// Holds an answer back until the server stops (bounded, so a lost stop cannot hang a test).
void HoldBack(const LocalHttpServer& server) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server.Stopping() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Routes are registered before the server starts. Some handlers capture the fixture, so the server
// has to be stopped while the fixture's members still exist, which TearDown sees to.
class HttpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Drops whatever an earlier test left in the client before the default settings go in.
        Http::Reset();
        Http::Configure(HttpSettings{});
        auto& r = server.Routes();
        r.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello body", "text/plain");
        });
        // Answers with the status named in the path and adds no other header, so /status/301 is a
        // redirect without a target.
        r.Get("/status/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("status page " + std::string(req.matches[1]), "text/plain");
        });
        r.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            HoldBack(server);
            res.set_content("late", "text/plain");
        });
        r.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
            // Promises 1,000 bytes, sends 10, then drops the connection.
            res.set_content_provider(1000, "text/plain", [](size_t, size_t, httplib::DataSink& sink) {
                sink.write("0123456789", 10);
                return false;
            });
        });
        // The length of this body is announced in the header, unlike that of /big-chunked, so the
        // two routes reach the size limit in different ways.
        r.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(5000, 'x'), "text/plain");
        });
        r.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
            // No length up front: the limit has to catch it while the body arrives.
            res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                // The offset counts the bytes sent so far: ten chunks of 500 bytes reach 5000, and
                // the eleventh call ends the body.
                if (offset >= 5000) {
                    sink.done();
                    return true;
                }
                const std::string chunk(500, 'y');
                sink.write(chunk.data(), chunk.size());
                return true;
            });
        });
        // The number is how many further numbered redirects follow, and /redirect/0 is itself a
        // redirect. /redirect/1 therefore takes two hops: to /redirect/0, then to /hello.
        r.Get("/redirect/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
            const int left = std::stoi(req.matches[1]);
            res.set_redirect(left == 0 ? "/hello" : "/redirect/" + std::to_string(left - 1));
        });
        r.Get("/to-ftp", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("ftp://127.0.0.1/file");
        });
        // Keeps the raw body and its type as well as the decoded fields, so a test can check both
        // what was sent and what a server makes of it.
        r.Post("/form", [this](const httplib::Request& req, httplib::Response& res) {
            postedBody = req.body;
            postedType = req.get_header_value("Content-Type");
            postedParams.clear();
            for (const auto& [name, value] : req.params) postedParams.emplace_back(name, value);
            res.set_content("posted", "text/plain");
        });
        server.Start();
    }

    void TearDown() override {
        // Requests are dropped before the server stops, because their callbacks may refer to
        // locals of a test body that has already ended.
        Http::Reset();
        Http::Configure(HttpSettings{});
        server.Stop();
    }

    // One request to its end through Poll.
    HttpResult Fetch(const std::string& url) {
        std::optional<HttpResult> got;
        Http::Get(url, [&](const HttpResult& r) { got = r; });
        EXPECT_TRUE(PollUntil([&] { return got.has_value(); })) << url;
        // After a timeout this hands back a default result, so the caller's checks can go on
        // without reading an empty optional.
        return got.value_or(HttpResult{});
    }

    LocalHttpServer server;
    // Written by the server thread while a POST is answered, read after its callback.
    std::string postedBody, postedType;
    HttpFormFields postedParams;
};

TEST_F(HttpTest, GetReturnsStatusAndBody) {
    const HttpResult r = Fetch(server.Url("/hello"));
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "hello body");
    EXPECT_TRUE(r.error.empty());
    EXPECT_EQ(Http::InFlight(), 0u);
}

// A complete answer with a bad status is an HTTP error, not a network error. It keeps its body,
// and the error text names both the status and the URL.
TEST_F(HttpTest, StatusOutsideTwoHundredsIsAnHttpErrorWithItsBody) {
    for (const int status : {404, 500, 301 /* no Location: curl cannot follow it */}) {
        SCOPED_TRACE(status);
        const std::string url = server.Url("/status/" + std::to_string(status));
        const HttpResult r = Fetch(url);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.httpError);
        EXPECT_FALSE(r.networkError);
        EXPECT_EQ(r.status, status);
        EXPECT_EQ(r.body, "status page " + std::to_string(status));
        EXPECT_NE(r.error.find("HTTP " + std::to_string(status)), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(url), std::string::npos) << r.error;
    }
}

// The counterpart of the status test: when no whole answer arrives, networkError is set, httpError
// stays clear and whatever part of the body had come in is discarded.
TEST_F(HttpTest, IncompleteAnswersAreNetworkErrorsWithoutABody) {
    HttpSettings settings;
    // /cut promises exactly 1000 bytes, which is not over this limit, so it fails for ending
    // early. The two big routes send 5000 and fail for their size.
    settings.maxBodyBytes = 1000;
    // Far shorter than the five seconds for which /slow holds its answer and PollUntil waits, so
    // the client's own timeout comes first.
    settings.totalTimeoutMs = 300;
    Http::Configure(settings);
    const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x";
    struct Case {
        std::string url, errorPart;
    };
    // Some of the expected parts leave out a first letter, so they match whether or not the
    // message writes that word with a capital.
    const std::vector<Case> cases = {
        {refused, "onnect"},
        {server.Url("/cut"), "artial"},
        {server.Url("/big"), "body over 1000 bytes"},
        {server.Url("/big-chunked"), "body over 1000 bytes"},
        {server.Url("/slow"), "imeout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const HttpResult r = Fetch(c.url);
        EXPECT_TRUE(r.networkError);
        EXPECT_FALSE(r.httpError);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.body.empty()) << r.body.size();
        EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.url), std::string::npos) << r.error;
    }
}

TEST_F(HttpTest, GetFileHasItsOwnLimit) {
    HttpSettings settings;
    // The 5000 bytes of /big lie between the two limits, so the same URL succeeds through GetFile
    // and fails through Get.
    settings.maxBodyBytes = 1000;
    settings.maxFileBytes = 6000;
    Http::Configure(settings);
    std::optional<HttpResult> file;
    Http::GetFile(server.Url("/big"), [&](const HttpResult& r) { file = r; });
    ASSERT_TRUE(PollUntil([&] { return file.has_value(); }));
    EXPECT_TRUE(file->ok()) << file->error;
    EXPECT_EQ(file->body, std::string(5000, 'x'));
    EXPECT_TRUE(Fetch(server.Url("/big")).networkError);
}

TEST_F(HttpTest, RedirectsAreFollowedUpToTheLimitAndOnlyToHttp) {
    HttpSettings settings;
    // /redirect/1 needs two hops and just fits, while /redirect/2 needs three. /to-ftp needs only
    // one, so it is its scheme that gets it refused.
    settings.maxRedirects = 2;
    Http::Configure(settings);
    const HttpResult followed = Fetch(server.Url("/redirect/1"));
    EXPECT_TRUE(followed.ok()) << followed.error;
    EXPECT_EQ(followed.body, "hello body");
    EXPECT_TRUE(Fetch(server.Url("/redirect/2")).networkError);
    EXPECT_TRUE(Fetch(server.Url("/to-ftp")).networkError);
}

TEST_F(HttpTest, PostFormFieldsArriveIntactInOrder) {
    // The names and values contain the characters that have a meaning in a form body (&, =, + and
    // %), doubled and trailing spaces, and text outside ASCII. Any of these would change on the
    // way if it were sent unencoded.
    const HttpFormFields fields = {
        {"a&b=c+d", "x=y&z+w"}, {"space name", "two  spaces "}, {"percent", "%41%"}, {"utf8", "Grüße ✓ 日本"},
        {"empty", ""},
    };
    std::optional<HttpResult> got;
    Http::PostForm(server.Url("/form"), fields, [&](const HttpResult& r) { got = r; });
    ASSERT_TRUE(PollUntil([&] { return got.has_value(); }));
    ASSERT_TRUE(got->ok()) << got->error;
    EXPECT_EQ(postedType, "application/x-www-form-urlencoded");
    // This comparison covers the order of the fields, which the sorted one below cannot see.
    EXPECT_EQ(postedBody, Http::FormBody(fields));
    // The server's own decoding gets every value back (its params are sorted by name).
    HttpFormFields sorted = fields;
    std::sort(sorted.begin(), sorted.end());
    std::sort(postedParams.begin(), postedParams.end());
    EXPECT_EQ(postedParams, sorted);
}

TEST_F(HttpTest, FinishedRequestsLeaveNothingToTheNext) {
    // Finished handles are reused: a POST's method and body or a limit's abort must not carry over.
    std::optional<HttpResult> posted;
    Http::PostForm(server.Url("/form"), {{"k", "v"}}, [&](const HttpResult& r) { posted = r; });
    ASSERT_TRUE(PollUntil([&] { return posted.has_value(); }));
    EXPECT_TRUE(posted->ok()) << posted->error;
    const HttpResult afterPost = Fetch(server.Url("/hello"));
    EXPECT_TRUE(afterPost.ok()) << afterPost.error;
    EXPECT_EQ(afterPost.body, "hello body");

    HttpSettings small;
    // Five bytes are exceeded by the first chunk of 500, so the transfer is broken off while its
    // body is still arriving.
    small.maxBodyBytes = 5;
    Http::Configure(small);
    EXPECT_TRUE(Fetch(server.Url("/big-chunked")).networkError);
    Http::Configure(HttpSettings{});
    // The same URL now has to give all 5000 bytes, which shows that neither the small limit nor
    // the aborted body was kept.
    EXPECT_EQ(Fetch(server.Url("/big-chunked")).body, std::string(5000, 'y'));
}

// Fields keep their given order, so b stays before a. A space becomes %20 rather than a plus sign,
// and a percent sign is itself encoded: %41 is sent as %2541, so it decodes to %41 again and not
// to the letter A. Text outside ASCII is encoded byte by byte.
TEST(HttpEncoding, FormBodyEncodesEveryNameAndValue) {
    struct Case {
        HttpFormFields fields;
        std::string body;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{{"k", "v"}}, "k=v"},
        {{{"b", "2"}, {"a", "1"}}, "b=2&a=1"},
        {{{"a&b=c+d", "x y"}}, "a%26b%3Dc%2Bd=x%20y"},
        {{{"p", "%41"}}, "p=%2541"},
        {{{"u", "\xC3\xA9"}}, "u=%C3%A9"},
        {{{"e", ""}, {"", ""}}, "e=&="},
        {{{"safe", "Az09-._~"}}, "safe=Az09-._~"},
    };
    for (const Case& c : cases) EXPECT_EQ(Http::FormBody(c.fields), c.body);
    // The length is passed because building the string from the literal alone would stop at the
    // zero byte.
    EXPECT_EQ(Http::UrlEncode(std::string("a\0b", 3)), "a%00b");
}

TEST_F(HttpTest, CallbacksRunOnlyFromPollEvenForRequestsThatFailAtOnce) {
    HttpSettings settings;
    // Requests that fail at once still hold a slot until Poll has delivered their failure, so the
    // first four use up the limit although three of them never reach a server.
    settings.maxInFlight = 4;
    Http::Configure(settings);
    struct Case {
        std::string url, errorPart;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"ftp://127.0.0.1/file", "rotocol", false},
        {"http://[not-a-host/", "URL", false},
        {"", "URL", false},
        {server.Url("/hello"), "", true},
        {server.Url("/hello"), "too many requests", false},  // the four above hold every slot
    };
    std::vector<std::optional<HttpResult>> got(cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        Http::Get(cases[i].url, [&got, i](const HttpResult& r) { got[i] = r; });
    // The failures are already certain here, but no callback may run inside Get, where a caller
    // would not expect it.
    for (const auto& g : got) EXPECT_FALSE(g.has_value());
    // The count is five with a limit of four, because the refused request also waits for its
    // callback.
    EXPECT_EQ(Http::InFlight(), cases.size());
    ASSERT_TRUE(PollUntil([&] {
        for (const auto& g : got)
            if (!g) return false;
        return true;
    }));
    for (size_t i = 0; i < cases.size(); ++i) {
        // Each result is checked against its own case by index, so the order in which the answers
        // arrive does not matter.
        SCOPED_TRACE(cases[i].url);
        EXPECT_EQ(got[i]->ok(), cases[i].ok) << got[i]->error;
        EXPECT_EQ(got[i]->networkError, !cases[i].ok);
        EXPECT_NE(got[i]->error.find(cases[i].errorPart), std::string::npos) << got[i]->error;
    }
    EXPECT_EQ(Http::InFlight(), 0u);
}

TEST_F(HttpTest, EachCallbackRunsExactlyOnce) {
    std::vector<int> calls(8, 0);
    // Even indices ask for a 404 page and odd ones for /hello, so both failed and successful
    // answers are counted.
    for (size_t i = 0; i < calls.size(); ++i)
        Http::Get(server.Url(i % 2 ? "/hello" : "/status/404"),
                  [&calls, i](const HttpResult&) { ++calls[i]; });
    ASSERT_TRUE(PollUntil([&] { return Http::InFlight() == 0; }));
    // Polling on after the last answer gives a second call of any callback the chance to show up
    // in the counts.
    for (int i = 0; i < 20; ++i) Http::Poll(0);
    EXPECT_EQ(calls, std::vector<int>(8, 1));
}

// Both requests are cancelled before the first Poll. Cancel returns true only while the request is
// still known, so repeating it gives false, as does the id 0, and the in-flight count drops at
// once.
TEST_F(HttpTest, CancelledRequestNeverCallsBack) {
    bool cancelledRan = false;
    const auto slow = Http::Get(server.Url("/slow"), [&](const HttpResult&) { cancelledRan = true; });
    const auto fast = Http::Get(server.Url("/hello"), [&](const HttpResult&) { cancelledRan = true; });
    EXPECT_TRUE(Http::Cancel(slow));
    EXPECT_TRUE(Http::Cancel(fast));
    EXPECT_FALSE(Http::Cancel(fast));
    EXPECT_FALSE(Http::Cancel(0));
    EXPECT_EQ(Http::InFlight(), 0u);
    // A later request finishing shows the loop ran past where the cancelled ones would have.
    EXPECT_TRUE(Fetch(server.Url("/hello")).ok());
    EXPECT_FALSE(cancelledRan);
}

TEST_F(HttpTest, CallbackMayCancelAnotherFinishedInTheSamePoll) {
    // Both fail at once, so one Poll delivers both; the first cancels the second.
    HttpSettings settings;
    // With no slots at all, each Get is refused and waits as a finished failure for the next Poll.
    settings.maxInFlight = 0;
    Http::Configure(settings);
    engine::HttpRequestId second = 0;
    bool secondRan = false, cancelled = false;
    // The id is captured by reference because the second request does not exist yet. It is filled
    // in on the next line, before Poll runs this callback.
    Http::Get(server.Url("/hello"), [&](const HttpResult&) { cancelled = Http::Cancel(second); });
    second = Http::Get(server.Url("/hello"), [&](const HttpResult&) { secondRan = true; });
    Http::Poll(0);
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(secondRan);
    EXPECT_EQ(Http::InFlight(), 0u);
}

// Poll must cope with its list of requests growing while it is delivering an answer, as happens
// when one request leads to the next.
TEST_F(HttpTest, CallbackMayStartTheNextRequest) {
    std::optional<HttpResult> second;
    Http::Get(server.Url("/status/404"), [&](const HttpResult& first) {
        EXPECT_TRUE(first.httpError);
        Http::Get(server.Url("/hello"), [&](const HttpResult& r) { second = r; });
    });
    ASSERT_TRUE(PollUntil([&] { return second.has_value(); }));
    EXPECT_EQ(second->body, "hello body");
}

TEST_F(HttpTest, CallbackMayResetEverything) {
    bool otherRan = false;
    // The server holds this answer back, so the request is still open when the other one's
    // callback resets the client.
    Http::Get(server.Url("/slow"), [&](const HttpResult&) { otherRan = true; });
    std::optional<HttpResult> first;
    Http::Get(server.Url("/hello"), [&](const HttpResult& r) {
        // The result is copied out before Reset drops the client's requests.
        first = r;
        Http::Reset();
    });
    ASSERT_TRUE(PollUntil([&] { return first.has_value(); }));
    EXPECT_EQ(Http::InFlight(), 0u);
    // A request made after the reset shows that the client still works, and polling for it gives
    // the dropped callback its chance to run.
    EXPECT_TRUE(Fetch(server.Url("/hello")).ok());
    EXPECT_FALSE(otherRan);
}

TEST_F(HttpTest, ResetDropsEveryRequestInFlight) {
    int ran = 0;
    for (int i = 0; i < 4; ++i) Http::Get(server.Url("/slow"), [&](const HttpResult&) { ++ran; });
    // Gets the four slow transfers going, so that Reset has to deal with running requests and not
    // only with queued ones.
    Http::Poll(10);
    HttpSettings settings;
    // The lower limit applies to new requests only: the four running ones stay and the next is
    // refused, which makes the five counted below.
    settings.maxInFlight = 0;
    Http::Configure(settings);
    Http::Get(server.Url("/hello"), [&](const HttpResult&) { ++ran; });  // failed, answer not yet told
    EXPECT_EQ(Http::InFlight(), 5u);
    Http::Reset();
    EXPECT_EQ(Http::InFlight(), 0u);
    // Polling after the reset would bring out any callback that had survived it.
    for (int i = 0; i < 10; ++i) Http::Poll(5);
    EXPECT_EQ(ran, 0);
    Http::Configure(HttpSettings{});
    EXPECT_TRUE(Fetch(server.Url("/hello")).ok());
}

// The engine drives the client: frames deliver answers, an engine reset drops requests.
class HttpEngineTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        server.Routes().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("framed", "text/plain");
        });
        server.Start();
    }
    void TearDown() override {
        // The engine goes down first, while the server its requests talk to is still running.
        EngineTest::TearDown();
        server.Stop();
    }
    LocalHttpServer server;
};

TEST_F(HttpEngineTest, FramesDeliverAnswersAndResetDropsTheRest) {
    std::optional<HttpResult> got;
    Http::Get(server.Url("/hello"), [&](const HttpResult& r) { got = r; });
    // The deadline is in real time, because the answer takes real time to arrive however many
    // frames are run meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!got && std::chrono::steady_clock::now() < deadline) Frames(1);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->body, "framed");

    bool ran = false;
    // No frame runs between this request and the engine reset, so its callback cannot have been
    // called before the count is checked.
    Http::Get(server.Url("/hello"), [&](const HttpResult&) { ran = true; });
    engine::Engine::ResetForTests();
    EXPECT_EQ(Http::InFlight(), 0u);
    Frames(5);
    EXPECT_FALSE(ran);
}

// A throwaway certificate authority and a server certificate for 127.0.0.1, made by openssl.
class HttpsTest : public ::testing::Test {
  protected:
    // Discards the command's output and reports success only for exit status 0, so a missing
    // openssl counts as a failure like any other.
    static bool Run(const std::string& command) {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }
    // Writes a key and a self-signed certificate to base.key and base.pem. The CA:TRUE and
    // keyCertSign extensions are what allow it to sign the server's certificate.
    static bool MakeCa(const std::string& base) {
        return Run(
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj "
            "'/CN=Throwaway CA' -addext 'basicConstraints=critical,CA:TRUE' -addext "
            "'keyUsage=critical,keyCertSign,cRLSign' -keyout '" +
            base + ".key' -out '" + base + ".pem'");
    }
    void SetUp() override {
        Http::Reset();
        const std::string d = dir.Path().string() + "/";
        {
            // The inner block closes the stream, so the file is completely written before openssl
            // reads it.
            std::ofstream ext(d + "ext.cnf");
            ext << "subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n";
        }
        // The order matters: the last step signs server.csr with ca.pem and ca.key, so those must
        // exist by then. The first command that fails stops the rest.
        const bool made =
            MakeCa(d + "ca") && MakeCa(d + "other") &&
            Run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj '/CN=127.0.0.1' "
                "-keyout '" +
                d + "server.key' -out '" + d + "server.csr'") &&
            Run("openssl x509 -req -days 2 -in '" + d + "server.csr' -CA '" + d + "ca.pem' -CAkey '" + d +
                "ca.key' -CAcreateserial -extfile '" + d + "ext.cnf' -out '" + d + "server.pem'");
        // Leaves before the server is created. TearDown still runs after a skip, which is why it
        // checks the pointer.
        if (!made) GTEST_SKIP() << "openssl could not make test certificates";
        server = std::make_unique<LocalHttpServer>(d + "server.pem", d + "server.key");
        server->Routes().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("secure", "text/plain");
        });
        server->Start();
    }
    void TearDown() override {
        Http::Reset();
        Http::Configure(HttpSettings{});
        if (server) server->Stop();
    }
    // Puts the new authority file into the settings before the request starts, so each call is
    // judged by its own file even though the server stays the same.
    HttpResult FetchTrusting(const std::string& caFile) {
        HttpSettings settings;
        settings.caFile = caFile;
        Http::Configure(settings);
        std::optional<HttpResult> got;
        Http::Get(server->Url("/hello", "https"), [&](const HttpResult& r) { got = r; });
        EXPECT_TRUE(PollUntil([&] { return got.has_value(); }));
        return got.value_or(HttpResult{});
    }
    // Declared before the server so that it is destroyed after it, which keeps the certificate
    // files in place for as long as the server exists.
    engine::test::ScopedTempDir dir{"https"};
    std::unique_ptr<LocalHttpServer> server;
};

TEST_F(HttpsTest, TrustsOnlyTheConfiguredAuthority) {
    // The accepted case goes first: it proves that the server and its certificate work, so the
    // failures that follow come from the choice of authority. It also means that an earlier
    // accepted connection must not let the later requests through.
    const HttpResult trusted = FetchTrusting((dir.Path() / "ca.pem").string());
    EXPECT_TRUE(trusted.ok()) << trusted.error;
    EXPECT_EQ(trusted.body, "secure");
    // other.pem is a well-formed authority made in the same way as ca.pem, but it did not sign the
    // server's certificate.
    for (const std::string& ca : {(dir.Path() / "other.pem").string(), std::string()}) {
        SCOPED_TRACE(ca);
        const HttpResult r = FetchTrusting(ca);
        EXPECT_TRUE(r.networkError);
        EXPECT_TRUE(r.body.empty());
        EXPECT_FALSE(r.error.empty());
    }
}

}  // namespace

// A TLS write to a connection the server has closed raises SIGPIPE, and curl is told to leave
// signals alone: the client must have the process ignore it, or a lost request ends the game.
// Run in a fresh process, where the client starts with the signal at its default.
TEST(HttpSignals, TheClientMakesTheProcessIgnoreSigpipe) {
    // This style runs the test program again for the child instead of only forking. By then main
    // has already set SIGPIPE to be ignored, so the statement puts the default back before using
    // the client, then reports through its exit code whether Get changed it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::signal(SIGPIPE, SIG_DFL);
            engine::Http::Get("http://127.0.0.1:1/", [](const engine::HttpResult&) {});
            struct sigaction now {};
            sigaction(SIGPIPE, nullptr, &now);
            engine::Http::Reset();
            std::_Exit(now.sa_handler == SIG_IGN ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
