// Surface description shared by renderers (std::shared_ptr<Material>): a shader name and named
// colour and float properties. MeshRenderer::material() copies one per renderer on demand.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class Material {
  public:
    static constexpr const char* kBaseColor = "_BaseColor";

    explicit Material(std::string shader = "lit", std::string name = "Material");
    Material(const Material& other);
    Material& operator=(const Material&) = delete;

    std::string name;

    // "lit", "unlit" or "transparent"; other names are kept and drawn as "lit" by backends
    // that do not know them.
    const std::string& shader() const { return shader_; }
    void SetShader(const std::string& shader);
    int shaderId() const { return shaderId_; }
    bool isTransparent() const { return transparent_; }

    void SetColor(const std::string& property, const glm::vec4& value);
    // White when the property is absent, so an unset base colour draws the mesh as is.
    glm::vec4 GetColor(const std::string& property) const;
    bool HasColor(const std::string& property) const;
    void SetFloat(const std::string& property, float value);
    float GetFloat(const std::string& property) const;  // 0 when absent
    bool HasFloat(const std::string& property) const;

    // A soft dark disc on the ground under each instance: the shadow of crowds (runners,
    // enemies), which would cost too much cast into the sun's shadow map, so such batches cast
    // none there.
    bool blobShadow() const { return blobShadow_; }
    void SetBlobShadow(bool on);
    // Whether opaque lit geometry of this material casts into the sun's shadow map (default on).
    bool castsShadows() const { return castsShadows_; }
    void SetCastsShadows(bool on);

    glm::vec4 color() const { return baseColor_; }
    void SetColor(const glm::vec4& value) { SetColor(kBaseColor, value); }

    const std::vector<std::pair<std::string, glm::vec4>>& colors() const { return colors_; }
    const std::vector<std::pair<std::string, float>>& floats() const { return floats_; }

    // Unique per material object, never reused.
    uint64_t id() const { return id_; }
    // Materials with equal family draw identically apart from _BaseColor, which the renderer
    // passes per instance. A copy joins its source's family; changing anything but _BaseColor
    // (shader, another colour, a float, a shadow flag) moves a material into a family of its own.
    uint64_t family() const { return family_; }
    // Bumped by every change, for backends that cache uniforms.
    uint32_t version() const { return version_; }

    std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }

  private:
    void Diverge();

    std::string shader_;
    std::vector<std::pair<std::string, glm::vec4>> colors_;
    std::vector<std::pair<std::string, float>> floats_;
    glm::vec4 baseColor_{1.f};  // cached _BaseColor, read per renderer per frame
    uint64_t id_;
    uint64_t family_;
    uint32_t version_ = 0;
    int shaderId_ = 0;
    bool transparent_ = false;
    bool blobShadow_ = false;
    bool castsShadows_ = true;
};

}  // namespace engine
