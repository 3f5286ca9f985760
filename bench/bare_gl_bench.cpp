// The offscreen frame of scene 0 through the engine (3D with its sky,
// shadows and multisampling as asked, the UI or not, the GUI pass) beside a bare GL
// program that draws the same meshes with the same camera: one lit shader,
// one vertex array per mesh kind, a draw call per mesh, no shadow map, no
// multisampling, no UI. Both wait for the frame to finish (llvmpipe renders
// on its own threads), so the times are wall times. HAUL_BARE_GL_PNG=/tmp/bare-
// writes what the bare program drew (/tmp/bare-540.png, ...).
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <GL/glcorearb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/GameScenes.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/gui/GuiModule.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraMath.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Meshes.h"
#include "engine/render/RenderModule.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screenshot.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiModule.h"
#include "game/Game.h"

namespace {

using namespace haul;

// One captured mesh as plain values, so it stays usable after the engine it came from is gone. The
// mesh kind doubles as the index into the bare program's vertex arrays and index counts.
struct Draw {
    MeshKind mesh;
    Mat4 model;
    Color color;
};

// What scene 0 shows at its start: every mesh and the main camera's view.
struct SceneView {
    std::vector<Draw> draws;
    CameraView camera;
};

// The modules of the program's offscreen run; the light's shadows as asked.
std::unique_ptr<Engine> SceneEngine(AssetDatabase& assets, int w, int h, int msaa, bool shadows) {
    // A platform that cannot be made becomes an exception carrying its failure text. Both
    // benchmarks catch it and skip with that text, so a machine without offscreen GL still
    // finishes the run.
    std::string failure;
    std::unique_ptr<Platform> platform = OffscreenPlatform(w, h, msaa, failure);
    if (!platform) throw std::runtime_error(failure);
    EngineOptions engineOptions;
    // A fixed step and a fixed seed keep the scene the same from run to run, so the engine's frame
    // and the captured copy show the same layout.
    engineOptions.fixedDeltaTime = 0.02f;
    engineOptions.seed = 1;
    engineOptions.seeded = true;
    auto engine = std::make_unique<Engine>(engineOptions, std::move(platform));
    PhysicsModule::Install(*engine);
    RenderModule* render = &RenderModule::Install(*engine);
    auto ui = std::make_unique<UiModule>();
    // The UI gets a function to ask for the renderer, not the renderer itself, so it looks it up
    // through the render module whenever it calls.
    ui->SetRendererSource([render] { return render->renderer(); });
    engine->AddModule(std::move(ui));
    engine->AddModule(std::make_unique<GuiModule>());
    assets.Attach(*engine);
    engine->LoadSceneNow(0);
    // The lights exist only once the scene is loaded, so the switch comes after LoadSceneNow. It
    // comes before the warm-up frames, so these already run with the shadow setting that is
    // measured.
    for (Component* c : engine->scene().components())
        if (auto* light = dynamic_cast<Light*>(c)) light->shadows = shadows;
    for (int i = 0; i < 10; ++i) engine->RunFrame();
    return engine;
}

// Walks the components in scene order and skips disabled renderers and those on inactive objects.
// The scene must have a main camera, since its view is read without a check.
SceneView Capture(Engine& engine) {
    SceneView view;
    for (Component* c : engine.scene().components()) {
        auto* m = dynamic_cast<MeshRenderer*>(c);
        if (!m || !m->isActiveAndEnabled()) continue;
        view.draws.push_back({m->mesh, m->transform().localToWorldMatrix(), m->color});
    }
    view.camera = Camera::main()->view();
    return view;
}

void EngineSceneFrame(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Log::SetStderr(false);
    RegisterAllComponents();
    AssetDatabase assets(HAUL_BENCH_ASSETS);
    std::unique_ptr<Engine> engine;
    try {
        // The arguments arrive in the order of ArgNames: width, height, samples, then shadows and
        // UI as 0 or 1.
        engine = SceneEngine(assets, w, h, static_cast<int>(state.range(2)), state.range(3) != 0);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    if (state.range(4) == 0) {
        // The 3D alone: every canvas hidden.
        for (Component* c : engine->scene().components())
            if (dynamic_cast<Canvas*>(c)) c->gameObject().SetActive(false);
        // A few untimed frames let the hiding of the canvases settle before the measurement
        // starts.
        for (int i = 0; i < 3; ++i) engine->RunFrame();
    }
    Renderer* renderer = engine->FindModule<RenderModule>()->renderer();
    for (auto _ : state) {
        engine->RunFrame();
        // Finish belongs inside the timed loop: without it the loop would measure handing over the
        // commands and leave out drawing still under way.
        renderer->Finish();
    }
    // The counter is read before the reset below, because the renderer is reached through the
    // engine's render module.
    state.counters["draw_calls"] = renderer->stats().drawCalls;
    engine.reset();
    Log::SetStderr(true);
}
// Within a size each row switches one thing off, so neighbours give its cost: the first less the
// second is multisampling, the second less the third the shadows, the third less the fourth the
// UI.
BENCHMARK(EngineSceneFrame)
    ->ArgNames({"w", "h", "msaa", "shadows", "ui"})
    ->Args({540, 960, 4, 1, 1})
    ->Args({540, 960, 0, 1, 1})
    ->Args({540, 960, 0, 0, 1})
    ->Args({540, 960, 0, 0, 0})
    ->Args({1080, 1920, 4, 1, 1})
    ->Args({1080, 1920, 0, 1, 1})
    ->Args({1080, 1920, 0, 0, 1})
    ->Args({1080, 1920, 0, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// --- The bare program ---------------------------------------------------------

#define BARE_GL(X)                                               \
    X(PFNGLATTACHSHADERPROC, AttachShader)                       \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                           \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                 \
    X(PFNGLBUFFERDATAPROC, BufferData)                           \
    X(PFNGLCLEARPROC, Clear)                                     \
    X(PFNGLCLEARCOLORPROC, ClearColor)                           \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                     \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                     \
    X(PFNGLCREATESHADERPROC, CreateShader)                       \
    X(PFNGLDRAWELEMENTSPROC, DrawElements)                       \
    X(PFNGLENABLEPROC, Enable)                                   \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray) \
    X(PFNGLFINISHPROC, Finish)                                   \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                           \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                 \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                       \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)           \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                         \
    X(PFNGLREADPIXELSPROC, ReadPixels)                           \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                       \
    X(PFNGLUNIFORM3FPROC, Uniform3f)                             \
    X(PFNGLUNIFORM4FPROC, Uniform4f)                             \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)               \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                           \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)         \
    X(PFNGLVIEWPORTPROC, Viewport)

// The GL entry points, listed once in BARE_GL and expanded twice: DECLARE turns the Clear entry
// into a null pointer member named Clear, and LOAD fills it with the address of glClear. Load
// needs a current context and stops at the first name it cannot find, so the members may be called
// only after it returned true.
struct Gl {
#define DECLARE(type, name) type name = nullptr;
    BARE_GL(DECLARE)
#undef DECLARE
    bool Load() {
#define LOAD(type, name)                                              \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name)); \
    if (!name) return false;
        BARE_GL(LOAD)
#undef LOAD
        return true;
    }
};

// Locations 0 and 1 must match the attribute indices set up with the vertex arrays. The normal is
// turned by the model matrix without its translation, and its length does not matter because the
// fragment shader normalises it.
const char* const kVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
uniform mat4 mvp;
uniform mat4 model;
out vec3 worldNormal;
void main() {
    gl_Position = mvp * vec4(position, 1.0);
    worldNormal = mat3(model) * normal;
})";

// Brightness runs from 0.45 for faces turned away from the light to 1.0 for faces square to it. A
// dot product of 0.5 gives 0.45 + 0.275 = 0.725.
const char* const kFragment = R"(#version 330 core
uniform vec4 color;
uniform vec3 toLight;
in vec3 worldNormal;
out vec4 outColor;
void main() {
    float lit = max(dot(normalize(worldNormal), toLight), 0.0);
    outColor = vec4(color.rgb * (0.45 + 0.55 * lit), color.a);
})";

void BareGlSceneFrame(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Log::SetStderr(false);
    RegisterAllComponents();
    AssetDatabase assets(HAUL_BENCH_ASSETS);
    SceneView view;
    try {
        // The scene as the game lays it out; its engine goes before the bare context comes.
        std::unique_ptr<Engine> engine = SceneEngine(assets, w, h, 0, false);
        view = Capture(*engine);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    Log::SetStderr(true);

    // Set before SDL_Init, which picks the video driver, and with overwrite on, so a driver chosen
    // in the caller's environment does not open a real display.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_Window* window =
        SDL_CreateWindow("bare", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    Gl gl;
    // A failed window leaves the context null, so one test covers both. Load runs only when there
    // is a context, which SDL made current on creating it.
    if (!context || !gl.Load()) {
        state.SkipWithError("no GL 3.3 context offscreen");
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        return;
    }
    // No waiting for the display's refresh in the swap, which would otherwise round the frame
    // times up.
    SDL_GL_SetSwapInterval(0);

    GLuint program = gl.CreateProgram();
    for (auto [type, source] :
         {std::pair{GL_VERTEX_SHADER, kVertex}, {GL_FRAGMENT_SHADER, kFragment}}) {
        GLuint shader = gl.CreateShader(type);
        gl.ShaderSource(shader, 1, &source, nullptr);
        gl.CompileShader(shader);
        gl.AttachShader(program, shader);
    }
    gl.LinkProgram(program);
    GLint linked = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    // A shader that did not compile makes the link fail too, so this one check covers both stages.
    // After the error the timed loop runs no iterations, and the function goes on to its teardown.
    if (!linked) state.SkipWithError("the bare shaders do not link");
    GLint mvpAt = gl.GetUniformLocation(program, "mvp");
    GLint modelAt = gl.GetUniformLocation(program, "model");
    GLint colorAt = gl.GetUniformLocation(program, "color");
    GLint lightAt = gl.GetUniformLocation(program, "toLight");

    GLuint vaos[kMeshKindCount];
    GLsizei counts[kMeshKindCount];
    gl.GenVertexArrays(kMeshKindCount, vaos);
    // Every mesh kind is built, whether or not the scene uses it, so a draw can index the arrays
    // by its kind directly.
    for (int k = 0; k < kMeshKindCount; ++k) {
        MeshData mesh = BuildMesh(static_cast<MeshKind>(k));
        GLuint buffers[2];
        gl.GenBuffers(2, buffers);
        // Bound before the buffers, because the vertex array records the index buffer and the
        // attribute layout set while it is bound. A draw then needs only this one bind.
        gl.BindVertexArray(vaos[k]);
        gl.BindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        gl.BufferData(GL_ARRAY_BUFFER,
                      static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
                      mesh.vertices.data(), GL_STATIC_DRAW);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER,
                      static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint16_t)),
                      mesh.indices.data(), GL_STATIC_DRAW);
        gl.EnableVertexAttribArray(0);
        gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
        gl.EnableVertexAttribArray(1);
        // The stride is the whole vertex, and the normal starts one Vec3 in, so MeshVertex must
        // begin with the position followed directly by the normal.
        gl.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                               reinterpret_cast<void*>(sizeof(Vec3)));
        counts[k] = static_cast<GLsizei>(mesh.indices.size());
    }
    // The camera stands still, so this product is worked out once, outside the timed frame.
    const Mat4 viewProjection = CameraViewProjection(view.camera, w, h);
    auto frame = [&] {
        gl.Viewport(0, 0, w, h);
        gl.Enable(GL_DEPTH_TEST);
        gl.ClearColor(0.6f, 0.8f, 0.95f, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.UseProgram(program);
        // The shader uses this direction without normalising it. Its squared length is 0.16 + 0.64
        // + 0.2025 = 1.0025, close enough to one.
        gl.Uniform3f(lightAt, 0.4f, 0.8f, -0.45f);
        for (const Draw& d : view.draws) {
            // The model matrix acts first, then the camera's. This product is made for each mesh
            // in each frame, so its cost counts in the measured time.
            Mat4 mvp = viewProjection * d.model;
            gl.UniformMatrix4fv(mvpAt, 1, GL_FALSE, &mvp[0][0]);
            gl.UniformMatrix4fv(modelAt, 1, GL_FALSE, &d.model[0][0]);
            gl.Uniform4f(colorAt, d.color.r, d.color.g, d.color.b, d.color.a);
            gl.BindVertexArray(vaos[static_cast<int>(d.mesh)]);
            gl.DrawElements(GL_TRIANGLES, counts[static_cast<int>(d.mesh)], GL_UNSIGNED_SHORT,
                            nullptr);
        }
        gl.Finish();
        SDL_GL_SwapWindow(window);
    };
    // Untimed frames first, so that first-use work in the driver stays out of the measurement.
    for (int i = 0; i < 5; ++i) frame();
    if (const char* png = std::getenv("HAUL_BARE_GL_PNG")) {
        // To look at what the bare program draws: the frame, bottom row first in GL.
        std::vector<unsigned char> rows(static_cast<size_t>(w) * h * 4), flipped(rows.size());
        // Four bytes a pixel keep each row a multiple of four, so GL's default row alignment adds
        // no padding and the buffer size is exact.
        gl.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        // Output row y comes from GL row h - 1 - y: at a height of 960, row 0 is copied from row
        // 959.
        for (int y = 0; y < h; ++y)
            std::copy_n(&rows[static_cast<size_t>(h - 1 - y) * w * 4], w * 4,
                        &flipped[static_cast<size_t>(y) * w * 4]);
        WritePng(png + std::to_string(w) + ".png", w, h, flipped);
    }
    for (auto _ : state) frame();
    // The frame makes one draw call per captured mesh, so the list's size is the count.
    state.counters["draw_calls"] = static_cast<double>(view.draws.size());
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
}
// The fair partner in EngineSceneFrame is the row of the same size with samples, shadows and UI
// all 0.
BENCHMARK(BareGlSceneFrame)
    ->ArgNames({"w", "h"})
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
