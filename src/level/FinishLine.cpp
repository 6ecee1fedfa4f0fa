// Plays the finish line's confetti and the level-complete sound when the squad arrives.
#include "level/FinishLine.h"

#include "core/SoundPlayer.h"
#include "platform/render/ParticleSystem.h"

void FinishLine::PlayConfettiParticles() {
    for (const auto& c : confettis)
        if (engine::ParticleSystem* p = c.Get()) p->Play();
    // Heard even with no confetti configured; silent when the scene has no sound player.
    SoundPlayer::PlayIfAny("Level_Complete", false);
}
