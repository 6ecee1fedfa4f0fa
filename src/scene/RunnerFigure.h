// The runner's figure, the same in every backend: a rounded body, a head and four short limbs,
// each a separate piece of mesh so the renderer can swing the limbs. One unit tall, feet at the
// origin, facing +z; under 100 triangles, so a thousand stay cheap on a software rasteriser.
#pragma once
#include <memory>

#include "platform/render/Mesh.h"

namespace tumbleguard {

inline constexpr const char* kRunnerMeshName = "Runner";
// The animator integer runners and enemies run or idle by (0 idle, 1 run).
inline constexpr const char* kRunnerStateParameter = "State";

// The library's "Runner" mesh, made and registered on first use.
std::shared_ptr<engine::Mesh> RunnerFigureMesh();
// Builds the figure, marked posable.
std::shared_ptr<engine::Mesh> MakeRunnerFigure();

}  // namespace tumbleguard
