// The runner's figure: a rounded body, a head and four short limbs, each a separate piece of
// mesh so the renderer can swing the limbs. About one unit tall, feet at the origin, facing +z.
#pragma once
#include <memory>

#include "platform/render/Mesh.h"

namespace tumbleguard {

inline constexpr const char* kRunnerMeshName = "Runner";

// The library's "Runner" mesh, made and registered on first use.
std::shared_ptr<engine::Mesh> RunnerFigureMesh();
// Builds the figure from primitives.
std::shared_ptr<engine::Mesh> MakeRunnerFigure();

}  // namespace tumbleguard
