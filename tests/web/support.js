// What the browser tests share: the repository and the web build's site, the
// project's server started on a free port, headless Chromium from the PATH
// (Debian's package), and a player's fingers on the game's page.
"use strict";

const assert = require("node:assert/strict");
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { chromium } = require("playwright-core");

const root = path.resolve(__dirname, "../..");
// HAUL_WEB_SITE names another build's site (to compare builds).
const site = process.env.HAUL_WEB_SITE || path.join(root, "build/web/site");

function findOnPath(names) {
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of names) {
      const file = path.join(dir, name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch {
        // not here
      }
    }
  }
  return null;
}

const chromiumPath = () => findOnPath(["chromium", "chromium-browser"]);

// The project's server on `dir`; with `log`, it writes a line for each
// answer there (what a visit downloads). Resolves to { child, url }.
function startServer(dir = site, log = null) {
  return new Promise((resolve, reject) => {
    const env = { ...process.env, HAUL_SERVE_QUIET: "1" };
    if (log) env.HAUL_SERVE_LOG = log;
    const child = spawn("python3", [path.join(root, "scripts/web-server.py"), dir, "--port", "0"], {
      env,
      stdio: ["ignore", "pipe", "inherit"],
    });
    let out = "";
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const m = /serving (http:\/\/\S+)/.exec(out);
      if (m) resolve({ child, url: m[1] });
    });
    child.on("exit", (code) => reject(new Error(`the web server stopped (${code}): ${out}`)));
  });
}

// Headless Chromium; `args` are added to the command line. Its sandbox
// cannot start as root (CI runs as root).
async function launchChromium(args = []) {
  const executablePath = chromiumPath();
  if (!executablePath) throw new Error("no chromium on PATH: run scripts/install-web-deps");
  const asRoot = typeof process.getuid === "function" && process.getuid() === 0;
  return chromium.launch({ executablePath, args: (asRoot ? ["--no-sandbox"] : []).concat(args) });
}

// Software rendering of a 1170x2532 canvas on a small machine can show only
// a frame or two a second: waits are generous, and counted in frames.
const patience = 90000;

const summary = (page) => page.evaluate(() => window.haul.summary());

// Waits until the game's summary satisfies `check`; returns that summary.
async function summaryWhen(page, check, what) {
  const deadline = Date.now() + patience;
  let last;
  while (Date.now() < deadline) {
    last = await summary(page);
    if (check(last)) return last;
    await page.waitForTimeout(50);
  }
  assert.fail(`${what}; the game's summary stayed ${JSON.stringify(last)}`);
}

// Waits for `n` more frames of the game.
async function frames(page, n) {
  const start = await page.evaluate(() => window.haul.frames);
  await page.waitForFunction((until) => window.haul.frames >= until, start + n, { timeout: patience });
}

// Drawing-buffer pixels of the canvas as CSS pixels of the page.
async function cssPoint(page, p) {
  return page.evaluate(([x, y]) => {
    const canvas = document.getElementById("canvas");
    const box = canvas.getBoundingClientRect();
    return { x: box.left + (x * box.width) / canvas.width, y: box.top + (y * box.height) / canvas.height };
  }, p);
}

// One finger through the browser's own touch events.
async function finger(cdp, type, point) {
  await cdp.send("Input.dispatchTouchEvent", {
    type,
    touchPoints: type === "touchEnd" ? [] : [{ x: point.x, y: point.y, id: 1, radiusX: 4, radiusY: 4 }],
  });
}

// A finger taps the first item button, then drags the spawned item from
// where it is drawn to over the world point `over` on the bed and lets go;
// `cargo` is the size of the cargo list once the item is spawned. With
// `aim` a screen point [x, y] (drawing-buffer pixels) the finger ends there
// instead, as a player's eye would aim it.
async function dropItemOnBed(page, cdp, over, cargo, aim = "over") {
  // The item row slides back into view after a drop; on a slow software
  // renderer that takes many wall-clock seconds, so the button is located
  // once it has stopped moving.
  const locate = () =>
    page.evaluate(([x, z, y]) => window.haul.locate("ItemButton#0", x, z, y), [over.x, over.z, over.y || 0]);
  let spots = await locate();
  const deadline = Date.now() + patience;
  while (Date.now() < deadline) {
    await frames(page, 5);
    const again = await locate();
    const still = JSON.stringify(again.ui) === JSON.stringify(spots.ui);
    spots = again;
    if (still && spots.ui) break;
  }
  if (Array.isArray(aim)) spots.aim = aim;
  else spots.aim = spots[aim];
  assert.ok(spots.ui && spots.spawn && spots.aim, `screen points missing: ${JSON.stringify(spots)}`);
  const button = await cssPoint(page, spots.ui);
  await finger(cdp, "touchStart", button);
  await frames(page, 2);
  await finger(cdp, "touchEnd", button);
  await summaryWhen(page, (s) => s.cargo === cargo, "the tapped button spawned no item");

  // The item follows the finger's displacement over the drag surface.
  const from = await cssPoint(page, spots.spawn);
  const to = await cssPoint(page, spots.aim);
  await finger(cdp, "touchStart", from);
  await frames(page, 2);
  for (let step = 1; step <= 8; step++) {
    const t = step / 8;
    await finger(cdp, "touchMove", { x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t });
    await frames(page, 1);
  }
  await frames(page, 2);
  await finger(cdp, "touchEnd", to);
}

// Drops items across the bed until the meter reaches the target and the
// start button shows; five items of at least 100 always reach 500.
async function loadToTarget(page, cdp) {
  const spots = [
    { x: -0.45, z: -1.75 },
    { x: 0.45, z: -1.75 },
    { x: -0.45, z: -0.5 },
    { x: 0.45, z: -0.5 },
    { x: 0, z: 0.35 },
  ];
  let loaded = await summary(page);
  for (const [i, over] of spots.entries()) {
    if (loaded.meter >= 500) break;
    const before = loaded.meter;
    await dropItemOnBed(page, cdp, over, i + 1);
    loaded = await summaryWhen(page, (s) => s.meter > before, "the drop did not raise the meter");
  }
  // The button shows once the meter's count reaches the target.
  loaded = await summaryWhen(page, (s) => s.meterShown, `no start button at ${loaded.meter}`);
  assert.equal(loaded.lost, 0);
  return loaded;
}

async function pressStartDrive(page, cdp) {
  const start = await page.evaluate(() => window.haul.locate("StartDriveButton", 0, 0));
  assert.ok(start.ui, "no start button on the screen");
  const button = await cssPoint(page, start.ui);
  await finger(cdp, "touchStart", button);
  await frames(page, 2);
  await finger(cdp, "touchEnd", button);
}

module.exports = {
  root,
  site,
  patience,
  findOnPath,
  chromiumPath,
  startServer,
  launchChromium,
  summary,
  summaryWhen,
  frames,
  cssPoint,
  finger,
  dropItemOnBed,
  loadToTarget,
  pressStartDrive,
};

