// A small ad stack for tests: the player with its overlay, audio source, video player and
// low-volume warning, the bridge with its message panel, a stored configuration, and a local
// server for tags, media and beacons. Frames wait for every answer in flight, so game time and
// real time stay exact.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "EngineFixture.h"
#include "core/GameFlow.h"
#include "net/LocalHttpServer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/device/Device.h"
#include "platform/json/Json.h"
#include "platform/net/Http.h"
#include "platform/render/RenderTexture.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/video/VideoPlayer.h"
#include "services/ads/OrvAdBridge.h"
#include "services/ads/Vo_AdPlay.h"
#include "services/backend/API_Manager.h"
#include "services/backend/GameDataStore.h"
#include "services/backend/GlobalGameData.h"
#include "services/backend/Orv_GlobalRef.h"
#include "support/ServiceBackend.h"

namespace adtest {

using Nembra::OrvDigital::OrvAdBridge;
using Nembra::OrvDigital::Vo_AdPlay;

// Mono 16-bit PCM WAV of `seconds` of a quiet tone, as a downloaded ad body.
inline std::string Wav(float seconds, int rate = 8000) {
    const uint32_t frames = static_cast<uint32_t>(seconds * rate);
    const uint32_t data = frames * 2;
    std::string out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<char>(v & 0xff));
        out.push_back(static_cast<char>(v >> 8));
    };
    out += "RIFF";
    u32(36 + data);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(data);
    for (uint32_t i = 0; i < frames; ++i) u16(static_cast<uint16_t>((i % 40) < 20 ? 800 : -800));
    return out;
}

// An inline VAST ad with one media file and, when given, start and complete beacons.
inline std::string InlineVast(const std::string& mediaUrl, const std::string& extraMediaAttributes = "",
                              const std::string& beaconBase = "") {
    std::string tracking;
    if (!beaconBase.empty()) tracking = "<Impression><![CDATA[" + beaconBase + "/impression]]></Impression>";
    std::string events;
    if (!beaconBase.empty())
        events = "<TrackingEvents><Tracking event=\"start\"><![CDATA[" + beaconBase +
                 "/start]]></Tracking><Tracking event=\"complete\"><![CDATA[" + beaconBase +
                 "/complete]]></Tracking></TrackingEvents>";
    return "<VAST version=\"3.0\"><Ad id=\"1\"><InLine><AdSystem>t</AdSystem><AdTitle>t</AdTitle>" +
           tracking + "<Creatives><Creative><Linear><Duration>00:00:15</Duration>" + events +
           "<MediaFiles><MediaFile delivery=\"progressive\" type=\"video/mp4\" " + extraMediaAttributes +
           "><![CDATA[" + mediaUrl +
           "]]></MediaFile></MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>";
}

class AdTest : public EngineTest {
  public:
    void SetUp() override {
        EngineTest::SetUp();
        ResetAll();
        OrvAdBridge::SeedRandom(11);
        server_.Routes().Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++hits_[req.path];
            lastParams_ = req.params;
            auto it = routes_.find(req.path);
            if (it == routes_.end()) {
                res.status = 404;
                return;
            }
            res.status = it->second.status;
            res.set_content(it->second.body, "application/octet-stream");
        });
        server_.Start();
    }
    void TearDown() override {
        EngineTest::TearDown();
        engine::VideoPlayer::FinishTeardown();
        engine::Http::Reset();
        server_.Stop();
        ResetAll();
    }
    static void ResetAll() {
        Quillo::GameFlow::ResetStatics();
        Vo_AdPlay::ResetStatics();
        OrvAdBridge::ResetStatics();
        Orv_GlobalRef::ResetStatics();
        Nembra::OrvDigital::API_Manager::ResetStatics();
        Nembra::OrvDigital::GameDataStore::Reset();
        engine::Device::Reset();
    }

    void Serve(const std::string& path, std::string body, int status = 200) {
        std::lock_guard<std::mutex> lock(mutex_);
        routes_[path] = Route{status, std::move(body)};
    }
    int Hits(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        return hits_[path];
    }
    std::string Url(const std::string& path) const { return server_.Url(path); }
    // The query of the last request, decoded.
    std::multimap<std::string, std::string> LastParams() {
        std::lock_guard<std::mutex> lock(mutex_);
        return {lastParams_.begin(), lastParams_.end()};
    }

    // Stores a configuration with the given game members and tag lists (JSON arrays of objects).
    static void Configure(const std::string& gameMembers, const std::string& tagsRegular = "[]",
                          const std::string& tagsReward = "[]") {
        const std::string text = "{\"game\": [{" + gameMembers + "}], \"tags_regular\": " + tagsRegular +
                                 ", \"tags_reward\": " + tagsReward + "}";
        engine::JsonParseResult parsed = engine::ParseJson(text, "ad test");
        ASSERT_TRUE(parsed.value) << parsed.error;
        Nembra::OrvDigital::GameDataStore::current =
            std::make_shared<const Nembra::OrvDigital::GlobalGameData>(*parsed.value);
    }
    // Tag ads only, each list with one tag.
    void ConfigureTags(const std::string& regularPath, const std::string& rewardPath,
                       const std::string& extra = "") {
        Configure("\"flag_admob\": 0" + extra, "[{\"tag\": \"" + Url(regularPath) + "\"}]",
                  "[{\"tag\": \"" + Url(rewardPath) + "\"}]");
    }

    // The player as the scene sets it up: overlay (the progress bar's parent) with seconds text,
    // audio source and video player that start when activated, warning hidden.
    Vo_AdPlay* BuildPlayer() {
        auto* go = engine::GameObject::Create("AdPlayer");
        player = go->AddComponent<Vo_AdPlay>();
        overlay = engine::GameObject::Create("Overlay", go->transform());
        auto* bar = engine::GameObject::Create("Progress", overlay->transform());
        bar->AddComponent<engine::RectTransform>();
        player->progress = bar->AddComponent<engine::Image>();
        auto* seconds = engine::GameObject::Create("Seconds", overlay->transform());
        seconds->AddComponent<engine::RectTransform>();
        player->seconds = seconds->AddComponent<engine::Text>();
        audioGo = engine::GameObject::Create("AdAudioSource", go->transform());
        player->adAudioSource = audioGo->AddComponent<engine::AudioSource>();
        audioGo->SetActive(false);
        videoGo = engine::GameObject::Create("AdVideoSource", go->transform());
        player->adVideoSource = videoGo->AddComponent<engine::VideoPlayer>();
        player->aV_RT = std::make_shared<engine::RenderTexture>();
        auto* picture = engine::GameObject::Create("AdVideo", videoGo->transform());
        player->aV_TL = picture->AddComponent<engine::RectTransform>();
        videoGo->SetActive(false);
        warning = engine::GameObject::Create("LowVolumeWarning", go->transform());
        player->LowVolumeWarning = warning;
        warning->SetActive(false);
        overlay->SetActive(false);
        return player;
    }
    OrvAdBridge* BuildBridge() {
        bridge = engine::GameObject::Create("AdBridge")->AddComponent<OrvAdBridge>();
        message = engine::GameObject::Create("AdMessage");
        message->SetActive(false);
        bridge->displaymessage = message;
        return bridge;
    }
    void BuildAll() {
        BuildPlayer();
        BuildBridge();
    }

    // One frame, then every answer in flight (bounded in real time).
    static bool Frame(float dt = 1.f / 60.f) { return engine::test::FrameAndAnswers(dt); }
    // Frames until `done` holds; false after maxFrames.
    static bool FramesUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            if (!Frame()) return false;
        }
        return done();
    }

    // Frames at the wall clock's pace, for media that plays in real time (a video stream).
    static bool RealFramesUntil(const std::function<bool()>& done, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            const auto next = std::chrono::steady_clock::now() + std::chrono::microseconds(16667);
            if (!Frame()) return false;
            std::this_thread::sleep_until(next);
        }
        return true;
    }

    // Counts of the player's events and the time scale each one saw after the bridge's handler.
    struct Events {
        int loading = 0, start = 0, complete = 0, failed = 0;
        std::string order;
        double startRealTime = -1, completeRealTime = -1;
    };
    void Listen() {
        Vo_AdPlay::OnAdLoading.Connect([this] { events.loading++, events.order += "L"; });
        Vo_AdPlay::OnAdStart.Connect([this] {
            events.start++, events.order += "S";
            events.startRealTime = engine::Time::realtimeExact;
        });
        Vo_AdPlay::OnAdComplete.Connect([this] {
            events.complete++, events.order += "C";
            events.completeRealTime = engine::Time::realtimeExact;
        });
        Vo_AdPlay::OnAdFailedToLoad.Connect([this] { events.failed++, events.order += "F"; });
    }

    Vo_AdPlay* player = nullptr;
    OrvAdBridge* bridge = nullptr;
    engine::GameObject* overlay = nullptr;
    engine::GameObject* audioGo = nullptr;
    engine::GameObject* videoGo = nullptr;
    engine::GameObject* warning = nullptr;
    engine::GameObject* message = nullptr;
    Events events;

  private:
    struct Route {
        int status = 200;
        std::string body;
    };
    engine::test::LocalHttpServer server_;
    std::mutex mutex_;
    std::map<std::string, Route> routes_;
    std::map<std::string, int> hits_;
    httplib::Params lastParams_;
};

}  // namespace adtest
