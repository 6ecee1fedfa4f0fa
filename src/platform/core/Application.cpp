// Pause handling for the application as a whole.
#include "platform/core/Application.h"

#include "platform/core/World.h"
#include "platform/storage/PlayerPrefs.h"

namespace engine {

void Application::SetPaused(bool paused) {
    World::BroadcastApplicationPause(paused);
    PlayerPrefs::SaveIfDirty();
}

}  // namespace engine
