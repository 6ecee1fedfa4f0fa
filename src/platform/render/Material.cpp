// Material properties and the family bookkeeping the batcher groups by.
#include "platform/render/Material.h"

#include <algorithm>

namespace engine {
namespace {

// Ids and families draw from this one counter, so a family made by Diverge can never equal another
// material's id or family.
uint64_t gNextMaterialId = 1;

// Shader names interned to small ints so batching compares integers, not strings.
int InternMaterialShader(const std::string& name) {
    // The position in the list is the id. Names are only ever appended, so an id handed out
    // earlier stays valid.
    static std::vector<std::string> names;
    auto it = std::find(names.begin(), names.end(), name);
    if (it != names.end()) return static_cast<int>(it - names.begin());
    names.push_back(name);
    return static_cast<int>(names.size() - 1);
}

// A template so that the setters get a mutable iterator and the const getters a const one from the
// same search.
template <class V>
auto FindMaterialProperty(V& list, const std::string& property) {
    return std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.first == property; });
}

}  // namespace

// Members initialise in the order the class declares them: shader_ must stay ahead of shaderId_
// and transparent_, and id_ ahead of family_, or these would read unset values.
Material::Material(std::string shader, std::string n)
    : name(std::move(n)),
      shader_(std::move(shader)),
      id_(gNextMaterialId++),
      family_(id_),
      shaderId_(InternMaterialShader(shader_)),
      transparent_(shader_ == "transparent") {}

// The copy takes a new id but keeps the source's family, so the two still batch together. version_
// is left out and restarts at 0, which is unambiguous because caches see a new id. A new field
// must be added here by hand.
Material::Material(const Material& other)
    : name(other.name),
      shader_(other.shader_),
      colors_(other.colors_),
      floats_(other.floats_),
      baseColor_(other.baseColor_),
      id_(gNextMaterialId++),
      family_(other.family_),
      shaderId_(other.shaderId_),
      transparent_(other.transparent_),
      blobShadow_(other.blobShadow_),
      castsShadows_(other.castsShadows_) {}

// Only this material moves to the new family; copies made earlier stay together in the old one.
void Material::Diverge() {
    family_ = gNextMaterialId++;
    ++version_;
}

void Material::SetShader(const std::string& shader) {
    // Setting the same shader again must not diverge, or a harmless repeat would split this
    // material from its batch.
    if (shader == shader_) return;
    shader_ = shader;
    shaderId_ = InternMaterialShader(shader);
    transparent_ = shader == "transparent";
    Diverge();
}

void Material::SetBlobShadow(bool on) {
    if (on == blobShadow_) return;
    blobShadow_ = on;
    Diverge();
}

void Material::SetCastsShadows(bool on) {
    if (on == castsShadows_) return;
    castsShadows_ = on;
    Diverge();
}

void Material::SetColor(const std::string& property, const glm::vec4& value) {
    auto it = FindMaterialProperty(colors_, property);
    if (it != colors_.end()) {
        if (it->second == value) return;
        it->second = value;
    } else {
        colors_.emplace_back(property, value);
    }
    // The base colour travels per instance, so a clone tinted red keeps its family and only its
    // version moves. The cached baseColor_ has to change together with the list entry, since
    // color() reads the cache.
    if (property == kBaseColor) {
        baseColor_ = value;
        ++version_;
    } else {
        Diverge();
    }
}

glm::vec4 Material::GetColor(const std::string& property) const {
    auto it = FindMaterialProperty(colors_, property);
    return it != colors_.end() ? it->second : glm::vec4(1.f);
}

bool Material::HasColor(const std::string& property) const {
    return FindMaterialProperty(colors_, property) != colors_.end();
}

void Material::SetFloat(const std::string& property, float value) {
    auto it = FindMaterialProperty(floats_, property);
    if (it != floats_.end()) {
        if (it->second == value) return;
        it->second = value;
    } else {
        floats_.emplace_back(property, value);
    }
    Diverge();
}

float Material::GetFloat(const std::string& property) const {
    auto it = FindMaterialProperty(floats_, property);
    return it != floats_.end() ? it->second : 0.f;
}

bool Material::HasFloat(const std::string& property) const {
    return FindMaterialProperty(floats_, property) != floats_.end();
}

}  // namespace engine
