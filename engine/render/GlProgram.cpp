/*
 * Turns a vertex and fragment source pair into a linked GL program, throwing RenderError with the
 * driver's log if a stage or the link fails. Build compiles both stages, links them and takes
 * ownership of the new id only at the end, so a failed rebuild leaves the earlier program in
 * place. Release and the destructor give that id back.
 */
#include "engine/render/GlProgram.h"

#include <vector>

#include "engine/render/Renderer.h"

namespace haul {

namespace {
GLuint Compile(const char* name, GLenum stage, const char* defines, const char* source) {
    GLuint shader = gl.CreateShader(stage);
    // The prefix comes first because GLSL wants its version line ahead of other code; the null
    // lengths mean each part ends at its NUL.
    const char* parts[3] = {GlslPrefix(), defines, source};
    gl.ShaderSource(shader, 3, parts, nullptr);
    gl.CompileShader(shader);
    GLint ok = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // At least one zeroed char, so log.data() is a valid empty string when the driver has no
        // log.
        std::vector<char> log(static_cast<size_t>(length > 1 ? length : 1));
        gl.GetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
        gl.DeleteShader(shader);
        throw RenderError(std::string(name) +
                          (stage == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                          " shader: " + log.data());
    }
    return shader;
}
}  // namespace

GlProgram::~GlProgram() {
    Release();
}

void GlProgram::Release() {
    if (id_ && gl.DeleteProgram) gl.DeleteProgram(id_);
    id_ = 0;
}

void GlProgram::Build(const char* name, const char* vertexSource, const char* fragmentSource,
                      const char* defines) {
    GLuint vs = Compile(name, GL_VERTEX_SHADER, defines, vertexSource);
    GLuint fs = 0;
    try {
        fs = Compile(name, GL_FRAGMENT_SHADER, defines, fragmentSource);
    } catch (...) {
        gl.DeleteShader(vs);
        throw;
    }
    GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vs);
    gl.AttachShader(program, fs);
    gl.LinkProgram(program);
    // Attached shaders are only marked for deletion here; GL frees them when the program goes.
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint ok = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        gl.GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<size_t>(length > 1 ? length : 1));
        gl.GetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
        gl.DeleteProgram(program);
        throw RenderError(std::string(name) + " program: " + log.data());
    }
    // Uniform locations taken from the old program don't carry over and must be looked up again.
    if (id_) gl.DeleteProgram(id_);
    id_ = program;
}

}  // namespace haul
