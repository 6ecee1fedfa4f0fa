// Requests go through the engine's HTTP client; every answer arrives on the main thread in a
// later frame, in any order. A configuration answer that cannot be read is logged and not fetched
// again; a request that fails is retried (the configuration) or reported to its listeners.
#include "services/backend/API_Manager.h"

#include <cmath>
#include <exception>
#include <stdexcept>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/SafeInt.h"
#include "platform/device/Device.h"
#include "platform/json/Json.h"
#include "services/backend/AddressAnswer.h"
#include "services/backend/CacheBuster.h"
#include "services/backend/GameDataStore.h"
#include "services/backend/Orv_GlobalRef.h"
#include "services/backend/ServiceSettings.h"
#include "services/backend/TopScoreBody.h"
#include "services/backend/UserAgent.h"

namespace Nembra::OrvDigital {

void API_Manager::Awake() {
    if (instance && instance.Get() != this) {
        engine::DestroyImmediate(gameObject());
        return;
    }
    instance = this;
    engine::DontDestroyOnLoad(gameObject());
    GAME_ID = ServiceSettings::current.gameId;
    InitialLoad();
}

void API_Manager::OnDestroy() {
    if (instance.Get() == this) instance = nullptr;
}

void API_Manager::InitialLoad() {
    LoadAPIData();
    LoadAndSaveAdvertisingID();
}

void API_Manager::LoadAPIData() {
    LoadAndSaveIP();
    LoadGlobalGameData();
    LoadTopScoreList(nullptr);
}

std::string API_Manager::BackendUrl(const std::string& path) {
    return ServiceSettings::current.backendUrl + path;
}

std::string API_Manager::DeviceUrl(const std::string& path) {
    return ServiceSettings::current.deviceUrl + path;
}

void API_Manager::LogFailure(const std::string& line, bool firstOfItsKind) {
    // Without a backend host (a test scene, a build without services) failures are expected and
    // stay in the log file; a repeat of the same failure too.
    if (firstOfItsKind && !ServiceSettings::current.backendUrl.empty())
        engine::Log::Error(line);
    else
        engine::Log::Info(line);
}

void API_Manager::NoteBackendAnswer(const engine::HttpResult& result) {
    if (result.status != 0) backendAnswered_ = true;
}

void API_Manager::StoreAddress(const std::string& body, const char* answer) {
    engine::Log::Info("ip: " + body);
    AddressAnswer::Apply(body, answer, user_ip);
}

void API_Manager::LoadAndSaveIP() {
    engine::Http::Get(DeviceUrl("/ipAddress"), [](const engine::HttpResult& r) {
        if (r.ok()) StoreAddress(r.body, "address lookup");
        // A failed lookup leaves the address as it was; ads and uploads then send it empty.
    });
}

void API_Manager::LoadGlobalGameData() {
    const engine::Ref<API_Manager> self(this);
    engine::Http::Get(BackendUrl("/video_games/production/" + GAME_ID), [self](const engine::HttpResult& r) {
        NoteBackendAnswer(r);
        API_Manager* manager = self.Get();
        if (!manager) return;
        if (!r.ok()) {
            manager->ConfigurationFailed(r.error);
            return;
        }
        manager->configFailures_ = 0;
        try {
            manager->HandleConfiguration(r.body);
        } catch (const std::exception& e) {
            // Not fetched again: the next fetch would bring the same document.
            engine::Log::Info(std::string("trial error: ") + e.what() +
                              "; at API_Manager.HandleConfiguration");
        }
    });
}

void API_Manager::ConfigurationFailed(const std::string& error) {
    const std::string line = "[" + ToString() + "]: rc error while fetching GDD: " + error +
                             ";; at API_Manager.LoadGlobalGameData";
    // The retry keeps failing the same way while the backend is away: the terminal hears the
    // first failure, the log file every one.
    LogFailure(line, configFailures_++ == 0);
    Invoke("LoadGlobalGameData", kConfigRetrySeconds, [this] { LoadGlobalGameData(); });
}

void API_Manager::HandleConfiguration(const std::string& body) {
    engine::Log::Info("ggd: " + body);
    engine::JsonParseResult parsed = engine::ParseJson(body, "configuration");
    if (!parsed.value) throw std::runtime_error(parsed.error);
    SetGameData(std::make_shared<const GlobalGameData>(*parsed.value));
    engine::Log::Info("ggd parsed: " + GameData()->ToString());
    engine::Log::Info("USER_AGENT: " + USER_AGENT());
    Orv_GlobalRef::InitLoyalty();
}

void API_Manager::LoadTopScoreList(const std::shared_ptr<MyEvent>& onListFetched) {
    engine::Log::Info("loading top score list for gameid: " + GAME_ID);
    std::weak_ptr<MyEvent> listener = onListFetched;
    engine::Http::Get(BackendUrl("/video_games/topscore/" + GAME_ID),
                      [listener](const engine::HttpResult& r) {
                          NoteBackendAnswer(r);
                          if (r.ok()) {
                              topScoreFailures_ = 0;
                              HandleTopScores(r.body, listener);
                              return;
                          }
                          // Asked at every level complete: an absent backend is told once.
                          LogFailure("top score list request failed: " + r.error, topScoreFailures_++ == 0);
                          if (auto event = listener.lock()) event->Invoke(nullptr);
                          OnLeaderboardListUpdated.Invoke(nullptr);
                      });
}

void API_Manager::HandleTopScores(const std::string& body, const std::weak_ptr<MyEvent>& onListFetched) {
    engine::Log::Info("top 20: " + body);
    const TopScoreRead answer = TopScoreBody::Read(body);
    const bool failed = answer.kind == TopScoreRead::Kind::Failure;
    for (const std::string& line : answer.LogLines()) {
        if (failed)
            engine::Log::Error(line + "at API_Manager.HandleTopScores");
        else
            engine::Log::Info(line);
    }
    const std::vector<Score>* scores = failed ? nullptr : &answer.scores;
    if (std::shared_ptr<MyEvent> listener = onListFetched.lock()) listener->Invoke(scores);
    // An empty board is news for the asker only; a failed read leaves the board as it was.
    if (answer.kind == TopScoreRead::Kind::List) OnLeaderboardListUpdated.Invoke(scores);
}

void API_Manager::LoadAndSaveAdvertisingID() {
    advertising_id = AndroidAdvertiserId();
    UploadAdvID();
}

void API_Manager::UploadAdvID() {
    const engine::HttpFormFields fields{{"radio_id", "9999"}, {"device_id", advertising_id}};
    engine::Http::PostForm(DeviceUrl("/store-device-id"), fields, [](const engine::HttpResult& r) {
        if (r.ok()) StoreAddress(r.body, "device id upload");
    });
}

std::string API_Manager::ScoreText(double score) {
    // nearbyint rounds a half to the even neighbour in the default rounding mode.
    const double rounded = std::isnan(score) ? 0.0 : std::nearbyint(score);
    return std::to_string(engine::SaturatingTrunc(rounded));
}

void API_Manager::UploadScore(const std::string& name, double score) {
    const engine::HttpFormFields fields{{"video_game_id", GAME_ID},
                                        {"player", name},
                                        {"score", ScoreText(score)},
                                        {"ip", user_ip.value_or("")},
                                        {"ua", "android"}};
    engine::Http::PostForm(BackendUrl("/video_games/score/save"), fields, [](const engine::HttpResult& r) {
        NoteBackendAnswer(r);
        if (!r.ok()) {
            LogFailure("upload score error: " + r.error, true);
            return;
        }
        engine::Log::Info("score upload response: " + r.body);
        LoadTopScoreList(nullptr);
    });
}

std::shared_ptr<const GlobalGameData> API_Manager::GameData() {
    return GameDataStore::current;
}

void API_Manager::SetGameData(std::shared_ptr<const GlobalGameData> document) {
    GameDataStore::current = std::move(document);
}

std::string API_Manager::USER_AGENT() {
    return UserAgent::Get();
}

std::string API_Manager::GetVersionName() {
    return engine::Device::appVersionName;
}

std::string API_Manager::RELEASE() {
    return engine::Device::osRelease;
}

std::string API_Manager::GetRandomCB() {
    return CacheBuster::GetRandomCB();
}

std::string API_Manager::AndroidAdvertiserId() {
    std::string error;
    std::string id = engine::Device::ReadAdvertisingId(&error);
    if (!error.empty()) {
        engine::Log::Error("error fetching adv id: " + error);
        return {};
    }
    return id;
}

std::string API_Manager::ToString() const {
    return name() + " (Nembra.OrvDigital.API_Manager)";
}

void API_Manager::ResetStatics() {
    instance = nullptr;
    user_ip.reset();
    advertising_id.clear();
    GAME_ID = "5";
    OnLeaderboardListUpdated.Clear();
    backendAnswered_ = false;
    configFailures_ = 0;
    topScoreFailures_ = 0;
    GameDataStore::Reset();
    UserAgent::ResetForTests();
}

}  // namespace Nembra::OrvDigital
