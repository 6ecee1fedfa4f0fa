// Process-wide facts and requests: data folder, developer mode, quitting, pausing.
#pragma once
#include <filesystem>

namespace engine {

class Application {
  public:
    static inline std::filesystem::path dataPath;  // where saves and logs live
    static inline bool isDevMode = false;          // enables shortcuts that change progress
    static inline bool isHeadless = false;

    static void Quit() { quitRequested_ = true; }
    static bool isQuitRequested() { return quitRequested_; }
    // Tells every live component, then saves preferences.
    static void SetPaused(bool paused);
    static void Reset() { quitRequested_ = false; }

  private:
    static inline bool quitRequested_ = false;
};

}  // namespace engine
