#pragma once
// The browser side of the web build: the page's animation frames drive the
// program, the page's lifecycle pauses and resumes it, and a folder of files
// outlives the page in the browser's storage. Emscripten only.
#include <functional>

#include "engine/platform/web/PagePlatform.h"

namespace haul {

// The folder whose files outlive the page (the preference store, the log, the
// outbox). It is backed by the browser's IndexedDB and filled from it before
// main runs (engine/platform/web/Storage.js).
inline constexpr const char* kPersistentFolder = "/data";

// Starts writing the persistent folder to IndexedDB and returns at once; a
// call while a write is under way asks for one more write after it.
void SyncBrowserStorage();

// Hands the program to the browser: `frame` runs once per animation frame
// until it returns false, then `shutdown` runs. Page events reach `page`;
// when the page is hidden or left, one frame runs at once (the browser may
// run no more: the pause must reach the app now) and the persistent folder
// is written out. When the canvas's GL context is lost, the page platform
// is told (no graphics, paused), one frame delivers that at once, and no
// frame runs until the browser gives the context back; then the frames go
// on. Returns at once; the browser calls back from then on.
void RunInBrowser(PagePlatform& page, std::function<bool()> frame, std::function<void()> shutdown);

// Tells the page the game cannot start or go on, with the reason (shown to the player).
void ReportFailure(const char* message);

}  // namespace haul
