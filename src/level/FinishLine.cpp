// Plays the finish line's confetti and the level-complete sound when the squad arrives.
#include "level/FinishLine.h"

#include "feedback/Audio_Manager.h"
#include "platform/render/ParticleSystem.h"

void FinishLine::PlayConfettiParticles() {
    for (const auto& c : confettis)
        if (engine::ParticleSystem* p = c.Get()) p->Play();
    // Heard even with no confetti configured; silent when the scene has no sound player.
    if (Audio_Manager* audio = Audio_Manager::instance.Get()) audio->Play("Level_Complete", false);
}
