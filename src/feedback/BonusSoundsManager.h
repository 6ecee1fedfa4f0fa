// One tone per pyramid line as the bonus stairs take it: tone i belongs to line i, so the
// climb is heard as a rising run of notes.
#pragma once
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

class BonusSoundsManager : public engine::Component {
  public:
    // Scene settings.
    std::vector<std::shared_ptr<engine::AudioClip>> tones;
    engine::Ref<engine::AudioSource> source;  // optional: one is added when it starts

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void PlayToneSound(int toneIndex);
};
