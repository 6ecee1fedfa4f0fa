// Scenes by build index. A load requested during a frame is carried out at its end: every
// object not marked to survive is destroyed, then the registered builder makes the new scene.
#pragma once
#include <functional>
#include <map>

namespace engine {

class SceneRegistry {
  public:
    using Builder = std::function<void()>;
    static void Register(int buildIndex, Builder builder);
    static bool Has(int buildIndex);
    static void Clear();

  private:
    friend class SceneManager;
    static inline std::map<int, Builder> builders_;
};

class SceneManager {
  public:
    static void LoadScene(int buildIndex);
    // Builds a scene at once; used for the first scene, before the first frame.
    static void LoadSceneNow(int buildIndex);
    static bool IsLoadPending() { return pending_ >= 0; }
    static int activeSceneIndex() { return active_; }
    static int loadCount() { return loads_; }
    static void ProcessPendingLoad();
    static void Reset();

  private:
    static inline int pending_ = -1;
    static inline int active_ = -1;
    static inline int loads_ = 0;
};

}  // namespace engine
