// The page around the game: checks that the browser can draw it, shows the
// loading progress until the first frame, shows a clear message when the game
// cannot start or stops, or when the browser took its graphics away and does
// not give them back, and keeps a few figures and read-only views of the
// game for whoever tests the page (window.haul).
"use strict";

(function () {
  var loading = document.getElementById("loading");
  var fill = document.getElementById("loading-fill");
  var text = document.getElementById("loading-text");
  var canvas = document.getElementById("canvas");

  var haul = {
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
    // Screen points for a finger: the named UI object ("ItemButton#0"), and
    // in the loading scene the item's spawn point and the drag surface over
    // the world point (x, z).
    locate: function (uiName, x, z) {
      if (!window.Module || !Module._haul_web_locate) return null;
      var bytes = Module.lengthBytesUTF8(uiName) + 1;
      var at = Module._malloc(bytes);
      Module.stringToUTF8(uiName, at, bytes);
      try {
        return JSON.parse(Module.UTF8ToString(Module._haul_web_locate(at, x || 0, z || 0)));
      } finally {
        Module._free(at);
      }
    },
    storageWrites: function () {
      return window.Module ? Module.haulStorageWrites || 0 : 0;
    },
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

  window.Module = {
    canvas: canvas,
    print: function (line) { console.log(line); },
    printErr: function (line) { console.warn(line); },
    // Emscripten reports the download of the packaged assets as
    // "Downloading data... (loaded/total)".
    setStatus: function (status) {
      var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(status || "");
      if (m) progress(0.1 + 0.8 * Number(m[1]) / Number(m[2]), "Loading the truck and its cargo…");
    },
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
      }
    },
    onHaulError: fail,
    onAbort: function (what) { fail("The game stopped: " + what); },
  };
  window.addEventListener("error", function (e) {
    if (haul.frames === 0 && !haul.failed) fail("The game could not load: " + e.message);
  });

  progress(0.05, "Loading…");
  var script = document.createElement("script");
  script.src = "haul.js";
  script.async = true;
  script.onerror = function () { fail("The game's files could not be downloaded."); };
  document.body.appendChild(script);
})();
