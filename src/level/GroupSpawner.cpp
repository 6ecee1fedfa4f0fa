// Spawning on the spiral the squad uses, and the spawner's end when its group is gone.
#include "level/GroupSpawner.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Template.h"

void GroupSpawner::Start() {
    if (!objectToSpawn) {
        if (amount > 0) engine::Log::Warning("GroupSpawner on '" + name() + "': nothing to spawn");
        return;
    }
    const int n = std::clamp(amount, 0, kMaxAmount);
    for (int i = 0; i < n; ++i)
        engine::Instantiate(objectToSpawn, GetFermatPosition(i), glm::quat(1.f, 0.f, 0.f, 0.f), parent.Get());
}

void GroupSpawner::Update() {
    // A group object that is gone counts as empty.
    const engine::Transform* p = parent.Get();
    if (!p || p->childCount() == 0) engine::Destroy(gameObject());
}

glm::vec3 GroupSpawner::GetFermatPosition(int index) const {
    const float n = static_cast<float>(index + 1);
    const float theta = angleFactor * 137.5f * 0.017453292f * n;
    const float r = std::sqrt(n) * radiusFactor;
    return transform()->TransformPoint(glm::vec3(r * std::cos(theta), 0.f, r * std::sin(theta)));
}
