// The sun's shadow map placement: an orthographic view along the light that covers what the
// camera sees of the world up to a distance, snapped to whole texels so the shadows' edges do
// not crawl as the camera moves.
#pragma once
#include <glm/glm.hpp>

namespace engine {

struct ShadowFitResult {
    glm::mat4 viewProj{1.f};  // world to the map's clip space (-1..1 on every axis)
    float texel = 0.f;        // world size of one map texel
};

class ShadowFit {
  public:
    // How far towards the light casters outside the view still reach into it (tall gates,
    // stairs behind the camera).
    static constexpr float kCasterReach = 40.f;

    // view, projection: the camera's; lightDir: the way the light travels; distance: how far
    // from the camera shadows are drawn; mapSize: texels per side.
    static ShadowFitResult Fit(const glm::mat4& view, const glm::mat4& projection, glm::vec3 lightDir,
                               float distance, int mapSize);
};

}  // namespace engine
