// Sound files to clips: WAV, OGG/Vorbis, FLAC and MP3 through libsndfile.
#pragma once
#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"

namespace engine {

// The whole file decoded to float PCM, named after the file's stem. Null (logged with the file
// and the decoder's reason) when it cannot be read. More than two channels are mixed down to
// mono, and anything past AudioClip::kMaxSynthSeconds is cut, so a wrong file cannot exhaust memory.
std::shared_ptr<AudioClip> LoadAudioClip(const std::string& path);

}  // namespace engine
