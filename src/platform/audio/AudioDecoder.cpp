// libsndfile reading from memory through its virtual I/O.
#include "platform/audio/AudioDecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace engine {
namespace {

constexpr sf_count_t kBlockFrames = 4096;

// A read-only cursor over the body; libsndfile calls back into it.
struct MemoryBody {
    std::string_view bytes;
    sf_count_t position = 0;
};

sf_count_t BodyLength(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryBody*>(user)->bytes.size());
}

sf_count_t BodySeek(sf_count_t offset, int whence, void* user) {
    auto* body = static_cast<MemoryBody*>(user);
    const sf_count_t size = static_cast<sf_count_t>(body->bytes.size());
    sf_count_t base = 0;
    if (whence == SEEK_CUR)
        base = body->position;
    else if (whence == SEEK_END)
        base = size;
    else if (whence != SEEK_SET)
        return -1;
    // Offsets from the decoder are trusted no more than the body: none before the start, and
    // none past the end (reads there find nothing anyway), without overflowing on the way.
    if (offset < -base) return -1;
    body->position = offset > size - base ? size : base + offset;
    return body->position;
}

sf_count_t BodyRead(void* out, sf_count_t count, void* user) {
    auto* body = static_cast<MemoryBody*>(user);
    const sf_count_t left = static_cast<sf_count_t>(body->bytes.size()) - body->position;
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, std::max<sf_count_t>(left, 0));
    if (n > 0) std::memcpy(out, body->bytes.data() + body->position, static_cast<size_t>(n));
    body->position += n;
    return n;
}

sf_count_t BodyWrite(const void*, sf_count_t, void*) {
    return 0;  // opened for reading only
}

sf_count_t BodyTell(void* user) {
    return static_cast<MemoryBody*>(user)->position;
}

std::shared_ptr<AudioClip> Refuse(std::string* error, const std::string& name, const std::string& why) {
    if (error) *error = "sound '" + name + "': " + why;
    return nullptr;
}

// The limits that can be checked before decoding; empty when the header is within them.
std::string HeaderProblem(const SF_INFO& info) {
    if (info.channels < 1 || info.channels > AudioDecoder::kMaxChannels)
        return std::to_string(info.channels) + " channels (1 to " +
               std::to_string(AudioDecoder::kMaxChannels) + " play)";
    if (info.samplerate < AudioDecoder::kMinSampleRate || info.samplerate > AudioDecoder::kMaxSampleRate)
        return "a sample rate of " + std::to_string(info.samplerate) + " Hz (8000 to 192000 play)";
    return {};
}

// Appends one block's frames, mixing more than two channels down to one.
void AppendFrames(const std::vector<float>& block, sf_count_t frames, int channels, std::vector<float>& out) {
    if (channels <= 2) {
        out.insert(out.end(), block.begin(), block.begin() + frames * channels);
        return;
    }
    for (sf_count_t i = 0; i < frames; ++i) {
        float sum = 0.f;
        for (int c = 0; c < channels; ++c) sum += block[static_cast<size_t>(i * channels + c)];
        out.push_back(sum / static_cast<float>(channels));
    }
}

}  // namespace

std::shared_ptr<AudioClip> AudioDecoder::Decode(std::string name, std::string_view bytes,
                                                std::string* error) {
    if (bytes.empty()) return Refuse(error, name, "the body is empty");
    SF_VIRTUAL_IO io{BodyLength, BodySeek, BodyRead, BodyWrite, BodyTell};
    MemoryBody body{bytes, 0};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &body);
    if (!file)
        return Refuse(error, name, std::string("not a sound the decoder reads: ") + sf_strerror(nullptr));
    if (const std::string problem = HeaderProblem(info); !problem.empty()) {
        sf_close(file);
        return Refuse(error, name, problem);
    }
    const sf_count_t maxFrames = static_cast<sf_count_t>(kMaxSeconds * info.samplerate);
    // An MP3's length up front is only an estimate (from its first frame's bit rate), so it is
    // not refused on that; every format's count is checked again as it grows.
    const bool lengthKnown = (info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG;
    if (lengthKnown && info.frames > maxFrames) {
        sf_close(file);
        return Refuse(error, name, "longer than ten minutes");
    }
    std::vector<float> samples;
    std::vector<float> block(static_cast<size_t>(kBlockFrames * info.channels));
    sf_count_t total = 0;
    for (;;) {
        const sf_count_t got = sf_readf_float(file, block.data(), kBlockFrames);
        if (got <= 0) break;
        total += got;
        if (total > maxFrames) {
            sf_close(file);
            return Refuse(error, name, "longer than ten minutes");
        }
        AppendFrames(block, got, info.channels, samples);
        if (samples.size() > kMaxDecodedSamples) {
            sf_close(file);
            return Refuse(error, name, "more samples than a clip may hold");
        }
    }
    const int decodeError = sf_error(file);
    const std::string decodeReason = decodeError ? sf_strerror(file) : "";
    sf_close(file);
    if (decodeError) return Refuse(error, name, "damaged: " + decodeReason);
    if (total == 0) return Refuse(error, name, "no audio in the body");
    const int channels = info.channels <= 2 ? info.channels : 1;
    return std::make_shared<AudioClip>(std::move(name), std::move(samples), info.samplerate, channels);
}

}  // namespace engine
