#pragma once
// Engine-private: the renderer's GLSL, written once for GL 3.3 core and GLES
// 3.0 (the version line is prepended at build time).

namespace haul::shaders {

extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kLineVertex;
extern const char* const kLineFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;

}  // namespace haul::shaders
