// The video player headless, against a local HTTP server serving a short test pattern made with
// ffmpeg: playing state, position and length, pause and resume, the end, the ways a stream
// fails, the bound on open streams, and closing mid-stream.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "net/LocalHttpServer.h"
#include "platform/core/GameObject.h"
#include "platform/net/Http.h"
#include "platform/video/VideoPlayer.h"
#include "support/ScopedTempDir.h"

namespace {

using engine::VideoPlayer;
using Clock = std::chrono::steady_clock;

// Passed to ffmpeg as the clip's length and compared with length(). Tests that act mid-stream wait
// until 0.2 or 0.3 seconds in and then run a little longer, so a much shorter clip could end under
// them.
constexpr double kClipSeconds = 2.0;

bool HaveFfmpeg() {
    return std::system("command -v ffmpeg >/dev/null 2>&1") == 0;
}

// The output path goes to the shell in single quotes, so it may hold spaces but not a quote; args
// is pasted in as it stands. The size is read only after a zero exit, because file_size throws
// when the file does not exist.
bool RunFfmpeg(const std::string& args, const std::filesystem::path& out) {
    const std::string cmd = "ffmpeg -nostdin -loglevel error -y " + args + " '" + out.string() + "'";
    return std::system(cmd.c_str()) == 0 && std::filesystem::file_size(out) > 0;
}

// The redirection is appended to the text, so it covers the last command only: pass one command,
// not a list.
bool RunQuietly(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A throwaway authority (base.pem, base.key).
bool MakeCa(const std::string& base) {
    // -nodes leaves the key without a passphrase, so openssl never stops to ask for one. The
    // CA:TRUE and keyCertSign extensions are what allow this certificate to sign another.
    return RunQuietly(
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj "
        "'/CN=Throwaway CA' -addext 'basicConstraints=critical,CA:TRUE' -addext "
        "'keyUsage=critical,keyCertSign,cRLSign' -keyout '" +
        base + ".key' -out '" + base + ".pem'");
}

// ca.pem and other.pem, and server.pem/.key for 127.0.0.1 signed by ca.pem.
bool MakeCertificates(const std::string& d) {
    {
        // The inner block closes the stream, and so flushes the file, before openssl reads it
        // below.
        std::ofstream ext(d + "ext.cnf");
        // An address in a URL is matched against an IP entry among the alternative names, so the
        // common name alone would not do.
        ext << "subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n";
    }
    // The chain stops at the first failure and its order matters: signing needs both the
    // authority's files and the request made just before. The "other" authority signs nothing
    // here, which makes it the wrong one for the HTTPS cases. File names are appended straight to
    // d, so it must end in a slash.
    return MakeCa(d + "ca") && MakeCa(d + "other") &&
           RunQuietly(
               "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj '/CN=127.0.0.1' "
               "-keyout '" +
               d + "server.key' -out '" + d + "server.csr'") &&
           RunQuietly("openssl x509 -req -days 2 -in '" + d + "server.csr' -CA '" + d + "ca.pem' -CAkey '" +
                      d + "ca.key' -CAcreateserial -extfile '" + d + "ext.cnf' -out '" + d + "server.pem'");
}

// The media and the servers, made once for the suite: ffmpeg takes a moment per file.
struct VideoMedia {
    // Members are destroyed in reverse order, so both servers go before the directories they serve
    // files and certificates from.
    engine::test::ScopedTempDir dir{"video"};
    engine::test::ScopedTempDir certs{"video_tls"};
    engine::test::LocalHttpServer server;
    std::unique_ptr<engine::test::LocalHttpServer> tlsServer;  // none without openssl
    // Speaks for the two media files only. Failing to make certificates leaves it true, and then
    // just the HTTPS test is skipped.
    bool ok = false;

    VideoMedia() {
        const std::string duration = std::to_string(kClipSeconds);
        // The test checks the 320x180 size given here. The second file has sound and no picture,
        // for the case where a stream opens but holds no video; it is not attempted if the clip
        // fails.
        ok = RunFfmpeg("-f lavfi -i testsrc=size=320x180:rate=30 -f lavfi -i sine=frequency=440 -t " +
                           duration + " -pix_fmt yuv420p -c:v libx264 -preset ultrafast -c:a aac -shortest",
                       dir.Path() / "clip.mp4") &&
             RunFfmpeg("-f lavfi -i sine=frequency=440 -t 1 -c:a aac", dir.Path() / "tone.m4a");
        // Maps /media/clip.mp4 to clip.mp4 in the directory, so a name that was never made there,
        // such as missing.mp4, gets a 404.
        server.Routes().set_mount_point("/media", dir.Path().string());
        // Answers successfully with HTML, so playing it has to fail on the content and not on the
        // status.
        server.Routes().Get("/page.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body>This is not a video, only a page about one.</body></html>",
                            "text/html");
        });
        server.Start();
        const std::string d = certs.Path().string() + "/";
        // Leaving early keeps tlsServer null, while the plain server is already running for the
        // other tests.
        if (!MakeCertificates(d)) return;
        tlsServer = std::make_unique<engine::test::LocalHttpServer>(d + "server.pem", d + "server.key");
        tlsServer->Routes().set_mount_point("/media", dir.Path().string());
        tlsServer->Start();
    }
    std::string CertFile(const char* name) const { return (certs.Path() / name).string(); }
};

// Shared by the whole suite. Stays null when ffmpeg is absent, so Url() may be called only after
// SetUp has passed its checks.
VideoMedia* media = nullptr;

class VideoPlayerTest : public EngineTest {
  protected:
    static void SetUpTestSuite() {
        if (HaveFfmpeg() && !media) media = new VideoMedia();
    }
    // Resetting to null lets SetUpTestSuite build the media afresh if the suite is repeated in the
    // same process.
    static void TearDownTestSuite() {
        delete media;
        media = nullptr;
    }

    // GoogleTest still runs TearDown after a skip or a fatal failure here, so TearDown is also
    // reached when EngineTest::SetUp was not.
    void SetUp() override {
        if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed: no test media";
        ASSERT_TRUE(media && media->ok) << "ffmpeg could not make the test media";
        EngineTest::SetUp();
    }
    void TearDown() override {
        EngineTest::TearDown();
        // Waits for media engines still closing on their own thread. It comes second so that it
        // also covers players closed by EngineTest::TearDown.
        VideoPlayer::FinishTeardown();
    }

    static std::string Url(const std::string& path) { return media->server.Url(path); }

    // A player on an object of its own, with its events counted.
    struct Probe {
        // The scene owns the object and the player, and both pointers dangle once the object is
        // destroyed. The counts below belong to the probe and can still be read then.
        engine::GameObject* go = nullptr;
        VideoPlayer* player = nullptr;
        int ends = 0;
        std::vector<std::string> errors;
    };
    std::unique_ptr<Probe> MakePlayer(const std::string& url, bool playOnAwake = true) {
        auto probe = std::make_unique<Probe>();
        probe->go = engine::GameObject::Create("video");
        // Kept inactive while the component is added, so playOnAwake cannot act before the URL and
        // the handlers are set; SetActive(true) below starts it.
        probe->go->SetActive(false);
        probe->player = probe->go->AddComponent<VideoPlayer>();
        probe->player->url = url;
        probe->player->playOnAwake = playOnAwake;
        // The handlers capture the probe's own address, which stays the same when the unique_ptr
        // is moved, for example into a vector.
        Probe* p = probe.get();
        probe->player->loopPointReached.Connect([p] { ++p->ends; });
        probe->player->errorReceived.Connect([p](const std::string& e) { p->errors.push_back(e); });
        probe->go->SetActive(true);
        return probe;
    }

    // Frames at about real speed until `done` holds; false on the time-out.
    static bool RunUntil(const std::function<bool()>& done, double seconds = 8.0) {
        // The condition is tested before the deadline, so one that already holds runs no frame.
        // Frames must run while waiting because the player tells its events when polled, and the
        // sleep gives the stream real time to advance.
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (Clock::now() > deadline) return false;
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    static void RunFor(double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        // The limit is a second longer than the wait, so the clock condition ends the loop first
        // and the result can be ignored.
        RunUntil([&] { return Clock::now() >= end; }, seconds + 1.0);
    }
};

TEST_F(VideoPlayerTest, PlaysTheStreamToItsEnd) {
    auto p = MakePlayer(Url("/media/clip.mp4"));
    VideoPlayer& v = *p->player;
    EXPECT_TRUE(v.isOpen());
    EXPECT_FALSE(v.isPlaying()) << "nothing reported yet";
    EXPECT_TRUE(VideoPlayer::AnyOpen());

    ASSERT_TRUE(RunUntil([&] { return v.isPlaying() && v.time() > 0.2; })) << v.time();
    EXPECT_NEAR(v.length(), kClipSeconds, 0.1);
    EXPECT_EQ(v.videoWidth(), 320);
    EXPECT_EQ(v.videoHeight(), 180);
    const double before = v.time();
    RunFor(0.3);
    // About 0.3 seconds of play are expected; asking for half leaves room for a slow machine. From
    // 0.2 the position reaches about 0.5, well short of the end.
    EXPECT_GT(v.time(), before + 0.15) << "position follows real time";

    ASSERT_TRUE(RunUntil([&] { return p->ends > 0; })) << v.time();
    EXPECT_EQ(p->ends, 1);
    EXPECT_TRUE(p->errors.empty()) << p->errors.front();
    EXPECT_FALSE(v.isPlaying());
    EXPECT_FALSE(v.isOpen());
    EXPECT_FALSE(VideoPlayer::AnyOpen());
    EXPECT_NEAR(v.time(), v.length(), 1e-9) << "the position is the end";
    RunFor(0.2);
    EXPECT_EQ(p->ends, 1) << "the end is told once";

    // Play after the end starts again from the beginning.
    v.Play();
    ASSERT_TRUE(RunUntil([&] { return v.isPlaying(); }));
    // The position stood at about 2.0 when the stream ended, so a value below 1.0 shows a real
    // restart.
    EXPECT_LT(v.time(), 1.0);
}

TEST_F(VideoPlayerTest, PauseHoldsThePositionAndPlayResumes) {
    auto p = MakePlayer(Url("/media/clip.mp4"));
    VideoPlayer& v = *p->player;
    ASSERT_TRUE(RunUntil([&] { return v.isPlaying() && v.time() > 0.3; }));
    v.Pause();
    EXPECT_TRUE(v.isPaused());
    EXPECT_FALSE(v.isPlaying());
    EXPECT_TRUE(v.isOpen());
    RunFor(0.2);  // what was under way when the pause arrived
    const double held = v.time();
    RunFor(0.5);
    // Had the stream run on, it would have moved by about 0.5.
    EXPECT_NEAR(v.time(), held, 0.02) << "a paused stream keeps its place";
    EXPECT_EQ(p->ends, 0);

    v.Play();
    EXPECT_TRUE(v.isPlaying());
    EXPECT_FALSE(v.isPaused());
    RunFor(0.4);
    EXPECT_GT(v.time(), held + 0.2) << "it goes on from there";
    // 0.4 seconds of play should land near held + 0.4; the two bounds allow for a slow resume and
    // for a late reading.
    EXPECT_LT(v.time(), held + 1.0);
    ASSERT_TRUE(RunUntil([&] { return p->ends > 0; }));
    EXPECT_TRUE(p->errors.empty());
}

TEST_F(VideoPlayerTest, StreamsThatCannotPlayRaiseAnErrorAndStayClosed) {
    // In the last case the letters alone number kMaxUrlBytes, so the whole URL exceeds that
    // whatever the server's address adds.
    const struct {
        const char* what;
        std::string url;
    } cases[] = {
        {"HTTP 404", Url("/media/missing.mp4")},
        {"a page instead of a video", Url("/page.html")},
        {"sound without video", Url("/media/tone.m4a")},
        {"nothing listening", "http://127.0.0.1:1/clip.mp4"},
        {"a local file", "file:///etc/passwd"},
        {"mpv's own protocol", "av://lavfi:testsrc"},
        {"no URL", ""},
        {"a URL with a space", Url("/media/clip.mp4 extra")},
        {"an endless URL", Url("/media/" + std::string(VideoPlayer::kMaxUrlBytes, 'a') + ".mp4")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = MakePlayer(c.url);
        ASSERT_TRUE(RunUntil([&] { return !p->errors.empty(); })) << "no error";
        EXPECT_EQ(p->errors.size(), 1u);
        EXPECT_FALSE(p->errors.front().empty()) << "a reason is given";
        EXPECT_FALSE(p->player->isOpen());
        EXPECT_FALSE(p->player->isPlaying());
        EXPECT_EQ(p->player->time(), 0.0);
        EXPECT_EQ(p->ends, 0);
        // Destroyed before the probe goes out of scope, since the handlers point into it.
        engine::DestroyImmediate(p->go);
    }
    EXPECT_FALSE(VideoPlayer::AnyOpen());
}

TEST_F(VideoPlayerTest, HttpsTrustsOnlyTheNamedAuthorityOrTheHttpClients) {
    if (!media->tlsServer) GTEST_SKIP() << "openssl could not make test certificates";
    const std::string url = media->tlsServer->Url("/media/clip.mp4", "https");
    // The server's certificate is signed by ca.pem. The third row shows that the player's own file
    // replaces the HTTP client's and is not added to it: ca.pem would match, yet playing must
    // fail.
    const struct {
        const char* what;
        std::string caFile;      // the player's
        std::string httpCaFile;  // the HTTP client's
        bool plays;
    } cases[] = {
        {"its own authority", media->CertFile("ca.pem"), "", true},
        {"the HTTP client's authority", "", media->CertFile("ca.pem"), true},
        {"its own over the HTTP client's", media->CertFile("other.pem"), media->CertFile("ca.pem"), false},
        {"another authority", media->CertFile("other.pem"), "", false},
        {"only the system's", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine::HttpSettings settings;
        settings.caFile = c.httpCaFile;
        engine::Http::Configure(settings);
        // Not played on awake, because caFile has to be set before Play.
        auto p = MakePlayer(url, false);
        p->player->caFile = c.caFile;
        p->player->Play();
        // Either outcome ends the wait; the check after it decides which one was right.
        ASSERT_TRUE(RunUntil([&] { return !p->errors.empty() || p->player->time() > 0.1; }));
        EXPECT_EQ(p->errors.empty(), c.plays) << (p->errors.empty() ? "" : p->errors.front());
        engine::DestroyImmediate(p->go);
    }
    // The settings are static to Http, so the defaults are put back for later tests.
    engine::Http::Configure(engine::HttpSettings{});
}

TEST_F(VideoPlayerTest, TheErrorIsToldOnTheNextPollNotInsidePlay) {
    auto p = MakePlayer("file:///etc/passwd", false);
    p->player->Play();
    EXPECT_TRUE(p->errors.empty()) << "a caller subscribing after Play still hears it";
    Frames(1);
    ASSERT_EQ(p->errors.size(), 1u);
}

TEST_F(VideoPlayerTest, AtMostAFewStreamsAreOpenAtOnce) {
    std::vector<std::unique_ptr<Probe>> players;
    for (int i = 0; i < VideoPlayer::kMaxOpenStreams; ++i)
        players.push_back(MakePlayer(Url("/media/clip.mp4")));
    auto extra = MakePlayer(Url("/media/clip.mp4"));
    Frames(1);
    ASSERT_EQ(extra->errors.size(), 1u);
    EXPECT_FALSE(extra->player->isOpen());
    for (const auto& p : players) EXPECT_TRUE(p->player->isOpen());

    // A slot freed by a stop can be taken again.
    players.front()->player->Stop();
    // No frame runs between Stop and Play, so the slot must be free as soon as Stop returns.
    extra->player->Play();
    EXPECT_TRUE(extra->player->isOpen());
    EXPECT_TRUE(RunUntil([&] { return extra->player->isPlaying(); }));
}

TEST_F(VideoPlayerTest, ClosingMidStreamIsQuickAndQuiet) {
    // Stop, disabling and destroying all close the stream without holding up the frame.
    const std::function<void(Probe&)> closers[] = {
        [](Probe& p) { p.player->Stop(); },
        [](Probe& p) { p.go->SetActive(false); },
        [](Probe& p) { engine::DestroyImmediate(p.go); },
        [](Probe&) { engine::Engine::ResetForTests(); },
    };
    int index = 0;
    for (const auto& close : closers) {
        // The trace shows the index before the increment and the property name uses it after: the
        // first closer is traced as 0 and recorded as teardown_ms_1.
        SCOPED_TRACE(index++);
        auto p = MakePlayer(Url("/media/clip.mp4"));
        ASSERT_TRUE(RunUntil([&] { return p->player->isPlaying() && p->player->time() > 0.2; }));
        const auto start = Clock::now();
        close(*p);
        const double closeMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        EXPECT_LT(closeMs, 20.0) << "the media engine is torn down off the frame";
        EXPECT_FALSE(VideoPlayer::AnyOpen());
        // What the media engine's own teardown takes, on its thread.
        const auto teardown = Clock::now();
        VideoPlayer::FinishTeardown();
        const double teardownMs = std::chrono::duration<double, std::milli>(Clock::now() - teardown).count();
        RecordProperty("teardown_ms_" + std::to_string(index), std::to_string(teardownMs));
        // More frames give a late event the chance to show up. Only the probe's counts are read
        // from here on, since some closers have destroyed the player.
        RunFor(0.2);
        EXPECT_EQ(p->ends, 0);
        EXPECT_TRUE(p->errors.empty());
        EXPECT_LT(teardownMs, 3000.0);
    }
}

TEST_F(VideoPlayerTest, AStreamStoppedOrPausedWhileItsEngineStartsBehaves) {
    // Each media engine is made off the frame; closing before it is there must not leak or play it.
    for (int i = 0; i < 6; ++i) {
        const auto start = Clock::now();
        auto p = MakePlayer(Url("/media/clip.mp4"));
        const double playMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        EXPECT_LT(playMs, 20.0) << "Play does not wait for the media engine";
        // Even turns stop the player and odd ones destroy it. Odd turns run no frames, so the next
        // player is made straight after.
        if (i % 2 == 0)
            p->player->Stop();
        else
            engine::DestroyImmediate(p->go);
        EXPECT_FALSE(VideoPlayer::AnyOpen());
        if (i % 2 == 0) {
            RunFor(0.05);
            EXPECT_TRUE(p->errors.empty());
            EXPECT_EQ(p->ends, 0);
        }
    }
    VideoPlayer::FinishTeardown();

    // A pause asked for before the stream is there holds it at its start.
    auto p = MakePlayer(Url("/media/clip.mp4"));
    p->player->Pause();
    RunFor(0.6);
    EXPECT_TRUE(p->player->isOpen());
    EXPECT_TRUE(p->player->isPaused());
    EXPECT_FALSE(p->player->isPlaying());
    // Without the pause, 0.6 seconds would be time enough to pass this limit.
    EXPECT_LT(p->player->time(), 0.05);
    p->player->Play();
    EXPECT_TRUE(RunUntil([&] { return p->player->time() > 0.2; }));
    EXPECT_TRUE(p->errors.empty());
}

TEST_F(VideoPlayerTest, AHandlerMayDestroyThePlayerItHears) {
    auto p = MakePlayer(Url("/media/missing.mp4"));
    auto q = MakePlayer(Url("/media/clip.mp4"));
    // Copied out so that the handler captures the object's pointer by value and needs nothing from
    // the probe.
    engine::GameObject* go = p->go;
    p->player->errorReceived.Connect([go](const std::string&) { engine::DestroyImmediate(go); });
    ASSERT_TRUE(RunUntil([&] { return !p->errors.empty(); }));
    // Keeps polling after the destruction, to show that the loop over players survives losing one.
    RunFor(0.1);
    EXPECT_TRUE(q->player->isOpen()) << "the other player polls on";
}

}  // namespace

namespace {

// A player still open when the process exits goes with the scene's static teardown, after the
// engine's own exit handlers: that must neither crash nor hang.
TEST(VideoPlayerExit, TheProcessMayExitWithStreamsOpenOrStarting) {
    // This style runs the test binary again for the child process, so the child does not inherit a
    // fork of a process that already has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 3 if a stream is still open at that moment and 4 if not, so a pass
    // proves both that the situation was set up and that exit went through; a crash gives no such
    // code.
    EXPECT_EXIT(
        {
            engine::InstallPlatform();
            for (int i = 0; i < 2; ++i) {
                auto* player = engine::GameObject::Create("video")->AddComponent<engine::VideoPlayer>();
                player->url = "http://127.0.0.1:1/clip.mp4";
                player->Play();
                // Only the first player gets a frame, so the process exits with one stream already
                // polled and another just asked for.
                if (i == 0) engine::Engine::Tick(1.f / 60.f);
            }
            std::exit(VideoPlayer::AnyOpen() ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "");
}

}  // namespace
