// The game's only client of the maker's backend. At start it asks, all at once, for the device's
// public address, the remote configuration, the top scores, and uploads the advertising id; then
// it serves the ad stack and the leaderboard from static state. One per process: it survives scene
// reloads and a copy created by a later scene removes itself.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/net/Http.h"
#include "services/backend/GlobalGameData.h"
#include "services/backend/MyEvent.h"

namespace Nembra::OrvDigital {

class API_Manager : public engine::Component {
  public:
    static inline engine::Ref<API_Manager> instance;
    static inline std::optional<std::string> user_ip;
    static inline std::string advertising_id;
    static inline std::string GAME_ID = "5";
    // Raised with the top scores after each list fetch that gave records, and with null after a
    // failed request.
    static inline MyEvent OnLeaderboardListUpdated;
    static constexpr float kConfigRetrySeconds = 3.f;

    void Awake() override;
    void OnDestroy() override;

    void InitialLoad();
    void LoadAPIData();
    void LoadAndSaveIP();
    void LoadGlobalGameData();
    void LoadAndSaveAdvertisingID();
    void UploadAdvID();

    // onListFetched may be null; it is held weakly, so a listener that went away is not raised.
    static void LoadTopScoreList(const std::shared_ptr<MyEvent>& onListFetched);
    static void UploadScore(const std::string& name, double score);

    static std::shared_ptr<const GlobalGameData> GameData();
    static void SetGameData(std::shared_ptr<const GlobalGameData> document);
    static std::string USER_AGENT();
    static std::string GetVersionName();
    static std::string GetRandomCB();
    static std::string AndroidAdvertiserId();
    static std::string RELEASE();

    // The score as the upload sends it: rounded half to even, saturated to 32 bits.
    static std::string ScoreText(double score);
    // "<object name> (Nembra.OrvDigital.API_Manager)", as the error lines name the component.
    std::string ToString() const;

    // Whether the backend host has answered at all this run (any HTTP status), for the headless
    // summary.
    static bool BackendAnswered() { return backendAnswered_; }
    static void ResetStatics();

  private:
    static std::string BackendUrl(const std::string& path);
    static std::string DeviceUrl(const std::string& path);
    static void LogFailure(const std::string& line, bool firstOfItsKind);
    static void NoteBackendAnswer(const engine::HttpResult& result);
    static void HandleTopScores(const std::string& body, const std::weak_ptr<MyEvent>& onListFetched);
    void HandleConfiguration(const std::string& body);
    void ConfigurationFailed(const std::string& error);
    static void StoreAddress(const std::string& body, const char* answer);

    static inline bool backendAnswered_ = false;
    static inline int configFailures_ = 0;
    static inline int topScoreFailures_ = 0;  // in a row
};

}  // namespace Nembra::OrvDigital
