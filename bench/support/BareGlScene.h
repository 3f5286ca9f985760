#pragma once
// The matched scene drawn the plainest way GL allows: one Lambert program,
// one draw call per box with its matrices and colour as uniforms, the text as
// one batch of glyph quads sampling the same atlas. No shadows, sky, fog,
// instancing or batching: the floor the renderer is measured against.
#include <memory>
#include <vector>

#include "bench/support/MatchedScene.h"

namespace haul::reference {

class BareGlScene {
  public:
    // Needs a current GL context (an SDL platform); throws std::runtime_error otherwise.
    BareGlScene();
    ~BareGlScene();
    BareGlScene(const BareGlScene&) = delete;
    BareGlScene& operator=(const BareGlScene&) = delete;

    void Draw(MatchedScene& scene, int w, int h, int frame);

    // Any built-in meshes (full detail) the same plain way, one draw call
    // each, no text: the floor for a game scene's visible meshes.
    struct Mesh {
        MeshKind kind;
        Mat4 model;
        Color color;
    };
    void DrawMeshes(const std::vector<Mesh>& meshes, const CameraView& camera, int w, int h);
    // Waits until the GPU has drawn the frame.
    void Finish();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace haul::reference
