// The tag-ad player: reading the document, loading and playing its media over the game, the
// overlay, the scene's silence and the volume watch, and the ads SDK's formats behind one set of
// events.
#include "services/ads/Vo_AdPlay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <unordered_set>

#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/net/Http.h"
#include "platform/render/RenderTexture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/video/VideoPlayer.h"
#include "services/ads/AdmobFormats.h"
#include "services/ads/OSAudioManager.h"
#include "services/ads/VastResolver.h"
#include "services/backend/Orv_GlobalRef.h"

namespace Nembra::OrvDigital {

namespace {

// Shortest text that reads back as the same float: "640", "607.5".
std::string Number(float value) {
    // to_chars writes no terminating zero, so the string is built from the returned end pointer.
    // 32 bytes are ample for the shortest form of a float.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// A media size the render texture can take; anything else falls back to the screen's width.
bool UsableSide(const std::optional<float>& side) {
    // Presence is tested first because reading an empty optional is undefined. isfinite then turns
    // away infinity and NaN, which can pass as parsed numbers.
    return side && std::isfinite(*side) && *side > 0.f;
}

// The clamp comes before the cast, since converting a float outside int's range is undefined.
// Within the limit and in the default rounding mode, 606.5 gives 606 and 607.5 gives 608.
int TextureSide(float side) {
    // Half to even, as the nearest-integer rounding of the current mode does.
    return static_cast<int>(std::nearbyint(std::clamp(side, 0.f, float(engine::RenderTexture::kMaxSide))));
}

}  // namespace

// adFormat picks which source is read, so the result means something only for a tag ad: with ADMOB
// set, this falls through to the audio source. A missing source reads as 0.
float Vo_AdPlay::Ad_SecondsRun() const {
    if (isVideoAd()) {
        const engine::VideoPlayer* video = adVideoSource.Get();
        return video ? static_cast<float>(video->time()) : 0.f;
    }
    const engine::AudioSource* audio = adAudioSource.Get();
    return audio ? audio->time() : 0.f;
}

// 0 stands for "length not known": no source, no clip, or a stream that does not report its length
// yet. Update and WaitForAdFinish both test for it before they rely on the value.
float Vo_AdPlay::Ad_TotalSeconds() const {
    if (isVideoAd()) {
        const engine::VideoPlayer* video = adVideoSource.Get();
        return video ? static_cast<float>(video->length()) : 0.f;
    }
    const engine::AudioSource* audio = adAudioSource.Get();
    return audio && audio->clip ? audio->clip->length() : 0.f;
}

// The test avoids a division by zero while the length is unknown. The result is not clamped here;
// Update clamps its own ratio.
float Vo_AdPlay::Ad_ProgressRatio() const {
    const float total = Ad_TotalSeconds();
    return total > 0.f ? Ad_SecondsRun() / total : 0.f;
}

// With an unknown length this is 0 minus the position, so callers should check Ad_TotalSeconds
// before they show it.
float Vo_AdPlay::Ad_SecondsLeft() const {
    return Ad_TotalSeconds() - Ad_SecondsRun();
}

void Vo_AdPlay::Awake() {
    // A second player removes itself before it touches the shared reference or subscribes to
    // anything. OnEnable, OnDisable and OnDestroy compare against the instance for the same
    // reason: a duplicate going away must not tear down the one that stays.
    if (instance && instance.Get() != this) {
        engine::DestroyImmediate(gameObject());
        return;
    }
    instance = this;
    engine::DontDestroyOnLoad(gameObject());
    engine::Log::Info("vo: ad player on " + gameObject()->name);
    Orv_GlobalRef::admobManagerNeeded.Add(this, &Vo_AdPlay::LoadAdmobManager);
    ResetAd();
}

void Vo_AdPlay::Start() {
    // The ad must be heard even while the game's audio is paused or turned down as a whole.
    if (engine::AudioSource* audio = adAudioSource.Get()) {
        audio->ignoreListenerPause = true;
        audio->ignoreListenerVolume = true;
    }
    // The overlay covers the game (and takes its presses) only while an ad is on screen.
    if (!isAdPlaying) SetOverlay(false);
}

void Vo_AdPlay::OnEnable() {
    // The player listens to its own static events. SDK ads are forwarded into the same events, so
    // they mute and restore the scene through the same handlers as tag ads.
    if (instance.Get() != this) return;
    OnAdStart.Add(this, &Vo_AdPlay::OnOwnAdStart);
    OnAdFailedToLoad.Add(this, &Vo_AdPlay::OnOwnAdEnd);
    OnAdComplete.Add(this, &Vo_AdPlay::OnOwnAdEnd);
}

// The handlers added in OnEnable are still attached at this point, so the event raised by FailAd
// reaches OnOwnAdEnd and the scene gets its volumes back.
void Vo_AdPlay::OnDisable() {
    // Its routines end with it: an ad in progress must not leave game time stopped.
    if (instance.Get() == this && phase_ != Phase::Idle) FailAd("vo: the ad player went away during an ad");
}

void Vo_AdPlay::OnDestroy() {
    if (instance.Get() != this) return;
    // Stops the routines and cancels the pending resolve and download before the handlers are
    // detached and the instance is given up.
    StopRoutines();
    OnAdStart.Remove(this, &Vo_AdPlay::OnOwnAdStart);
    OnAdFailedToLoad.Remove(this, &Vo_AdPlay::OnOwnAdEnd);
    OnAdComplete.Remove(this, &Vo_AdPlay::OnOwnAdEnd);
    Orv_GlobalRef::admobManagerNeeded.Remove(this, &Vo_AdPlay::LoadAdmobManager);
    if (engine::VideoPlayer* video = adVideoSource.Get()) video->errorReceived.Disconnect(videoError_);
    instance = nullptr;
}

void Vo_AdPlay::Update() {
    // An SDK ad also sets isAdPlaying, but it does not run through the local sources, so there is
    // no position here to show for it.
    if (!isAdPlaying || adFormat == AdFormat::ADMOB) return;
    const float total = Ad_TotalSeconds();
    const float run = Ad_SecondsRun();
    // For a 20 second ad at 5 seconds the ratio is 0.25: the bar shows 0.25 when it fills and 0.75
    // when it empties. An unknown length counts as 0.
    const float ratio = total > 0.f ? std::clamp(run / total, 0.f, 1.f) : 0.f;
    if (engine::Image* bar = progress.Get()) bar->fillAmount = progressFill ? ratio : 1.f - ratio;
    // Rounded up, so 14.2 seconds left shows 15, and 0 appears once the position reaches the
    // length. The text stays blank while the length is unknown.
    if (engine::Text* text = seconds.Get())
        text->text =
            total > 0.f ? std::to_string(static_cast<int>(std::ceil(std::max(0.f, total - run)))) : "";
    if (phase_ == Phase::Playing) beacons_.Progress(run, total);
}

void Vo_AdPlay::PlayAdFromVASTTagXML(const std::string& _xml) {
    // Both tests are needed: phase_ covers a tag ad from the moment its wrapper is being resolved,
    // while isAdPlaying also covers an SDK ad, during which phase_ stays Idle.
    if (phase_ != Phase::Idle || isAdPlaying) {
        // The ad on screen stays; its events must not be crossed with another's.
        engine::Log::Warning("vo: an ad is already in progress; the new document is dropped");
        return;
    }
    // Raised before the document is read, so an unusable document is still heard as loading
    // followed by failed.
    OnAdLoading.Invoke();
    try {
        const VastDocument document = VastDocument::Parse(_xml);
        // Media in the document itself wins over a wrapper address. The resolver is given the raw
        // text and parses it again as its first level, which is how this document's tracking joins
        // that of the levels below.
        if (!document.hasMedia() && document.wrapperUri) {
            // Set before the request goes out: it holds off a second document, and the callback
            // accepts an answer only in this phase.
            phase_ = Phase::Resolving;
            // The callback holds a Ref instead of this, because the answer comes on a later poll
            // and the player may have been destroyed by then.
            engine::Ref<Vo_AdPlay> self(this);
            resolveId_ = VastResolver::Resolve(_xml, [self](const VastResolution& resolution) {
                Vo_AdPlay* player = self.Get();
                if (!player || player->phase_ != Phase::Resolving) return;
                player->resolveId_ = 0;
                if (!resolution.error.empty())
                    engine::Log::Info("vo: wrapper not resolved: " + resolution.error);
                // Also called when resolving failed: the resolver then hands over an ad without
                // media but with its error text, and PlayMedia turns that into the failure event.
                player->PlayMedia(resolution.ad);
            });
            return;
        }
        PlayMedia(document);
    } catch (const std::exception& e) {
        FailAd(std::string("vo: ad not started: ") + e.what());
    }
}

void Vo_AdPlay::PlayMedia(const VastDocument& ad) {
    const std::string url = ad.hasMedia() ? ad.media.url : std::string();
    engine::Log::Info("vo: ad url: " + url);
    if (url.empty()) {
        // An empty reason still raises the failure event; it just leaves out the warning line.
        FailAd(ad.error.empty() ? std::string() : "vo: no media in the ad: " + ad.error);
        return;
    }
    // Set before anything else is prepared, because isVideoAd, and through it the choice of source
    // for timing, pausing and activation, depends on it.
    adFormat = ad.media.format == VastMediaFormat::Video ? AdFormat::IMA_VIDEO : AdFormat::IMA_AUDIO;
    beacons_ = VastBeacons(ad.tracking);
    // WaitForAdFinish polls this flag, so an error left from an earlier stream would fail the new
    // ad at its first check.
    mediaError_ = false;
    mediaErrorText_.clear();
    if (isVideoAd()) {
        const std::string w = ad.media.width ? Number(*ad.media.width) : std::string();
        const std::string h = ad.media.height ? Number(*ad.media.height) : std::string();
        engine::Log::Info("vo: ad video dimension width: " + w);
        engine::Log::Info("vo: ad video dimension height: " + h);
        // Both sides must be usable, or neither is taken. A file that gives a width but no height
        // gets a square of the screen's width, such as 1080x1080 on a screen 1080 wide.
        if (UsableSide(ad.media.width) && UsableSide(ad.media.height)) {
            videoDimension = {*ad.media.width, *ad.media.height};
        } else {
            const float side = static_cast<float>(engine::Screen::width());
            videoDimension = {side, side};
        }
        engine::Log::Info("vo: ad video dimension: " + Number(videoDimension.x) + "x" +
                          Number(videoDimension.y));
        StreamVideo(url);
        return;
    }
    // Set before the routine starts, since the routine itself moves the phase on to Playing and a
    // later assignment here could overwrite that.
    phase_ = Phase::Loading;
    playRoutine_ = StartCoroutine(DownloadAndPlay(url));
}

void Vo_AdPlay::StreamVideo(const std::string& _url) {
    engine::VideoPlayer* video = adVideoSource.Get();
    if (!video) {
        FailAd("vo: no video player to stream the ad into");
        return;
    }
    video->url = _url;
    // A target already set on the player is kept; aV_RT is the fallback.
    if (!video->targetTexture) video->targetTexture = aV_RT;
    // The previous ad's connection is dropped first, so handlers do not pile up on the same player
    // from one ad to the next.
    video->errorReceived.Disconnect(videoError_);
    engine::Ref<Vo_AdPlay> self(this);
    // The handler just records the error. WaitForAdFinish sees it on a following frame and fails
    // the ad there, so the video player is not torn down from inside its own event.
    videoError_ = video->errorReceived.Connect([self](const std::string& error) {
        if (Vo_AdPlay* player = self.Get()) {
            player->mediaError_ = true;
            player->mediaErrorText_ = error;
        }
    });
    UpdateVideoDimensions();
    phase_ = Phase::Loading;
    playRoutine_ = StartCoroutine(PlayRewardAd());
}

// Two sizes are set here: the texture gets the video's own pixel size, and the rectangle gets the
// size it takes on screen.
void Vo_AdPlay::UpdateVideoDimensions() {
    if (engine::RenderTexture* texture = aV_RT.get()) {
        texture->Release();
        texture->width = TextureSide(videoDimension.x);
        texture->height = TextureSide(videoDimension.y);
    }
    engine::RectTransform* rect = aV_TL.Get();
    // The sides are divisors below, so a zero would give an infinite or undefined size.
    if (!rect || videoDimension.x <= 0.f || videoDimension.y <= 0.f) return;
    // A 640x360 video fills a 1920x1080 screen: 640 * 1080 / 360 = 1920 wide, 1080 high. On a
    // 1080x1920 screen it becomes 1080 wide and 360 * 1080 / 640 = 607.5 high. A square screen
    // takes the portrait branch.
    const float screenW = static_cast<float>(engine::Screen::width());
    const float screenH = static_cast<float>(engine::Screen::height());
    // Full height in landscape, full width in portrait, the video's aspect kept.
    const glm::vec2 pixels = screenW > screenH
                                 ? glm::vec2(videoDimension.x * screenH / videoDimension.y, screenH)
                                 : glm::vec2(screenW, videoDimension.y * screenW / videoDimension.x);
    // The size was worked out in screen pixels, while sizeDelta is in canvas units. With a scale
    // factor of 2, 1080x607.5 pixels become 540x303.75.
    const engine::Canvas* canvas = rect->gameObject()->GetComponentInParent<engine::Canvas>();
    const float scale = canvas ? canvas->scaleFactor() : 1.f;
    rect->sizeDelta = scale > 0.f ? pixels / scale : pixels;
}

// The address is taken by value so that the coroutine keeps its own copy: the caller's string is a
// local that is gone while this routine is still waiting.
engine::Routine Vo_AdPlay::DownloadAndPlay(std::string _url) {
    // Shared with the callback, which may come after this routine was stopped.
    auto answer = std::make_shared<std::optional<engine::HttpResult>>();
    downloadId_ =
        engine::Http::GetFile(_url, [answer](const engine::HttpResult& result) { *answer = result; });
    // A plain frame loop: a capturing predicate in the awaited expression is destroyed twice by
    // this compiler's coroutines, releasing `answer` early.
    while (!answer->has_value()) co_await engine::Wait::NextFrame();
    // The request is finished, so its id is cleared and StopRoutines has nothing left to cancel.
    downloadId_ = 0;
    // This refers into the shared answer, so it must not be used after the reset below.
    const engine::HttpResult& result = **answer;
    if (!result.ok()) {
        engine::Log::Error("Error: " + result.error);
        // The reason has been logged as an error just above; an empty text keeps FailAd from
        // logging it again.
        FailAd(std::string());
        co_return;
    }
    std::string error;
    std::shared_ptr<engine::AudioClip> clip = engine::AudioDecoder::Decode("ad audio", result.body, &error);
    engine::AudioSource* audio = adAudioSource.Get();
    if (!clip || !audio) {
        engine::Log::Error("Error: " + (clip ? std::string("no audio source to play the ad") : error));
        FailAd(std::string());
        co_return;
    }
    answer->reset();  // the body is decoded: do not hold it through the ad
    // The clip has to be in place before PlayRewardAd, because the wait there needs a length above
    // 0 and Ad_TotalSeconds reads it from this clip.
    audio->clip = std::move(clip);
    engine::Log::Info("vo: on ad loaded");
    co_await PlayRewardAd();
}

engine::Routine Vo_AdPlay::PlayRewardAd() {
    // The common path of both media kinds. The phase changes before the event, so listeners
    // already find the ad in progress; the player's own handler then mutes the scene and shows the
    // overlay before the source is activated.
    phase_ = Phase::Playing;
    OnAdStart.Invoke();
    beacons_.Started();
    ToggleAdSource(true);
    co_await WaitForAdFinish();
    // FailAd has set the phase to Idle and raised the failure event inside the wait. Without this
    // test the same ad would also be reported as complete.
    if (phase_ != Phase::Playing) co_return;  // it failed
    ToggleAdSource(false);
    engine::Log::Info("vo: on ad complete");
    beacons_.Completed();
    phase_ = Phase::Idle;
    OnAdComplete.Invoke();
    ResetAd();
}

// A missing source reads as not playing, so an ad without one ends through the start timeout.
bool Vo_AdPlay::MediaPlaying() const {
    if (isVideoAd()) {
        const engine::VideoPlayer* video = adVideoSource.Get();
        return video && video->isPlaying();
    }
    const engine::AudioSource* audio = adAudioSource.Get();
    return audio && audio->isPlaying();
}

// Three stages: wait for the media to start, follow adPlayTime until about a second before the
// end, then hold for the closing second. A failure in the first two ends in FailAd, and the caller
// learns of it from phase_.
engine::Routine Vo_AdPlay::WaitForAdFinish() {
    // Playing with a known length: before the length is known the ad would look finished.
    const double waitFrom = engine::Time::realtimeExact;
    while (!(MediaPlaying() && Ad_TotalSeconds() > 0.f)) {
        // Tested ahead of the timeout, so a reported media error is logged with its own text and
        // without waiting out the limit.
        if (mediaError_) {
            FailAd("vo: the ad's media failed: " + mediaErrorText_);
            co_return;
        }
        if (engine::Time::realtimeExact - waitFrom >= kStartTimeoutSeconds) {
            FailAd("vo: the ad's media did not start playing; ad dropped");
            co_return;
        }
        co_await engine::Wait::NextFrame();
    }
    // An earlier watch is stopped first, so that two of them do not pause, resume and count the
    // same ad.
    if (csvRoutine.IsValid()) StopCoroutine(csvRoutine);
    csvRoutine = StartCoroutine(CheckSystemVolume());
    while (true) {
        if (mediaError_) {
            FailAd("vo: the ad's media failed: " + mediaErrorText_);
            co_return;
        }
        const float total = Ad_TotalSeconds();
        engine::Log::Debug("ad timer: adPlayTime=" + Number(adPlayTime) + ", clipLength=" + Number(total));
        // Ends one second early, and the closing wait below covers the rest: a 15 second ad leaves
        // the loop at 14. An ad of one second or less leaves on the first pass. While the volume
        // watch holds the ad paused, adPlayTime stands still and the loop keeps waiting.
        if (adPlayTime >= total - 1.f) break;
        co_await engine::Wait::NextFrame();
    }
    SetOverlay(false);
    // The watch ends with the ad's end: resuming a finished clip would play it again.
    if (csvRoutine.IsValid()) StopCoroutine(csvRoutine);
    csvRoutine = {};
    engine::Log::Info("adplay: 1 more second");
    // Counted in real time, so a stopped or slowed game clock does not stretch it.
    co_await engine::Wait::SecondsRealtime(kClosingSeconds);
    engine::Log::Info("adplay: closing now");
}

// Runs beside WaitForAdFinish and supplies the adPlayTime on which that loop ends. It has no end
// of its own and must be stopped from outside, by that routine or by StopRoutines.
engine::Routine Vo_AdPlay::CheckSystemVolume() {
    adPlayTime = Ad_SecondsRun();
    while (true) {
        // Read again on each frame, so a flag that changes during the ad takes effect. While it is
        // unset or false, the ad is neither paused nor resumed here.
        if (Orv_GlobalRef::FLAG_AD_VOLUME().value_or(false)) {
            // Not a number (a device reporting no volume steps) compares false and plays.
            const float volume = OSAudioManager::GetSystemVolume();
            // The limit itself counts as loud enough: with the default 0.3, a reading of 0.25
            // pauses the ad and 0.3 plays it.
            const bool low = volume < minVolumePercentage;
            if (low)
                PauseAd();
            else
                ResumeAd();
            if (engine::GameObject* warning = LowVolumeWarning.Get()) warning->SetActive(low);
        }
        // Keeps the highest position reached. If the source falls back from 14.2 to 0 because its
        // clip ended or began again, adPlayTime stays 14.2 and the ad can still finish.
        adPlayTime = std::max(adPlayTime, Ad_SecondsRun());
        co_await engine::Wait::NextFrame();
    }
}

// The volume watch calls this on each frame with low volume, so media that is not playing is left
// as it is.
void Vo_AdPlay::PauseAd() {
    if (isVideoAd()) {
        if (engine::VideoPlayer* video = adVideoSource.Get(); video && video->isPlaying()) video->Pause();
        return;
    }
    if (engine::AudioSource* audio = adAudioSource.Get(); audio && audio->isPlaying()) audio->Pause();
}

// Called on each frame with enough volume, so it must do nothing to media that is already playing.
void Vo_AdPlay::ResumeAd() {
    if (isVideoAd()) {
        engine::VideoPlayer* video = adVideoSource.Get();
        // A stream still opening is left alone: Play would open it again from the start.
        if (video && (video->isPaused() || !video->isOpen())) video->Play();
        return;
    }
    engine::AudioSource* audio = adAudioSource.Get();
    if (!audio || audio->isPlaying()) return;
    // A paused clip goes on from where it stopped; Play is kept for one that is not paused.
    if (audio->isPaused())
        audio->UnPause();
    else
        audio->Play();  // its clip ended: from the beginning
}

// The casts give both branches the common base type that the conditional expression needs. A
// missing source is skipped.
void Vo_AdPlay::ToggleAdSource(bool _state) {
    engine::Component* media = isVideoAd() ? static_cast<engine::Component*>(adVideoSource.Get())
                                           : static_cast<engine::Component*>(adAudioSource.Get());
    if (media) media->gameObject()->SetActive(_state);
}

// Brings the player back to rest without raising an event. Both sources are switched off whatever
// the format was. The scene's volumes are not restored here; that happens in OnOwnAdEnd, so the
// ending event has to be raised as well.
void Vo_AdPlay::ResetAd() {
    StopRoutines();
    phase_ = Phase::Idle;
    if (engine::VideoPlayer* video = adVideoSource.Get()) {
        // Disconnected while the handle is still held; videoError_ is cleared further down.
        video->errorReceived.Disconnect(videoError_);
        video->gameObject()->SetActive(false);
    }
    if (engine::AudioSource* audio = adAudioSource.Get()) {
        audio->gameObject()->SetActive(false);
        audio->clip.reset();
    }
    videoError_ = {};
    mediaError_ = false;
    isAdPlaying = false;
    SetOverlay(false);
    if (engine::Text* text = seconds.Get()) text->text.clear();
    if (engine::Image* bar = progress.Get()) bar->fillAmount = 1.f;
    // An ad that ends while paused for the volume must not leave the warning up.
    if (engine::GameObject* warning = LowVolumeWarning.Get()) warning->SetActive(false);
    videoDimension = {0.f, 0.f};
    adPlayTime = 0.f;
}

// Each handle or id is cleared after its stop, so a second call finds nothing to do. An id of 0
// means no request; the resolver's ids start at 1.
void Vo_AdPlay::StopRoutines() {
    if (csvRoutine.IsValid()) engine::RoutineScheduler::Stop(csvRoutine);
    csvRoutine = {};
    if (playRoutine_.IsValid()) engine::RoutineScheduler::Stop(playRoutine_);
    playRoutine_ = {};
    if (resolveId_ != 0) VastResolver::Cancel(resolveId_);
    resolveId_ = 0;
    if (downloadId_ != 0) engine::Http::Cancel(downloadId_);
    downloadId_ = 0;
}

// The event goes out before ResetAd: its handler restores the scene's sound, and then the reset
// stops what is still pending and clears the ad's state.
void Vo_AdPlay::FailAd(const std::string& why) {
    if (!why.empty()) engine::Log::Warning(why);
    phase_ = Phase::Idle;
    engine::Time::timeScale = 1.f;
    OnAdFailedToLoad.Invoke();
    ResetAd();
}

// The panel is reached through the progress bar's parent, so without a bar this does nothing.
void Vo_AdPlay::SetOverlay(bool shown) {
    engine::Image* bar = progress.Get();
    engine::Transform* panel = bar ? bar->transform()->parent() : nullptr;
    if (panel) panel->gameObject()->SetActive(shown);
}

void Vo_AdPlay::OnOwnAdStart() {
    isAdPlaying = true;
    ToggleSceneAudio(false);
    // The overlay takes the game's presses, so it stays hidden for an SDK ad, whose progress
    // Update does not draw either.
    if (adFormat != AdFormat::ADMOB) SetOverlay(true);
}

// Serves both completion and failure. An ad can fail before it started, when nothing was muted;
// ToggleSceneAudio(true) then returns at once.
void Vo_AdPlay::OnOwnAdEnd() {
    isAdPlaying = false;
    ToggleSceneAudio(true);
    SetOverlay(false);
}

void Vo_AdPlay::ToggleSceneAudio(bool _state) {
    if (_state) {
        if (!muted_) return;  // nothing captured to put back
        // Sources destroyed during the ad resolve to null and are skipped.
        for (const auto& [source, volume] : assV)
            if (engine::AudioSource* s = source.Get()) s->volume = volume;
        // The capture is spent: restoring it again later would undo volume changes made since.
        assV.clear();
        muted_ = false;
        return;
    }
    // A second mute keeps the first capture (its volumes are already 0) and adds only sources
    // that came since.
    if (!muted_) assV.clear();
    // With a source at 0.8, the first mute saves 0.8 and sets 0. If a second mute saved it again
    // it would store 0, and the restore would leave it silent, so sources already in the list are
    // passed over.
    std::unordered_set<const engine::AudioSource*> captured;
    for (const auto& entry : assV)
        if (const engine::AudioSource* s = entry.first.Get()) captured.insert(s);
    const engine::AudioSource* own = adAudioSource.Get();
    for (engine::AudioSource* s : engine::AudioSource::Live())
        if (s != own && !captured.count(s)) assV.emplace_back(s, s->volume);
    // The volumes are set to 0 after the capture is complete. The loop covers earlier entries too,
    // so a source turned up since the first mute is silenced again.
    muted_ = true;
    for (const auto& entry : assV)
        if (engine::AudioSource* s = entry.first.Get()) s->volume = 0.f;
}

AdmobFormats* Vo_AdPlay::AdmobManager() const {
    return admob_.Get();
}

void Vo_AdPlay::LoadAdmobManager() {
    // Built at most once: a second manager would forward its events as well. If the factory
    // returns null, admob_ stays empty and a later request tries again.
    if (admob_ || !AdmobFormats::factory) return;
    engine::Log::Info("mapping admob event triggers to ima event triggers");
    AdmobFormats* manager = AdmobFormats::factory(*gameObject());
    if (!manager) return;
    admob_ = manager;
    manager->OnAdOpeningEvent.Add(this, &Vo_AdPlay::ForwardAdmobOpening);
    manager->OnAdFailedToLoadEvent.Add(this, &Vo_AdPlay::ForwardAdmobFailed);
    manager->OnAdClosedEvent.Add(this, &Vo_AdPlay::ForwardAdmobClosed);
    manager->OnRewardEarnedLateEvent.Add(this, &Vo_AdPlay::ForwardAdmobRewardLate);
}

void Vo_AdPlay::ForwardAdmobOpening() {
    OnAdStart.Invoke();
}
void Vo_AdPlay::ForwardAdmobFailed() {
    OnAdFailedToLoad.Invoke();
}
void Vo_AdPlay::ForwardAdmobClosed() {
    OnAdComplete.Invoke();
}
void Vo_AdPlay::ForwardAdmobRewardLate() {
    OnAdRewardEarnedLate.Invoke();
}

void Vo_AdPlay::LoadAdmobInterstitial() {
    engine::Log::Info("[ADMOB]: loading admob interstitial");
    // Changing adFormat during a tag ad would switch timing, pausing and activation to the wrong
    // source, so the request is refused before that assignment.
    if (phase_ != Phase::Idle) {
        engine::Log::Warning("[ADMOB]: a tag ad is in progress; interstitial not shown");
        return;
    }
    adFormat = AdFormat::ADMOB;
    if (AdmobFormats* manager = AdmobManager())
        manager->ShowInterstitialAd();
    else
        engine::Log::Info("[ADMOB]: Interstitial ad is not ready yet.");
}

void Vo_AdPlay::LoadAdmobRewarded() {
    // The tag ad in progress completes the rewarded request instead, as any ad completing does.
    if (phase_ != Phase::Idle) return;
    adFormat = AdFormat::ADMOB;
    if (AdmobFormats* manager = AdmobManager()) {
        manager->ShowRewardedAd();
        return;
    }
    engine::Log::Info("[ADMOB]: Rewarded ad is not ready yet.");
    // With no manager there is nobody else to report the outcome, so the failure is raised here.
    // The interstitial and app open requests just log in that case.
    OnAdFailedToLoad.Invoke();
}

void Vo_AdPlay::LoadAdmobAppOpen() {
    if (phase_ != Phase::Idle) return;
    adFormat = AdFormat::ADMOB;
    if (AdmobFormats* manager = AdmobManager())
        manager->ShowAppOpenAd();
    else
        engine::Log::Info("[ADMOB]: appopen ad is not ready yet.");
}

bool Vo_AdPlay::CanShowAdmobInterstitial() const {
    const AdmobFormats* manager = AdmobManager();
    return manager && manager->CanShowInterstitialAd();
}

bool Vo_AdPlay::CanShowAdmobRewarded() const {
    const AdmobFormats* manager = AdmobManager();
    return manager && manager->CanShowRewardedAd();
}

void Vo_AdPlay::CheckLoadAdmobBanner() {
    // The provider read logs its line and brings the manager up when the SDK is in use.
    if (Orv_GlobalRef::GDD_GAME()) Orv_GlobalRef::AD_PROVIDER();
}

// Static events and the factory outlive the player object, so listeners are dropped here.
// Afterwards LoadAdmobManager does nothing until a factory is assigned again.
void Vo_AdPlay::ResetStatics() {
    instance = nullptr;
    OnAdLoading.Clear();
    OnAdFailedToLoad.Clear();
    OnAdStart.Clear();
    OnAdComplete.Clear();
    OnAdSkip.Clear();
    OnAdRewardEarnedLate.Clear();
    AdmobFormats::factory = {};
}

}  // namespace Nembra::OrvDigital
