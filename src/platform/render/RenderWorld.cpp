// Frame collection: views, lights, environment, instanced batches, 3D text and particles.
#include "platform/render/RenderWorld.h"

#include <string>
#include <utility>

#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/NullRenderBackend.h"
#include "platform/render/RenderSettings.h"

namespace engine {
namespace {

// Only picks the slot where probing starts. FindOrAddBatch compares the full key afterwards, so
// two keys with the same hash cost an extra probe and never share a batch.
uint64_t MixRenderKey(uint64_t mesh, uint64_t family, int shader) {
    uint64_t h = mesh * 0x9E3779B97F4A7C15ull;
    h ^= family + 0xBF58476D1CE4E5B9ull + (h << 6) + (h >> 2);
    h ^= static_cast<uint64_t>(static_cast<uint32_t>(shader)) * 0x94D049BB133111EBull;
    // The callers mask off all but the low bits, so the high bits are folded down to have a say in
    // the slot.
    return h ^ (h >> 31);
}

}  // namespace

void RenderWorld::SetBackend(std::unique_ptr<IRenderBackend> backend) {
    backend_ = std::move(backend);
}

// Creates the null backend on first use, or after SetBackend was given null, so callers need no
// null check. The reference lasts until the next SetBackend.
IRenderBackend& RenderWorld::backend() {
    if (!backend_) backend_ = std::make_unique<NullRenderBackend>();
    return *backend_;
}

// Sizes the table to at least twice the batch count, doubling from 64: 32 batches fit in 64 slots,
// 33 need 128. The size must stay a power of two, because size - 1 serves as the probe mask.
void RenderWorld::Grow(size_t batches) {
    size_t size = table_.empty() ? 64 : table_.size();
    while (size < batches * 2) size *= 2;
    if (size == table_.size()) return;
    table_.assign(size, Slot{});
    // Fresh slots carry stamp 0, so restarting at 1 makes them all read as free.
    stamp_ = 1;
    const size_t mask = size - 1;
    // A slot's place depends on the mask, so every batch is hashed again. Batch numbers stay the
    // same, which keeps the indices already stored in assigned_ valid.
    for (uint32_t i = 0; i < scratchBatches_.size(); ++i) {
        const RenderBatch& b = scratchBatches_[i];
        Slot s{b.mesh->id(), b.material->family(), b.shaderId, i, stamp_};
        size_t at = MixRenderKey(s.mesh, s.family, s.shader) & mask;
        while (table_[at].stamp == stamp_) at = (at + 1) & mask;
        table_[at] = s;
    }
}

// Linear probing: walks from the hashed slot until the key matches or a slot with an older stamp
// shows the key is new. Needs a non-empty table and a renderer with both mesh and material;
// Collect sees to both. The walk ends because the table is never left more than half full.
uint32_t RenderWorld::FindOrAddBatch(const MeshRenderer& r) {
    const Material& m = *r.sharedMaterial;
    const uint64_t meshId = r.mesh->id(), family = m.family();
    const int shader = m.shaderId();
    const size_t mask = table_.size() - 1;
    size_t at = MixRenderKey(meshId, family, shader) & mask;
    while (table_[at].stamp == stamp_) {
        const Slot& s = table_[at];
        if (s.mesh == meshId && s.family == family && s.shader == shader) return s.batch;
        at = (at + 1) & mask;
    }
    const auto index = static_cast<uint32_t>(scratchBatches_.size());
    RenderBatch b;
    b.mesh = r.mesh.get();
    b.material = &m;
    b.shaderId = shader;
    b.transparent = m.isTransparent();
    b.blobShadow = m.blobShadow();
    b.receivesShadow = !b.transparent && !b.blobShadow && m.shader() != "unlit";
    b.castsShadow = b.receivesShadow && m.castsShadows();
    scratchBatches_.push_back(b);
    // The batch is already in scratchBatches_ here, so if Grow follows, its rebuild includes this
    // one too.
    table_[at] = Slot{meshId, family, shader, index, stamp_};
    // Keep the table at most half full so probes stay short.
    if (scratchBatches_.size() * 2 > table_.size()) Grow(scratchBatches_.size());
    return index;
}

void RenderWorld::Collect(RenderFrame& frame) {
    // Clear leaves frameCount and environment alone, so both are overwritten in full below.
    frame.Clear();
    frame.frameCount = Time::frameCount;

    RenderEnvironment& env = frame.environment;
    env.ambientColor = RenderSettings::ambientColor;
    env.fog = RenderSettings::fog;
    env.fogColor = RenderSettings::fogColor;
    env.fogStart = RenderSettings::fogStartDistance;
    env.fogEnd = RenderSettings::fogEndDistance;
    env.skyGradient = RenderSettings::skyGradient;
    env.skyTopColor = RenderSettings::skyTopColor;
    env.skyBottomColor = RenderSettings::skyBottomColor;

    for (Camera* c : Camera::Live()) {
        RenderView v;
        v.camera = c;
        v.view = c->viewMatrix();
        v.projection = c->projectionMatrix();
        v.position = c->transform()->position();
        v.backgroundColor = c->backgroundColor;
        v.depth = c->depth;
        // Stable insertion by depth: few cameras, and no temporary buffer as stable_sort would use.
        frame.views.push_back(v);
        // The strict comparison keeps cameras of equal depth in their Live() order.
        for (size_t i = frame.views.size() - 1; i > 0 && frame.views[i - 1].depth > frame.views[i].depth; --i)
            std::swap(frame.views[i - 1], frame.views[i]);
    }
    for (Light* l : Light::Live())
        frame.lights.push_back(RenderLight{l->direction(), l->color, l->intensity});

    // Pass 1: a batch per distinct key, counting its instances.
    if (table_.empty()) Grow(32);
    // A new stamp frees every slot at once without touching the table. When the counter wraps to 0
    // it would match never-used slots, so the table is wiped and counting restarts at 1.
    if (++stamp_ == 0) {
        table_.assign(table_.size(), Slot{});
        stamp_ = 1;
    }
    scratchBatches_.clear();
    assigned_.clear();
    for (const MeshRenderer* r : MeshRenderer::Live()) {
        if (!r->mesh || !r->sharedMaterial || r->mesh->triangleCount() == 0) continue;
        const uint32_t b = FindOrAddBatch(*r);
        ++scratchBatches_[b].instanceCount;
        assigned_.push_back(Assigned{r, b});
    }

    // Opaque before transparent, so blending sees what lies behind.
    order_.resize(scratchBatches_.size());
    // order_ maps a scratch index to its final place: opaque, transparent, opaque gives 0, 2, 1.
    for (int pass = 0; pass < 2; ++pass) {
        for (uint32_t i = 0; i < scratchBatches_.size(); ++i) {
            if (scratchBatches_[i].transparent != (pass == 1)) continue;
            order_[i] = static_cast<uint32_t>(frame.batches.size());
            frame.batches.push_back(scratchBatches_[i]);
        }
    }
    uint32_t first = 0;
    cursor_.resize(frame.batches.size());
    // Running sum of the counts: batches of 3, 2 and 4 instances start at 0, 3 and 5, and the
    // total of 9 sizes the instance array.
    for (size_t i = 0; i < frame.batches.size(); ++i) {
        frame.batches[i].firstInstance = first;
        cursor_[i] = first;
        first += frame.batches[i].instanceCount;
        frame.stats.triangles +=
            static_cast<int64_t>(frame.batches[i].mesh->triangleCount()) * frame.batches[i].instanceCount;
        if (frame.batches[i].blobShadow)
            frame.stats.blobShadows += static_cast<int>(frame.batches[i].instanceCount);
        if (frame.batches[i].castsShadow) ++frame.stats.shadowCasterBatches;
    }

    // Pass 2: instances written straight into their batch's range.
    frame.instances.resize(first);
    const bool posed = !poseParameter_.empty();
    for (const Assigned& a : assigned_) {
        // Each batch's cursor starts at its firstInstance and moves on one per renderer, so the
        // ranges fill exactly, in Live() order.
        RenderInstance& inst = frame.instances[cursor_[order_[a.batch]]++];
        inst.model = a.renderer->transform()->localToWorldMatrix();
        // Taken from each renderer's own material, since the batch keeps only the first one's.
        inst.color = a.renderer->sharedMaterial->color();
        if (const Animator* anim = a.renderer->animator.Get())
            inst.pose = {posed ? static_cast<float>(anim->GetInteger(poseParameter_)) : 0.f, anim->time(),
                         anim->stateTime(), 1.f};
        else
            inst.pose = glm::vec4(0.f);
    }

    for (const Text3D* t : Text3D::Live()) {
        if (t->text.empty()) continue;
        RenderText rt;
        rt.text = t->text;
        rt.position = t->transform()->position();
        rt.rotation = t->transform()->rotation();
        rt.color = t->color;
        rt.fontSize = t->fontSize;
        rt.alignment = t->alignment;
        rt.faceCamera = t->faceCamera;
        frame.texts.push_back(rt);
    }

    for (const ParticleSystem* ps : ParticleSystem::Live()) {
        if (ps->particleCount() == 0) continue;
        RenderParticles rp;
        rp.system = ps;
        // Borrows the system's own vector, so emitting or removing particles before the draw would
        // invalidate it.
        rp.particles = std::span<const Particle>(ps->particles());
        rp.toWorld = ps->simulationToWorld();
        rp.screenSpace = ps->screenSpace;
        rp.sprite = ps->sprite;
        frame.particles.push_back(rp);
        frame.stats.particles += ps->particleCount();
    }

    frame.stats.batches = static_cast<int>(frame.batches.size());
    frame.stats.instances = static_cast<int>(frame.instances.size());
    frame.stats.texts = static_cast<int>(frame.texts.size());
    frame.stats.particleSystems = static_cast<int>(frame.particles.size());
}

// When the backend wants no frames, nothing is collected, and lastFrame() and stats() keep their
// earlier contents.
void RenderWorld::Render() {
    if (!backend().wantsFrames()) return;
    Collect(frame_);
    backend().Draw(frame_);
}

// The backend and the slot table stay; old slots are harmless because the next Collect moves the
// stamp on.
void RenderWorld::Reset() {
    frame_.Clear();
    scratchBatches_.clear();
    assigned_.clear();
    poseParameter_.clear();
    backend().ResetForTests();
}

}  // namespace engine
