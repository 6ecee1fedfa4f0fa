// Sound lookup by exact name; the first entry of a name wins.
#include "feedback/Audio_Manager.h"

#include "platform/core/Log.h"

void Audio_Manager::Awake() {
    // A second manager does not replace a live one.
    if (!instance) instance = this;
}

Sound* Audio_Manager::Find(const std::string& soundName) {
    for (Sound& s : sounds)
        if (s.name == soundName) return &s;
    return nullptr;
}

void Audio_Manager::Play(const std::string& soundName, bool varyPitch) {
    Sound* s = Find(soundName);
    if (!s) return;
    if (s->audioType == AudioType::Sound && soundMute) return;
    if (s->audioType == AudioType::Music && musicMute) return;
    // Playback itself needs the audio sources, which the sound table gets with the audio model.
}

void Audio_Manager::Stop(const std::string& soundName) {
    if (!Find(soundName)) engine::Log::Error("Sound with name " + soundName + " doesn't exist!");
}
