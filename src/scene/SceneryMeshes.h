// The unit shapes the scenery is made of besides the engine's box, plane and sphere, registered
// in the mesh library so that every prop of a shape shares one mesh (and one instanced batch).
#pragma once
#include <memory>

namespace engine {
class Mesh;
}

namespace tumbleguard {

inline constexpr const char* kSceneryConeMesh = "SceneryCone";          // pine tiers
inline constexpr const char* kSceneryPyramidMesh = "SceneryPyramid";    // roofs
inline constexpr const char* kSceneryCylinderMesh = "SceneryCylinder";  // trunks, cacti

// A cone in a unit box: base of diameter 1 at y = -0.5, apex at y = 0.5, with a bottom cap.
// `faceted` gives each side face its own normal (a pyramid's flat faces); otherwise the
// side is shaded smooth. `segments` is kept to 3 .. 64.
std::shared_ptr<engine::Mesh> MakeConeMesh(int segments, bool faceted);
// A closed cylinder of diameter 1 and height 1 centred on the origin, shaded smooth round its
// side. `segments` is kept to 3 .. 64.
std::shared_ptr<engine::Mesh> MakeCylinderMesh(int segments);
// Registers the shapes above under their names, once per process (the library keeps them).
void RegisterSceneryMeshes();

}  // namespace tumbleguard
