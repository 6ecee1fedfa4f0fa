// OpenGL drawing of the collected frame and the UI.
#include "platform/desktop/GlRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <glm/gtc/type_ptr.hpp>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/desktop/FigureRig.h"
#include "platform/desktop/GlShaderSource.h"
#include "platform/desktop/RenderSort.h"
#include "platform/input/Input.h"
#include "platform/render/BlobShadows.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/ShadowFit.h"

namespace engine {
namespace {

// Draws a collected frame with OpenGL: per view the instances are streamed and the meshes, ground
// discs, labels and particles drawn in that order, then the UI goes over the whole screen. Batches
// read their instances from one shared buffer, so UploadInstances has to run before any DrawBatch
// of that view. The shadow map is filled for the first view only, and shadowReady_ tells the mesh
// passes whether they may sample it. Mesh buffers are made at first use, kept by mesh id and
// dropped after a long time undrawn. Passes hand GL state on to each other, so their order
// matters.
static_assert(sizeof(RenderInstance) == 96, "instance attributes assume mat4 + two vec4");
static_assert(sizeof(Vertex) == 24, "mesh attributes assume two vec3");
static_assert(sizeof(UiVertex) == 96, "UI attributes assume the packed layout");

constexpr float kGlTextOutlineField = 0.26f;  // 3D labels: a dark rim of about 2 bake pixels
// Measured in drawn frames, not seconds; EvictUnused compares it with the frame stamp that Upload
// leaves on a mesh.
constexpr int kGlMeshEvictFrames = 600;

// Side of the square depth map in texels. The fit, the viewport and the spacing of the filter's
// taps all derive from it, so it can be changed here alone.
constexpr int kGlShadowMapSize = 2048;
constexpr float kGlShadowDistance = 70.f;        // past it shadows are small and fogged
constexpr float kGlShadowSunLeft = 0.35f;        // share of the sunlight a shadow keeps: soft, not black
constexpr float kGlShadowNormalOffset = 1.5f;    // texels along the normal, against self-shadowing
constexpr float kGlShadowTapSpread = 0.75f;      // texels between the filter's taps
constexpr float kGlSkyMinSlope = 0.05f;          // a camera looking down still spreads the sky gradient
constexpr float kGlBlobLift = 0.02f;             // above the feet, under the road's stripes' offset
constexpr float kGlBlobStrength = 0.42f;         // darkness at a disc's centre, overlaps keeping the max
constexpr float kGlBlobStrengthBlended = 0.22f;  // the same without an alpha channel, where they add up

// Records one float attribute in the bound vertex array, reading from whatever buffer is bound to
// GL_ARRAY_BUFFER at the call, so both must be bound first. Divisor 0 steps per vertex, 1 per
// instance.
void GlRendererAttrib(GLuint index, int size, GLsizei stride, size_t offset, GLuint divisor = 0) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
    glVertexAttribDivisor(index, divisor);
}

// Replaces the buffer's whole content and leaves it bound to target. An element buffer binding
// belongs to the bound vertex array, so for indices the right array must be bound before the call.
void GlRendererStream(GLenum target, GLuint buffer, size_t bytes, const void* data) {
    glBindBuffer(target, buffer);
    // Orphaning first lets the driver hand out fresh storage instead of waiting for the GPU.
    glBufferData(target, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_DRAW);
    glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

// The inverse view matrix takes camera space to world space, so its columns are the camera's axes
// in the world: 0 is right, 1 is up. Normalising drops any scale the view carries.
glm::vec3 GlRendererCameraAxis(const RenderView& view, int axis) {
    const glm::mat4 inv = glm::inverse(view.view);
    return glm::normalize(glm::vec3(inv[axis]));
}

// The values here light a frame that has no lights of its own.
struct GlRendererSun {
    glm::vec3 direction{glm::normalize(glm::vec3(0.35f, -1.f, 0.45f))};
    glm::vec3 color{1.f, 0.97f, 0.92f};
};

// Only the first light counts as the sun; shading and the shadow map both ask here, so they agree
// on its direction.
GlRendererSun GlRendererSunOf(const RenderFrame& frame) {
    GlRendererSun sun;
    if (!frame.lights.empty()) {
        const RenderLight& l = frame.lights.front();
        // Normalising a zero vector would give NaN, so such a light keeps the default direction
        // and still sets the colour.
        if (glm::dot(l.direction, l.direction) > 1e-8f) sun.direction = glm::normalize(l.direction);
        sun.color = glm::vec3(l.color) * l.intensity;
    }
    return sun;
}

// Rise over run of the ray through the top middle of the screen.
float GlRendererTopSlope(const glm::mat4& invViewProj, const glm::vec3& eye) {
    // The far-plane point at the top middle of the screen, left undivided in homogeneous form.
    const glm::vec4 far = invViewProj * glm::vec4(0.f, 1.f, 1.f, 1.f);
    // Subtracting eye * w instead of dividing by w also works for a far point at infinity, where w
    // is 0. The ray's length does not matter, since the slope is a ratio.
    const glm::vec3 ray = glm::vec3(far) - eye * far.w;
    // The floor keeps a ray pointing straight up from dividing by zero.
    const float run = std::max(glm::length(glm::vec2(ray.x, ray.z)), 1e-5f);
    const float slope = ray.y / run;
    // A matrix without a usable inverse can yield NaN or infinity here; the slope is then 1.
    // Otherwise a ray below the horizon, say -0.3, is raised to 0.05.
    return std::isfinite(slope) ? std::max(slope, kGlSkyMinSlope) : 1.f;
}

// The pixels the discs can touch, so the blob mask is cleared and applied there only; false
// when part of them lies behind the eye (then the whole screen).
bool GlRendererBlobRect(const std::vector<glm::vec4>& discs, const glm::mat4& viewProj, int width, int height,
                        glm::ivec4& rect) {
    // A world-space box around all discs, which carry their centre in xyz and radius in w. They
    // are flat, so the radius widens x and z only, and the top rises by the lift given to the disc
    // shader.
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (const glm::vec4& d : discs) {
        lo = glm::min(lo, glm::vec3(d) - glm::vec3(d.w, 0.f, d.w));
        hi = glm::max(hi, glm::vec3(d) + glm::vec3(d.w, kGlBlobLift, d.w));
    }
    glm::vec2 pmin(1e30f), pmax(-1e30f);
    // Each bit of i picks one axis' end: i = 5 takes hi.x, lo.y and hi.z.
    for (int i = 0; i < 8; ++i) {
        const glm::vec4 c =
            viewProj * glm::vec4(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z, 1.f);
        // A corner at or behind the eye has no usable screen position. The negated test also
        // catches a NaN w. rect is not written in this case, so the caller must not read it.
        if (!(c.w > 1e-4f)) return false;
        const glm::vec2 p = (glm::vec2(c) / c.w * 0.5f + 0.5f) * glm::vec2(width, height);
        pmin = glm::min(pmin, p);
        pmax = glm::max(pmax, p);
    }
    // Two pixels of margin, then cut to the screen: a minimum of 10.7 becomes 8 and a maximum of
    // 20.2 becomes 23. A box wholly off screen shrinks to size zero and never turns negative,
    // which glScissor would reject.
    const glm::ivec2 a =
        glm::clamp(glm::ivec2(glm::floor(pmin)) - 2, glm::ivec2(0), glm::ivec2(width, height));
    const glm::ivec2 b =
        glm::clamp(glm::ivec2(glm::ceil(pmax)) + 2, glm::ivec2(0), glm::ivec2(width, height));
    rect = {a.x, a.y, b.x - a.x, b.y - a.y};
    return true;
}

}  // namespace

// Needs a current GL context. A program that does not build or a GL error during setup makes it
// false; a failed shadow map only costs the sun shadows.
bool GlRenderer::Init(bool gles) {
    gles_ = gles;
    using namespace GlShaderSource;
    // The chain stops at the first program that fails. Both mesh programs share one source, the
    // define switching the shadow code in; the temporary string lives until the whole condition is
    // evaluated, so its c_str() stays valid during Build.
    if (!sky_.Build("sky", kSkyVertex, kSkyFragment, gles) ||
        !mesh_.Build("mesh", kMeshVertex, kMeshFragment, gles) ||
        !meshShadowed_.Build("mesh in sun shadows", kMeshVertex,
                             (std::string("#define SUN_SHADOWS 1\n") + kMeshFragment).c_str(), gles) ||
        !caster_.Build("shadow caster", kMeshVertex, kShadowCasterFragment, gles) ||
        !blob_.Build("blob shadow", kBlobVertex, kBlobFragment, gles) ||
        !blobResolve_.Build("blob resolve", kBlobResolveVertex, kBlobResolveFragment, gles) ||
        !text_.Build("text", kTextVertex, kTextFragment, gles) ||
        !particle_.Build("particle", kParticleVertex, kParticleFragment, gles) ||
        !ui_.Build("ui", kUiVertex, kUiFragment, gles))
        return false;

    // A core profile refuses to draw without a vertex array bound, even when no attribute is read;
    // the sky and the blob resolve use this empty one.
    glGenVertexArrays(1, &emptyVao_);
    glGenBuffers(1, &instanceVbo_);

    // The result is not checked because layout works without a font; loaded() decides below what
    // the texture gets.
    font_.Load(FontAtlas::DefaultFontPath());
    glGenTextures(1, &fontTexture_);
    glBindTexture(GL_TEXTURE_2D, fontTexture_);
    // The atlas has one byte a pixel and no row padding. The default alignment of 4 would skew the
    // rows whenever the width is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (font_.loaded()) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font_.atlasWidth(), font_.atlasHeight(), 0, GL_RED,
                     GL_UNSIGNED_BYTE, font_.atlas().data());
    } else {
        // One texel at field value 0, far below the outline's 180, keeps the texture valid to
        // sample when there is no font.
        const unsigned char zero = 0;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &zero);
    }
    // Only level 0 exists, and the default minifying filter expects mipmaps, so without this the
    // atlas would be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    glGenVertexArrays(1, &textVao_);
    glGenBuffers(1, &textVbo_);
    glBindVertexArray(textVao_);
    glBindBuffer(GL_ARRAY_BUFFER, textVbo_);
    constexpr GLsizei ts = sizeof(TextVertex);
    GlRendererAttrib(0, 3, ts, offsetof(TextVertex, position));
    GlRendererAttrib(1, 2, ts, offsetof(TextVertex, uv));
    GlRendererAttrib(2, 4, ts, offsetof(TextVertex, color));
    GlRendererAttrib(3, 4, ts, offsetof(TextVertex, outline));

    glGenVertexArrays(1, &particleVao_);
    glGenBuffers(1, &particleCornerVbo_);
    glGenBuffers(1, &particleVbo_);
    glBindVertexArray(particleVao_);
    // Corners of a square in triangle-strip order: bottom left, bottom right, top left, top right.
    const float corners[8] = {-1.f, -1.f, 1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
    glBindBuffer(GL_ARRAY_BUFFER, particleCornerVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    GlRendererAttrib(0, 2, 2 * sizeof(float), 0);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    // Divisor 1 makes the four corners share one ParticleInstance, so a particle costs one array
    // entry.
    GlRendererAttrib(1, 4, sizeof(ParticleInstance), offsetof(ParticleInstance, posSize), 1);
    GlRendererAttrib(2, 4, sizeof(ParticleInstance), offsetof(ParticleInstance, color), 1);

    glGenVertexArrays(1, &blobVao_);
    glGenBuffers(1, &blobVbo_);
    glBindVertexArray(blobVao_);
    // The discs are drawn on the same square as the particles, so both vertex arrays read this
    // corner buffer.
    glBindBuffer(GL_ARRAY_BUFFER, particleCornerVbo_);
    GlRendererAttrib(0, 2, 2 * sizeof(float), 0);
    glBindBuffer(GL_ARRAY_BUFFER, blobVbo_);
    // One vec4 a disc, uploaded just as BlobShadows::Gather fills it.
    GlRendererAttrib(1, 4, sizeof(glm::vec4), 0, 1);

    glGenVertexArrays(1, &uiVao_);
    glGenBuffers(1, &uiVbo_);
    glGenBuffers(1, &uiIbo_);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    // This binding is stored in uiVao_, so binding the array later brings the index buffer back
    // with it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
    constexpr GLsizei us = sizeof(UiVertex);
    GlRendererAttrib(0, 2, us, offsetof(UiVertex, position));
    GlRendererAttrib(1, 2, us, offsetof(UiVertex, local));
    GlRendererAttrib(2, 2, us, offsetof(UiVertex, half));
    GlRendererAttrib(3, 4, us, offsetof(UiVertex, color));
    GlRendererAttrib(4, 4, us, offsetof(UiVertex, color2));
    GlRendererAttrib(5, 4, us, offsetof(UiVertex, params));
    GlRendererAttrib(6, 4, us, offsetof(UiVertex, clip));
    GlRendererAttrib(7, 2, us, offsetof(UiVertex, uv));
    glBindVertexArray(0);
    ui_.Use();
    // A sampler's unit is kept by the program, so setting it once while the program is in use is
    // enough.
    glUniform1i(ui_.Uniform("uPicture"), 2);  // unit 1 is the shadow map's
    // Bound for UI ranges without a picture texture. At 1x1 it is its own full mipmap chain, so it
    // is complete without setting a filter.
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    const unsigned char white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glBindTexture(GL_TEXTURE_2D, 0);

    // One check at the end covers the whole setup, because GL holds an error until it is read.
    // Draw and the destructor's clean-up both depend on this flag.
    ready_ = glGetError() == GL_NO_ERROR;
    if (!ready_) {
        Log::Error("renderer: GL setup failed");
        return false;
    }
    if (!InitShadows()) Log::Warning("renderer: no shadow map on this driver; drawing without sun shadows");
    video_ = std::make_unique<GlVideoBridge>();
    return true;
}

// Also asks the window's framebuffer about alpha bits and samples. That must happen before
// shadowFbo_ is bound, and its results stay valid even if the map cannot be made.
bool GlRenderer::InitShadows() {
    meshShadowed_.Use();
    glUniform1i(meshShadowed_.Uniform("uShadowMap"), 1);
    GLint alphaBits = 0;
    // The two APIs name the window's back buffer differently.
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, gles_ ? GL_BACK : GL_BACK_LEFT,
                                          GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alphaBits);
    // The blob mask is kept in destination alpha, so it needs alpha bits. Reading the error also
    // clears it; otherwise a refused query would count against the shadow map in the check below.
    blobMask_ = glGetError() == GL_NO_ERROR && alphaBits > 0;
    glGetIntegerv(GL_SAMPLES, &samples_);

    glGenTextures(1, &shadowTexture_);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kGlShadowMapSize, kGlShadowMapSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    // Compared in the sampler with linear filtering: each tap is already a 2x2 filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Makes a lookup return the result of comparing a reference depth with the stored one: 1 where
    // the reference is no farther than the nearest caster, 0 where it is.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    // The framebuffer has depth only, so colour drawing and reading are both turned off.
    // glDrawBuffers is used because GLES has no glDrawBuffer.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Goes back to the window on either outcome, or later draws would land in the map.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const bool ok = complete && glGetError() == GL_NO_ERROR;
    if (!ok) {
        // The zeroed ids are what DrawShadowMap and the destructor test to learn that there is no
        // map.
        glDeleteFramebuffers(1, &shadowFbo_);
        glDeleteTextures(1, &shadowTexture_);
        shadowFbo_ = shadowTexture_ = 0;
    }
    return ok;
}

// The GL context must still be current here, since every object is deleted through it.
GlRenderer::~GlRenderer() {
    video_.reset();  // the pictures' render contexts need this GL context
    if (!ready_) return;
    for (auto& [id, m] : meshes_) ReleaseMesh(m);
    // The counts passed below are written out by hand, so a new array or buffer needs its number
    // raised too.
    const GLuint vaos[] = {emptyVao_, textVao_, particleVao_, blobVao_, uiVao_};
    glDeleteVertexArrays(5, vaos);
    const GLuint buffers[] = {instanceVbo_, textVbo_, particleCornerVbo_, particleVbo_, blobVbo_,
                              uiVbo_,       uiIbo_};
    glDeleteBuffers(7, buffers);
    glDeleteTextures(1, &fontTexture_);
    glDeleteTextures(1, &whiteTexture_);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowTexture_) glDeleteTextures(1, &shadowTexture_);
}

// rigVbo stands last so that a mesh without a rig can leave it out by passing 2. The reset sets
// vao to 0, which Upload takes as not uploaded; the map entry itself stays.
void GlRenderer::ReleaseMesh(GpuMesh& m) {
    glDeleteVertexArrays(1, &m.vao);
    const GLuint buffers[] = {m.vbo, m.ibo, m.rigVbo};
    glDeleteBuffers(m.rigVbo ? 3 : 2, buffers);
    m = GpuMesh{};
}

// Returns the GPU copy of a mesh, building it when the id is new or the mesh's version has
// changed. Every call stamps the current frame, which is what keeps a mesh in use from being
// evicted.
GlRenderer::GpuMesh& GlRenderer::Upload(const Mesh& mesh) {
    // A new id gets an empty entry here, recognised by its vao of 0.
    GpuMesh& g = meshes_[mesh.id()];
    g.lastFrame = frameNo_;
    if (g.vao && g.version == mesh.version()) return g;
    if (g.vao) ReleaseMesh(g);
    // ReleaseMesh has just wiped the whole entry, the stamp included, so it is written again.
    g.lastFrame = frameNo_;
    g.version = mesh.version();
    g.indexCount = static_cast<int>(mesh.indices().size());
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices().size() * sizeof(Vertex)),
                 mesh.vertices().data(), GL_STATIC_DRAW);
    GlRendererAttrib(0, 3, sizeof(Vertex), offsetof(Vertex, position));
    GlRendererAttrib(1, 3, sizeof(Vertex), offsetof(Vertex, normal));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices().size() * sizeof(uint32_t)),
                 mesh.indices().data(), GL_STATIC_DRAW);
    FigureRigData rig;
    // Build runs only for posable meshes and may still find no limbs; the mesh is then drawn
    // unposed. perVertex has one entry a vertex, matching the vertex buffer.
    g.rig = mesh.posable && FigureRig::Build(mesh, rig);
    if (g.rig) {
        glGenBuffers(1, &g.rigVbo);
        glBindBuffer(GL_ARRAY_BUFFER, g.rigVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(rig.perVertex.size() * sizeof(glm::vec4)),
                     rig.perVertex.data(), GL_STATIC_DRAW);
        GlRendererAttrib(2, 4, sizeof(glm::vec4), 0);
        g.rigHeight = rig.height;
        g.rigFloor = rig.floor;
    } else {
        // There is no rig buffer to read; with the array off, each vertex gets one constant value,
        // and DrawBatch passes 0 as the last part of uRig.
        glDisableVertexAttribArray(2);
    }
    // Per-instance attributes; their offsets are set per draw.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // Locations 3 to 6 take the matrix's four columns, 7 the colour and 8 the pose, each advancing
    // once per instance.
    for (GLuint i = 3; i <= 8; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribDivisor(i, 1);
    }
    // Unbound so that a later index buffer binding cannot replace the one stored in this mesh's
    // array.
    glBindVertexArray(0);
    return g;
}

// Frees meshes not drawn for more than 600 frames. Draw calls it every 120 frames, so one last
// drawn in frame 1 survives the check at frame 600 (599 frames) and goes at 720 (719 frames).
void GlRenderer::EvictUnused() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (frameNo_ - it->second.lastFrame > kGlMeshEvictFrames) {
            ReleaseMesh(it->second);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

// glUniform writes to the program in use, so p.Use() must come first. The third part of uFog is an
// on/off flag.
void GlRenderer::SetSceneUniforms(const GlProgram& p, const RenderFrame& frame, const RenderView& view) {
    const glm::mat4 vp = view.projection * view.view;
    glUniformMatrix4fv(p.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(vp));
    glUniform3fv(p.Uniform("uEye"), 1, glm::value_ptr(view.position));
    const RenderEnvironment& env = frame.environment;
    glUniform4fv(p.Uniform("uFogColor"), 1, glm::value_ptr(env.fogColor));
    glUniform3f(p.Uniform("uFog"), env.fogStart, env.fogEnd, env.fog ? 1.f : 0.f);
}

// Clears colour and depth as well as drawing the gradient, so it has to come before anything else
// in the view.
void GlRenderer::DrawSky(const RenderFrame& frame, const RenderView& view) {
    const RenderEnvironment& env = frame.environment;
    const glm::vec4 bg = view.backgroundColor;
    glClearColor(bg.x, bg.y, bg.z, 1.f);
    // glClear obeys the depth mask; with writes still off from an earlier pass, old depths would
    // survive.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!env.skyGradient) return;
    // With the test off nothing is written to depth either, so the sky stays behind everything
    // drawn later.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    sky_.Use();
    const glm::mat4 invViewProj = glm::inverse(view.projection * view.view);
    glUniformMatrix4fv(sky_.Uniform("uInvViewProj"), 1, GL_FALSE, glm::value_ptr(invViewProj));
    glUniform3fv(sky_.Uniform("uEye"), 1, glm::value_ptr(view.position));
    glUniform4fv(sky_.Uniform("uTop"), 1, glm::value_ptr(env.skyTopColor));
    glUniform4fv(sky_.Uniform("uBottom"), 1, glm::value_ptr(env.skyBottomColor));
    // The horizon takes the fog's colour; the fourth part tells the shader whether fog is on.
    glUniform4fv(sky_.Uniform("uHorizon"), 1,
                 glm::value_ptr(glm::vec4(glm::vec3(env.fogColor), env.fog ? 1.f : 0.f)));
    glUniform1f(sky_.Uniform("uTopSlope"), GlRendererTopSlope(invViewProj, view.position));
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
}

// p must be in use with its scene uniforms set. The shadow pass and the mesh passes share this
// method, so the statistics count a shadow-casting batch again for each pass.
void GlRenderer::DrawBatch(const GlProgram& p, const RenderBatch& batch) {
    if (!batch.mesh || batch.instanceCount == 0 || batch.mesh->indices().empty()) return;
    GpuMesh& g = Upload(*batch.mesh);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // GLES 3.0 has no draw call with a base instance, so the attribute pointers are moved to the
    // batch's first instance instead: firstInstance 10 starts at byte 960.
    const size_t base = size_t(batch.firstInstance) * sizeof(RenderInstance);
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, sizeof(RenderInstance),
                              reinterpret_cast<const void*>(base + c * sizeof(glm::vec4)));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(RenderInstance),
                          reinterpret_cast<const void*>(base + offsetof(RenderInstance, color)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(RenderInstance),
                          reinterpret_cast<const void*>(base + offsetof(RenderInstance, pose)));
    // The last part is 1 only for a rigged mesh, whose height and floor scale the motion.
    glUniform4f(p.Uniform("uRig"), g.rigHeight, g.rigFloor, 0.f, g.rig ? 1.f : 0.f);
    // A batch without a material counts as lit.
    const bool unlit = batch.material && batch.material->shader() == "unlit";
    glUniform2f(p.Uniform("uMode"), unlit ? 1.f : 0.f, batch.transparent ? 1.f : 0.f);
    glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(batch.instanceCount));
    ++stats_.drawCalls;
    ++stats_.meshDraws;
    stats_.instances += static_cast<int>(batch.instanceCount);
    // Widened before multiplying, so large instance counts do not overflow an int.
    stats_.triangles += int64_t(g.indexCount / 3) * batch.instanceCount;
}

// Runs once per view because the order depends on the eye. Sorting stays inside each batch's own
// range, so firstInstance remains valid for the copy as it was for the frame.
void GlRenderer::UploadInstances(const RenderFrame& frame, const RenderView& view) {
    // Transparent ranges are re-sorted for this eye; everything else goes up as collected.
    sortedInstances_.assign(frame.instances.begin(), frame.instances.end());
    // A single instance needs no sorting, and a range reaching past the copied instances is left
    // alone. The sum is made in size_t so that it cannot wrap at 32 bits.
    for (const RenderBatch& b : frame.batches)
        if (b.transparent && b.instanceCount > 1 &&
            size_t(b.firstInstance) + b.instanceCount <= sortedInstances_.size())
            RenderSort::SortBackToFront(
                std::span<RenderInstance>(sortedInstances_.data() + b.firstInstance, b.instanceCount),
                view.position);
    if (!sortedInstances_.empty())
        GlRendererStream(GL_ARRAY_BUFFER, instanceVbo_, sortedInstances_.size() * sizeof(RenderInstance),
                         sortedInstances_.data());
}

// Renders the casters' depth as the sun sees them. shadowReady_ turns true only at the end, so an
// early return leaves the view drawn without sun shadows.
void GlRenderer::DrawShadowMap(const RenderFrame& frame, const RenderView& view) {
    shadowReady_ = false;
    if (!shadowFbo_ || frame.stats.shadowCasterBatches == 0) return;
    const RenderEnvironment& env = frame.environment;
    // Shadows beyond full fog would not be seen, so a nearer fog end shortens the range and spends
    // the texels closer in: fogEnd 50 gives 50, fogEnd 120 gives 70.
    const float distance =
        env.fog && env.fogEnd > 0.f ? std::min(kGlShadowDistance, env.fogEnd) : kGlShadowDistance;
    const ShadowFitResult fit = ShadowFit::Fit(view.view, view.projection, GlRendererSunOf(frame).direction,
                                               distance, kGlShadowMapSize);

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, kGlShadowMapSize, kGlShadowMapSize);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths slightly away from the sun, more on steep faces, so that a surface
    // does not shadow itself.
    glPolygonOffset(1.5f, 3.f);
    caster_.Use();
    glUniformMatrix4fv(caster_.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(fit.viewProj));
    for (const RenderBatch& b : frame.batches)
        if (b.castsShadow) {
            DrawBatch(caster_, b);
            ++stats_.shadowCasterDraws;
        }
    glDisable(GL_POLYGON_OFFSET_FILL);
    // The views draw to the window at its own size, so target and viewport both go back.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width_, height_);

    // Clip space to texture coordinates and depth.
    glm::mat4 toUnit(0.5f);
    // The matrix has 0.5 on its diagonal; this column adds 0.5 and sets w back to 1, so -1 maps to
    // 0 and 1 maps to 1 on each axis.
    toUnit[3] = glm::vec4(0.5f, 0.5f, 0.5f, 1.f);
    shadowMatrix_ = toUnit * fit.viewProj;
    shadowTexel_ = fit.texel;
    shadowDistance_ = distance;
    shadowReady_ = true;
}

// Darkens the ground under the discs. With an alpha channel the discs are first gathered there as
// a mask and applied in one step; without one they are blended straight onto the picture.
void GlRenderer::DrawBlobShadows(const RenderFrame& frame, const RenderView& view) {
    if (frame.stats.blobShadows == 0) return;
    BlobShadows::Gather(frame, blobs_);
    if (blobs_.empty()) return;
    GlRendererStream(GL_ARRAY_BUFFER, blobVbo_, blobs_.size() * sizeof(glm::vec4), blobs_.data());
    blob_.Use();
    SetSceneUniforms(blob_, frame, view);
    glUniform1f(blob_.Uniform("uLift"), kGlBlobLift);
    glUniform1f(blob_.Uniform("uStrength"), blobMask_ ? kGlBlobStrength : kGlBlobStrengthBlended);
    // Depth is tested so that nearer objects hide the discs, but not written, so discs cannot hide
    // one another.
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    // Pulled towards the eye so the discs never fight the ground they lie on.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.f, -2.f);
    glEnable(GL_BLEND);
    glBindVertexArray(blobVao_);
    glm::ivec4 rect;
    // False without a mask or when the rectangle cannot be found; the mask is then cleared and
    // applied over the whole screen.
    const bool clipped =
        blobMask_ && GlRendererBlobRect(blobs_, view.projection * view.view, width_, height_, rect);
    if (blobMask_) {
        // The discs' maximum into the alpha channel, then one darkening by it.
        if (clipped) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(rect.x, rect.y, rect.z, rect.w);
        }
        // Only alpha is writable now, so neither the clear nor the discs touch the picture's
        // colours. The clear obeys the scissor too.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        glClearColor(0.f, 0.f, 0.f, 0.f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Keeps the larger value where discs overlap: 0.42 and 0.30 leave 0.42, not 0.72. GL_MAX
        // ignores the blend factors.
        glBlendEquation(GL_MAX);
        glBlendFunc(GL_ONE, GL_ONE);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(blobs_.size()));
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glBlendEquation(GL_FUNC_ADD);
        // Multiplies the colour already there by one minus the mask, so 0.42 leaves 58 percent of
        // it. Alpha is simply replaced by the resolve shader's output.
        glBlendFuncSeparate(GL_ZERO, GL_ONE_MINUS_DST_ALPHA, GL_ONE, GL_ZERO);
        // The resolve has to reach every masked pixel, whatever depth lies there.
        glDisable(GL_DEPTH_TEST);
        blobResolve_.Use();
        glBindVertexArray(emptyVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
        ++stats_.drawCalls;
    } else {
        // Overlaps build up here, which is why the weaker strength is used: two centres at 0.22
        // leave 0.78 * 0.78, about 0.61.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(blobs_.size()));
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    ++stats_.drawCalls;
    stats_.blobShadows = static_cast<int>(blobs_.size());
}

// Makes p current and sets what both lit programs need, so it must be called again after another
// pass has switched programs.
void GlRenderer::UseLitProgram(const GlProgram& p, const RenderFrame& frame, const RenderView& view) {
    p.Use();
    SetSceneUniforms(p, frame, view);
    const GlRendererSun sun = GlRendererSunOf(frame);
    glUniform3fv(p.Uniform("uLightDir"), 1, glm::value_ptr(sun.direction));
    glUniform3fv(p.Uniform("uLightColor"), 1, glm::value_ptr(sun.color));
    glUniform3fv(p.Uniform("uAmbient"), 1, glm::value_ptr(glm::vec3(frame.environment.ambientColor)));
    // Compared by address: just the program that samples the map gets the values below, and they
    // are valid only after DrawShadowMap has succeeded.
    if (&p != &meshShadowed_) return;
    glUniformMatrix4fv(p.Uniform("uShadowMatrix"), 1, GL_FALSE, glm::value_ptr(shadowMatrix_));
    // The constants are in texels: the normal offset is scaled by the fitted texel size, and the
    // tap spread by the map's side, 0.75 / 2048 in texture coordinates.
    glUniform4f(p.Uniform("uShadow"), kGlShadowNormalOffset * shadowTexel_, kGlShadowSunLeft,
                kGlShadowTapSpread / float(kGlShadowMapSize), shadowDistance_);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glActiveTexture(GL_TEXTURE0);
}

// Opaque meshes come first to fill the depth buffer, then the ground discs, then everything
// blended. Expects this view's instances uploaded and its depth cleared.
void GlRenderer::DrawView(const RenderFrame& frame, const RenderView& view) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);

    // Sampling the shadow map costs every fragment that could (a software rasteriser runs
    // both sides of a branch), so only receiving batches use the program that does.
    UseLitProgram(mesh_, frame, view);
    // Without a map the receiving batches are drawn here too, or they would be missing from the
    // picture.
    for (const RenderBatch& b : frame.batches)
        if (!b.transparent && !(shadowReady_ && b.receivesShadow)) DrawBatch(mesh_, b);
    if (shadowReady_) {
        UseLitProgram(meshShadowed_, frame, view);
        for (const RenderBatch& b : frame.batches)
            if (b.receivesShadow) DrawBatch(meshShadowed_, b);
    }

    // After the opaque meshes, because the discs test against their depth and darken their colour;
    // before the blended things, which must not be darkened with the ground.
    DrawBlobShadows(frame, view);

    // The blob pass may have left another program in use and blending off, so both are set again.
    UseLitProgram(mesh_, frame, view);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Blended surfaces still test depth but do not write it, so one cannot cut out another behind
    // it. Labels and particles rely on this state too.
    glDepthMask(GL_FALSE);
    // Orders whole batches by distance; the instances inside each were already sorted by
    // UploadInstances.
    RenderSort::TransparentOrder(frame.batches, sortedInstances_, view.position, transparentOrder_);
    for (uint32_t i : transparentOrder_) DrawBatch(mesh_, frame.batches[i]);

    DrawTexts(frame, view);
    DrawParticles(frame, view);
    glDepthMask(GL_TRUE);
}

// Builds all labels as world-space triangles on the CPU and draws them in one call, with the
// blending and depth state DrawView has set.
void GlRenderer::DrawTexts(const RenderFrame& frame, const RenderView& view) {
    if (frame.texts.empty() || !font_.loaded()) return;
    textVerts_.clear();
    const glm::vec3 camRight = GlRendererCameraAxis(view, 0), camUp = GlRendererCameraAxis(view, 1);
    for (const RenderText& t : frame.texts) {
        // Written this way round, the test skips NaN as well as zero and negative sizes.
        if (!(t.fontSize > 0.f)) continue;
        // fontSize is the height of a capital, while layout wants the em: with a cap height of
        // 0.73, size 1 becomes an em of about 1.37.
        const float em = t.fontSize / std::max(font_.capHeight(), 1e-3f);
        const TextLayout layout = font_.Layout(t.text, em);
        glyphs_.clear();
        const int h = t.alignment == Text3DAlignment::Left    ? 0
                      : t.alignment == Text3DAlignment::Right ? 2
                                                              : 1;
        // A box of no size puts the text's anchor at the origin, so the quads come out relative to
        // t.position; v = 1 centres them vertically.
        font_.Emit(layout, glm::vec2(0.f), glm::vec2(0.f), h, 1, glyphs_);
        const glm::vec3 right = t.faceCamera ? camRight : t.rotation * glm::vec3(1.f, 0.f, 0.f);
        const glm::vec3 up = t.faceCamera ? camUp : t.rotation * glm::vec3(0.f, 1.f, 0.f);
        // The rim follows the text's own alpha, so a fading label takes its outline with it.
        const glm::vec4 outline(0.f, 0.f, 0.f, 0.55f * t.color.w);
        for (const GlyphQuad& g : glyphs_) {
            auto at = [&](float x, float y, float u, float v) {
                textVerts_.push_back(TextVertex{t.position + right * x + up * y, {u, v}, t.color, outline});
            };
            // Two triangles sharing the diagonal from min to max.
            at(g.min.x, g.min.y, g.uv0.x, g.uv0.y);
            at(g.max.x, g.min.y, g.uv1.x, g.uv0.y);
            at(g.max.x, g.max.y, g.uv1.x, g.uv1.y);
            at(g.min.x, g.min.y, g.uv0.x, g.uv0.y);
            at(g.max.x, g.max.y, g.uv1.x, g.uv1.y);
            at(g.min.x, g.max.y, g.uv0.x, g.uv1.y);
        }
    }
    if (textVerts_.empty()) return;
    text_.Use();
    SetSceneUniforms(text_, frame, view);
    // The R8 texture reads as 0 to 1, so the outline's field value 180 becomes about 0.706.
    glUniform1f(text_.Uniform("uEdge"), FontAtlas::kOnEdge / 255.f);
    glUniform1f(text_.Uniform("uOutline"), kGlTextOutlineField);
    glUniform1i(text_.Uniform("uFont"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, fontTexture_);
    glBindVertexArray(textVao_);
    GlRendererStream(GL_ARRAY_BUFFER, textVbo_, textVerts_.size() * sizeof(TextVertex), textVerts_.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(textVerts_.size()));
    ++stats_.drawCalls;
    stats_.textQuads += static_cast<int>(textVerts_.size() / 6);
}

// Gathers the world-space particles of all systems into one instanced draw; screen-space ones are
// left to DrawUi.
void GlRenderer::DrawParticles(const RenderFrame& frame, const RenderView& view) {
    particleData_.clear();
    for (const RenderParticles& rp : frame.particles) {
        if (rp.screenSpace) continue;
        // The length of the matrix's x column stands for the whole scale, so under uneven scaling
        // a particle's size follows x alone.
        const float scale = glm::length(glm::vec3(rp.toWorld[0]));
        for (const Particle& p : rp.particles)
            particleData_.push_back(ParticleInstance{
                glm::vec4(glm::vec3(rp.toWorld * glm::vec4(p.position, 1.f)), p.size * scale), p.color});
    }
    if (particleData_.empty()) return;
    particle_.Use();
    SetSceneUniforms(particle_, frame, view);
    // The camera's own axes span each quad, so particles face the viewer.
    glUniform3fv(particle_.Uniform("uRight"), 1, glm::value_ptr(GlRendererCameraAxis(view, 0)));
    glUniform3fv(particle_.Uniform("uUp"), 1, glm::value_ptr(GlRendererCameraAxis(view, 1)));
    glBindVertexArray(particleVao_);
    GlRendererStream(GL_ARRAY_BUFFER, particleVbo_, particleData_.size() * sizeof(ParticleInstance),
                     particleData_.data());
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(particleData_.size()));
    ++stats_.drawCalls;
    stats_.particles += static_cast<int>(particleData_.size());
}

// Lays the UI over the finished views in one set of buffers, split into several draws only where
// the picture changes.
void GlRenderer::DrawUi(const RenderFrame& frame) {
    // The callback lets AddScene place the screen-space particles within the UI's own drawing
    // order.
    uiGeometry_.AddScene(font_, Time::realtimeSinceStartup, [&] {
        for (const RenderParticles& rp : frame.particles)
            if (rp.screenSpace) uiGeometry_.AddScreenParticles(rp.particles, rp.toWorld, rp.sprite);
    });
    stats_.uiQuads = uiGeometry_.quadCount();
    if (uiGeometry_.indices().empty()) return;
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // The source colour is not multiplied by alpha here, so the shader has to deliver it
    // premultiplied.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    ui_.Use();
    glUniform2f(ui_.Uniform("uScreen"), float(width_), float(height_));
    glUniform1f(ui_.Uniform("uEdge"), FontAtlas::kOnEdge / 255.f);
    glUniform1i(ui_.Uniform("uFont"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, fontTexture_);
    // Must precede the index upload below, which binds uiIbo_ into the current vertex array.
    glBindVertexArray(uiVao_);
    GlRendererStream(GL_ARRAY_BUFFER, uiVbo_, uiGeometry_.vertices().size() * sizeof(UiVertex),
                     uiGeometry_.vertices().data());
    GlRendererStream(GL_ELEMENT_ARRAY_BUFFER, uiIbo_, uiGeometry_.indices().size() * sizeof(uint32_t),
                     uiGeometry_.indices().data());
    // Each run closes the range before it and names the picture for the one after. With 60 indices
    // and runs at 12 (A) and 30 (B), 0 to 12 has no picture, 12 to 30 has A and 30 to 60 has B.
    size_t first = 0;
    const RenderTexture* picture = nullptr;
    for (const UiPictureRun& run : uiGeometry_.pictureRuns()) {
        DrawUiRange(first, run.firstIndex, picture);
        first = run.firstIndex;
        picture = run.texture.get();
    }
    // The last range has no following run to close it; with no runs at all this draws the whole
    // UI.
    DrawUiRange(first, uiGeometry_.indices().size(), picture);
    stats_.uiPictureRuns = static_cast<int>(uiGeometry_.pictureRuns().size());
    glActiveTexture(GL_TEXTURE0);
    glDepthMask(GL_TRUE);
}

// An empty range is normal, as when the first run starts at index 0. Expects DrawUi's program,
// array and buffers to be bound, and leaves texture unit 2 active.
void GlRenderer::DrawUiRange(size_t firstIndex, size_t endIndex, const RenderTexture* picture) {
    if (endIndex <= firstIndex) return;
    const unsigned texture = video_ ? video_->TextureFor(picture) : 0;
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, texture ? texture : whiteTexture_);
    // GL takes the start as a byte offset into the index buffer: index 12 is byte 48.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(endIndex - firstIndex), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(firstIndex * sizeof(uint32_t)));
    ++stats_.drawCalls;
}

// Does nothing until Init has succeeded. The statistics start afresh each frame, while the frame
// number runs on for eviction.
void GlRenderer::Draw(const RenderFrame& frame) {
    if (!ready_) return;
    ++frameNo_;
    stats_ = GlRenderStats{};
    // Pictures first: mpv draws into their own framebuffers, before this frame's state is set.
    if (video_) video_->RenderDue();
    // Read every frame, so a resized window is followed at once.
    width_ = Screen::width();
    height_ = Screen::height();
    glViewport(0, 0, width_, height_);
    // With no camera nothing else would clear the window, and the UI would be drawn over the
    // previous frame.
    if (frame.views.empty()) {
        RenderView none;
        none.backgroundColor = glm::vec4(0.f, 0.f, 0.f, 1.f);
        DrawSky(frame, none);
    }
    // Last frame's map must not be sampled if this frame draws none.
    shadowReady_ = false;
    for (size_t i = 0; i < frame.views.size(); ++i) {
        // Comes before the shadow pass, whose casters read the same instance buffer.
        UploadInstances(frame, frame.views[i]);
        if (i == 0) {
            // The map follows the main camera; later views reuse it where they overlap it.
            DrawShadowMap(frame, frame.views[i]);
            DrawSky(frame, frame.views[i]);
        } else {
            // Later views keep the colours already drawn and clear depth only, so they appear on
            // top of the first.
            glDepthMask(GL_TRUE);
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        DrawView(frame, frame.views[i]);
    }
    DrawUi(frame);
    glBindVertexArray(0);
    if (frameNo_ % 120 == 0) EvictUnused();
}

}  // namespace engine
