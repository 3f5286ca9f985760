#pragma once
// Engine-private: a linked shader program built from one source pair with the
// context's version prefix and, optionally, lines of defines after it.
#include <string>

#include "engine/gl/GlFunctions.h"

namespace haul {

class GlProgram {
  public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // Throws RenderError with the compiler's log when a stage does not build.
    void Build(const char* name, const char* vertexSource, const char* fragmentSource,
               const char* defines = "");
    GLint Uniform(const char* name) const { return gl.GetUniformLocation(id_, name); }
    void Use() const { gl.UseProgram(id_); }
    GLuint id() const { return id_; }
    // Deletes the program; Build makes it again.
    void Release();

  private:
    GLuint id_ = 0;
};

}  // namespace haul
