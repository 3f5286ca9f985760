#include "engine/platform/sdl/SdlPlatform.h"

#include <cstdlib>
#include <cstring>

#include <SDL.h>

#include <algorithm>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/gl/GlFunctions.h"
#include "engine/platform/sdl/PauseState.h"
#include "engine/platform/sdl/PrimaryTouch.h"

namespace haul {

namespace {

// One attempt at a context. With samples at 0 no multisampling is asked for, and autoSamples is
// then false.
struct ContextRequest {
    bool gles;
    int samples;
    bool autoSamples;  // chosen for the device: dropped again on a software rasteriser
};

class SdlPlatform final : public Platform {
  public:
    explicit SdlPlatform(const SdlPlatformOptions& options);
    ~SdlPlatform() override;

    void BeginFrame(int frame, TouchState& touch, PlatformEvents& events) override;
    void EndFrame() override;
    int ScreenWidth() const override { return drawableWidth_; }
    int ScreenHeight() const override { return drawableHeight_; }
    double Now() const override;
    bool HasGraphics() const override { return context_ != nullptr; }
    bool IsGles() const override { return context_ != nullptr && GlContext().gles; }
    std::vector<unsigned char> ReadPixels() const override;
    bool SetClipboardText(const std::string& text) override {
        return SDL_SetClipboardText(text.c_str()) == 0;
    }

  private:
    bool TryCreate(const SdlPlatformOptions& options, const ContextRequest& request,
                   std::string& why);
    void Release();
    void HandleEvent(const SDL_Event& e, TouchState& touch, PlatformEvents& events);
    Vec2 FromWindowPoint(int x, int y) const;
    Vec2 FromTouchPoint(float x, float y) const;
    void RefreshDrawableSize();
    static int WatchAppEvents(void* self, SDL_Event* e);

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    // The drawable size is in pixels and the window size in points; their ratio scales mouse
    // positions.
    int drawableWidth_ = 0, drawableHeight_ = 0;
    int windowWidth_ = 0, windowHeight_ = 0;
    Uint64 counterFrequency_ = 1;
    PrimaryTouch primary_;
    PauseState pause_;

    // Background/foreground arrive through the event watch, which may run on
    // another thread on phones; the frame drains them.
    std::mutex appEventsMutex_;
    // Guarded by appEventsMutex_. True means going to the background, false back in the
    // foreground; order matters, as the last entry decides the state.
    std::vector<bool> appBackground_;
};

SdlPlatform::SdlPlatform(const SdlPlatformOptions& options) {
    // The driver is picked inside SDL_Init, so this hint has to be set before it.
    if (options.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // The mouse and touch each report on their own channel; both events of a
    // pair are filtered below, so neither is seen twice.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0)
        throw PlatformError(std::string("SDL_Init failed: ") + SDL_GetError());
    // With no display SDL falls back to a driver that shows nothing; a player
    // would face a game running invisibly. Unless asked for, say so instead.
    const char* driver = SDL_GetCurrentVideoDriver();
    bool invisible =
        driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    // Setting SDL_VIDEODRIVER in the environment counts as asking for such a driver.
    if (!options.offscreen && invisible && !std::getenv("SDL_VIDEODRIVER")) {
        std::string name = driver;
        // A destructor does not run when its constructor throws, so SDL is shut down by hand on
        // this path and on the one below.
        SDL_Quit();
        throw PlatformError(
            "no display to open a window on (only SDL's '" + name +
            "' driver works here); use --headless, with --screenshot DIR to see frames");
    }
    counterFrequency_ = SDL_GetPerformanceFrequency();

    // Core first, then GLES; each with multisampling, then without.
    std::vector<ContextRequest> requests;
    int samples = RequestedMsaaSamples(options);
    bool autoSamples = options.msaaSamples == SdlPlatformOptions::kAutoMsaa;
    // With 4 samples the order is core x4, core x0, GLES x4, GLES x0; glesOnly leaves the last
    // two.
    for (bool gles : {false, true}) {
        if (!gles && options.glesOnly) continue;
        if (samples > 0) requests.push_back({gles, samples, autoSamples});
        requests.push_back({gles, 0, false});
    }
    std::string failures;
    bool made = false;
    for (const ContextRequest& r : requests) {
        std::string why;
        if (TryCreate(options, r, why)) {
            made = true;
            break;
        }
        failures += (failures.empty() ? "" : "; ") + why;
    }
    if (!made) {
        // Each failed TryCreate has already released its window and context, so only SDL itself is
        // left to close.
        SDL_Quit();
        throw PlatformError("no GL 3.3 core or GLES 3.0 context: " + failures);
    }

    // Vsync is a preference; some drivers refuse to change it.
    if (SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0)
        Log::Info(std::string("swap interval not set: ") + SDL_GetError());

    // Room for 16 changes up front, so the watch seldom has to allocate.
    appBackground_.reserve(16);
    // Added only once nothing below throws on purpose: a watch left behind by a failed constructor
    // would hold a dangling pointer.
    SDL_AddEventWatch(&SdlPlatform::WatchAppEvents, this);
    RefreshDrawableSize();
}

// On success window_ and context_ are set, the context is current and the GL functions are loaded.
// On failure both pointers are null and `why` tells the reason, ready for the next request.
bool SdlPlatform::TryCreate(const SdlPlatformOptions& options, const ContextRequest& request,
                            std::string& why) {
    const char* label = request.gles ? "GLES 3.0" : "GL 3.3 core";
    // GL attributes are global to SDL and outlive an attempt, so they are reset first. They must
    // be set before the window is created, because its pixel format is chosen from them; this is
    // also why each request gets a new window.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        request.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, request.gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, request.samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, request.samples);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (!window_) {
        why = std::string(label) + ": window: " + SDL_GetError();
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        // The error text is taken before Release, whose own SDL calls could replace it.
        why = std::string(label) + " x" + std::to_string(request.samples) +
              ": context: " + SDL_GetError();
        Release();
        return false;
    }
    if (SDL_GL_MakeCurrent(window_, context_) != 0) {
        why = std::string(label) + ": make current: " + SDL_GetError();
        Release();
        return false;
    }
    std::string missing;
    // Loading comes after the context is made current, since on some platforms the function
    // addresses depend on it.
    if (!LoadGlFunctions(&SDL_GL_GetProcAddress, request.gles, &missing)) {
        why = std::string(label) + ": no " + missing;
        Release();
        return false;
    }
    // The renderer is known only once a context exists, so the choice is undone here and not
    // avoided earlier. On a software rasteriser core x4 fails at this point and the next request,
    // core x0, is tried.
    if (request.samples > 0 && request.autoSamples && DropAutoMsaa(options, GlContext().software)) {
        why = std::string(label) + ": multisampling left off on " + GlContext().renderer;
        Release();
        return false;
    }
    Log::Info("GL context: " + GlContext().version + " on " + GlContext().renderer +
              (request.samples > 0 ? ", " + std::to_string(request.samples) + "x MSAA" : ""));
    return true;
}

// The context goes before the window it was made for. Nulling both lets TryCreate run again and
// keeps a second Release from deleting them twice.
void SdlPlatform::Release() {
    UnloadGlFunctions();
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
}

SdlPlatform::~SdlPlatform() {
    // Removed first, so that no event reaches this object while it is being torn down.
    SDL_DelEventWatch(&SdlPlatform::WatchAppEvents, this);
    Release();
    SDL_Quit();
}

// Static because SDL calls it through a plain function pointer; `self` is the pointer given to
// SDL_AddEventWatch. It only queues the change, leaving pause_ to the frame's thread. SDL ignores
// what a watch returns.
int SdlPlatform::WatchAppEvents(void* self, SDL_Event* e) {
    if (e->type != SDL_APP_WILLENTERBACKGROUND && e->type != SDL_APP_DIDENTERFOREGROUND) return 0;
    auto* platform = static_cast<SdlPlatform*>(self);
    std::lock_guard<std::mutex> lock(platform->appEventsMutex_);
    platform->appBackground_.push_back(e->type == SDL_APP_WILLENTERBACKGROUND);
    return 0;
}

// Seconds from an arbitrary start, so only differences between two calls mean anything.
double SdlPlatform::Now() const {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(counterFrequency_);
}

void SdlPlatform::RefreshDrawableSize() {
    SDL_GL_GetDrawableSize(window_, &drawableWidth_, &drawableHeight_);
    SDL_GetWindowSize(window_, &windowWidth_, &windowHeight_);
}

// Mouse events are in window points; the game works in drawable pixels (the
// same unless the screen is high-density).
Vec2 SdlPlatform::FromWindowPoint(int x, int y) const {
    // A window 540 points wide with 1080 drawable pixels gives a scale of 2, so x = 100 becomes
    // 200. A size of zero falls back to a scale of 1 and avoids the division.
    float sx = windowWidth_ > 0 ? static_cast<float>(drawableWidth_) / windowWidth_ : 1.0f;
    float sy = windowHeight_ > 0 ? static_cast<float>(drawableHeight_) / windowHeight_ : 1.0f;
    return {static_cast<float>(x) * sx, static_cast<float>(y) * sy};
}

// Finger events are normalised to the window, top-left origin.
Vec2 SdlPlatform::FromTouchPoint(float x, float y) const {
    // For example, x = 0.5 on a drawable 1080 wide gives 540.
    return {x * static_cast<float>(drawableWidth_), y * static_cast<float>(drawableHeight_)};
}

void SdlPlatform::BeginFrame(int /*frame*/, TouchState& touch, PlatformEvents& events) {
    // Must come before the events are polled, or it would wipe the press and release flags they
    // set. The size is refreshed next so that positions are scaled by the current one.
    primary_.BeginFrame(touch);
    RefreshDrawableSize();
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e, touch, events);
    // Locked only after polling: SDL_PollEvent can run the watch on this same thread, and the
    // watch takes this mutex, which cannot be locked twice by one thread.
    std::lock_guard<std::mutex> lock(appEventsMutex_);
    for (bool background : appBackground_)
        pause_.Set(PauseState::Reason::Background, background, events.pauseChanges);
    appBackground_.clear();
}

void SdlPlatform::HandleEvent(const SDL_Event& e, TouchState& touch, PlatformEvents& events) {
    using Source = PointerId::Source;
    switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            events.quit = true;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED:
                    pause_.Set(PauseState::Reason::Minimised, true, events.pauseChanges);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    pause_.Set(PauseState::Reason::Minimised, false, events.pauseChanges);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    pause_.Set(PauseState::Reason::Unfocused, true, events.pauseChanges);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    pause_.Set(PauseState::Reason::Unfocused, false, events.pauseChanges);
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    RefreshDrawableSize();
                    break;
                default:
                    break;
            }
            break;
        // Real touches also arrive as mouse events (which == SDL_TOUCH_MOUSEID)
        // and, with the hint on, the mouse as finger events (SDL_MOUSE_TOUCHID):
        // each is taken from its own channel only.
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            PointerId id{Source::Finger, static_cast<int64_t>(e.tfinger.fingerId)};
            Vec2 p = FromTouchPoint(e.tfinger.x, e.tfinger.y);
            if (e.type == SDL_FINGERDOWN)
                primary_.Down(id, p, touch);
            else if (e.type == SDL_FINGERMOTION)
                primary_.Move(id, p, touch);
            else
                primary_.Up(id, p, touch);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            PointerId id{Source::Mouse, 0};
            Vec2 p = FromWindowPoint(e.button.x, e.button.y);
            if (e.type == SDL_MOUSEBUTTONDOWN)
                primary_.Down(id, p, touch);
            else
                primary_.Up(id, p, touch);
            break;
        }
        case SDL_TEXTINPUT:
            events.typed += e.text.text;
            break;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_BACKSPACE) ++events.backspaces;
            if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)
                events.enter = true;
            break;
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            Vec2 p = FromWindowPoint(e.motion.x, e.motion.y);
            if (primary_.active())
                primary_.Move(PointerId{Source::Mouse, 0}, p, touch);
            else
                primary_.Hover(p, touch);
            break;
        }
        default:
            break;
    }
}

void SdlPlatform::EndFrame() {
    SDL_GL_SwapWindow(window_);
}

std::vector<unsigned char> SdlPlatform::ReadPixels() const {
    int w = drawableWidth_, h = drawableHeight_;
    // Callers get an empty vector when there is no context or the drawable has no area.
    if (!context_ || w <= 0 || h <= 0) return {};
    // Four bytes per pixel. The cast comes first so that the whole product is computed in size_t,
    // not int.
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
    // A pbuffer does not flush on swap: finish the frame before reading.
    gl.Finish();
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // No padding between rows, which the flip below relies on when it steps by width times 4.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL reads bottom row first; callers want the top row first.
    size_t row = static_cast<size_t>(w) * 4;
    // Swaps rows from the outside in and stops at the middle: with 5 rows, 0 and 4 then 1 and 3
    // change places, and row 2 stays.
    for (int y = 0; y < h / 2; ++y)
        std::swap_ranges(pixels.begin() + y * row, pixels.begin() + (y + 1) * row,
                         pixels.begin() + (h - 1 - y) * row);
    return pixels;
}

}  // namespace

// An explicit count is taken as given, with negatives raised to 0, meaning no multisampling. The
// automatic setting gives 0 offscreen and the default count for a window.
int RequestedMsaaSamples(const SdlPlatformOptions& options) {
    if (options.msaaSamples != SdlPlatformOptions::kAutoMsaa)
        return std::max(options.msaaSamples, 0);
    return options.offscreen ? 0 : SdlPlatformOptions::kDefaultMsaa;
}

// Depends only on its arguments, so the rule can be checked without a GL context. An explicit
// sample count is kept even on a software rasteriser.
bool DropAutoMsaa(const SdlPlatformOptions& options, bool software) {
    return options.msaaSamples == SdlPlatformOptions::kAutoMsaa && software;
}

// Lets PlatformError from the constructor through, so a returned platform has a working context,
// current on the calling thread.
std::unique_ptr<Platform> CreateSdlPlatform(const SdlPlatformOptions& options) {
    return std::make_unique<SdlPlatform>(options);
}

}  // namespace haul
