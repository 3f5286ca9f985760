/*
 * Keeps the process-wide table of GL entry points together with a description of the context it
 * came from. Loading fills both and unloading resets both; the context must be current during
 * loading because its strings and limits are queried.
 */
#include "engine/gl/GlFunctions.h"

namespace haul {

GlFunctions gl;

namespace {
GlContextInfo& Info() {
    static GlContextInfo info;
    return info;
}

std::string GlString(GLenum name) {
    const GLubyte* s = gl.GetString ? gl.GetString(name) : nullptr;
    return s ? reinterpret_cast<const char*>(s) : "";
}
}  // namespace

const GlContextInfo& GlContext() {
    return Info();
}

bool LoadGlFunctions(GlProcLoader loader, bool gles, std::string* missing) {
    // Filled locally first, so a missing function returns before the shared table or the context
    // info changes.
    GlFunctions table;
#define HAUL_GL_LOAD(type, name)                             \
    table.name = reinterpret_cast<type>(loader("gl" #name)); \
    if (!table.name) {                                       \
        if (missing) *missing = "gl" #name;                  \
        return false;                                        \
    }
    HAUL_GL_FUNCTIONS(HAUL_GL_LOAD)
#undef HAUL_GL_LOAD
    gl = table;
    GlContextInfo& info = Info();
    info.loaded = true;
    info.gles = gles;
    // These queries go through gl, so the table has to be assigned before them.
    info.version = GlString(GL_VERSION);
    info.renderer = GlString(GL_RENDERER);
    info.software = IsSoftwareRasterizer(info.renderer);
    GLint maxTexture = 0;
    if (gl.GetIntegerv) gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    info.maxTextureSize = maxTexture;
    return true;
}

void UnloadGlFunctions() {
    gl = GlFunctions{};
    Info() = GlContextInfo{};
}

bool IsSoftwareRasterizer(std::string_view renderer) {
    // Matches a case-sensitive substring, since drivers add details around the name.
    for (std::string_view name :
         {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer", "Basic Render"})
        if (renderer.find(name) != std::string_view::npos) return true;
    return false;
}

const char* GlslPrefix() {
    // GLSL requires the version line before any other code, so this text must start the source.
    return Info().gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                       : "#version 330 core\n";
}

}  // namespace haul
