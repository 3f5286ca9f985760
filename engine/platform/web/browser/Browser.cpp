#include "engine/platform/web/browser/Browser.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <utility>

// The JavaScript side, kept out of clang-format's hands: it is not C++.
// clang-format off

// The page learns of every frame and its cost (loading indicator, figures).
EM_JS(void, haul_page_frame_done, (int frame, double ms), {
    if (Module["onHaulFrame"]) Module["onHaulFrame"](frame, ms);
});

EM_JS(void, haul_page_failed, (const char* message), {
    var text = UTF8ToString(message);
    if (Module["onHaulError"]) Module["onHaulError"](text);
});

EM_JS(void, haul_page_sync_storage, (), {
    if (Module["haulSyncStorage"]) Module["haulSyncStorage"]();
});

// pagehide and pageshow are not among emscripten's callbacks.
EM_JS(void, haul_page_listen_lifecycle, (), {
    window.addEventListener("pagehide", function() { _haul_browser_page_hide(); });
    window.addEventListener("pageshow", function(e) {
        if (e.persisted) _haul_browser_page_show();
    });
});

// clang-format on

namespace haul {

namespace {

struct BrowserLoop {
    PagePlatform* page = nullptr;
    std::function<bool()> frame;
    std::function<void()> shutdown;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;  // the canvas's, which SDL made
    int frames = 0;
    bool running = false;
};

BrowserLoop& Loop() {
    static BrowserLoop loop;
    return loop;
}

void RunOneFrame() {
    BrowserLoop& loop = Loop();
    if (!loop.running) return;
    double start = emscripten_get_now();
    bool goOn = loop.frame();
    haul_page_frame_done(loop.frames++, emscripten_get_now() - start);
    if (!goOn) {
        // The platform goes with the run: later page events find none.
        loop.running = false;
        loop.page = nullptr;
        emscripten_cancel_main_loop();
        if (loop.shutdown) loop.shutdown();
    }
}

// The page may never run again: deliver the pause now, then save.
void PersistNow() {
    RunOneFrame();
    SyncBrowserStorage();
}

// The canvas has no GL context until the browser gives it back. One frame
// runs now: it delivers the pause and lets the engine's GL objects go (a lost
// context ignores the calls). No frame runs after it until the context is
// back, so the run holds still where it was, as on a hidden page.
void LoseGraphics() {
    BrowserLoop& loop = Loop();
    if (!loop.page || loop.page->graphicsLost()) return;
    if (loop.page->SetGraphicsLost(true)) PersistNow();
}

void AnimationFrame(void*) {
    BrowserLoop& loop = Loop();
    if (!loop.running) return;
    // A context can be lost before its event arrives; no frame draws into it.
    if (loop.page && !loop.page->graphicsLost() && loop.context &&
        emscripten_is_webgl_context_lost(loop.context))
        LoseGraphics();
    // Nothing runs behind the lost context or the turn-your-phone screen.
    if (loop.page && (loop.page->graphicsLost() || loop.page->turnedAway())) return;
    RunOneFrame();
}

EM_BOOL ContextLost(int, const void*, void*) {
    LoseGraphics();
    return EM_TRUE;  // prevents the default, which would never give the context back
}

// The same context object, with none of its objects: the next frame resumes
// the run and the engine makes its GL objects again.
EM_BOOL ContextRestored(int, const void*, void*) {
    BrowserLoop& loop = Loop();
    if (loop.page) loop.page->SetGraphicsLost(false);
    return EM_TRUE;
}

EM_BOOL VisibilityChanged(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    BrowserLoop& loop = Loop();
    if (loop.page && loop.page->SetPageHidden(e->hidden != 0)) PersistNow();
    return EM_FALSE;
}

}  // namespace

void SyncBrowserStorage() {
    haul_page_sync_storage();
}

void ReportFailure(const char* message) {
    haul_page_failed(message);
}

void RunInBrowser(PagePlatform& page, std::function<bool()> frame, std::function<void()> shutdown) {
    BrowserLoop& loop = Loop();
    loop.page = &page;
    loop.frame = std::move(frame);
    loop.shutdown = std::move(shutdown);
    loop.running = true;
    // Replaces SDL's own visibility callback, which only reported window events.
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, &VisibilityChanged);
    haul_page_listen_lifecycle();
    loop.context = emscripten_webgl_get_current_context();
    emscripten_set_webglcontextlost_callback("#canvas", nullptr, EM_FALSE, &ContextLost);
    emscripten_set_webglcontextrestored_callback("#canvas", nullptr, EM_FALSE, &ContextRestored);
    EmscriptenVisibilityChangeEvent now{};
    if (emscripten_get_visibility_status(&now) == EMSCRIPTEN_RESULT_SUCCESS && now.hidden)
        page.SetPageHidden(true);
    // 0 frames per second: the browser's animation frame sets the pace.
    emscripten_set_main_loop_arg(&AnimationFrame, nullptr, 0, EM_FALSE);
}

}  // namespace haul

extern "C" {

EMSCRIPTEN_KEEPALIVE void haul_browser_page_hide() {
    haul::BrowserLoop& loop = haul::Loop();
    if (loop.page && loop.page->PageHide()) haul::PersistNow();
}

// The page shows its turn-your-phone screen (1) or the game again (0). One
// frame delivers the pause at once; then the run holds still, as it does
// behind a lost context, until the phone is upright.
EMSCRIPTEN_KEEPALIVE void haul_browser_set_turned_away(int turned) {
    haul::BrowserLoop& loop = haul::Loop();
    if (!loop.page || loop.page->turnedAway() == (turned != 0)) return;
    loop.page->SetTurnedAway(turned != 0);
    if (turned && !loop.page->graphicsLost()) haul::RunOneFrame();
}

EMSCRIPTEN_KEEPALIVE void haul_browser_page_show() {
    haul::BrowserLoop& loop = haul::Loop();
    if (loop.page) loop.page->PageShow();
}
}
