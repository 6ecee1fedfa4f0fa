// The order of subsystem work inside a frame lives here, next to the list of subsystems.
#include "platform/Platform.h"

#include "platform/ads/MobileAds.h"
#include "platform/analytics/Analytics.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/device/Device.h"
#include "platform/input/Input.h"
#include "platform/net/Http.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshLibrary.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderWorld.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/video/VideoPlayer.h"

namespace engine {

void InstallPlatform() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    Engine::AddHook(Engine::Phase::Input, [] { Input::BeginFrame(); });
    Engine::AddHook(Engine::Phase::Input, [] { EventSystem::Process(); });
    Engine::AddHook(Engine::Phase::Input, [] { Device::UpdateMediaVolume(); });
    // Answers arrive with the input: never blocking, callbacks on the main thread.
    Engine::AddHook(Engine::Phase::Input, [] { Http::Poll(0); });
    // Video state likewise: what the media engines reported since the last frame, never waited for.
    Engine::AddHook(Engine::Phase::Input, [] { VideoPlayer::PollAll(); });
    Engine::AddHook(Engine::Phase::Input, [] { Analytics::Poll(); });
    // Ad events after the network's answers that cause them, so a load completes in one frame.
    Engine::AddHook(Engine::Phase::Input, [] { MobileAds::Poll(); });
    Physics::Install();
    Engine::AddHook(Engine::Phase::AfterRoutines, [] { Tween::Tick(); });
    Engine::AddHook(Engine::Phase::AfterRoutines, [] { ParticleSystem::TickAll(); });
    Engine::AddHook(Engine::Phase::AfterRoutines, [] { AudioSystem::Tick(); });
    Engine::AddHook(Engine::Phase::EndOfFrame, [] { PlayerPrefs::SaveIfDirty(); });
    Engine::AddHook(Engine::Phase::EndOfFrame, [] { Log::FlushIfDue(); });
    Engine::AddHook(Engine::Phase::Render, [] { RenderWorld::Render(); });

    Engine::AddHook(Engine::Phase::Reset, [] {
        Tween::Reset();
        Input::Reset();
        Application::Reset();
        PlayerPrefs::ResetForTests();
        RenderWorld::Reset();
        RenderSettings::Reset();
        MeshLibrary::Reset();
        AudioSystem::Reset();
        Device::Reset();
        EventSystem::Reset();
        Http::Reset();
        Analytics::Reset();
        MobileAds::Reset();
        Canvas::SetBottomInset(0.f, 0);
    });
}

}  // namespace engine
