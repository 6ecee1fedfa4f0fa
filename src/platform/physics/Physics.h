// Physics queries and the body step. OverlapSphere fills one reused buffer with the colliders
// on the masked layers that overlap the sphere, in ascending order of their creation.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace engine {

class Collider;
class Rigidbody;
class Transform;
class GameObject;

class Physics {
  public:
    static constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
    static inline glm::vec3 gravity{0.f, -9.81f, 0.f};
    // Layers whose static colliders hold bodies up.
    static inline uint32_t supportMask = kAllLayers;

    // The returned buffer is valid until the next query.
    static const std::vector<Collider*>& OverlapSphere(const glm::vec3& center, float radius,
                                                       uint32_t layerMask = kAllLayers);
    static bool CheckSphere(const glm::vec3& center, float radius, uint32_t layerMask = kAllLayers);

    static void Step(float dt);  // frame step 4
    // Brings the bounds of every collider moved since the last sync up to date. Queries and the
    // step do it themselves when they need to; a benchmark calls it to time it.
    static void Sync();
    static void Reset();
    static size_t ColliderCount();

    // Bookkeeping called by colliders, bodies and transforms.
    static void Register(Collider* c);
    static void Unregister(Collider* c);
    static void RefreshBounds(Collider* c);
    static void AddBody(Rigidbody* b);
    static void RemoveBody(Rigidbody* b);
    static void OnSubtreeMoved(Transform* t);
    static void OnQueuedTransformGone(Transform* t);
    static void OnLayerChanged(GameObject* go);
    static void Install();
};

inline uint32_t LayerBit(int layer) {
    return layer >= 0 && layer < 32 ? (1u << layer) : 0u;
}

}  // namespace engine
