// Sound bodies in memory to clips (a downloaded ad's .mp3, .ogg or .wav), through libsndfile.
// The same decode serves the window and headless runs: the null device needs the clip's true
// length, which only a decode gives for MP3.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/audio/AudioClip.h"

namespace engine {

class AudioDecoder {
  public:
    static constexpr double kMaxSeconds = 600.0;
    static constexpr int kMaxChannels = 8;
    static constexpr int kMinSampleRate = 8000;
    static constexpr int kMaxSampleRate = 192000;
    // Decoded floats kept at most (128 MiB): ten minutes at the highest rate in stereo would be
    // nearly a gigabyte, from a body a compressor can make tiny.
    static constexpr size_t kMaxDecodedSamples = size_t{32} << 20;

    // The whole body decoded to float PCM; more than two channels are mixed down to mono, as
    // the sound device plays mono and stereo only. Null, with *error (when given) saying why,
    // for an empty, damaged or unknown body, or one beyond the limits above: longer than ten
    // minutes or kMaxDecodedSamples, more than eight channels, a sample rate outside 8 to 192 kHz.
    static std::shared_ptr<AudioClip> Decode(std::string name, std::string_view bytes, std::string* error);
};

}  // namespace engine
