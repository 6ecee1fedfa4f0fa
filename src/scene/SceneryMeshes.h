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
inline constexpr const char* kSceneryDomeMesh = "SceneryDome";          // islands, dunes, mounds
// The dome's height for its diameter of 1: low, so a wide mound needs a nearly uniform scale
// (the lighting of a squashed sphere darkens its flanks).
inline constexpr float kSceneryDomeHeight = 0.25f;

// A cone in a unit box: base of diameter 1 at y = -0.5, apex at y = 0.5, with a bottom cap.
// `faceted` gives each side face its own normal (a pyramid's flat faces); otherwise the
// side is shaded smooth. `segments` is kept to 3 .. 64.
std::shared_ptr<engine::Mesh> MakeConeMesh(int segments, bool faceted);
// A closed cylinder of diameter 1 and height 1 centred on the origin, shaded smooth round its
// side. `segments` is kept to 3 .. 64.
std::shared_ptr<engine::Mesh> MakeCylinderMesh(int segments);
// Half an ellipsoid standing on the origin: diameter 1, height kSceneryDomeHeight, open at the
// bottom (it sits on the ground). `segments` is kept to 3 .. 64, `rings` to 1 .. 32.
std::shared_ptr<engine::Mesh> MakeDomeMesh(int segments, int rings);
// Registers the shapes above under their names, once per process (the library keeps them).
void RegisterSceneryMeshes();

}  // namespace tumbleguard
