// Runners drawn through the real GL renderer (a hidden window; Xvfb with llvmpipe is fine), on
// a road with gate-like posts and panels: one line per crowd size with the draw calls, the CPU
// time to collect and submit a frame, the whole frame until the GPU is done, and the
// triangles. Draw calls must not grow with the crowd when it shares a mesh and material.
#include <epoxy/gl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/desktop/DesktopFrontEnd.h"
#include "platform/desktop/GlRenderer.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderFrame.h"
#include "platform/render/RenderWorld.h"
#include "scene/RunnerFigure.h"

namespace {

// Ten thousand full figures would be a million triangles, more than a software rasteriser
// should be asked for; the large crowd uses an eight-triangle stand-in, which the draw-call
// count does not care about.
std::shared_ptr<engine::Mesh> BenchRenderProxy() {
    std::vector<engine::Vertex> v;
    const glm::vec3 p[6] = {{0, 1, 0},        {0, 0, 0},       {0.2f, 0.5f, 0},
                            {-0.2f, 0.5f, 0}, {0, 0.5f, 0.2f}, {0, 0.5f, -0.2f}};
    for (const glm::vec3& q : p)
        v.push_back({q, glm::normalize(q - glm::vec3(0, 0.5f, 0) + glm::vec3(1e-3f))});
    std::vector<uint32_t> idx = {0, 2, 4, 0, 4, 3, 0, 3, 5, 0, 5, 2, 1, 4, 2, 1, 3, 4, 1, 5, 3, 1, 2, 5};
    auto m = std::make_shared<engine::Mesh>("RunnerProxy");
    m->SetData(std::move(v), std::move(idx));
    return m;
}

struct BenchRenderResult {
    int drawCalls = 0;
    int64_t triangles = 0;
    double submitUs = 0.0;
    double frameUs = 0.0;
    double frameCpuUs = 0.0;
    double collectUs = 0.0;
};

// CPU time of every thread of the process, the rasteriser's too: on a shared machine it
// measures the work where wall time measures the neighbours.
double BenchRenderCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) * 1e-3;
}

// What a level's view holds besides the crowd: a road slab, and every few units a gate's two
// posts and its translucent panel.
void BenchRenderRoad() {
    auto lit = std::make_shared<engine::Material>("lit", "Road");
    lit->SetColor({0.8f, 0.85f, 0.95f, 1.f});
    auto post = std::make_shared<engine::Material>("lit", "Post");
    post->SetColor({0.9f, 0.9f, 0.92f, 1.f});
    auto panel = std::make_shared<engine::Material>("transparent", "Panel");
    panel->SetColor({0.2f, 0.5f, 1.f, 0.6f});
    const auto box = engine::Mesh::Box();
    auto part = [&](glm::vec3 at, glm::vec3 size, const std::shared_ptr<engine::Material>& m) {
        engine::GameObject* go = engine::GameObject::Create("Part");
        go->transform()->SetPosition(at);
        go->transform()->SetLocalScale(size);
        auto* r = go->AddComponent<engine::MeshRenderer>();
        r->mesh = box;
        r->sharedMaterial = m;
    };
    part({0.f, -0.25f, 60.f}, {10.f, 0.5f, 140.f}, lit);
    for (int g = 0; g < 12; ++g) {
        const float z = 8.f + 10.f * float(g);
        for (float x : {-5.f, 0.f, 5.f}) part({x, 1.25f, z}, {0.25f, 2.5f, 0.25f}, post);
        part({0.f, 1.25f, z}, {10.f, 2.5f, 0.1f}, panel);
    }
}

BenchRenderResult BenchRenderRun(engine::DesktopFrontEnd& fe, int runners,
                                 std::shared_ptr<engine::Mesh> mesh) {
    engine::Engine::ResetForTests();
    engine::GameObject* cam = engine::GameObject::Create("Camera");
    cam->transform()->SetPosition({0.f, 9.f, -9.f});
    cam->transform()->LookAt({0.f, 0.f, 12.f});
    cam->AddComponent<engine::Camera>();
    engine::GameObject::Create("Sun")->AddComponent<engine::Light>();
    BenchRenderRoad();
    auto mat = std::make_shared<engine::Material>("lit", "Squad");
    mat->SetColor({0.2f, 0.55f, 1.f, 1.f});
    mat->SetBlobShadow(true);
    const int side = std::max(1, int(std::sqrt(double(runners))));
    for (int i = 0; i < runners; ++i) {
        engine::GameObject* go = engine::GameObject::Create("Runner");
        go->transform()->SetPosition({(float(i % side) - side * 0.5f) * 0.35f, 0.f, float(i / side) * 0.35f});
        auto* r = go->AddComponent<engine::MeshRenderer>();
        r->mesh = mesh;
        r->sharedMaterial = mat;
        auto* a = go->AddComponent<engine::Animator>();
        a->SetInteger("State", 1);
        a->SetTime(0.01f * float(i));
        r->animator = a;
    }
    for (int i = 0; i < 5; ++i) engine::Engine::Tick(1.f / 60.f);  // uploads and warm-up
    glFinish();
    const int frames = 30;
    double total = 0.0, whole = 0.0, wholeCpu = 0.0, collect = 0.0;
    engine::RenderFrame scratch;
    for (int i = 0; i < frames; ++i) {
        engine::Engine::Tick(1.f / 60.f);
        glFinish();
        // The frame again, timed alone: collection from the scene and the GL calls, not the
        // GPU's (here the software rasteriser's) work, which glFinish keeps out of it.
        const auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = BenchRenderCpuUs();
        engine::RenderWorld::Render();
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        glFinish();
        whole += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        wholeCpu += BenchRenderCpuUs() - cpu0;
        fe.Present();
        const auto c0 = std::chrono::steady_clock::now();
        engine::RenderWorld::Collect(scratch);
        collect += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - c0).count();
    }
    BenchRenderResult r;
    r.drawCalls = fe.renderer()->stats().drawCalls;
    r.triangles = fe.renderer()->stats().triangles;
    r.submitUs = total / frames;
    r.frameUs = whole / frames;
    r.frameCpuUs = wholeCpu / frames;
    r.collectUs = collect / frames;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("TG_BENCH_UNDER_XVFB") &&
        access("/usr/bin/xvfb-run", X_OK) == 0) {
        setenv("TG_BENCH_UNDER_XVFB", "1", 1);
        execl("/usr/bin/xvfb-run", "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", argv[0], nullptr);
    }
    engine::Log::SetMinLevel(engine::LogLevel::Warning);
    engine::InstallPlatform();
    bool grew = false;
    // As a player's window opens it, then with multisampling even on a CPU rasteriser (as for
    // screenshots), which is where its cost shows.
    for (bool multisampleOnSoftware : {false, true}) {
        engine::DesktopFrontEnd fe;
        engine::DesktopFrontEnd::Options o;
        o.width = 540;
        o.height = 960;
        o.hidden = true;
        o.vsync = false;
        o.sound = false;
        o.allowOffscreen = true;
        o.multisampleOnSoftware = multisampleOnSoftware;
        std::string error;
        if (!fe.Open(o, error)) {
            std::printf("render skipped: no display (%s)\n", error.c_str());
            return 0;
        }
        const int samples = fe.renderer()->samples();
        if (multisampleOnSoftware && samples == 0) {
            fe.Close();
            break;  // nothing new to measure: the driver offers no multisampling
        }
        const auto figure = tumbleguard::MakeRunnerFigure();
        struct Run {
            int runners;
            std::shared_ptr<engine::Mesh> mesh;
        } runs[] = {{1, figure}, {1000, figure}, {10000, BenchRenderProxy()}};
        int baseCalls = -1;
        for (const Run& run : runs) {
            const BenchRenderResult r = BenchRenderRun(fe, run.runners, run.mesh);
            // cpu_submit_us includes what the driver does inside the draw call; llvmpipe shades
            // vertices there, so under Xvfb it grows with triangles. frame_us waits for the pixels
            // too, frame_cpu_us is the CPU all threads spent on it; collect_us is the engine's own part.
            std::printf(
                "render msaa=%d shadow_map=%d runners=%d draw_calls=%d cpu_submit_us=%.0f frame_us=%.0f "
                "frame_cpu_us=%.0f collect_us=%.0f triangles=%lld mesh=%s (%d tris)\n",
                samples, fe.renderer()->hasShadowMap() ? 1 : 0, run.runners, r.drawCalls, r.submitUs,
                r.frameUs, r.frameCpuUs, r.collectUs, static_cast<long long>(r.triangles),
                run.mesh->name.c_str(), run.mesh->triangleCount());
            if (baseCalls < 0) baseCalls = r.drawCalls;
            grew = grew || r.drawCalls != baseCalls;
        }
        engine::Engine::ResetForTests();
        fe.Close();
    }
    if (grew) {
        std::printf("render: FAIL draw calls grew with the crowd\n");
        return 1;
    }
    return 0;
}
