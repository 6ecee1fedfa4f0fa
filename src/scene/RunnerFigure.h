// The runner's figure, the same in every backend: a rounded body, a round head and four capsule
// limbs whose tops sink into the body, each a separate piece of mesh so the renderer can swing
// the limbs about their top. One unit tall, feet at the origin, facing +z; smooth normals and
// under 400 triangles, so a crowd of thousands still draws in one instanced call.
#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "platform/render/Mesh.h"

namespace tumbleguard {

inline constexpr const char* kRunnerMeshName = "Runner";
// The animator integer runners and enemies run or idle by (0 idle, 1 run).
inline constexpr const char* kRunnerStateParameter = "State";

// A vertical capsule (an ellipsoid when the two cap centres meet): the cross-section has radii
// x and z, the caps radius y. Segments around, rings per cap (pole excluded).
struct FigureCapsule {
    glm::vec3 center;  // x, z of the axis; y of the lower cap's centre
    float length;      // from the lower cap's centre up to the upper one's
    glm::vec3 radii;
    int segments;
    int topRings;
    int bottomRings;
};

// The figure's pieces; accessories and tests read where the head and body are.
struct RunnerFigureLayout {
    FigureCapsule body, head;
    FigureCapsule legs[2], arms[2];
};
const RunnerFigureLayout& RunnerFigureShape();

// The library's "Runner" mesh, made and registered on first use.
std::shared_ptr<engine::Mesh> RunnerFigureMesh();
// Builds the figure, marked posable.
std::shared_ptr<engine::Mesh> MakeRunnerFigure();
// Appends one capsule as a closed piece with smooth normals.
void AppendFigureCapsule(const FigureCapsule& c, std::vector<engine::Vertex>& v, std::vector<uint32_t>& idx);

}  // namespace tumbleguard
