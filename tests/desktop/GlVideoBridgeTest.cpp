// A streamed video's picture in a real GL window (offscreen or Xvfb, any software rasteriser):
// it shows upright in a RawImage, the RawImage shows its plain colour before the first frame and
// after its texture is released, and the window can close under a playing stream.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "EngineFixture.h"
#include "net/LocalHttpServer.h"
#include "platform/desktop/DesktopFrontEnd.h"
#include "platform/desktop/GlRenderer.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderTexture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/video/VideoPlayer.h"
#include "support/ScopedTempDir.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWindowWidth = 320;
constexpr int kWindowHeight = 360;

struct Pixel {
    int r = 0, g = 0, b = 0;
};

// The back buffer at a point given as parts of the window, from its top left.
Pixel ReadPixel(float x, float yFromTop) {
    unsigned char p[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(static_cast<int>(x * kWindowWidth), static_cast<int>((1.f - yFromTop) * kWindowHeight), 1, 1,
                 GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

class GlVideoBridgeTest : public EngineTest {
  protected:
    void SetUp() override {
        if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg: no test media";
#if defined(__SANITIZE_ADDRESS__)
        // Mesa's driver keeps blocks per context (and per shader mpv compiles) that it never frees,
        // and is unloaded at exit, so the leak checker finds them orphaned; a window that only opens
        // and closes shows the same. Memory errors are still caught here, and leaks of the player
        // itself in the headless video tests.
        __lsan_disable();
        lsanDisabled = true;
#endif
        EngineTest::SetUp();
        // Red over blue: which half is on top tells whether the picture is upright.
        const std::string make =
            "ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=red:s=160x44:r=30 -vf "
            "pad=160:90:0:0:blue -t 2 -pix_fmt yuv420p -c:v libx264 -preset ultrafast '" +
            (dir.Path() / "halves.mp4").string() + "'";
        ASSERT_EQ(std::system(make.c_str()), 0);
        server.Routes().set_mount_point("/media", dir.Path().string());
        server.Start();
        engine::DesktopFrontEnd::Options o;
        o.width = kWindowWidth;
        o.height = kWindowHeight;
        o.hidden = true;
        o.vsync = false;
        o.sound = false;
        o.allowOffscreen = true;
        std::string error;
        if (!window.Open(o, error)) GTEST_SKIP() << "no GL window here: " << error;
        opened = true;
    }
    void TearDown() override {
        if (opened) {
            EngineTest::TearDown();
            window.Close();
        }
        engine::VideoPlayer::FinishTeardown();
#if defined(__SANITIZE_ADDRESS__)
        if (lsanDisabled) __lsan_enable();
#endif
    }

    // A full-window RawImage; its plain colour (white) is told apart from the red and blue picture.
    engine::RawImage* MakePicture() {
        engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
        engine::GameObject* canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>();
        engine::GameObject* go = engine::GameObject::Create("Picture", canvas->transform());
        go->AddComponent<engine::RectTransform>()->Stretch();
        auto* picture = go->AddComponent<engine::RawImage>();
        picture->color = {1.f, 1.f, 1.f, 1.f};
        picture->texture = std::make_shared<engine::RenderTexture>();  // the video's own size
        return picture;
    }
    engine::VideoPlayer* MakePlayer(const std::shared_ptr<engine::RenderTexture>& target) {
        engine::GameObject* go = engine::GameObject::Create("Video");
        go->SetActive(false);
        auto* player = go->AddComponent<engine::VideoPlayer>();
        player->url = server.Url("/media/halves.mp4");
        player->targetTexture = target;
        go->SetActive(true);
        return player;
    }
    const engine::GlVideoBridge& bridge() {
        return *window.renderer()->video();
    }

    // Frames at about real speed until `done` holds after one; each ends drawn, not yet shown.
    bool FramesUntil(const std::function<bool()>& done, double seconds = 8.0) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            window.Present();
            engine::Engine::Tick(1.f / 60.f);
            if (done()) return true;
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    engine::test::ScopedTempDir dir{"glvideo"};
    engine::test::LocalHttpServer server;
    engine::DesktopFrontEnd window;
    bool opened = false;
    bool lsanDisabled = false;
};

bool IsRed(Pixel p) {
    return p.r > 180 && p.g < 70 && p.b < 70;
}
bool IsBlue(Pixel p) {
    return p.b > 180 && p.r < 70 && p.g < 70;
}
bool IsWhite(Pixel p) {
    return p.r > 230 && p.g > 230 && p.b > 230;
}

TEST_F(GlVideoBridgeTest, ThePictureShowsUprightAfterItsPlainColour) {
    engine::RawImage* picture = MakePicture();
    engine::Engine::Tick(1.f / 60.f);
    EXPECT_TRUE(IsWhite(ReadPixel(0.5f, 0.5f))) << "nothing drawn yet: the plain colour";

    engine::VideoPlayer* player = MakePlayer(picture->texture);
    // mpv's first draws may come before the first decoded frame, in black.
    auto showing = [&] {
        const Pixel p = ReadPixel(0.5f, 0.25f);
        return bridge().TextureFor(picture->texture.get()) != 0 && p.r + p.g + p.b > 60;
    };
    ASSERT_TRUE(FramesUntil(showing))
        << "drawn " << bridge().stats().framesDrawn << ", skipped " << bridge().stats().framesSkipped;
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(bridge().streams(), 1);
    const Pixel top = ReadPixel(0.5f, 0.25f), bottom = ReadPixel(0.5f, 0.75f);
    EXPECT_TRUE(IsRed(top)) << top.r << "," << top.g << "," << top.b;
    EXPECT_TRUE(IsBlue(bottom)) << bottom.r << "," << bottom.g << "," << bottom.b;

    // A released texture shows the plain colour until the next frame is drawn into it.
    picture->texture->Release();
    engine::Engine::Render();
    EXPECT_TRUE(IsWhite(ReadPixel(0.5f, 0.25f)));
    ASSERT_TRUE(FramesUntil(showing));
    EXPECT_TRUE(IsRed(ReadPixel(0.5f, 0.25f)));

    player->Stop();
    EXPECT_EQ(bridge().streams(), 0);
}

TEST_F(GlVideoBridgeTest, TheWindowMayCloseUnderAPlayingStream) {
    engine::RawImage* picture = MakePicture();
    engine::VideoPlayer* player = MakePlayer(picture->texture);
    ASSERT_TRUE(FramesUntil([&] { return bridge().TextureFor(picture->texture.get()) != 0; }));
    window.Close();
    // The picture's context went with the GL one; the stream stays usable and closes cleanly.
    EXPECT_TRUE(player->isOpen() || player->length() > 0.0);
    for (int i = 0; i < 20; ++i) {
        engine::Engine::Tick(1.f / 60.f);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    player->Stop();
    EXPECT_FALSE(engine::VideoPlayer::AnyOpen());
    engine::VideoPlayer::FinishTeardown();
}

}  // namespace
