// Stair tones on each dropped line, clamped to the last tone, silent while sound is off.
#include "feedback/BonusSoundsManager.h"

#include <algorithm>

#include "bonus/BonusRunnersParent.h"
#include "feedback/Audio_Manager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"

void BonusSoundsManager::Awake() {
    BonusRunnersParent::OnLineDropped.Add(this, &BonusSoundsManager::PlayToneSound);
}

void BonusSoundsManager::OnDestroy() {
    BonusRunnersParent::OnLineDropped.Remove(this, &BonusSoundsManager::PlayToneSound);
}

void BonusSoundsManager::Start() {
    if (source) return;
    auto* added = gameObject()->AddComponent<engine::AudioSource>();
    if (added) added->playOnAwake = false;
    source = added;
}

void BonusSoundsManager::PlayToneSound(int toneIndex) {
    engine::AudioSource* s = source.Get();
    if (!s || tones.empty()) return;
    // The tones are sound effects: the sound player's mute (the player's sound-off) holds here too.
    if (const Audio_Manager* audio = Audio_Manager::instance.Get(); audio && audio->soundMute) return;
    const int last = static_cast<int>(tones.size()) - 1;
    s->clip = tones[static_cast<size_t>(std::clamp(toneIndex, 0, last))];
    s->Play();
}
