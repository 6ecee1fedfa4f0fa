// Named mesh registry with lazily made basic shapes.
#include "platform/render/MeshLibrary.h"

namespace engine {

void MeshLibrary::Register(const std::string& name, std::shared_ptr<Mesh> mesh) {
    if (!mesh) {
        // Registering null removes the name; "Box", "Plane" or "Sphere" is then built afresh by
        // the next Find.
        meshes_.erase(name);
        return;
    }
    meshes_[name] = std::move(mesh);
}

std::shared_ptr<Mesh> MeshLibrary::Find(const std::string& name) {
    if (auto it = meshes_.find(name); it != meshes_.end()) return it->second;
    std::shared_ptr<Mesh> made;
    if (name == "Box")
        made = Mesh::Box();
    else if (name == "Plane")
        made = Mesh::Plane();
    else if (name == "Sphere")
        made = Mesh::Sphere();
    // Storing the shape makes later calls return the same instance. Unknown names add no entry.
    if (made) meshes_[name] = made;
    return made;
}

void MeshLibrary::Reset() {
    meshes_.clear();
}

}  // namespace engine
