// Triangle geometry shared by many renderers (std::shared_ptr<Mesh>); the backend uploads it
// once per version and draws it instanced.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct Vertex {
    glm::vec3 position{0.f};
    glm::vec3 normal{0.f, 1.f, 0.f};
};

// Axis-aligned box in the mesh's own space.
struct Bounds {
    glm::vec3 min{0.f};
    glm::vec3 max{0.f};
    glm::vec3 center() const { return (min + max) * 0.5f; }
    glm::vec3 size() const { return max - min; }
};

class Mesh {
  public:
    explicit Mesh(std::string name = "Mesh");

    std::string name;
    // A figure whose limbs the renderer may swing as it runs (two legs, two arms, a head, each
    // a separate piece of mesh); set by the content that makes it.
    bool posable = false;

    const std::vector<Vertex>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    const Bounds& bounds() const { return bounds_; }
    int triangleCount() const { return static_cast<int>(indices_.size() / 3); }

    // Replaces the geometry. Indices that point past the vertices, or a count that is not a
    // multiple of three, would make the backend read out of bounds, so such data is refused
    // (logged, mesh left unchanged) and false is returned.
    bool SetData(std::vector<Vertex> vertices, std::vector<uint32_t> indices);

    // Unique for the process, never reused, so a backend cache keyed by it cannot confuse a
    // freed mesh with a new one at the same address.
    uint64_t id() const { return id_; }
    // Bumped by every SetData; the backend re-uploads when it changes.
    uint32_t version() const { return version_; }

    // Small procedural shapes, centred on the origin, outward normals.
    static std::shared_ptr<Mesh> Box(const glm::vec3& size = glm::vec3(1.f));
    static std::shared_ptr<Mesh> Plane(float width = 1.f, float depth = 1.f);  // in XZ, facing +y
    static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 16, int rings = 8);
    // A flat rounded bar (two half discs joined by a rectangle) in XY, facing -z: a label's
    // background. The width is at least the height; `segments` per half disc.
    static std::shared_ptr<Mesh> Pill(float width = 2.f, float height = 1.f, int segments = 12);

  private:
    std::vector<Vertex> vertices_;
    std::vector<uint32_t> indices_;
    Bounds bounds_;
    uint64_t id_;
    uint32_t version_ = 0;
};

}  // namespace engine
