// Scene reloads.
#include "platform/core/SceneManager.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace engine {

void SceneRegistry::Register(int buildIndex, Builder builder) {
    builders_[buildIndex] = std::move(builder);
}

bool SceneRegistry::Has(int buildIndex) {
    return builders_.count(buildIndex) > 0;
}

void SceneRegistry::Clear() {
    builders_.clear();
}

// Records the index for ProcessPendingLoad and touches no object. A later request replaces an
// earlier one, while an unregistered index leaves an earlier request pending.
void SceneManager::LoadScene(int buildIndex) {
    if (!SceneRegistry::Has(buildIndex)) {
        Log::Error("scene " + std::to_string(buildIndex) + " is not registered");
        return;
    }
    pending_ = buildIndex;
}

void SceneManager::LoadSceneNow(int buildIndex) {
    auto it = SceneRegistry::builders_.find(buildIndex);
    if (it == SceneRegistry::builders_.end()) {
        Log::Error("scene " + std::to_string(buildIndex) + " is not registered");
        return;
    }
    // Cleared before the builder runs, so a LoadScene made while building stays queued for the
    // next ProcessPendingLoad.
    pending_ = -1;
    World::DestroyAll(false);
    active_ = buildIndex;
    ++loads_;
    World::BeginConstruction();
    // The copy keeps the running callable alive even if Register overwrites its map slot or Clear
    // erases it, which would also invalidate the iterator.
    SceneRegistry::Builder builder = it->second;  // a builder may re-register scenes
    builder();
    World::EndConstruction();
}

void SceneManager::ProcessPendingLoad() {
    if (pending_ < 0) return;
    LoadSceneNow(pending_);
}

void SceneManager::Reset() {
    pending_ = -1;
    active_ = -1;
    loads_ = 0;
}

}  // namespace engine
