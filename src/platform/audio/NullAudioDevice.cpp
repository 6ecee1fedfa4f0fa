// Voices that keep time without sound, and the log of what was started.
#include "platform/audio/NullAudioDevice.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace engine {

// Simulates playback with a flat list of voices, each tied to its source by voiceId. Start and
// PlayOneShot add a voice and log it through Record. Update moves the voices of one source on by
// the frame time, drops the finished ones and reports the main voice, which is how a source learns
// that its clip has ended. A source has at most one main voice, since Start removes the old one
// first, but its one-shots can pile up.
void NullAudioDevice::Record(const AudioSource& source, const AudioClip& clip, float startTime, float volume,
                             const AudioVoiceParams& params, bool oneShot) {
    AudioPlayRecord r;
    r.clip = clip.name;
    r.source = source.name();
    r.volume = volume;
    r.pitch = params.pitch;
    r.startTime = startTime;
    r.realTime = Time::realtimeSinceStartup;
    r.frame = Time::frameCount;
    r.oneShot = oneShot;
    // One-shots play once even when their source loops.
    r.loop = !oneShot && params.loop;
    played_.push_back(std::move(r));
    Log::Debug("audio: " + clip.name + (oneShot ? " (one-shot)" : ""));
}

void NullAudioDevice::Start(const AudioSource& source, const AudioClip& clip, float startTime,
                            const AudioVoiceParams& params) {
    const uint64_t id = source.voiceId();
    // A restart replaces only the main voice; one-shots of the same source play on.
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [id](const Voice& v) { return v.source == id && !v.oneShot; }),
                  voices_.end());
    Voice v;
    v.source = id;
    v.length = clip.length();
    v.time = startTime;
    v.volume = params.volume;
    v.loop = params.loop;
    voices_.push_back(v);
    Record(source, clip, startTime, params.volume, params, false);
}

void NullAudioDevice::Stop(const AudioSource& source) {
    const uint64_t id = source.voiceId();
    voices_.erase(
        std::remove_if(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.source == id; }),
        voices_.end());
}

void NullAudioDevice::Seek(const AudioSource& source, float time) {
    for (Voice& v : voices_)
        if (v.source == source.voiceId() && !v.oneShot) v.time = time;
}

void NullAudioDevice::PlayOneShot(const AudioSource& source, const AudioClip& clip,
                                  const AudioVoiceParams& params, float volumeScale) {
    Voice v;
    v.source = source.voiceId();
    v.length = clip.length();
    // Stored so that Update can work out the volume again from the source's current one. A main
    // voice keeps the default of 1.
    v.scale = volumeScale;
    v.volume = params.volume * volumeScale;
    v.oneShot = true;
    voices_.push_back(v);
    Record(source, clip, 0.f, v.volume, params, true);
}

AudioVoiceProgress NullAudioDevice::Update(const AudioSource& source, const AudioVoiceParams& params,
                                           float realDt) {
    AudioVoiceProgress main;
    const uint64_t id = source.voiceId();
    // A frame of 0.02 s at pitch 1.5 moves a voice by 0.03 s of clip; pitch 0 holds it in place
    // without ending it.
    const float step = params.paused ? 0.f : realDt * params.pitch;
    // The index moves on only past voices that stay. After an erase the next voice has shifted
    // into slot i and must be looked at too.
    for (size_t i = 0; i < voices_.size();) {
        Voice& v = voices_[i];
        if (v.source != id) {
            ++i;
            continue;
        }
        v.volume = params.volume * v.scale;
        if (!v.oneShot) v.loop = params.loop;
        v.time += step;
        bool ended = false;
        // A paused voice is not ended even if a seek put it at the very end; that happens on the
        // first update after the pause.
        if (v.time >= v.length && !params.paused) {
            // The overshoot is kept so that loops do not drift: in a 2 s clip, 2.05 wraps to 0.05.
            // A zero length is caught first, as fmod by 0 gives NaN.
            if (v.loop && !v.oneShot)
                v.time = v.length > 0.f ? std::fmod(v.time, v.length) : 0.f;
            else
                ended = true;
        }
        if (ended) {
            voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // If no main voice gets here, main stays inactive and AudioSource::TickAll resets the
        // source.
        if (!v.oneShot) main = AudioVoiceProgress{true, v.time};
        ++i;
    }
    return main;
}

void NullAudioDevice::ResetForTests() {
    voices_.clear();
    played_.clear();
}

// Matches by clip name alone, so main starts, restarts after a device change and one-shots all
// count.
int NullAudioDevice::PlayedCount(const std::string& clipName) const {
    return static_cast<int>(std::count_if(played_.begin(), played_.end(),
                                          [&](const AudioPlayRecord& r) { return r.clip == clipName; }));
}

float NullAudioDevice::voiceVolume(const AudioSource& source) const {
    for (const Voice& v : voices_)
        if (v.source == source.voiceId() && !v.oneShot) return v.volume;
    return 0.f;
}

}  // namespace engine
