// Plays the game's sounds by name from the scene's sound table. Callers reach it through
// `instance`; with no manager in the scene, requests to play are simply not heard.
#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

enum class AudioType : int { Music = 0, Sound = 1 };

struct Sound {
    std::string name;
    AudioType audioType = AudioType::Sound;
    float volume = 1.f;
    float pitch = 1.f;
    bool loop = false;
    bool playOnStart = false;
};

class Audio_Manager : public engine::Component {
public:
    static inline engine::Ref<Audio_Manager> instance;

    // Scene settings.
    std::vector<Sound> sounds;
    bool soundMute = false;
    bool musicMute = false;

    void Awake() override;

    void Play(const std::string& soundName, bool varyPitch);
    void Stop(const std::string& soundName);

    // The first entry with exactly this name; null when the table has none.
    Sound* Find(const std::string& soundName);
};
