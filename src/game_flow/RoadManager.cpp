// Lays the level's chunks end to end along +z under the road manager and keeps the templates
// it used, so the same road can be rebuilt without the level data.
#include "game_flow/RoadManager.h"

#include "core/PlayerPrefsManager.h"
#include "game_flow/RoadChunk.h"
#include "game_flow/TransformExtension.h"
#include "game_flow/UIManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/SafeInt.h"
#include "platform/storage/PlayerPrefs.h"

namespace Quillo {

namespace {
float RoadManagerChunkLength(const engine::Template* chunk) {
    const RoadChunk* rc = chunk ? chunk->Peek<RoadChunk>() : nullptr;
    return rc ? rc->length : 0.f;
}
}  // namespace

void RoadManager::Awake() {
    level = engine::PlayerPrefs::GetInt(PlayerPrefsManager::LEVELKEY, 0);
}

void RoadManager::Start() {
    instance = this;
    UIManager::onLevelCompleteSet.Add(this, &RoadManager::IncreaseLevelIndex);
    UIManager::onNextLevelButtonPressed.Add(this, &RoadManager::SpawnLevel);
    UIManager::onRetryButtonPressed.Add(this, &RoadManager::RetryLevel);
    subscribed_ = true;
    SpawnLevel();
}

void RoadManager::OnDestroy() {
    if (subscribed_) {
        UIManager::onLevelCompleteSet.Remove(this, &RoadManager::IncreaseLevelIndex);
        UIManager::onNextLevelButtonPressed.Remove(this, &RoadManager::SpawnLevel);
        UIManager::onRetryButtonPressed.Remove(this, &RoadManager::RetryLevel);
        subscribed_ = false;
    }
    if (instance == this) instance = nullptr;
}

void RoadManager::SpawnLevel() {
    ClearLevel();
    levelChunks.clear();
    spawnPos = glm::vec3(0.f);
    if (levelSequences.empty()) {
        // Nothing to index into; say so instead of reading past the list.
        engine::Log::Error("RoadManager: no level sequences set; building only the finish chunk");
        SpawnChunk(finishChunk);
        levelChunks.push_back(finishChunk);
        finishPos = glm::vec3(0.f);
        return;
    }
    const int count = static_cast<int>(levelSequences.size());
    int index = DEBUG ? levelToPlay : level;
    // Past the designed list (or a negative index from a bad save or setting): a random designed
    // sequence, drawn anew on every build.
    if (index >= count || index < 0) index = engine::Random::Range(0, count);
    SpawnLevelSequence(index);
}

void RoadManager::SpawnChunk(const engine::Template* chunk) {
    if (chunk) engine::Instantiate(chunk, spawnPos, glm::quat(1.f, 0.f, 0.f, 0.f), transform());
    spawnPos.z += RoadManagerChunkLength(chunk);
}

void RoadManager::SpawnLevelSequence(int currentLevel) {
    if (currentLevel < 0 || currentLevel >= static_cast<int>(levelSequences.size())) {
        engine::Log::Error("RoadManager: no level sequence " + std::to_string(currentLevel));
        return;
    }
    for (const engine::Template* c : levelSequences[static_cast<size_t>(currentLevel)].chunks) {
        SpawnChunk(c);
        levelChunks.push_back(c);
    }
    const glm::vec3 finishStart = spawnPos;
    if (finishChunk)
        engine::Instantiate(finishChunk, spawnPos, glm::quat(1.f, 0.f, 0.f, 0.f), transform());
    else
        engine::Log::Error("RoadManager: no finish chunk set");
    levelChunks.push_back(finishChunk);
    finishPos = finishStart;
}

void RoadManager::RetryLevel() {
    ClearLevel();
    spawnPos = glm::vec3(0.f);
    for (const engine::Template* c : levelChunks) SpawnChunk(c);
}

void RoadManager::ClearLevel() {
    TransformExtension::Clear(transform());
}

void RoadManager::IncreaseLevelIndex(int useless) {
    // Saturate: the count only grows, and must not wrap to a negative level.
    level = engine::SaturatingAdd(level, 1);
    engine::PlayerPrefs::SetInt(PlayerPrefsManager::LEVELKEY, level);
}

glm::vec3 RoadManager::GetFinishPosition() {
    RoadManager* rm = instance.Get();
    return rm ? rm->finishPos : glm::vec3(0.f);
}

}  // namespace Quillo
