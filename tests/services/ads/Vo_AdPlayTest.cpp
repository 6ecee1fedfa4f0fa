// The tag-ad player end to end over a local server: event order, game time, the overlay, the
// scene's silence and the end a second after the last one; the media that never starts, the
// documents without a usable media file, failed downloads, a second document during an ad and
// a player that goes away mid-ad.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "AdFixture.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "support/ScopedTempDir.h"

namespace adtest {
namespace {

// Runs ads through the bridge and the player, steps frames by hand and checks the reported events,
// the clock, the sound and the panels. A test builds the objects, calls `Listen` so that `events`
// collects what is reported, serves the media and documents, then starts an ad through the bridge
// or hands a document straight to the player. The waits end on a start, a completion or a failure,
// so the `order` string, with S for start, C for complete and F for failed, tells which path was
// taken. Tests that loop over cases reset the engine, the fixture and `events` between rounds.
// Audio ads run on stepped frames, video ads on real time.
constexpr float kDt = 1.f / 60.f;

class VoAdPlayTest : public AdTest {
  protected:
    // A playing scene sound the ad must silence.
    engine::AudioSource* SceneSound(float volume) {
        // The looped ten-minute clip outlasts any ad here, so a silent scene comes from the player
        // and not from a clip that ran out. The volume passed in is the value the tests later
        // expect to get back.
        auto* s = engine::GameObject::Create("Music")->AddComponent<engine::AudioSource>();
        s->clip = engine::AudioClip::CreateVirtual("music", 600.f);
        s->loop = true;
        s->volume = volume;
        s->Play();
        return s;
    }
    // An audio ad of `seconds` behind the regular tag.
    void ServeAudioAd(float seconds, const std::string& beacons = "") {
        // The tag names the media, so both are served before a request goes out. The same path is
        // given twice to `ConfigureTags`, which lets normal and rewarded requests alike end up at
        // this ad. `beacons` is a base address: "/b" leads to hits on "/b/impression", "/b/start"
        // and "/b/complete".
        Serve("/ad.mp3", Wav(seconds));
        Serve("/tag", InlineVast(Url("/ad.mp3"), "", beacons));
        ConfigureTags("/tag", "/tag");
    }
    // A failure also ends the wait, so a broken ad shows up at once instead of using up the frame
    // limit. Callers therefore still have to check `order` or `events.start` afterwards.
    bool AdStarted() { return events.start > 0 || events.failed > 0; }
    bool AdEnded() { return events.complete > 0 || events.failed > 0; }
};

TEST_F(VoAdPlayTest, AudioAdStopsGameTimeSilencesTheSceneAndEndsASecondAfterItsLastSecond) {
    BuildAll();
    Listen();
    ServeAudioAd(15.f, Url("/b"));
    engine::AudioSource* music = SceneSound(0.7f);
    Frame();
    // Taken before the request, so the comparison at the end can tell loading, when game time runs
    // on, from playing, when it stands still.
    const double gameTimeBefore = engine::Time::timeExact;

    bridge->LoadAdNormal();
    ASSERT_TRUE(FramesUntil([&] { return AdStarted(); }, 120));
    ASSERT_EQ(events.order, "LS");
    EXPECT_EQ(engine::Time::timeScale, 0.f);
    EXPECT_TRUE(player->isAdPlaying);
    EXPECT_TRUE(player->isAudioAd());
    EXPECT_TRUE(overlay->activeSelf());
    EXPECT_TRUE(audioGo->activeSelf());
    EXPECT_TRUE(player->adAudioSource->isPlaying());
    // The ad's own source must be exempt from the listener's pause and volume, or silencing the
    // game through the listener would silence the ad too.
    EXPECT_TRUE(player->adAudioSource->ignoreListenerPause && player->adAudioSource->ignoreListenerVolume);
    // The scene's source is turned down to zero, and its earlier volume of 0.7 has to be
    // remembered for the end of the ad.
    EXPECT_EQ(music->volume, 0.f);
    EXPECT_EQ(OrvAdBridge::adsShown, 1);
    const double gameTimeAtStart = engine::Time::timeExact;

    // Within its fifteenth second the ad is still on.
    ASSERT_TRUE(
        FramesUntil([&] { return engine::Time::realtimeExact >= events.startRealTime + 14.9; }, 1000));
    EXPECT_EQ(events.complete, 0);
    ASSERT_TRUE(FramesUntil([&] { return AdEnded(); }, 60));
    EXPECT_EQ(events.order, "LSC");
    const double length = events.completeRealTime - events.startRealTime;
    // With frames of 1/60 s the accepted length runs from about 14.983 to 15.05 seconds: one frame
    // early for rounding, three late for the frames in which the end is noticed.
    EXPECT_GE(length, 15.0 - kDt);
    EXPECT_LE(length, 15.0 + 3 * kDt);

    EXPECT_EQ(engine::Time::timeScale, 1.f);
    EXPECT_NEAR(engine::Time::timeExact, gameTimeAtStart, 1e-9);  // no game time passed during the ad
    EXPECT_GT(gameTimeAtStart, gameTimeBefore);                   // (it ran while the ad loaded)
    EXPECT_FLOAT_EQ(music->volume, 0.7f);
    EXPECT_FALSE(player->isAdPlaying);
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_FALSE(audioGo->activeSelf());
    // The end leaves the display in a fixed state, with no text and a full bar, so the next ad
    // does not open with the last one's figures.
    EXPECT_EQ(player->seconds->text, "");
    EXPECT_EQ(player->progress->fillAmount, 1.f);
    // One more frame gives the completion beacon time to go out before the hits are counted. A
    // count of exactly one also rules out a beacon sent twice.
    Frame();
    EXPECT_EQ(Hits("/b/impression"), 1);
    EXPECT_EQ(Hits("/b/start"), 1);
    EXPECT_EQ(Hits("/b/complete"), 1);
}

TEST_F(VoAdPlayTest, AnOverlayTheSceneLeftVisibleIsHiddenUntilAnAdStarts) {
    BuildAll();
    // No ad is requested here: the player's first frame alone has to hide the overlay and set up
    // its audio source.
    overlay->SetActive(true);
    Frame();
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_TRUE(player->adAudioSource->ignoreListenerPause && player->adAudioSource->ignoreListenerVolume);
}

TEST_F(VoAdPlayTest, ProgressBarAndSecondsFollowThePlayback) {
    for (bool fill : {true, false}) {
        SCOPED_TRACE(fill ? "filling" : "emptying");
        BuildAll();
        Listen();
        player->progressFill = fill;
        ServeAudioAd(15.f);
        // The document goes straight to the player, so the served tag is not used in this test,
        // but the served sound is.
        player->PlayAdFromVASTTagXML(InlineVast(Url("/ad.mp3")));
        ASSERT_TRUE(FramesUntil([&] { return player->Ad_SecondsRun() >= 11.25f; }, 1200));
        // The frame's update draws the position the sound device reported last.
        const float ratio = player->Ad_SecondsRun() / 15.f;
        Frame();
        // At 11.25 of 15 seconds the ratio is 0.75: a filling bar shows 0.75 and an emptying one 1
        // - 0.75 = 0.25. The check against the ratio is tight; the one against the fixed number
        // allows 0.01, or 0.15 s of playback, for the frame that overshoots.
        const float shown = fill ? ratio : 1.f - ratio;
        EXPECT_NEAR(player->progress->fillAmount, shown, 1e-3f);
        EXPECT_NEAR(player->progress->fillAmount, fill ? 0.75f : 0.25f, 0.01f);
        EXPECT_EQ(player->seconds->text, "4");  // 3.7 s left, counted up
        // The old objects go first, then the fixture's state, then the counters. Counts left in
        // `events` would satisfy the next round's waits before its ad had done anything.
        engine::Engine::ResetForTests();
        ResetAll();
        events = {};
    }
}

TEST_F(VoAdPlayTest, MediaThatNeverStartsFailsTheAdAfterEightRealSeconds) {
    BuildAll();
    Listen();
    ServeAudioAd(15.f);
    player->adAudioSource->playOnAwake = false;  // activated, but never playing
    engine::AudioSource* music = SceneSound(0.5f);
    bridge->LoadAdRewarded(RewardType::SHOP_FREE_COINS, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return AdStarted(); }, 120));
    ASSERT_EQ(events.start, 1);
    // Nine seconds' worth of frames, one more than the time-out, so the player's own limit ends
    // the wait and not this one.
    ASSERT_TRUE(FramesUntil([&] { return AdEnded(); }, 9 * 60));
    // The start is reported before the media is known to play, so an ad that stays silent gives a
    // start followed by a failure.
    EXPECT_EQ(events.order, "LSF");
    EXPECT_NEAR(engine::Time::realtimeExact - events.startRealTime, Vo_AdPlay::kStartTimeoutSeconds, 2 * kDt);
    EXPECT_EQ(engine::Time::timeScale, 1.f);
    EXPECT_EQ(music->volume, 0.5f);
    EXPECT_TRUE(message->activeSelf());
    EXPECT_FALSE(bridge->loadingrewardad);
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_FALSE(audioGo->activeSelf());
    EXPECT_FALSE(player->isAdPlaying);
    // Nothing of that ad comes later, and the next one plays.
    for (int i = 0; i < 120; ++i) Frame();
    EXPECT_EQ(events.order, "LSF");
    // The request was for a reward of coins, and a failed ad must not pay it out.
    EXPECT_EQ(Quillo::GameFlow::COINS, 0);
    player->adAudioSource->playOnAwake = true;
    bridge->LoadAdNormal();
    // Waits for the second start by number. `AdStarted` would be true already, because the
    // counters still hold the first ad's start and failure.
    ASSERT_TRUE(FramesUntil([&] { return events.start == 2; }, 120));
    EXPECT_TRUE(player->adAudioSource->isPlaying());
}

TEST_F(VoAdPlayTest, DocumentsWithoutUsableMediaFailAtOnceWithAnEmptyUrl) {
    // Two tags for the wrapper cases below: one answers with a file type the player does not
    // accept, the other is a wrapper that points back to itself and would be followed forever
    // without a limit.
    Serve("/wrapped", InlineVast("https://cdn.example/clip.flv"));
    Serve("/loop", "<VAST version=\"3.0\"><Ad><Wrapper><AdSystem>t</AdSystem><VASTAdTagURI><![CDATA[" +
                       Url("/loop") + "]]></VASTAdTagURI></Wrapper></Ad></VAST>");
    struct Case {
        const char* name;
        std::string xml;
    } cases[] = {
        {"broken xml", "<VAST><Ad><InLine><MediaFiles><MediaFile>http://x/a.mp4</VAST>"},
        {"no media file", "<VAST version=\"3.0\"><Ad><InLine></InLine></Ad></VAST>"},
        {"no playable extension", InlineVast("https://cdn.example/clip.flv")},
        {"not http", InlineVast("ftp://cdn.example/clip.mp4")},
        {"wrapper to nothing playable",
         "<VAST version=\"3.0\"><Ad><Wrapper><AdSystem>t</AdSystem><VASTAdTagURI><![CDATA[" +
             Url("/wrapped") + "]]></VASTAdTagURI></Wrapper></Ad></VAST>"},
        {"wrapper to a missing tag",
         "<VAST version=\"3.0\"><Ad><Wrapper><AdSystem>t</AdSystem><VASTAdTagURI><![CDATA[" + Url("/none") +
             "]]></VASTAdTagURI></Wrapper></Ad></VAST>"},
        {"wrapper loop", "<VAST version=\"3.0\"><Ad><Wrapper><AdSystem>t</AdSystem><VASTAdTagURI><![CDATA[" +
                             Url("/loop") + "]]></VASTAdTagURI></Wrapper></Ad></VAST>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildAll();
        Listen();
        engine::Time::timeScale = 0.f;  // as if a start had stopped it
        engine::LogCapture logs;
        player->PlayAdFromVASTTagXML(c.xml);
        // The wrapper cases need frames for their downloads, while the others can fail from the
        // document alone; the same limit covers both.
        ASSERT_TRUE(FramesUntil([&] { return AdEnded(); }, 60));
        EXPECT_EQ(events.order, "LF");
        bool emptyUrlLine = false;
        // Compares the whole line, since a search for the prefix would also accept a line that
        // goes on with an address.
        for (const engine::LogLine& line : logs.Lines()) emptyUrlLine |= line.text == "vo: ad url: ";
        EXPECT_TRUE(emptyUrlLine);
        // Time was stopped by hand above, so this shows that a failure sets it running again even
        // when no ad started.
        EXPECT_EQ(engine::Time::timeScale, 1.f);
        EXPECT_FALSE(player->isAdPlaying);
        engine::Engine::ResetForTests();
        ResetAll();
        events = {};
    }
}

TEST_F(VoAdPlayTest, AWrapperIsFollowedToItsAdWithBothLevelsTracked) {
    BuildAll();
    Listen();
    Serve("/ad.mp3", Wav(3.f));
    // The inner document's beacons go under "/inner" and the wrapper's impression under "/outer",
    // so the hits show which level was reported.
    Serve("/inline", InlineVast(Url("/ad.mp3"), "", Url("/inner")));
    player->PlayAdFromVASTTagXML(
        "<VAST version=\"3.0\"><Ad><Wrapper><AdSystem>t</AdSystem><VASTAdTagURI><![CDATA[" + Url("/inline") +
        "]]></VASTAdTagURI><Impression><![CDATA[" + Url("/outer/impression") +
        "]]></Impression></Wrapper></Ad></VAST>");
    ASSERT_TRUE(FramesUntil([&] { return AdEnded(); }, 6 * 60));
    EXPECT_EQ(events.order, "LSC");
    Frame();
    EXPECT_EQ(Hits("/outer/impression"), 1);
    EXPECT_EQ(Hits("/inner/impression"), 1);
}

TEST_F(VoAdPlayTest, AFailedOrUndecodableAudioDownloadFailsTheAd) {
    struct Case {
        const char* name;
        std::string body;
        // The last case answers 200 with a page of HTML: a successful status is not enough, the
        // body must also decode as sound.
        int status;
    } cases[] = {
        {"not found", "", 404}, {"server error", "oops", 500}, {"not audio", "<html>hello</html>", 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildAll();
        Listen();
        Serve("/ad.mp3", c.body, c.status);
        engine::LogCapture logs;
        engine::Time::timeScale = 0.f;
        player->PlayAdFromVASTTagXML(InlineVast(Url("/ad.mp3")));
        ASSERT_TRUE(FramesUntil([&] { return AdEnded(); }, 60));
        EXPECT_EQ(events.order, "LF");
        EXPECT_TRUE(logs.Contains("Error: "));
        EXPECT_EQ(engine::Time::timeScale, 1.f);
        EXPECT_FALSE(audioGo->activeSelf());
        engine::Engine::ResetForTests();
        ResetAll();
        events = {};
    }
}

TEST_F(VoAdPlayTest, ASecondDocumentDuringAnAdIsDroppedAndTheFirstEndsNormally) {
    BuildAll();
    Listen();
    Serve("/ad.mp3", Wav(3.f));
    // The lengths differ on purpose: an ad that ends after about 3 seconds can only be the first,
    // as the other would take 10.
    Serve("/other.mp3", Wav(10.f));
    player->PlayAdFromVASTTagXML(InlineVast(Url("/ad.mp3")));
    player->PlayAdFromVASTTagXML(InlineVast(Url("/other.mp3")));  // while loading
    ASSERT_TRUE(FramesUntil([&] { return AdStarted(); }, 60));
    player->PlayAdFromVASTTagXML(InlineVast(Url("/other.mp3")));  // while playing
    ASSERT_TRUE(FramesUntil([&] { return AdEnded(); }, 5 * 60));
    EXPECT_EQ(events.order, "LSC");
    EXPECT_NEAR(events.completeRealTime - events.startRealTime, 3.0, 3 * kDt);
    // The dropped documents must not even fetch their media, neither the one given during loading
    // nor the one given during playback.
    EXPECT_EQ(Hits("/other.mp3"), 0);
    EXPECT_EQ(engine::Time::timeScale, 1.f);
}

TEST_F(VoAdPlayTest, APlayerDestroyedMidAdGivesGameTimeAndSoundBack) {
    BuildAll();
    Listen();
    ServeAudioAd(15.f);
    engine::AudioSource* music = SceneSound(0.6f);
    bridge->LoadAdRewarded(RewardType::SHOP_FREE_COINS, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return AdStarted(); }, 120));
    ASSERT_EQ(engine::Time::timeScale, 0.f);
    // Takes the player away while it holds the stopped clock and the lowered volume. It has to
    // give both back as it goes, since nothing else here would.
    engine::Destroy(player->gameObject());
    Frame();
    // The bridge still waits for a result, so the destroyed player reports its ad as failed; that
    // is also what brings up the message.
    EXPECT_EQ(events.order, "LSF");
    EXPECT_EQ(engine::Time::timeScale, 1.f);
    EXPECT_FLOAT_EQ(music->volume, 0.6f);
    EXPECT_TRUE(message->activeSelf());
    EXPECT_FALSE(Vo_AdPlay::instance);
    // A further second of frames shows that nothing left over from the ad reports a second result
    // or pays the reward.
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_EQ(events.order, "LSF");
    EXPECT_EQ(Quillo::GameFlow::COINS, 0);
}

TEST_F(VoAdPlayTest, PauseHoldsThePositionAndResumeGoesOnFromIt) {
    BuildAll();
    Listen();
    ServeAudioAd(4.f);
    player->PlayAdFromVASTTagXML(InlineVast(Url("/ad.mp3")));
    ASSERT_TRUE(FramesUntil([&] { return player->Ad_SecondsRun() >= 1.f; }, 200));
    player->PauseAd();
    const float at = player->Ad_SecondsRun();
    // 120 frames are two seconds at 60 a second. The position is then compared exactly, as a
    // paused clip must not creep.
    for (int i = 0; i < 120; ++i) Frame();
    EXPECT_EQ(player->Ad_SecondsRun(), at);
    EXPECT_EQ(events.complete, 0);
    player->ResumeAd();
    Frame();
    EXPECT_GT(player->Ad_SecondsRun(), at);
    // The upper bound catches a resume that counts the two paused seconds as played: the position
    // may move by a frame or so, not by two seconds.
    EXPECT_LT(player->Ad_SecondsRun(), at + 0.1f);
    ASSERT_TRUE(FramesUntil([&] { return AdEnded(); }, 5 * 60));
    EXPECT_EQ(events.order, "LSC");
    // Four seconds of sound and two of pause make six of real time, so the pause neither cuts the
    // ad short nor counts as playback.
    EXPECT_NEAR(events.completeRealTime - events.startRealTime, 4.0 + 2.0, 3 * kDt);
}

TEST_F(VoAdPlayTest, ResumeStartsAnEndedClipFromItsBeginning) {
    BuildPlayer();
    player->adAudioSource->clip = engine::AudioClip::CreateVirtual("ad", 0.5f);
    player->ToggleAdSource(true);
    // Sixty frames are about a second, twice the clip's length, so it has run out before the
    // resume.
    for (int i = 0; i < 60; ++i) Frame();
    ASSERT_FALSE(player->adAudioSource->isPlaying());
    player->ResumeAd();
    EXPECT_TRUE(player->adAudioSource->isPlaying());
    // No frame has passed since the resume, so a restarted clip still stands at zero.
    EXPECT_EQ(player->Ad_SecondsRun(), 0.f);
}

TEST_F(VoAdPlayTest, VideoSizeSetsTheTextureAndFitsTheScreenKeepingItsAspect) {
    // The texture takes whole pixels while the rectangle keeps the stated ratio. For 640 by 360 on
    // a screen 1080 wide, the height is 1080 * 360 / 640 = 607.5. Halves round to the even number:
    // 640.5 becomes 640 and 359.5 becomes 360. A size that is absent, not a number or zero gives a
    // square as wide as the screen. A huge width is capped for the texture alone, so its rectangle
    // is still 1080 / 99999999 high.
    struct Case {
        const char* attributes;
        int screenW, screenH;
        int textureW, textureH;
        glm::vec2 rect;
    } cases[] = {
        {"width=\"640\" height=\"360\"", 1080, 1920, 640, 360, {1080.f, 607.5f}},
        {"width=\"640\" height=\"360\"", 1920, 1080, 640, 360, {1920.f, 1080.f}},
        {"width=\"640.5\" height=\"359.5\"", 1080, 1920, 640, 360, {1080.f, 1080.f * 359.5f / 640.5f}},
        {"height=\"360\"", 1080, 1920, 1080, 1080, {1080.f, 1080.f}},
        {"width=\"wide\" height=\"360\"", 720, 1280, 720, 720, {720.f, 720.f}},
        {"width=\"0\" height=\"360\"", 1080, 1920, 1080, 1080, {1080.f, 1080.f}},
        {"width=\"99999999\" height=\"1\"",
         1080,
         1920,
         engine::RenderTexture::kMaxSide,
         1,
         {1080.f, 1080.f / 99999999.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        engine::Screen::SetSize(c.screenW, c.screenH);
        BuildAll();
        // Nothing is served at this address and no frame is run: the sizes must be in place as
        // soon as the call returns.
        player->PlayAdFromVASTTagXML(InlineVast(Url("/ad.mp4"), c.attributes));
        EXPECT_TRUE(player->isVideoAd());
        EXPECT_EQ(player->aV_RT->width, c.textureW);
        EXPECT_EQ(player->aV_RT->height, c.textureH);
        EXPECT_NEAR(player->aV_TL->sizeDelta.x, c.rect.x, 1e-3f);
        EXPECT_NEAR(player->aV_TL->sizeDelta.y, c.rect.y, 1e-3f);
        EXPECT_EQ(player->adVideoSource->url, Url("/ad.mp4"));
        engine::Engine::ResetForTests();
        ResetAll();
    }
    // Later tests count on the portrait size; the video test, for one, works out its height from a
    // width of 1080.
    engine::Screen::SetSize(1080, 1920);
}

bool MakeClip(const std::filesystem::path& out, double seconds) {
    const std::string cmd =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=320x180:rate=30 -f lavfi "
        "-i sine=frequency=440 -t " +
        std::to_string(seconds) + " -pix_fmt yuv420p -c:v libx264 -preset ultrafast -c:a aac -shortest '" +
        out.string() + "'";
    // Asks for the file as well as a clean exit, so that set-up stops here and not later with an
    // empty body being served.
    return std::system(cmd.c_str()) == 0 && std::filesystem::exists(out);
}

// A video ad streams in real time, so these frames keep to the wall clock.
class VideoAdTest : public VoAdPlayTest {
  public:
    void SetUp() override {
        // Skips before anything is built, so a machine without the tool reports these tests as
        // skipped and not as failed.
        if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
        VoAdPlayTest::SetUp();
        ASSERT_TRUE(MakeClip(dir_.Path() / "clip.mp4", 3.0));
        std::ifstream file(dir_.Path() / "clip.mp4", std::ios::binary);
        Serve("/clip.mp4", std::string(std::istreambuf_iterator<char>(file), {}));
        // The address ends in a video extension, so the document is accepted, and the trouble
        // comes up only when the stream is opened.
        Serve("/page.mp4", "<html><body>not a video</body></html>");
    }

  private:
    engine::test::ScopedTempDir dir_{"adplay"};
};

TEST_F(VideoAdTest, AVideoAdPlaysIntoTheTextureWithGameTimeStopped) {
    BuildAll();
    Listen();
    Serve("/tag", InlineVast(Url("/clip.mp4"), "width=\"320\" height=\"180\""));
    ConfigureTags("/tag", "/tag");
    bridge->LoadAdNormal();
    ASSERT_TRUE(RealFramesUntil([&] { return AdStarted(); }, 5.0));
    EXPECT_TRUE(player->isVideoAd());
    EXPECT_TRUE(videoGo->activeSelf());
    EXPECT_EQ(player->aV_RT->width, 320);
    EXPECT_EQ(player->aV_RT->height, 180);
    EXPECT_NEAR(player->aV_TL->sizeDelta.y, 1080.f * 180.f / 320.f, 1e-3f);
    EXPECT_EQ(player->adVideoSource->targetTexture, player->aV_RT);
    EXPECT_EQ(engine::Time::timeScale, 0.f);
    // The start is reported before the first picture, so playback needs a wait of its own; the
    // length is read after it, once the stream is running.
    ASSERT_TRUE(RealFramesUntil([&] { return player->adVideoSource->isPlaying(); }, 8.0));
    EXPECT_NEAR(player->Ad_TotalSeconds(), 3.f, 0.1f);
    ASSERT_TRUE(RealFramesUntil([&] { return AdEnded(); }, 8.0));
    EXPECT_EQ(events.order, "LSC");
    EXPECT_EQ(engine::Time::timeScale, 1.f);
    EXPECT_FALSE(videoGo->activeSelf());
    // Hiding the picture is not enough: the stream itself has to be closed when the ad ends.
    EXPECT_FALSE(player->adVideoSource->isOpen());
}

TEST_F(VideoAdTest, AStreamThatFailsToOpenFailsTheAdBeforeTheTimeOut) {
    BuildAll();
    Listen();
    Serve("/tag", InlineVast(Url("/page.mp4")));
    ConfigureTags("/tag", "/tag");
    bridge->LoadAdRewarded(RewardType::SHOP_FREE_COINS, nullptr);
    // Waits two seconds past the player's own limit, so a failure that came from the time-out
    // would still get here and be caught by the comparison below.
    ASSERT_TRUE(RealFramesUntil([&] { return AdEnded(); }, Vo_AdPlay::kStartTimeoutSeconds + 2.0));
    EXPECT_EQ(events.order, "LSF");
    EXPECT_LT(engine::Time::realtimeExact - events.startRealTime, Vo_AdPlay::kStartTimeoutSeconds);
    EXPECT_EQ(engine::Time::timeScale, 1.f);
    EXPECT_TRUE(message->activeSelf());
    EXPECT_FALSE(videoGo->activeSelf());
}

}  // namespace
}  // namespace adtest
