// Templates: named factories that build an object tree. Instantiate builds a fresh copy in the
// scene; Peek builds one prototype outside the scene so code can read a template's settings.
#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"

namespace engine {

class Template {
  public:
    using Factory = std::function<GameObject*()>;
    Template(std::string name, Factory factory) : name_(std::move(name)), factory_(std::move(factory)) {}

    const std::string& name() const { return name_; }
    GameObject* Prototype() const;
    template <class T>
    T* Peek() const {
        GameObject* p = Prototype();
        return p ? p->GetComponent<T>() : nullptr;
    }

  private:
    friend GameObject* Instantiate(const Template*, const glm::vec3&, const glm::quat&, Transform*);
    friend GameObject* Instantiate(const Template*, Transform*);
    GameObject* Build() const;

    std::string name_;
    Factory factory_;
    mutable Ref<GameObject> prototype_;
};

class TemplateRegistry {
  public:
    static Template* Register(const std::string& name, Template::Factory factory);
    static Template* Find(const std::string& name);
    static std::vector<std::string> Names();
    static void Clear();

  private:
    static inline std::map<std::string, std::unique_ptr<Template>> templates_;
};

// The new objects' Awake and OnEnable run before this returns (or, inside a scene build,
// when the build ends). Position and rotation are in world space.
GameObject* Instantiate(const Template* t, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent = nullptr);
// Keeps the template's own local pose under `parent`.
GameObject* Instantiate(const Template* t, Transform* parent = nullptr);

}  // namespace engine
