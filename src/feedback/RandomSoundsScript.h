// The scene's ambience: every ten seconds of game time, one clip picked at random from a list,
// for as long as the scene lives.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

class RandomSoundsScript : public engine::Component {
  public:
    // Scene settings.
    engine::Ref<engine::AudioSource> randomSound;
    std::vector<std::shared_ptr<engine::AudioClip>> audioSources;

    static constexpr float kIntervalSeconds = 10.f;

    void Start() override;
    void RandomSoundness();

  private:
    void ScheduleNext();
    int PickIndex(int count);

    // Its own stream, seeded from the game's: the ambience must not shift the draws that decide
    // play (a seeded run plays the same with or without it).
    uint64_t pickState_ = 0;
};
