// Plays the game's own tag ads over the game: a VAST document's .mp4 streamed into a render
// texture, or its .mp3 downloaded and played, with an overlay (progress bar, seconds left). While
// an ad runs the rest of the game is silent, and with the configuration's volume flag the ad
// pauses while the device's media volume is low. It also fronts the ads SDK's formats, so the
// bridge hears SDK ads and tag ads through one set of events.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "services/ads/VastBeacons.h"
#include "services/ads/VastDocument.h"

namespace engine {
class AudioSource;
class GameObject;
class Image;
class RectTransform;
class RenderTexture;
class Text;
class VideoPlayer;
}  // namespace engine

namespace Nembra::OrvDigital {

class AdmobFormats;

class Vo_AdPlay : public engine::Component {
  public:
    enum class AdFormat : int32_t { IMA_VIDEO = 0, IMA_AUDIO = 1, ADMOB = 2 };

    // Assigned in the scene.
    engine::Ref<engine::VideoPlayer> adVideoSource;
    std::shared_ptr<engine::RenderTexture> aV_RT;
    engine::Ref<engine::RectTransform> aV_TL;
    engine::Ref<engine::AudioSource> adAudioSource;
    engine::Ref<engine::Text> seconds;
    engine::Ref<engine::Image> progress;  // its parent object is the overlay panel
    bool progressFill = true;
    float minVolumePercentage = 0.3f;
    engine::Ref<engine::GameObject> LowVolumeWarning;

    bool isAdPlaying = false;
    AdFormat adFormat = AdFormat::IMA_AUDIO;
    engine::RoutineHandle csvRoutine;
    // Volumes the mute saved, put back by the restore.
    std::vector<std::pair<engine::Ref<engine::AudioSource>, float>> assV;
    float adPlayTime = 0.f;
    glm::vec2 videoDimension{0.f, 0.f};

    static inline engine::Ref<Vo_AdPlay> instance;
    static inline engine::Event<> OnAdLoading;
    static inline engine::Event<> OnAdFailedToLoad;
    static inline engine::Event<> OnAdStart;
    static inline engine::Event<> OnAdComplete;
    static inline engine::Event<> OnAdSkip;
    // An SDK rewarded ad's reward that came after its close (OnAdComplete has settled that ad).
    static inline engine::Event<> OnAdRewardEarnedLate;

    bool isVideoAd() const { return adFormat == AdFormat::IMA_VIDEO; }
    bool isAudioAd() const { return adFormat == AdFormat::IMA_AUDIO; }
    float Ad_SecondsRun() const;
    float Ad_TotalSeconds() const;
    float Ad_ProgressRatio() const;
    float Ad_SecondsLeft() const;

    // A media file that has not started playing this many real seconds after the ad was put on
    // screen fails the ad, so game time never stays stopped behind it.
    static constexpr double kStartTimeoutSeconds = 8.0;
    // Seconds of real time the ad stays after its end, with the overlay hidden.
    static constexpr double kClosingSeconds = 1.0;

    // A tag ad is being read, loaded or played (until its last event).
    bool adInProgress() const { return phase_ != Phase::Idle; }
    // Ignored (logged) while a tag ad is loading or on screen.
    void PlayAdFromVASTTagXML(const std::string& _xml);
    void StreamVideo(const std::string& _url);
    engine::Routine DownloadAndPlay(std::string _url);
    engine::Routine PlayRewardAd();
    engine::Routine WaitForAdFinish();
    engine::Routine CheckSystemVolume();
    void UpdateVideoDimensions();
    void ResetAd();
    void ToggleAdSource(bool _state);
    void PauseAd();
    void ResumeAd();
    // false mutes every other audio source, true puts the saved volumes back.
    void ToggleSceneAudio(bool _state);

    // The ads SDK's formats, through their manager (none until one is built: then nothing is
    // ready, and a show request of a format that reports failures reports one).
    AdmobFormats* AdmobManager() const;
    void LoadAdmobManager();
    bool IsAdmobAd() const { return adFormat == AdFormat::ADMOB; }
    void LoadAdmobInterstitial();
    void LoadAdmobRewarded();
    void LoadAdmobAppOpen();
    bool CanShowAdmobInterstitial() const;
    bool CanShowAdmobRewarded() const;
    void CheckLoadAdmobBanner();

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void ResetStatics();

  private:
    enum class Phase { Idle, Resolving, Loading, Playing };

    void OnOwnAdStart();
    void OnOwnAdEnd();
    void ForwardAdmobOpening();
    void ForwardAdmobFailed();
    void ForwardAdmobClosed();
    void ForwardAdmobRewardLate();
    void PlayMedia(const VastDocument& ad);
    // Raises OnAdFailedToLoad for the tag ad in progress with game time running again, then
    // resets it.
    void FailAd(const std::string& why);
    void StopRoutines();
    void SetOverlay(bool shown);
    bool MediaPlaying() const;

    Phase phase_ = Phase::Idle;
    bool muted_ = false;
    bool mediaError_ = false;
    std::string mediaErrorText_;
    uint64_t resolveId_ = 0;
    uint64_t downloadId_ = 0;
    engine::RoutineHandle playRoutine_;
    engine::EventConnection videoError_;
    VastBeacons beacons_;
    engine::Ref<AdmobFormats> admob_;
};

}  // namespace Nembra::OrvDigital
