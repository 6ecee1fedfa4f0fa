// OpenAL Soft voices.
#include "platform/desktop/OpenAlDevice.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"

namespace engine {
namespace {

// Plays clips through a pool of OpenAL sources and keeps one Voice record per sound. Open must
// succeed before anything plays: without a context Start and PlayOneShot do nothing, so the other
// calls find no voices. StartVoice joins a cached buffer to a source, Update then pushes the
// current parameters and removes voices that ended, and ReleaseVoice returns their sources to
// freeSources_ for reuse. A voice whose al is 0 has no source and advances its time by the
// caller's clock.
constexpr size_t kOpenAlMaxVoices = 200;  // OpenAL Soft's default limit is 256 sources

// The error_code overload makes an unreadable path count as absent instead of throwing.
bool OpenAlPathExists(const std::string& p) {
    std::error_code ec;
    return !p.empty() && std::filesystem::exists(p, ec);
}

}  // namespace

// Tests the cheap signs first and answers true only when all of them fail.
bool OpenAlDevice::ShouldUseNullOutput() {
    if (std::getenv("ALSOFT_DRIVERS")) return false;  // the user chose
    if (std::getenv("PULSE_SERVER")) return false;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR")) {
        const std::string dir(run);
        if (OpenAlPathExists(dir + "/pulse/native") || OpenAlPathExists(dir + "/pipewire-0")) return false;
    }
    std::error_code ec;
    // A missing /dev/snd sets ec and gives an empty loop, which ends in the null output. Only
    // names starting with pcm count, since the directory can hold control or timer nodes without a
    // playable card.
    for (const auto& e : std::filesystem::directory_iterator("/dev/snd", ec))
        if (e.path().filename().string().rfind("pcm", 0) == 0) return false;
    return true;
}

bool OpenAlDevice::Open() {
    if (ShouldUseNullOutput()) {
        // Must happen before alcOpenDevice, because OpenAL Soft reads the variable when it picks
        // its driver.
        setenv("ALSOFT_DRIVERS", "null", 1);
        nullOutput_ = true;
    }
    auto* dev = alcOpenDevice(nullptr);
    if (!dev) {
        Log::Warning("sound: no output device could be opened; playing silently");
        return false;
    }
    auto* ctx = alcCreateContext(dev, nullptr);
    if (!ctx || !alcMakeContextCurrent(ctx)) {
        if (ctx) alcDestroyContext(ctx);
        alcCloseDevice(dev);
        Log::Warning("sound: no OpenAL context; playing silently");
        return false;
    }
    // Stored only once everything worked, so a failed Open leaves context_ null and the destructor
    // has nothing to undo.
    device_ = dev;
    context_ = ctx;
    alDistanceModel(AL_NONE);  // the game's sounds are not placed in space
    Log::Info(std::string("sound: ") +
              (nullOutput_ ? "no sound output here, using the null output" : "OpenAL ") +
              (nullOutput_ ? "" : alcGetString(dev, ALC_DEVICE_SPECIFIER)));
    return true;
}

OpenAlDevice::~OpenAlDevice() {
    if (!context_) return;
    // Releasing the voices moves their sources into freeSources_, so the next loop deletes them
    // all. Sources go before buffers because OpenAL refuses to delete a buffer still attached to a
    // source.
    for (Voice& v : voices_) ReleaseVoice(v);
    voices_.clear();
    for (unsigned s : freeSources_) alDeleteSources(1, &s);
    for (auto& [id, b] : buffers_) alDeleteBuffers(1, &b);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context_));
    alcCloseDevice(static_cast<ALCdevice*>(device_));
}

void OpenAlDevice::ToPcm16(const std::vector<float>& samples, std::vector<int16_t>& out) {
    out.resize(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        const float s = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.f, 1.f) : 0.f;
        // Scaling by 32767 keeps both ends symmetric: 1 gives 32767, -1 gives -32767 and 0.5
        // rounds to 16384.
        out[i] = static_cast<int16_t>(std::lround(s * 32767.f));
    }
}

// Returns 0 when the clip cannot sound. The cache is keyed by clip id alone, so samples changed
// later under the same id are not uploaded again.
unsigned OpenAlDevice::BufferFor(const AudioClip& clip) {
    // Not cached, so a clip that gains samples later can still be uploaded.
    if (clip.samples().empty()) return 0;
    if (auto it = buffers_.find(clip.id()); it != buffers_.end()) return it->second;
    const int ch = clip.channels();
    if (ch != 1 && ch != 2) {
        Log::Warning("sound: clip '" + clip.name + "' has " + std::to_string(ch) +
                     " channels; only mono and stereo play");
        // Caching the 0 makes the warning appear once per clip instead of at each play.
        buffers_[clip.id()] = 0;
        return 0;
    }
    ToPcm16(clip.samples(), pcm_);
    ALuint b = 0;
    alGenBuffers(1, &b);
    // OpenAL copies the data during this call, so pcm_ can be reused as scratch space for the next
    // clip.
    alBufferData(b, ch == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm_.data(),
                 static_cast<ALsizei>(pcm_.size() * sizeof(int16_t)), clip.frequency());
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &b);
        b = 0;
        Log::Warning("sound: clip '" + clip.name + "' could not be uploaded");
    }
    buffers_[clip.id()] = b;
    return b;
}

unsigned OpenAlDevice::AcquireSource() {
    if (!freeSources_.empty()) {
        const unsigned s = freeSources_.back();
        freeSources_.pop_back();
        return s;
    }
    if (voices_.size() >= kOpenAlMaxVoices) return 0;
    ALuint s = 0;
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR) return 0;
    // Relative to the listener at the default zero position, so the listener's place has no
    // effect.
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    return s;
}

// Leaves the record in voices_; callers erase it. Clearing al makes a second release harmless.
void OpenAlDevice::ReleaseVoice(Voice& v) {
    if (!v.al) return;
    // The stop comes first because OpenAL rejects a buffer change on a playing source.
    alSourceStop(v.al);
    alSourcei(v.al, AL_BUFFER, 0);
    freeSources_.push_back(v.al);
    v.al = 0;
}

// Sends the parameters of this moment to the source. It pauses only a playing source and resumes
// only a paused one, so a sound that reached its end stays stopped and Update can notice it.
void OpenAlDevice::Apply(Voice& v, const AudioVoiceParams& p) {
    // One-shots keep loop false even if their source loops, otherwise they would never end.
    if (!v.oneShot) v.loop = p.loop;
    if (!v.al) {
        v.paused = p.paused;
        return;
    }
    // With 0 as the first argument, std::max also turns a NaN volume into silence. A volume of 0.5
    // and a one-shot scale of 0.6 give a gain of 0.3.
    alSourcef(v.al, AL_GAIN, std::max(0.f, p.volume * v.scale));
    // OpenAL refuses a pitch of 0; a stopped-still voice is a paused one.
    const bool still = !(p.pitch > 0.001f);
    alSourcef(v.al, AL_PITCH, still ? 1.f : p.pitch);
    alSourcei(v.al, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
    const bool pause = p.paused || still;
    ALint state = 0;
    alGetSourcei(v.al, AL_SOURCE_STATE, &state);
    if (pause && state == AL_PLAYING) alSourcePause(v.al);
    if (!pause && state == AL_PAUSED) alSourcePlay(v.al);
    v.paused = pause;
}

void OpenAlDevice::StartVoice(Voice& v, const AudioClip& clip, float startTime,
                              const AudioVoiceParams& params) {
    v.length = clip.length();
    v.time = std::clamp(std::isfinite(startTime) ? startTime : 0.f, 0.f, v.length);
    v.loop = !v.oneShot && params.loop;
    if (const unsigned buffer = BufferFor(clip)) {
        v.al = AcquireSource();
        if (v.al) {
            alSourcei(v.al, AL_BUFFER, static_cast<ALint>(buffer));
            // The offset refers to the attached buffer, so the buffer has to be set first.
            alSourcef(v.al, AL_SEC_OFFSET, v.time);
            Apply(v, params);
            alSourcePlay(v.al);
            // Apply ran before the source was playing and could only record the pause. Playing and
            // then pausing leaves it in AL_PAUSED; a source never played would stay in AL_INITIAL,
            // which Update takes for ended.
            if (v.paused) alSourcePause(v.al);
        }
    }
    if (!v.al) v.paused = params.paused;
}

void OpenAlDevice::Start(const AudioSource& source, const AudioClip& clip, float startTime,
                         const AudioVoiceParams& params) {
    if (!context_) return;
    const uint64_t id = source.voiceId();
    // Replaces the previous main voice of this source; its one-shots play on.
    for (size_t i = 0; i < voices_.size();) {
        if (voices_[i].source == id && !voices_[i].oneShot) {
            ReleaseVoice(voices_[i]);
            voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    Voice v;
    v.source = id;
    StartVoice(v, clip, startTime, params);
    // Kept even without an OpenAL source, so a silent main clip still reports progress.
    voices_.push_back(v);
}

void OpenAlDevice::Stop(const AudioSource& source) {
    const uint64_t id = source.voiceId();
    // Sources are released before the records are erased, since the records hold the only handle
    // to them.
    for (Voice& v : voices_)
        if (v.source == id) ReleaseVoice(v);
    voices_.erase(
        std::remove_if(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.source == id; }),
        voices_.end());
}

void OpenAlDevice::Seek(const AudioSource& source, float time) {
    for (Voice& v : voices_) {
        if (v.source != source.voiceId() || v.oneShot) continue;
        v.time = std::clamp(std::isfinite(time) ? time : 0.f, 0.f, v.length);
        if (v.al) alSourcef(v.al, AL_SEC_OFFSET, v.time);
    }
}

void OpenAlDevice::PlayOneShot(const AudioSource& source, const AudioClip& clip,
                               const AudioVoiceParams& params, float volumeScale) {
    if (!context_) return;
    Voice v;
    v.source = source.voiceId();
    v.oneShot = true;
    v.scale = std::isfinite(volumeScale) ? std::max(0.f, volumeScale) : 0.f;
    StartVoice(v, clip, 0.f, params);
    // A one-shot that found no free voice is dropped: a shower of coins should thin out, not
    // steal the music's voice.
    if (v.al || clip.samples().empty()) voices_.push_back(v);
}

// Called once per source and step. One-shots are updated too, but only the main voice is reported;
// without one the result is a default AudioVoiceProgress.
AudioVoiceProgress OpenAlDevice::Update(const AudioSource& source, const AudioVoiceParams& params,
                                        float realDt) {
    AudioVoiceProgress main;
    const uint64_t id = source.voiceId();
    for (size_t i = 0; i < voices_.size();) {
        Voice& v = voices_[i];
        if (v.source != id) {
            ++i;
            continue;
        }
        Apply(v, params);
        bool ended = false;
        if (v.al) {
            ALint state = 0;
            alGetSourcei(v.al, AL_SOURCE_STATE, &state);
            ended = state == AL_STOPPED || state == AL_INITIAL;
            ALfloat offset = 0.f;
            alGetSourcef(v.al, AL_SEC_OFFSET, &offset);
            v.time = offset;
        } else if (!v.paused) {
            // Without samples the voice only keeps time, like the null device.
            v.time += realDt * std::clamp(params.pitch, 0.f, 3.f);
            // A looping 2 second clip at 1.9 with pitch 2 and a step of 0.1 reaches 2.1 and wraps
            // to 0.1. A zero length ends even when looping, as fmod by 0 gives NaN.
            if (v.time >= v.length) {
                if (v.loop && v.length > 0.f)
                    v.time = std::fmod(v.time, v.length);
                else
                    ended = true;
            }
        }
        if (ended) {
            ReleaseVoice(v);
            // The next voice moves into index i, so i must not advance; v refers to a different
            // voice from here on.
            voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (!v.oneShot) main = AudioVoiceProgress{true, v.time};
        ++i;
    }
    return main;
}

// Reads the values back from OpenAL instead of the Voice record; out is untouched when it returns
// false.
bool OpenAlDevice::MainVoiceState(const AudioSource& source, VoiceState& out) const {
    for (const Voice& v : voices_) {
        if (v.source != source.voiceId() || v.oneShot || !v.al) continue;
        ALint state = 0, loop = 0;
        alGetSourcei(v.al, AL_SOURCE_STATE, &state);
        alGetSourcei(v.al, AL_LOOPING, &loop);
        alGetSourcef(v.al, AL_GAIN, &out.gain);
        alGetSourcef(v.al, AL_PITCH, &out.pitch);
        out.playing = state == AL_PLAYING;
        out.paused = state == AL_PAUSED;
        out.loop = loop == AL_TRUE;
        return true;
    }
    return false;
}

// Buffers and free sources survive, so later sounds reuse them.
void OpenAlDevice::ResetForTests() {
    for (Voice& v : voices_) ReleaseVoice(v);
    voices_.clear();
}

}  // namespace engine
