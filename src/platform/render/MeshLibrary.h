// Meshes by name, so scene code and templates share one instance of each shape. The basic
// shapes "Box", "Plane" and "Sphere" are made on first request.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "platform/render/Mesh.h"

namespace engine {

class MeshLibrary {
  public:
    // Replaces any mesh of the same name; renderers already holding the old one keep it.
    static void Register(const std::string& name, std::shared_ptr<Mesh> mesh);
    // Null when unknown (and not one of the basic shapes).
    static std::shared_ptr<Mesh> Find(const std::string& name);
    static void Reset();

  private:
    static inline std::map<std::string, std::shared_ptr<Mesh>> meshes_;
};

}  // namespace engine
