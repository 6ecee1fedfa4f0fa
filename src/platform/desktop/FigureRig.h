// Limb data for figures, so the vertex shader can swing arms and legs without bones: each
// vertex learns which part it belongs to (by the connected piece of mesh it lies in) and the
// joint that part turns about. Only meshes marked posable are rigged.
#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "platform/render/Mesh.h"

namespace engine {

enum class FigurePart { Body = 0, Leg = 1, Arm = 2, Head = 3 };

struct FigureRigData {
    // Per vertex: x = joint height, y = joint depth (mesh space), z = swing phase sign (+1/-1,
    // 0 for parts that only bob), w = FigurePart.
    std::vector<glm::vec4> perVertex;
    float height = 1.f;  // mesh bounds, which the motion is scaled to
    float floor = 0.f;
    int legs = 0, arms = 0;
};

class FigureRig {
  public:
    // Parts of a figure, found from its connected pieces: two lower pieces left and right of
    // the middle are legs, pieces out at the sides are arms, the top one the head. False when
    // the mesh has no limbs to swing (then it is drawn unposed).
    static bool Build(const Mesh& mesh, FigureRigData& out);
};

}  // namespace engine
