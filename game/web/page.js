// The page around the game: checks that the browser can draw it, shows the
// loading progress until the first frame, shows a clear message when the game
// cannot start or stops, or when the browser took its graphics away and does
// not give them back; shows the turn-your-phone screen on a phone held
// sideways; once the game runs, keeps it for offline play (sw.js) and asks
// the browser to keep its saved progress; and keeps a few figures and
// read-only views of the game for whoever tests the page (window.haul).
"use strict";

(function () {
  // The build's files, by the content-digest names scripts/make-web-site gave them.
  var files = document.currentScript.dataset;
  var pageScript = document.currentScript.getAttribute("src");
  // A worker of an earlier visit serves this page.
  var controlledAtLoad = !!(navigator.serviceWorker && navigator.serviceWorker.controller);
  var loading = document.getElementById("loading");
  var fill = document.getElementById("loading-fill");
  var text = document.getElementById("loading-text");
  var canvas = document.getElementById("canvas");

  var haul = {
    build: files.build,
    firstFrameMs: null,   // from navigation start to the first frame shown
    frames: 0,
    frameMs: [],          // the cost of each recent frame, in milliseconds
    failed: null,
    graphicsLost: false,  // the canvas's WebGL context is lost
    lostShown: false,     // ... and the page says so
    // How long the page, while shown, waits for the browser to give a lost
    // context back before it says the game cannot go on.
    restoreWaitMs: 10000,
    summary: function () {
      if (!window.Module || !Module._haul_web_summary) return null;
      return JSON.parse(Module.UTF8ToString(Module._haul_web_summary()));
    },
    // Screen points for a finger: the named UI object ("ItemButton#0"), in
    // the loading scene the item's spawn point and the drag surface over the
    // world point (x, z), and where the world point (x, y, z) is drawn.
    locate: function (uiName, x, z, y) {
      if (!window.Module || !Module._haul_web_locate) return null;
      var bytes = Module.lengthBytesUTF8(uiName) + 1;
      var at = Module._malloc(bytes);
      Module.stringToUTF8(uiName, at, bytes);
      try {
        return JSON.parse(Module.UTF8ToString(Module._haul_web_locate(at, x || 0, z || 0, y || 0)));
      } finally {
        Module._free(at);
      }
    },
    // Every button and text on the screen, in drawing-buffer pixels.
    ui: function () {
      if (!window.Module || !Module._haul_web_ui_controls) return null;
      return JSON.parse(Module.UTF8ToString(Module._haul_web_ui_controls()));
    },
    storageWrites: function () {
      return window.Module ? Module.haulStorageWrites || 0 : 0;
    },
    persisted: null,      // the browser's answer to the persistent-storage request
    turnedAway: false,    // the turn-your-phone screen is shown
    installHintShown: false,
    worker: null,         // the service worker's registration, once made
  };
  window.haul = haul;

  function progress(fraction, label) {
    fill.style.width = Math.round(Math.max(0, Math.min(1, fraction)) * 100) + "%";
    if (label) text.textContent = label;
  }

  function fail(message) {
    haul.failed = message;
    if (haul.frames > 0) document.getElementById("problem-title").textContent = "Haul has stopped";
    loading.classList.add("done");
    document.getElementById("problem-text").textContent = message;
    document.getElementById("problem").hidden = false;
  }

  // A phone's browser may take the canvas's WebGL context away (memory
  // pressure in the background, a GPU reset). The game holds still and asks
  // for it back (engine/platform/web/browser); the page waits a while, only
  // counting the time it is shown, then says so instead of showing a frozen
  // picture. A context given back later still takes the game on.
  var problem = document.getElementById("problem");
  var problemTitle = document.getElementById("problem-title");
  var startTitle = problemTitle.textContent;
  var restoreTimer = null;
  function waitForRestore() {
    clearTimeout(restoreTimer);
    restoreTimer = null;
    if (haul.graphicsLost && !haul.lostShown && !document.hidden)
      restoreTimer = setTimeout(showLost, haul.restoreWaitMs);
  }
  function showLost() {
    if (!haul.graphicsLost || haul.failed) return;
    haul.lostShown = true;
    problemTitle.textContent = "Haul has lost its graphics";
    document.getElementById("problem-text").textContent =
      "The browser took the game's graphics away and has not given them back. " +
      "Reload the page to play on; your saved progress is kept.";
    problem.hidden = false;
  }
  canvas.addEventListener("webglcontextlost", function () {
    haul.graphicsLost = true;
    waitForRestore();
  });
  canvas.addEventListener("webglcontextrestored", function () {
    haul.graphicsLost = false;
    clearTimeout(restoreTimer);
    restoreTimer = null;
    if (haul.lostShown && !haul.failed) {
      problem.hidden = true;
      problemTitle.textContent = startTitle;
    }
    haul.lostShown = false;
  });
  document.addEventListener("visibilitychange", waitForRestore);

  // The game draws with WebGL 2; say so plainly where there is none.
  var probe = document.createElement("canvas").getContext("webgl2");
  if (!probe) {
    fail("This browser cannot show WebGL 2 graphics, which the game needs. " +
         "Try a current version of Chrome, Firefox, Safari or Edge, and check " +
         "that hardware acceleration is not switched off.");
    return;
  }
  var lose = probe.getExtension("WEBGL_lose_context");
  if (lose) lose.loseContext();

  // The game's log: information lines are for whoever debugs the page, not
  // warnings; its errors stay errors.
  function logLine(line) {
    if (/^\[error\]/.test(line)) console.error(line);
    else if (/^\[info\]/.test(line)) console.debug(line);
    else console.warn(line);
  }

  // A long press on the game is a held finger, not a call for a menu.
  canvas.addEventListener("contextmenu", function (e) { e.preventDefault(); });

  window.Module = {
    canvas: canvas,
    locateFile: function (name) {
      if (name === "haul.wasm") return files.wasm;
      if (name === "haul.data") return files.data;
      return name;
    },
    print: function (line) { console.debug(line); },
    printErr: logLine,
    monitorRunDependencies: function (left) {
      if (left === 0) progress(0.95, "Starting…");
    },
    onHaulFrame: function (frame, ms) {
      haul.frames = frame + 1;
      haul.frameMs.push(ms);
      if (haul.frameMs.length > 1200) haul.frameMs.shift();
      if (frame === 0) {
        haul.firstFrameMs = performance.now();
        progress(1);
        loading.classList.add("done");
        started();
      }
    },
    onHaulFinish: finished,
    onHaulError: fail,
    onAbort: function (what) { fail("The game stopped: " + what); },
  };
  window.addEventListener("error", function (e) {
    if (haul.frames === 0 && !haul.failed) fail("The game could not load: " + e.message);
  });

  // A line in the game's own log (and so in the console's debug lines).
  function gameLog(line) {
    if (!Module._haul_web_log) return;
    var bytes = Module.lengthBytesUTF8(line) + 1;
    var at = Module._malloc(bytes);
    Module.stringToUTF8(line, at, bytes);
    Module._haul_web_log(at);
    Module._free(at);
  }

  // A phone held sideways gets the turn-your-phone screen, and the game holds
  // still behind it. The rule: a touch-first screen (coarse pointer) wider
  // than tall and less than 600 CSS px high, which is a phone; a tablet or a
  // desktop shows the portrait game in the middle at full height.
  var sideways = window.matchMedia("(orientation: landscape) and (pointer: coarse) and (max-height: 599px)");
  function applyTurn() {
    haul.turnedAway = sideways.matches;
    document.body.classList.toggle("turned", sideways.matches);
    if (window.Module && Module._haul_browser_set_turned_away)
      Module._haul_browser_set_turned_away(sideways.matches ? 1 : 0);
  }
  if (sideways.addEventListener) sideways.addEventListener("change", applyTurn);
  else sideways.addListener(applyTurn);
  applyTurn();

  function standalone() {
    return window.matchMedia("(display-mode: standalone)").matches ||
      window.matchMedia("(display-mode: fullscreen)").matches || navigator.standalone === true;
  }

  // Once the game runs: keep the build for offline play, and ask the browser
  // not to clear the saved progress when it runs short of space.
  function started() {
    applyTurn();
    if ("serviceWorker" in navigator && window.isSecureContext) {
      keepPageFiles();
      Promise.all(copies).then(function () {
        // The worker's script goes through the HTTP cache: its ETag makes
        // an unchanged one a "304 Not Modified" (the server sends it no-cache).
        return navigator.serviceWorker.register("sw.js", { updateViaCache: "all" });
      }).then(function (registration) {
        haul.worker = registration;
        // Each later start looks for a newer build; it takes over at the next
        // start. A first visit's registration has just fetched the script.
        if (!controlledAtLoad) return;
        registration.update().catch(function (e) {
          console.debug("haul: no update check this time:", e);
        });
      }, function (e) {
        console.error("haul: the game cannot be kept for offline play:", e);
      });
    }
    if (navigator.storage && navigator.storage.persist) {
      navigator.storage.persist().then(function (granted) {
        haul.persisted = granted;
        gameLog("persistent storage " + (granted ? "granted" : "not granted") +
          (standalone() ? " (installed app)" : " (browser tab)"));
      }, function (e) {
        haul.persisted = false;
        gameLog("persistent storage request failed: " + e);
      });
    } else {
      haul.persisted = false;
      gameLog("persistent storage: this browser cannot be asked");
    }
  }

  // After the first finish, a tab (not an installed app) says once that the
  // home screen keeps the progress: Safari on iOS deletes a site's saved data
  // after seven days without a visit unless the site is on the home screen.
  var hintKey = "haul.installHintShown";
  function finished() {
    if (standalone()) return;
    try {
      if (localStorage.getItem(hintKey)) return;
      localStorage.setItem(hintKey, "1");
    } catch (e) {
      return; // no storage to remember it in: better never than every time
    }
    var ios = /iP(hone|ad|od)/.test(navigator.userAgent) ||
      (navigator.platform === "MacIntel" && navigator.maxTouchPoints > 1);
    document.getElementById("install-hint-text").textContent = ios ?
      "Keep your progress: tap Share, then \u201cAdd to Home Screen\u201d. Safari clears a website\u2019s saved game after a week without a visit." :
      "Keep your progress: add Haul to your home screen from the browser\u2019s menu (\u201cInstall app\u201d or \u201cAdd to Home screen\u201d). It then plays offline too.";
    document.getElementById("install-hint").hidden = false;
    haul.installHintShown = true;
  }
  document.getElementById("install-hint-close").addEventListener("click", function () {
    document.getElementById("install-hint").hidden = true;
  });

  // The three files of the program are fetched at once, by the page: each
  // response is also put into this build's cache (a copy), so the service
  // worker, set up after the first frame, finds them kept and downloads
  // nothing again. A page the worker already serves takes them from there.
  var keep = window.caches && window.isSecureContext && !(navigator.serviceWorker && navigator.serviceWorker.controller) ?
    caches.open("haul-" + files.build).catch(function () { return null; }) : null;
  var arrived = 0;
  var copies = [];  // the puts into the cache, which the worker waits for
  function fetchKept(name) {
    return fetch(name).then(function (response) {
      if (!response.ok) throw new Error(name + ": " + response.status);
      if (keep) {
        var copy = response.clone();
        copies.push(keep.then(function (cache) { return cache && cache.put(name, copy); }).catch(function () {}));
      }
      return response;
    }).then(function (response) {
      arrived++;
      progress(0.1 + 0.25 * arrived, arrived < 3 ? "Loading the truck and its cargo…" : "Starting…");
      return response;
    });
  }
  // The page's own files came with it: on a first visit they are copied
  // into the build's cache from the browser's HTTP cache, not downloaded
  // again by the worker. A digest-named file's content is its name's; the
  // page is kept only if it is this build's (else the worker fetches it).
  var ownFiles = [pageScript, document.querySelector('link[rel="stylesheet"]').getAttribute("href"),
    document.querySelector('link[rel="icon"]').getAttribute("href")];
  function keepPageFiles() {
    if (!keep) return;
    ownFiles.concat(["./"]).forEach(function (name) {
      copies.push(fetch(name, { cache: "force-cache" }).then(function (response) {
        if (!response.ok) return;
        if (name !== "./") return keep.then(function (cache) { return cache && cache.put(name, response); });
        return response.clone().text().then(function (page) {
          if (page.indexOf('data-build="' + files.build + '"') < 0) return;
          return keep.then(function (cache) { return cache && cache.put(name, response); });
        });
      }).catch(function () {}));
    });
  }
  function cannotDownload() {
    fail("The game's files could not be downloaded. Check the connection and reload the page.");
  }
  progress(0.05, "Loading…");
  var wasm = fetchKept(files.wasm);
  var data = fetchKept(files.data).then(function (r) { return r.arrayBuffer(); });
  var program = fetchKept(files.program).then(function (r) { return r.text(); });
  wasm.catch(cannotDownload);
  Promise.all([program, data]).then(function (both) {
    Module.getPreloadedPackage = function () { return both[1]; };
    Module.instantiateWasm = function (imports, done) {
      wasm.then(function (response) {
        return WebAssembly.instantiateStreaming ?
          WebAssembly.instantiateStreaming(response, imports) :
          response.arrayBuffer().then(function (bytes) { return WebAssembly.instantiate(bytes, imports); });
      }).then(function (result) {
        done(result.instance, result.module);
      }, function (e) {
        fail("The game could not start: " + e);
      });
      return {};
    };
    var script = document.createElement("script");
    script.text = both[0] + "\n//# sourceURL=" + files.program;
    document.body.appendChild(script);
  }, cannotDownload);
})();
