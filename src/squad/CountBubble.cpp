// Facing, fitting and stepping aside of the runner count's pill.
#include "squad/CountBubble.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Text3D.h"

namespace {
// Counts never run past the squad's cap; more characters share the widest pill.
constexpr size_t kMaxPillCharacters = 8;
// Labels this faint no longer read, so the pill may cover them.
constexpr float kVisibleAlpha = 0.1f;
}  // namespace

// Centres 10 pixels apart with half widths 6 and 5 overlap, as 10 < 11. Both axes must overlap,
// and edges that merely touch do not count.
bool ScreenRect::Overlaps(const ScreenRect& o) const {
    return std::abs(center.x - o.center.x) < half.x + o.half.x &&
           std::abs(center.y - o.center.y) < half.y + o.half.y;
}

// FitWidth goes first because the covering test measures the pill by the character count it
// stores.
void CountBubble::LateUpdate() {
    FitWidth();
    const engine::Camera* camera = engine::Camera::main();
    if (!camera) return;
    FaceCamera(*camera);
    Show(CoversAnotherLabel(*camera) ? 0.f : 1.f);
}

// With font size 0.5, charWidth 0.6 and padding 0.1, three characters give 3 * 0.5 * 0.6 + 0.2 =
// 1.1 world units.
float CountBubble::PillWidth(size_t characters) const {
    const engine::Text3D* t = label.Get();
    const float size = t ? t->fontSize : 0.f;
    return static_cast<float>(characters) * size * charWidth + 2.f * pillPadding;
}

bool CountBubble::LabelRect(const engine::Camera& camera, const glm::vec3& world, float fontSize, float width,
                            ScreenRect& out) {
    const glm::vec3 center = camera.WorldToScreenPoint(world);
    // Written as a negation so that a NaN depth is refused too.
    if (!(center.z > 0.f)) return false;
    // Pixels per world unit at the label's depth, along the camera's own up.
    const glm::vec3 above = camera.WorldToScreenPoint(world + camera.transform()->up());
    const float perUnit = glm::length(glm::vec2(above) - glm::vec2(center));
    out.center = glm::vec2(center);
    // Half extents in pixels: a width of 2 at 40 pixels per unit gives 40.
    out.half = glm::vec2(width, fontSize) * 0.5f * perUnit;
    return std::isfinite(perUnit);
}

void CountBubble::FaceCamera(const engine::Camera& camera) {
    if (engine::Transform* p = pill.Get()) p->SetRotation(camera.transform()->rotation());
}

void CountBubble::FitWidth() {
    engine::Text3D* t = label.Get();
    engine::MeshRenderer* r = pillRenderer.Get();
    if (!t || !r) return;
    const size_t characters = std::clamp<size_t>(t->text.size(), 1, kMaxPillCharacters);
    if (characters == characters_ && r->mesh) return;
    characters_ = characters;
    // Slots are indexed by character count, so three characters need a size of 4. Each mesh is
    // built once and reused, so later changes to height or padding do not reach it.
    if (meshes_.size() <= characters) meshes_.resize(characters + 1);
    if (!meshes_[characters]) meshes_[characters] = engine::Mesh::Pill(PillWidth(characters), pillHeight);
    r->mesh = meshes_[characters];
}

bool CountBubble::CoversAnotherLabel(const engine::Camera& camera) const {
    const engine::Text3D* own = label.Get();
    const engine::Transform* p = pill.Get();
    if (!own || !p) return false;
    ScreenRect mine;
    // Uses the pill's full size, not its current scale; otherwise shrinking would end the overlap
    // and the pill would grow straight back.
    if (!LabelRect(camera, p->position(), pillHeight, PillWidth(characters_), mine)) return false;
    for (const engine::Text3D* other : engine::Text3D::Live()) {
        if (other == own || other->text.empty() || other->color.w < kVisibleAlpha) continue;
        ScreenRect theirs;
        const float width = static_cast<float>(other->text.size()) * other->fontSize * charWidth;
        if (LabelRect(camera, other->transform()->position(), other->fontSize, width, theirs) &&
            mine.Overlaps(theirs))
            return true;
    }
    return false;
}

void CountBubble::Show(float target) {
    engine::Text3D* t = label.Get();
    // A negative value means not taken yet; the opacity must be read before the last line here
    // first scales it.
    if (t && labelAlpha_ < 0.f) labelAlpha_ = t->color.w;
    const float step = hideSeconds > 0.f ? engine::Time::deltaTime / hideSeconds : 1.f;
    // The clamps stop at the target: with hideSeconds 0.2 and 0.05-second frames the step is 0.25,
    // so hiding takes four frames.
    shown_ = target > shown_ ? std::min(target, shown_ + step) : std::max(target, shown_ - step);
    // Never quite zero: a singular scale would leave the count's frame without an inverse.
    if (engine::Transform* p = pill.Get()) p->SetLocalScale(glm::vec3(std::max(shown_, 1e-3f)));
    // Computed from the stored opacity, because multiplying the current one would compound each
    // frame and never recover.
    if (t) t->color.w = labelAlpha_ * shown_;
}
