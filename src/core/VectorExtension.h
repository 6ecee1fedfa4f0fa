// Replace chosen components of a vector without spelling out the others.
#pragma once
#include <glm/glm.hpp>
#include <optional>

namespace Quillo {

class VectorExtension {
  public:
    static glm::vec3 With(const glm::vec3& v, std::optional<float> x = std::nullopt,
                          std::optional<float> y = std::nullopt, std::optional<float> z = std::nullopt) {
        return glm::vec3(x ? *x : v.x, y ? *y : v.y, z ? *z : v.z);
    }
};

// Free-function spelling so call sites read like the extension it stands for: With(pos, {}, {}, 0.f).
inline glm::vec3 With(const glm::vec3& v, std::optional<float> x = std::nullopt,
                      std::optional<float> y = std::nullopt, std::optional<float> z = std::nullopt) {
    return VectorExtension::With(v, x, y, z);
}

}  // namespace Quillo
