// A 720x1280 video streamed from a local server and shown full screen in a RawImage of a
// 720x1280 window (a hidden one; Xvfb with llvmpipe is fine), frames paced at 60 Hz: the main
// thread's time per frame for the video's part of it (PollAll, mpv's draw into the texture, the
// UI draw with the picture), against the same window with the picture's plain colour only.
// With --screenshot FILE the window is written out a second into the video.
#include <epoxy/gl.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "net/LocalHttpServer.h"
#include "platform/Platform.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/desktop/DesktopFrontEnd.h"
#include "platform/desktop/GlRenderer.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderTexture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/video/VideoPlayer.h"
#include "support/ScopedTempDir.h"

namespace {

constexpr int kBenchVideoWidth = 720;
constexpr int kBenchVideoHeight = 1280;
constexpr double kBenchVideoSeconds = 4.0;
constexpr int kBenchVideoFrames = 150;  // 2.5 s at 60 Hz, inside the clip
constexpr int kBenchScreenshotFrame = 60;

using Clock = std::chrono::steady_clock;

double BenchVideoThreadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) * 1e-3;
}

double BenchVideoUs(Clock::time_point since) {
    return std::chrono::duration<double, std::micro>(Clock::now() - since).count();
}

struct BenchVideoResult {
    double frameUs = 0.0;     // PollAll + Render, wall time on the main thread
    double frameCpuUs = 0.0;  // the same, the main thread's CPU time
    double pollUs = 0.0;
    double mpvDrawUs = 0.0;  // mpv's draw into the texture, in the frames that had a new one
    double worstUs = 0.0;
    double presentUs = 0.0;  // the swap: where a software rasteriser finishes the frame's pixels
    int framesDrawn = 0;
    int frames = 0;
};

// The window with one full-screen RawImage; with a URL, a player streams into its texture.
BenchVideoResult BenchVideoRun(engine::DesktopFrontEnd& fe, const std::string& url, const char* screenshot) {
    engine::Engine::ResetForTests();
    engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
    engine::GameObject* canvasGo = engine::GameObject::Create("Canvas");
    canvasGo->AddComponent<engine::RectTransform>();
    canvasGo->AddComponent<engine::Canvas>();
    engine::GameObject* pictureGo = engine::GameObject::Create("Picture", canvasGo->transform());
    pictureGo->AddComponent<engine::RectTransform>()->Stretch();
    auto* picture = pictureGo->AddComponent<engine::RawImage>();
    picture->color = {1.f, 1.f, 1.f, 1.f};
    picture->texture = std::make_shared<engine::RenderTexture>(kBenchVideoWidth, kBenchVideoHeight);
    engine::VideoPlayer* player = nullptr;
    if (!url.empty()) {
        engine::GameObject* videoGo = engine::GameObject::Create("Video");
        videoGo->SetActive(false);
        player = videoGo->AddComponent<engine::VideoPlayer>();
        player->url = url;
        player->targetTexture = picture->texture;
        videoGo->SetActive(true);
        // Timing starts with the first frame on screen.
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while ((!player->isPlaying() || fe.renderer()->video()->stats().framesDrawn == 0) &&
               Clock::now() < deadline) {
            engine::Engine::Tick(1.f / 60.f);
            fe.Present();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!player->isPlaying()) {
            std::printf("video: FAIL the stream did not start\n");
            std::exit(1);
        }
    }
    BenchVideoResult r;
    const int drawnBefore = url.empty() ? 0 : fe.renderer()->video()->stats().framesDrawn;
    double mpvDraw = 0.0;
    auto next = Clock::now();
    for (int i = 0; i < kBenchVideoFrames; ++i) {
        engine::Engine::Step(1.f / 60.f);
        // The frame's video part: the poll (a second one here: the step's own came first, so
        // this is the engine's cost per frame either way) and the drawing.
        const auto t0 = Clock::now();
        const double cpu0 = BenchVideoThreadCpuUs();
        engine::VideoPlayer::PollAll();
        r.pollUs += BenchVideoUs(t0);
        engine::Engine::Render();
        const double us = BenchVideoUs(t0);
        r.frameCpuUs += BenchVideoThreadCpuUs() - cpu0;
        r.frameUs += us;
        r.worstUs = std::max(r.worstUs, us);
        if (!url.empty()) mpvDraw += fe.renderer()->video()->stats().lastDrawUs;
        if (screenshot && i == kBenchScreenshotFrame) fe.Screenshot(screenshot);
        const auto p0 = Clock::now();
        fe.Present();
        r.presentUs += BenchVideoUs(p0);
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
    }
    r.frames = kBenchVideoFrames;
    if (!url.empty()) r.framesDrawn = fe.renderer()->video()->stats().framesDrawn - drawnBefore;
    r.frameUs /= r.frames;
    r.frameCpuUs /= r.frames;
    r.pollUs /= r.frames;
    r.presentUs /= r.frames;
    r.mpvDrawUs = r.framesDrawn > 0 ? mpvDraw / r.framesDrawn : 0.0;
    engine::Engine::ResetForTests();
    engine::VideoPlayer::FinishTeardown();
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const char* screenshot = argc >= 3 && std::strcmp(argv[1], "--screenshot") == 0 ? argv[2] : nullptr;
    if (!std::getenv("DISPLAY") && !std::getenv("TG_BENCH_UNDER_XVFB") &&
        access("/usr/bin/xvfb-run", X_OK) == 0) {
        setenv("TG_BENCH_UNDER_XVFB", "1", 1);
        if (screenshot)
            execl("/usr/bin/xvfb-run", "xvfb-run", "-a", "-s", "-screen 0 1280x1400x24", argv[0], argv[1],
                  argv[2], nullptr);
        execl("/usr/bin/xvfb-run", "xvfb-run", "-a", "-s", "-screen 0 1280x1400x24", argv[0], nullptr);
    }
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        std::printf("video skipped: no ffmpeg to make the test media\n");
        return 0;
    }
    engine::Log::SetMinLevel(engine::LogLevel::Warning);
    engine::test::ScopedTempDir dir("bench_video");
    const std::string clip = (dir.Path() / "clip.mp4").string();
    const std::string make =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=" + std::to_string(kBenchVideoWidth) +
        "x" + std::to_string(kBenchVideoHeight) + ":rate=30 -f lavfi -i sine=frequency=440 -t " +
        std::to_string(kBenchVideoSeconds) +
        " -pix_fmt yuv420p -c:v libx264 -preset ultrafast -c:a aac -shortest '" + clip + "'";
    if (std::system(make.c_str()) != 0) {
        std::printf("video: FAIL ffmpeg could not make the test media\n");
        return 1;
    }
    engine::test::LocalHttpServer server;
    server.Routes().set_mount_point("/media", dir.Path().string());
    server.Start();

    engine::InstallPlatform();
    engine::DesktopFrontEnd fe;
    engine::DesktopFrontEnd::Options o;
    o.width = kBenchVideoWidth;
    o.height = kBenchVideoHeight;
    o.hidden = true;
    o.vsync = false;
    o.sound = false;
    o.allowOffscreen = true;
    std::string error;
    if (!fe.Open(o, error)) {
        std::printf("video skipped: no display (%s)\n", error.c_str());
        return 0;
    }
    const BenchVideoResult base = BenchVideoRun(fe, "", nullptr);
    const BenchVideoResult r = BenchVideoRun(fe, server.Url("/media/clip.mp4"), screenshot);
    // frame_us is the main thread's wall time for PollAll and the whole render phase with a
    // playing video, base_frame_us the same without one, *_cpu_us the main thread's CPU time in
    // them (wall time on a shared machine with a software rasteriser also counts waits for it); mpv_draw_us
    // is mpv's draw call alone in frames with a new picture; present_us the swap, where llvmpipe rasterises
    // what was queued.
    std::printf(
        "video frame_us=%.0f frame_cpu_us=%.0f base_frame_us=%.0f base_frame_cpu_us=%.0f poll_us=%.1f "
        "mpv_draw_us=%.0f "
        "worst_us=%.0f "
        "present_us=%.0f base_present_us=%.0f pictures=%d frames=%d size=%dx%d renderer=%s\n",
        r.frameUs, r.frameCpuUs, base.frameUs, base.frameCpuUs, r.pollUs, r.mpvDrawUs, r.worstUs, r.presentUs,
        base.presentUs, r.framesDrawn, r.frames, kBenchVideoWidth, kBenchVideoHeight,
        reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    fe.Close();
    server.Stop();
    if (r.framesDrawn == 0) {
        std::printf("video: FAIL no picture was drawn\n");
        return 1;
    }
    return 0;
}
