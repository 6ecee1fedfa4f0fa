// Plugs every platform subsystem's per-frame work into the engine loop. Call once at start
// (the app and the test fixture do); calling again has no effect.
#pragma once

namespace engine {

void InstallPlatform();

}  // namespace engine
