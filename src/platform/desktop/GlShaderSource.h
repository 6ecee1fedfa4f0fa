// GLSL bodies of the renderer's programs (the version line is added per target by GlProgram).
#pragma once

namespace engine::GlShaderSource {

extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kShadowCasterFragment;
extern const char* const kBlobVertex;
extern const char* const kBlobFragment;
extern const char* const kBlobResolveVertex;
extern const char* const kBlobResolveFragment;
extern const char* const kTextVertex;
extern const char* const kTextFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;

}  // namespace engine::GlShaderSource
