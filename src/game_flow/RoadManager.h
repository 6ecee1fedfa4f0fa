// Builds the level's road from chunk templates laid end to end along +z, records where the
// finish begins, and advances the saved level when a level is completed.
#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "game_flow/LevelSequence.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Template;
}

namespace Quillo {

class RoadManager : public engine::Component {
  public:
    static inline engine::Ref<RoadManager> instance;

    // Scene settings.
    bool DEBUG = false;
    int levelToPlay = 0;
    const engine::Template* finishChunk = nullptr;
    std::vector<LevelSequence> levelSequences;

    int level = 0;
    std::vector<const engine::Template*> levelChunks;
    glm::vec3 spawnPos{0.f};
    glm::vec3 finishPos{0.f};

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void SpawnLevel();
    void SpawnLevelSequence(int currentLevel);
    void RetryLevel();
    void ClearLevel();
    void IncreaseLevelIndex(int useless);
    glm::vec3 GetFinishLinePosition() const { return finishPos; }
    float GetFinishLineZ() const { return finishPos.z; }
    // The live road's finish; the origin while no road manager is live.
    static glm::vec3 GetFinishPosition();

  private:
    // Places one copy at spawnPos and moves spawnPos past it.
    void SpawnChunk(const engine::Template* chunk);
    bool subscribed_ = false;
};

}  // namespace Quillo
