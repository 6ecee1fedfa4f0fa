// Fitting the shadow map to the camera's view.
#include "platform/render/ShadowFit.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {

ShadowFitResult ShadowFit::Fit(const glm::mat4& view, const glm::mat4& projection, glm::vec3 lightDir,
                               float distance, int mapSize) {
    if (!(glm::dot(lightDir, lightDir) > 1e-12f)) lightDir = {0.f, -1.f, 0.f};
    lightDir = glm::normalize(lightDir);
    mapSize = std::max(mapSize, 1);
    distance = std::isfinite(distance) ? std::max(distance, 1e-3f) : 100.f;

    // The camera's frustum corners, each far corner pulled in along its edge to `distance`.
    const glm::mat4 invProjection = glm::inverse(projection);
    const glm::mat4 invView = glm::inverse(view);
    glm::vec3 corners[8];
    int n = 0;
    for (float y : {-1.f, 1.f})
        for (float x : {-1.f, 1.f}) {
            glm::vec4 a = invProjection * glm::vec4(x, y, -1.f, 1.f);
            glm::vec4 b = invProjection * glm::vec4(x, y, 1.f, 1.f);
            const glm::vec3 nearPoint = glm::vec3(a) / a.w, farPoint = glm::vec3(b) / b.w;
            const float nearDepth = std::fabs(nearPoint.z), farDepth = std::fabs(farPoint.z);
            float t = 1.f;
            if (farDepth > distance && farDepth > nearDepth)
                t = std::clamp((distance - nearDepth) / (farDepth - nearDepth), 0.f, 1.f);
            corners[n++] = glm::vec3(invView * glm::vec4(nearPoint, 1.f));
            corners[n++] = glm::vec3(invView * glm::vec4(glm::mix(nearPoint, farPoint, t), 1.f));
        }

    // A light view about the world origin, so snapping to its texel grid is stable as the
    // camera moves; only the bounds follow the camera.
    const glm::vec3 up = std::fabs(lightDir.y) > 0.99f ? glm::vec3(0.f, 0.f, 1.f) : glm::vec3(0.f, 1.f, 0.f);
    const glm::mat4 lightView = glm::lookAtRH(glm::vec3(0.f), lightDir, up);
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (const glm::vec3& c : corners) {
        const glm::vec3 p = glm::vec3(lightView * glm::vec4(c, 1.f));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // The extent rounded up to whole units keeps the texel size fixed while the view turns a little.
    const float extent = std::ceil(std::max(hi.x - lo.x, hi.y - lo.y) + 1.f);
    const float texel = extent / float(mapSize);
    const glm::vec2 centre = (glm::vec2(lo) + glm::vec2(hi)) * 0.5f;
    const glm::vec2 origin = glm::floor((centre - extent * 0.5f) / texel) * texel;
    // Right-handed light view: it looks down -z, so nearer the light is larger z.
    const glm::mat4 ortho = glm::orthoRH_NO(origin.x, origin.x + extent, origin.y, origin.y + extent,
                                            -(hi.z + kCasterReach), -(lo.z - 1.f));
    return ShadowFitResult{ortho * lightView, texel};
}

}  // namespace engine
