// The live scene: owns every object, runs the component lifecycle and carries out deferred
// destruction. Game code reaches it through the free functions of Engine.h.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"

namespace engine {

class World {
  public:
    // While a scope is open (scene build, Instantiate), new components wait; when the outermost
    // scope closes they all get Awake then OnEnable, in creation order.
    static void BeginConstruction() { ++constructionDepth_; }
    static void EndConstruction();
    static bool IsConstructing() { return constructionDepth_ > 0; }

    // While a prototype scope is open, created objects are kept outside the scene.
    static void BeginPrototype() { ++prototypeDepth_; }
    static void EndPrototype() { --prototypeDepth_; }

    static void RunPendingStarts();
    static void RunUpdate();
    static void RunLateUpdate();
    static void RunEndOfFrame();  // destroy queue, delayed destroys, scene reload
    static void RunInvokes();
    static void BroadcastApplicationPause(bool paused);

    static void QueueDestroy(GameObject* go, double delaySeconds);
    static void QueueDestroy(Component* c);
    static void DestroyNow(GameObject* go);
    static void DestroyNow(Component* c);
    static void DestroyAll(bool includePersistent);

    static void AddInvoke(Component* owner, const std::string& name, double seconds,
                          std::function<void()> fn);
    static void CancelInvokes(const Component* owner, const std::string* name);
    static bool HasInvoke(const Component* owner, const std::string& name);

    static const std::vector<std::unique_ptr<GameObject>>& Objects() { return objects_; }
    static size_t ObjectCount();
    // Components queued for their first Start, for diagnostics: a sleeping one is not among them.
    static size_t PendingStartCount();
    static void Reset();

    // Lifecycle transitions used by GameObject and Component.
    static void Register(GameObject* go, std::unique_ptr<GameObject> owned);
    static void RegisterComponent(Component* c);
    static void GoLive(Component* c);
    static void GoDormant(Component* c);
    static void ActivateTree(GameObject* go);
    static void DeactivateTree(GameObject* go);

  private:
    static void Compact();
    static void DestroyTree(GameObject* go);

    struct DelayedDestroy {
        Ref<GameObject> target;
        double due;
    };
    struct PendingComponentDestroy {
        Ref<Component> target;
    };
    struct InvokeEntry {
        Ref<Component> owner;
        std::string name;
        double due;
        int queuedFrame;
        uint64_t order;
        std::function<void()> fn;
    };

    static inline std::vector<std::unique_ptr<GameObject>> objects_;
    static inline std::vector<std::unique_ptr<GameObject>> prototypes_;
    // The update pass reads only this dense list, touching a component only when it has work:
    // whether it is ready (live and started) and whether its class has an Update sit in its slot.
    struct UpdateSlot {
        Component* component;
        uint8_t flags;
    };
    enum : uint8_t { kReady = 1 };
    static void SyncReady(Component* c);
    static void ForgetInPasses(Component* c);
    static inline std::vector<UpdateSlot> updateList_;
    // The slots that are ready, in list order: most slots of a level are dormant (a runner's
    // spare skins), and the pass should not step over them every frame. Rebuilt before a pass
    // when some slot's readiness changed.
    static inline std::vector<uint32_t> readyUpdates_;
    // The same components, in the same order, as the pass calls them: one read each, without
    // going through their slots.
    static inline std::vector<Component*> readyComponents_;
    static inline bool readyDirty_ = true;
    static void RebuildReadyUpdates();
    static void RunUpdateSlots(size_t from, size_t to);
    // Only the components whose class has a LateUpdate (cameras, mostly), in creation order.
    static inline std::vector<Component*> lateList_;
    static inline std::vector<Component*> pauseList_;
    static inline std::vector<Ref<Component>> pendingStarts_;
    static inline std::vector<Ref<Component>> deferred_;
    static inline std::vector<Ref<Component>> spareBatch_;  // EndConstruction's, kept between calls
    static inline std::vector<Ref<GameObject>> destroyQueue_;
    static inline std::vector<PendingComponentDestroy> componentDestroyQueue_;
    static inline std::vector<DelayedDestroy> delayedDestroys_;
    static inline std::vector<InvokeEntry> invokes_;
    static inline uint64_t invokeOrder_ = 0;
    static inline int constructionDepth_ = 0;
    static inline int prototypeDepth_ = 0;
    static inline uint64_t nextSerial_ = 0;
    static inline bool needsCompact_ = false;
    static inline int passDepth_ = 0;  // inside an update pass: the list must not be compacted

    friend class GameObject;
    friend class Component;
};

}  // namespace engine
