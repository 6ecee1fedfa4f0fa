// The desktop render backend: draws a collected RenderFrame with OpenGL 3.3 core (or GLES 3.0)
// — the sun's shadow map from the shadow-casting batches, sky, instanced lit meshes (one draw
// per batch, runners posed in the vertex shader) receiving it, the crowd's blob shadows in one
// draw, transparent batches back to front, 3D text, particles — then the UI canvases (with the
// video pictures drawn first into their textures) and the screen-space particles on top.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/desktop/FontAtlas.h"
#include "platform/desktop/GlProgram.h"
#include "platform/desktop/GlVideoBridge.h"
#include "platform/desktop/UiGeometry.h"
#include "platform/render/IRenderBackend.h"
#include "platform/render/RenderFrame.h"

namespace engine {

class Mesh;

struct GlRenderStats {
    int drawCalls = 0;
    int meshDraws = 0;          // instanced mesh draws (one per batch)
    int shadowCasterDraws = 0;  // batches drawn into the sun's shadow map
    int blobShadows = 0;        // discs drawn, in one draw
    int instances = 0;
    int64_t triangles = 0;
    int uiQuads = 0;
    int uiPictureRuns = 0;  // UI draws cut by a change of picture texture
    int textQuads = 0;      // 3D text glyphs
    int particles = 0;
};

class GlRenderer final : public IRenderBackend {
  public:
    // Needs the window's GL context current. False (logged) if a program fails to build.
    bool Init(bool gles);
    ~GlRenderer() override;

    const char* name() const override { return "gl"; }
    void Draw(const RenderFrame& frame) override;
    void ResetForTests() override { stats_ = GlRenderStats{}; }

    const GlRenderStats& stats() const { return stats_; }
    int samples() const { return samples_; }  // of the window's framebuffer; 0 without multisampling
    bool hasShadowMap() const { return shadowFbo_ != 0; }
    const FontAtlas& font() const { return font_; }
    const GlVideoBridge* video() const { return video_.get(); }

  private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ibo = 0, rigVbo = 0;
        uint32_t version = 0;
        int indexCount = 0;
        int lastFrame = 0;
        bool rig = false;
        float rigHeight = 1.f, rigFloor = 0.f;
    };

    GpuMesh& Upload(const Mesh& mesh);
    void ReleaseMesh(GpuMesh& m);
    void EvictUnused();
    bool InitShadows();
    void UploadInstances(const RenderFrame& frame, const RenderView& view);
    void DrawShadowMap(const RenderFrame& frame, const RenderView& view);
    void DrawSky(const RenderFrame& frame, const RenderView& view);
    void SetSceneUniforms(const GlProgram& p, const RenderFrame& frame, const RenderView& view);
    void DrawBatch(const GlProgram& p, const RenderBatch& batch);
    void UseLitProgram(const GlProgram& p, const RenderFrame& frame, const RenderView& view);
    void DrawBlobShadows(const RenderFrame& frame, const RenderView& view);
    void DrawView(const RenderFrame& frame, const RenderView& view);
    void DrawTexts(const RenderFrame& frame, const RenderView& view);
    void DrawParticles(const RenderFrame& frame, const RenderView& view);
    void DrawUi(const RenderFrame& frame);
    void DrawUiRange(size_t firstIndex, size_t endIndex, const RenderTexture* picture);

    GlProgram sky_, mesh_, meshShadowed_, caster_, blob_, blobResolve_, text_, particle_, ui_;
    bool gles_ = false;
    bool ready_ = false;
    int width_ = 1, height_ = 1;
    int frameNo_ = 0;

    std::unordered_map<uint64_t, GpuMesh> meshes_;
    unsigned emptyVao_ = 0;
    unsigned instanceVbo_ = 0;
    size_t instanceCapacity_ = 0;
    std::vector<RenderInstance> sortedInstances_;  // transparent batches, far to near
    std::vector<uint32_t> transparentOrder_;

    // The sun's depth map, redrawn each frame for the main view.
    unsigned shadowTexture_ = 0, shadowFbo_ = 0;
    bool shadowReady_ = false;  // drawn this frame: receivers sample it
    glm::mat4 shadowMatrix_{1.f};
    float shadowTexel_ = 0.f;
    float shadowDistance_ = 1.f;  // from the eye, where the map's cover ends

    unsigned blobVao_ = 0, blobVbo_ = 0;
    // Blob shadows overlap in a crowd; with an alpha channel the discs keep their maximum there
    // and darken once, without one they are blended one over another, fainter.
    bool blobMask_ = false;
    int samples_ = 0;
    std::vector<glm::vec4> blobs_;

    FontAtlas font_;
    unsigned fontTexture_ = 0;

    unsigned textVao_ = 0, textVbo_ = 0;
    struct TextVertex {
        glm::vec3 position;
        glm::vec2 uv;
        glm::vec4 color;
        glm::vec4 outline;
    };
    std::vector<TextVertex> textVerts_;
    std::vector<GlyphQuad> glyphs_;

    unsigned particleVao_ = 0, particleCornerVbo_ = 0, particleVbo_ = 0;
    struct ParticleInstance {
        glm::vec4 posSize;
        glm::vec4 color;
    };
    std::vector<ParticleInstance> particleData_;

    unsigned uiVao_ = 0, uiVbo_ = 0, uiIbo_ = 0;
    unsigned whiteTexture_ = 0;  // bound for pictures with nothing drawn yet: their plain colour
    UiGeometry uiGeometry_;
    std::unique_ptr<GlVideoBridge> video_;

    GlRenderStats stats_;
};

}  // namespace engine
