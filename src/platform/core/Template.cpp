// Template building, prototypes and instantiation.
#include "platform/core/Template.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace engine {

GameObject* Template::Build() const {
    return factory_ ? factory_() : nullptr;
}

// Builds on first use and caches the object through a weak Ref, so once it is destroyed the next
// call builds another. A null build caches nothing, and each call tries again.
GameObject* Template::Prototype() const {
    if (GameObject* p = prototype_.Get()) return p;
    World::BeginPrototype();
    World::BeginConstruction();
    GameObject* p = Build();
    World::EndConstruction();
    World::EndPrototype();
    prototype_ = p;
    return p;
}

// Registering a name again destroys its earlier Template, so pointers that Register or Find gave
// out for that name become invalid.
Template* TemplateRegistry::Register(const std::string& name, Template::Factory factory) {
    auto& slot = templates_[name];
    slot = std::make_unique<Template>(name, std::move(factory));
    return slot.get();
}

Template* TemplateRegistry::Find(const std::string& name) {
    auto it = templates_.find(name);
    return it == templates_.end() ? nullptr : it->second.get();
}

std::vector<std::string> TemplateRegistry::Names() {
    std::vector<std::string> names;
    for (const auto& [name, t] : templates_) names.push_back(name);
    return names;
}

void TemplateRegistry::Clear() {
    templates_.clear();
}

GameObject* Instantiate(const Template* t, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent) {
    if (!t) {
        Log::Error("Instantiate: no template");
        return nullptr;
    }
    World::BeginConstruction();
    GameObject* go = t->Build();
    if (go) {
        // Parented first, so that the requested pose is the last thing written before construction
        // ends and attaching cannot alter it.
        if (parent) go->transform()->SetParent(parent, false);
        go->transform()->SetPositionAndRotation(position, rotation);
    }
    // The handle must be taken while the object is still alive, since Ref reads its index and
    // generation from it.
    Ref<GameObject> made(go);
    World::EndConstruction();
    return made.Get();  // an Awake may have destroyed it
}

// Sets no pose of its own, unlike the overload above: what the factory gave the object is left to
// SetParent.
GameObject* Instantiate(const Template* t, Transform* parent) {
    if (!t) {
        Log::Error("Instantiate: no template");
        return nullptr;
    }
    World::BeginConstruction();
    GameObject* go = t->Build();
    if (go && parent) go->transform()->SetParent(parent, false);
    Ref<GameObject> made(go);
    World::EndConstruction();
    return made.Get();
}

}  // namespace engine
