// Source playback state, kept in step with the device once per frame.
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/InstanceRegistry.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace engine {

// Each source keeps the wanted state of one main clip, while the voices themselves live in the
// current device. Play hands the device a clip and a position. After that TickAll sends fresh
// params once per frame and takes back either the new position or the news that the voice has
// ended. Enabling a source puts it on the shared instance list that TickAll and RestartAll walk;
// disabling stops it and takes it off.
const std::vector<AudioSource*>& AudioSource::Live() {
    return InstanceRegistry<AudioSource>::All();
}

namespace {
uint64_t gNextVoiceId = 1;

// std::clamp lets NaN through, so non-finite values take the fallback instead: a NaN or infinite
// volume becomes 0, a NaN pitch becomes 1.
float ClampedAudioLevel(float v, float lo, float hi, float fallback) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}
}  // namespace

AudioSource::AudioSource() : voiceId_(gNextVoiceId++) {}

// Keeps the instance list from holding a pointer to a destroyed source, even if OnDisable did not
// run first.
AudioSource::~AudioSource() {
    Unlist();
}

AudioVoiceParams AudioSource::params() const {
    AudioVoiceParams p;
    const float listener =
        ignoreListenerVolume ? 1.f : ClampedAudioLevel(AudioListener::volume, 0.f, 1.f, 1.f);
    // A source at 0.5 under a listener at 0.5 plays at 0.25. Both factors are clamped first, so
    // the product stays within 0..1.
    p.volume = mute ? 0.f : ClampedAudioLevel(volume, 0.f, 1.f, 0.f) * listener;
    p.pitch = ClampedAudioLevel(pitch, 0.f, 3.f, 1.f);
    p.loop = loop;
    p.paused = paused_ || (AudioListener::pause && !ignoreListenerPause);
    return p;
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) {
        Log::Warning("AudioSource on '" + name() + "': Play on a disabled source ignored");
        return;
    }
    if (!clip) {
        Log::Debug("AudioSource on '" + name() + "': Play without a clip");
        return;
    }
    // Kept apart from the public clip field so that TickAll can notice a swap. It also shares
    // ownership, so the clip in use outlives a replacement of that field.
    playingClip_ = clip;
    playing_ = true;
    paused_ = false;
    time_ = 0.f;
    AudioSystem::device().Start(*this, *clip, 0.f, params());
}

void AudioSource::Reset() {
    playingClip_.reset();
    playing_ = false;
    paused_ = false;
    time_ = 0.f;
}

void AudioSource::Stop() {
    AudioSystem::device().Stop(*this);
    Reset();
}

// Only sets a flag; the device hears of it through params() at the next TickAll. Without a playing
// clip the call does nothing.
void AudioSource::Pause() {
    if (playing_) paused_ = true;
}

void AudioSource::UnPause() {
    paused_ = false;
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
    if (!oneShot) return;
    if (!isActiveAndEnabled()) {
        Log::Warning("AudioSource on '" + name() + "': PlayOneShot on a disabled source ignored");
        return;
    }
    // There is no upper limit, so a scale above 1 can lift a one-shot above its source's volume.
    const float scale = std::isfinite(volumeScale) ? std::max(0.f, volumeScale) : 0.f;
    AudioSystem::device().PlayOneShot(*this, *oneShot, params(), scale);
}

void AudioSource::SetTime(float seconds) {
    // While playing, the limit is the length of the clip the device was started on, even if clip
    // has been replaced since. Without a clip the length is 0, so the position becomes 0.
    const AudioClip* c = playing_ ? playingClip_.get() : clip.get();
    const float length = c ? c->length() : 0.f;
    time_ = std::isfinite(seconds) ? std::clamp(seconds, 0.f, length) : 0.f;
    if (playing_) AudioSystem::device().Seek(*this, time_);
}

void AudioSource::TickAll() {
    IAudioDevice& device = AudioSystem::device();
    const float dt = Time::unscaledDeltaTime;
    for (AudioSource* s : InstanceRegistry<AudioSource>::All()) {
        if (s->playing_ && s->clip != s->playingClip_) s->Stop();
        // Called even when the main clip is not playing, because one-shots of the source advance
        // here too.
        const AudioVoiceProgress progress = device.Update(*s, s->params(), dt);
        if (!s->playing_) continue;
        if (progress.active)
            s->time_ = progress.time;
        else
            s->Reset();  // a non-looping clip reached its end
    }
}

void AudioSource::RestartAll() {
    IAudioDevice& device = AudioSystem::device();
    // Resumes at the position stored by the last tick or seek. A paused source is started as well,
    // with the pause carried in its params; one-shots are not started again.
    for (AudioSource* s : InstanceRegistry<AudioSource>::All())
        if (s->playing_ && s->playingClip_) device.Start(*s, *s->playingClip_, s->time_, s->params());
}

void AudioSource::OnEnable() {
    InstanceRegistry<AudioSource>::Add(this);
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
    Unlist();
}

void AudioSource::Unlist() {
    InstanceRegistry<AudioSource>::Remove(this);
}

}  // namespace engine
