// A video creative against a local server serving a short ffmpeg test pattern: the picture takes
// the stream's aspect, and a rewarded video counts by its own position, rewarding once at its end
// even though the game's frames run ahead of the wall clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "EngineFixture.h"
#include "net/LocalHttpServer.h"
#include "platform/ads/AdPresenter.h"
#include "platform/ads/AdTypes.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/video/VideoPlayer.h"
#include "support/ScopedTempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
using engine::AdPresenter;

// The same length goes to ffmpeg through std::to_string, as "2.000000", and into the check on the
// final position. The text "Reward in 2 s" below is written by hand, so a new length has to be
// changed there too.
constexpr double kClipSeconds = 2.0;

// The shell's "command -v" exits with 0 when ffmpeg is on the PATH, and its output is thrown away.
bool HaveFfmpeg() {
    return std::system("command -v ffmpeg >/dev/null 2>&1") == 0;
}

struct ClipServer {
    // Declared before the server, so destroyed after it: the directory outlives the server that
    // reads from it.
    engine::test::ScopedTempDir dir{"ad_video"};
    engine::test::LocalHttpServer server;
    bool ok = false;
    ClipServer() {
        const std::string cmd =
            "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=320x180:rate=30 -t " +
            std::to_string(kClipSeconds) + " -pix_fmt yuv420p -c:v libx264 -preset ultrafast '" +
            (dir.Path() / "clip.mp4").string() + "'";
        // ASSERT macros cannot be used in a constructor, so the result is kept here and SetUp
        // checks it for each test.
        ok = std::system(cmd.c_str()) == 0;
        server.Routes().set_mount_point("/media", dir.Path().string());
        server.Start();
    }
};

ClipServer* clips = nullptr;

class AdPresenterVideoTest : public EngineTest {
  protected:
    static void SetUpTestSuite() {
        // The clip is encoded once for the suite. Without ffmpeg the pointer stays null and SetUp
        // skips before using it.
        if (HaveFfmpeg() && !clips) clips = new ClipServer();
    }
    static void TearDownTestSuite() {
        delete clips;
        clips = nullptr;
    }
    void SetUp() override {
        if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed: no test media";
        ASSERT_TRUE(clips && clips->ok) << "ffmpeg could not make the test clip";
        EngineTest::SetUp();
        engine::Screen::SetSize(1080, 1920);
    }
    void TearDown() override {
        AdPresenter::Reset();
        EngineTest::TearDown();
        engine::VideoPlayer::FinishTeardown();
    }
    // Frames until `done`, a few milliseconds of wall clock apart: game seconds run ahead of the
    // stream's, as a fast headless loop's would.
    static bool RunUntil(const std::function<bool()>& done, double seconds = 8.0) {
        // The limit is wall-clock time, because the clip plays in real time however many frames
        // are run.
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        // The condition is tested before the deadline, so one that came true in the last frame
        // still counts, and one already true runs no frame.
        while (!done()) {
            if (Clock::now() > deadline) return false;
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    static const engine::VideoPlayer* Video() {
        // Returns the first player found, or null when there is none, which the test checks before
        // using it.
        for (auto* v : engine::FindObjectsOfType<engine::VideoPlayer>()) return v;
        return nullptr;
    }
    static const engine::RectTransform* Picture() {
        for (auto* image : engine::FindObjectsOfType<engine::RawImage>())
            return image->gameObject()->GetComponent<engine::RectTransform>();
        return nullptr;
    }
};

TEST_F(AdPresenterVideoTest, ARewardedVideoRewardsOnceAtItsEndAndShowsAtItsAspect) {
    engine::AdCreative creative;
    creative.kind = engine::AdCreative::Kind::Video;
    creative.videoUrl = clips->server.Url("/media/clip.mp4");
    // Each callback appends its own mark, so one comparison checks both count and order: "RX" is
    // one reward and then the close, while a second reward would give "RRX".
    std::string order;
    AdPresenter::FullScreenCallbacks callbacks;
    callbacks.onRewardTime = [&] { order += 'R'; };
    callbacks.onClose = [&] { order += 'X'; };
    callbacks.onFailed = [&](const std::string& message) { order += "F:" + message; };
    ASSERT_TRUE(AdPresenter::ShowFullScreen(engine::AdFormat::Rewarded, creative, callbacks));
    EXPECT_EQ(AdPresenter::FullScreenStatusText(), "Video loading") << "no length to count from yet";

    const engine::VideoPlayer* video = Video();
    ASSERT_NE(video, nullptr);
    // On a timeout the failure prints the marks so far, which include the message of any onFailed
    // call.
    ASSERT_TRUE(RunUntil([&] { return video->isPlaying() && video->length() > 0.0; })) << order;
    // One more frame lets the presenter take up the length before its text and picture size are
    // read.
    Frames(1);
    EXPECT_EQ(AdPresenter::FullScreenStatusText(), "Reward in 2 s");
    const glm::vec2 picture = Picture()->sizeDelta;
    EXPECT_NEAR(picture.x, 1080.f, 0.5f) << "the full width of a portrait screen";
    // At 1080 wide, 320:180 gives a height of 607.5.
    EXPECT_NEAR(picture.x / picture.y, 320.f / 180.f, 0.01f);

    // Stops at the first callback of any kind, so a failure or an early close ends the wait and
    // shows up in the next check.
    ASSERT_TRUE(RunUntil([&] { return !order.empty(); })) << video->time();
    EXPECT_EQ(order, "R");
    EXPECT_GE(video->time(), kClipSeconds - 0.1) << "by the stream's position, not the frames'";
    EXPECT_EQ(AdPresenter::FullScreenStatusText(), "Reward earned");
    // Thirty frames past the end give a repeated reward or an unasked close the chance to spoil
    // the final "RX".
    Frames(30);
    ASSERT_NE(AdPresenter::CloseButton(), nullptr);
    // No frame runs between the click and the check, so onClose has to be called within Click.
    AdPresenter::CloseButton()->Click();
    EXPECT_EQ(order, "RX");
}

}  // namespace
