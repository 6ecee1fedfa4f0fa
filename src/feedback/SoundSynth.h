// The game's sounds, synthesized at start-up: short soft tones, noise bursts and chimes, one
// clip per sound name of the sound table plus the stairs' rising tones. Clips are made once
// per process and shared.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace engine {
class AudioClip;
}

class SoundSynth {
  public:
    static constexpr int kSampleRate = 44100;

    // The clip for a sound table name ("Play", "Game_Over", "Level_Complete", "Runners Added",
    // "Runner Died", "CoinBag", "Coin"); null for any other name.
    static std::shared_ptr<engine::AudioClip> ClipFor(const std::string& soundName);
    // The names ClipFor knows, in table order.
    static const std::vector<std::string>& Names();
    // `count` bell tones climbing a major scale from C5, one per bonus stair.
    static std::vector<std::shared_ptr<engine::AudioClip>> StairTones(int count);

    // The soft ambient clips played now and then while a scene lives: a bird's chirp, a gust of
    // wind and a far-off chime.
    static const std::vector<std::shared_ptr<engine::AudioClip>>& AmbientClips();

    // Frequency of tone i of the stairs, in Hz (rises with i).
    static float StairToneFrequency(int index);
    static constexpr int kMaxStairTones = 64;
};
