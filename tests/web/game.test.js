// Plays the web build in headless Chromium with a touch-screen phone profile:
// the first frame, a finger loading an item onto the truck, pause and resume
// with the page's visibility, a WebGL context lost and given back, and the
// saved money across a reload.
// Run by scripts/test (node --test tests/web); needs scripts/build web.
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const zlib = require("node:zlib");
const { decodePng } = require("./png");
const {
  root,
  site,
  patience,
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
} = require("./support");

const figuresFile = path.join(path.dirname(site), "figures.json");
// To compare builds' frame costs (docs/PERFORMANCE.md): seconds each cost is
// measured over, and a CPU slowdown (Chromium's throttling) that magnifies it.
const measureSeconds = Number(process.env.HAUL_WEB_MEASURE_SECONDS || 3);
const cpuSlowdown = Number(process.env.HAUL_WEB_CPU_SLOWDOWN || 1);

// A 6.1-inch phone held upright.
const phone = {
  viewport: { width: 390, height: 844 },
  deviceScaleFactor: 3,
  hasTouch: true,
  isMobile: true,
};

let server;
let address;
let browser;
const figures = { firstFrameMs: [], frameMs: null, drivingFrameMs: null, download: null };

// The site's files by their plain names ("haul.wasm") and the build's name,
// as scripts/make-web-site wrote them beside the site.
let siteFiles;

before(async () => {
  const listing = path.join(path.dirname(site), "site-files.json");
  assert.ok(fs.existsSync(listing), `no web build in ${site}: run scripts/build web`);
  siteFiles = JSON.parse(fs.readFileSync(listing, "utf8"));
  ({ child: server, url: address } = await startServer());
  browser = await launchChromium();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
  // Whatever this run measured (a run of some tests writes their figures).
  const measured = Object.values(figures).some((v) => v !== null && !(Array.isArray(v) && v.length === 0));
  if (measured) fs.writeFileSync(figuresFile, JSON.stringify(figures, null, 2) + "\n");
});

// Opens the game and waits for its first frame; the page's problems fail the test.
// Warnings count too: the game's information lines are debug lines. Left
// are the browser's own: about SDL's audio (SDL 2.26 plays through a
// ScriptProcessorNode and has no AudioWorklet path) and the software GL
// driver's notes on how the browser reads the canvas back.
const browserWarning = /ScriptProcessorNode|GL Driver Message/;

async function openGame(context, at = address) {
  const page = await context.newPage();
  if (cpuSlowdown > 1)
    await (await context.newCDPSession(page)).send("Emulation.setCPUThrottlingRate", { rate: cpuSlowdown });
  const problems = [];
  page.on("pageerror", (e) => problems.push(e.message));
  page.on("console", (m) => {
    if (m.type() === "error") problems.push(m.text());
    if (m.type() === "warning" && !browserWarning.test(m.text())) problems.push(`warning: ${m.text()}`);
  });
  await page.goto(at);
  await page.waitForFunction(() => window.haul && (window.haul.frames > 0 || window.haul.failed), null, {
    timeout: patience,
  });
  const failed = await page.evaluate(() => window.haul.failed);
  assert.equal(failed, null, "the page reported a problem");
  page.problems = problems;
  return page;
}

// The canvas as the phone shows it, as RGBA pixels.
async function canvasPixels(page) {
  const png = await page.locator("#canvas").screenshot();
  const image = decodePng(png);
  image.at = (fx, fy) => {
    const x = Math.min(image.width - 1, Math.floor(fx * image.width));
    const y = Math.min(image.height - 1, Math.floor(fy * image.height));
    return image.rgba.subarray((y * image.width + x) * 4, (y * image.width + x) * 4 + 4);
  };
  // The share of pixels in a box (fractions of the size) that pass `test`.
  image.share = (x0, y0, x1, y1, pass) => {
    let n = 0, hits = 0;
    for (let y = Math.floor(y0 * image.height); y < Math.floor(y1 * image.height); y += 2)
      for (let x = Math.floor(x0 * image.width); x < Math.floor(x1 * image.width); x += 2) {
        const i = (y * image.width + x) * 4;
        n++;
        if (pass(image.rgba[i], image.rgba[i + 1], image.rgba[i + 2])) hits++;
      }
    return hits / n;
  };
  return image;
}

// A few seconds of frames: the program's cost per frame, and frames shown.
async function measureFrames(page) {
  const measured = await page.evaluate(async (seconds) => {
    window.haul.frameMs.length = 0;
    const start = performance.now(), n = window.haul.frames;
    await new Promise((r) => setTimeout(r, seconds * 1000));
    return {
      ms: window.haul.frameMs.slice().sort((a, b) => a - b),
      fps: ((window.haul.frames - n) * 1000) / (performance.now() - start),
    };
  }, measureSeconds);
  assert.ok(measured.ms.length > 0, "no frame in three seconds");
  return {
    median: measured.ms[Math.floor(measured.ms.length / 2)],
    mean: measured.ms.reduce((a, b) => a + b, 0) / measured.ms.length,
    frames: measured.ms.length,
    p95: measured.ms[Math.floor(measured.ms.length * 0.95)],
    shownPerSecond: measured.fps,
  };
}

const white = (r, g, b) => r > 230 && g > 230 && b > 230;
const red = (r, g, b) => r > 190 && g < 110 && b < 110;
const bedYellow = (r, g, b) => r > 190 && g > 110 && g < 200 && b < 60;
const grass = (r, g, b) => g > 150 && g > r + 30 && g > b + 60;

test("the first frame fills the phone's screen with the truck and the item buttons", async () => {
  const context = await browser.newContext(phone);
  const page = await openGame(context);
  figures.firstFrameMs.push(await page.evaluate(() => window.haul.firstFrameMs));
  const size = await page.evaluate(() => {
    const c = document.getElementById("canvas");
    return { width: c.width, height: c.height, loading: getComputedStyle(document.getElementById("loading")).display };
  });
  // The drawing buffer is the screen at the phone's pixel density.
  assert.deepEqual([size.width, size.height], [390 * 3, 844 * 3]);
  assert.equal(size.loading, "none", "the loading indicator is still shown");
  const s = await summary(page);
  assert.equal(s.scene, 0);
  assert.equal(s.errors, 0);
  assert.equal(s.meterText, 0);

  const shot = await canvasPixels(page);
  assert.equal(shot.width, 390 * 3);
  // The item buttons: white cards along the bottom.
  assert.ok(shot.share(0, 0.9, 1, 0.985, white) > 0.3, "no row of item buttons at the bottom");
  // The truck: its red cab and yellow bed in the middle of the screen.
  assert.ok(shot.share(0.2, 0.3, 0.8, 0.55, red) > 0.03, "no red truck cab in the middle");
  assert.ok(shot.share(0, 0.4, 0.7, 0.7, bedYellow) > 0.05, "no yellow truck bed in the middle");
  // The meter's white text near the top, and grass at the sides.
  assert.ok(shot.share(0.3, 0.06, 0.7, 0.09, white) > 0.05, "no meter text at the top");
  assert.ok(grass(...shot.at(0.05, 0.2)), "no grass at the top left");
  // A long press asks for no menu over the game.
  const menu = await page.evaluate(() => {
    const e = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    document.getElementById("canvas").dispatchEvent(e);
    return e.defaultPrevented;
  });
  assert.equal(menu, true, "the canvas let the context menu open");
  assert.deepEqual(page.problems, []);
  await context.close();
});

const canvasBuffer = (page) =>
  page.evaluate(() => [document.getElementById("canvas").width, document.getElementById("canvas").height]);
const turnScreen = (page) =>
  page.evaluate(() => {
    const turn = document.getElementById("turn");
    const box = turn.getBoundingClientRect();
    return { shown: getComputedStyle(turn).display !== "none", text: turn.innerText, box: [box.width, box.height] };
  });

test("held sideways, a phone shows the turn-your-phone screen and the game holds still; upright, the same run goes on", async () => {
  const context = await browser.newContext(phone);
  const page = await openGame(context);
  const cdp = await context.newCDPSession(page);
  assert.equal((await turnScreen(page)).shown, false);
  await dropItemOnBed(page, cdp, { x: 0, z: -0.75 }, 1);
  const before = await summaryWhen(page, (s) => s.meter > 0 && s.meterText === s.meter, "the meter did not settle");

  await page.setViewportSize({ width: 844, height: 390 });
  await page.waitForFunction(() => window.haul.turnedAway, null, { timeout: patience });
  const turn = await turnScreen(page);
  assert.equal(turn.shown, true);
  assert.match(turn.text, /Turn your phone/);
  assert.deepEqual(turn.box, [844, 390], "the turn screen covers the page");
  assert.equal((await summary(page)).paused, true);
  const framesHeld = await page.evaluate(() => window.haul.frames);
  await page.waitForTimeout(1000);
  assert.equal(await page.evaluate(() => window.haul.frames), framesHeld, "the game ran behind the turn screen");

  await page.setViewportSize(phone.viewport);
  await frames(page, 3);
  assert.equal((await turnScreen(page)).shown, false);
  assert.deepEqual(await canvasBuffer(page), [390 * 3, 844 * 3]);
  const back = await summary(page);
  assert.equal(back.paused, false);
  // The same run: nothing was reloaded or started over.
  for (const key of ["scene", "meter", "meterText", "cargo", "money", "lost", "errors"])
    assert.equal(back[key], before[key], key);
  assert.deepEqual(page.problems, []);
  await context.close();
});

test("a desktop window and a tablet held sideways show the portrait game in the middle at full height", async () => {
  const screens = [
    { what: "desktop", viewport: { width: 1280, height: 800 }, deviceScaleFactor: 1, hasTouch: false, isMobile: false },
    { what: "tablet", viewport: { width: 1024, height: 768 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true },
  ];
  for (const { what, ...profile } of screens) {
    const context = await browser.newContext(profile);
    const page = await openGame(context);
    await frames(page, 2);
    assert.equal((await turnScreen(page)).shown, false, what);
    const box = await page.evaluate(() => {
      const r = document.getElementById("canvas").getBoundingClientRect();
      return [r.left, r.top, r.width, r.height];
    });
    const { width, height } = profile.viewport;
    const w = (height * 9) / 16;
    assert.ok(
      Math.abs(box[0] - (width - w) / 2) <= 1 && box[1] === 0 && Math.abs(box[2] - w) <= 1 && box[3] === height,
      `${what}: canvas at ${JSON.stringify(box)}`,
    );
    assert.equal((await summary(page)).paused, false, what);
    assert.deepEqual(page.problems, [], what);
    await context.close();
  }
});

// The game's log file in the page's persistent folder.
const gameLog = (page) => page.evaluate(() => window.Module.FS.readFile("/data/haul.log", { encoding: "utf8" }));
const installHint = (page) =>
  page.evaluate(() => {
    const hint = document.getElementById("install-hint");
    const button = document.getElementById("install-hint-close").getBoundingClientRect();
    return { shown: !hint.hidden, text: hint.innerText, button: [button.width, button.height] };
  });

test("the page asks for persistent storage and logs the answer; the install hint shows once on a tab, never when installed", async () => {
  const context = await browser.newContext(phone);
  const page = await openGame(context);
  await page.waitForFunction(() => window.haul.persisted !== null, null, { timeout: patience });
  const persisted = await page.evaluate(() => window.haul.persisted);
  const answer = persisted ? "granted" : "not granted";
  assert.match(await gameLog(page), new RegExp(`page: persistent storage ${answer} \\(browser tab\\)`));

  // The game tells the page of each finish (game/web/Main.cpp, through
  // Module.onHaulFinish); the first one on a tab brings the hint.
  assert.equal((await installHint(page)).shown, false);
  await page.evaluate(() => window.Module.onHaulFinish());
  const hint = await installHint(page);
  assert.equal(hint.shown, true);
  assert.match(hint.text, /home screen/i);
  assert.ok(hint.button[0] >= 44 && hint.button[1] >= 44, `the hint's button is ${hint.button}`);
  await page.tap("#install-hint-close");
  assert.equal((await installHint(page)).shown, false, "the hint stays after a tap on OK");
  await page.evaluate(() => window.Module.onHaulFinish());
  assert.equal((await installHint(page)).shown, false, "the hint came again");
  await page.reload();
  await page.waitForFunction(() => window.haul && window.haul.frames > 0, null, { timeout: patience });
  await page.evaluate(() => window.Module.onHaulFinish());
  assert.equal((await installHint(page)).shown, false, "the hint came again after a reload");
  await context.close();

  // Started from the home screen (Safari's navigator.standalone): no hint.
  const installed = await browser.newContext(phone);
  await installed.addInitScript(() => Object.defineProperty(navigator, "standalone", { get: () => true }));
  const app = await openGame(installed);
  await app.waitForFunction(() => window.haul.persisted !== null, null, { timeout: patience });
  assert.match(await gameLog(app), /page: persistent storage (granted|not granted) \(installed app\)/);
  await app.evaluate(() => window.Module.onHaulFinish());
  assert.equal((await installHint(app)).shown, false, "an installed app was told to install");
  assert.deepEqual(app.problems, []);
  await installed.close();
});

test("a finger taps an item button, drags the item over the truck and lets go: the meter rises", async () => {
  const context = await browser.newContext(phone);
  const page = await openGame(context);
  const cdp = await context.newCDPSession(page);
  // The browser must not turn the touches into mouse presses as well: the
  // game would see its primary touch twice.
  await page.evaluate(() => {
    window.mousePresses = 0;
    document.getElementById("canvas").addEventListener("mousedown", () => window.mousePresses++);
  });
  assert.equal((await summary(page)).meterText, 0);
  await dropItemOnBed(page, cdp, { x: 0, z: -0.75 }, 1);

  // The meter's true total jumps to the price; its text counts up to it.
  const placed = await summaryWhen(page, (s) => s.meterText > 0, "the meter's text did not change");
  assert.ok(placed.meter >= 100 && placed.meter % 10 === 0, `price ${placed.meter}`);
  assert.ok(placed.meterText <= placed.meter && placed.meterText % 10 === 0, `text ${placed.meterText}`);
  assert.equal(placed.cargo, 1, "one tap, one item: a touch was seen twice");
  assert.equal(await page.evaluate(() => window.mousePresses), 0, "touches also pressed the mouse");
  assert.equal(placed.lost, 0);
  assert.equal(placed.errors, 0);

  // The cost of a frame with the item on the truck, for docs/PERFORMANCE.md.
  figures.frameMs = await measureFrames(page);
  assert.deepEqual(page.problems, []);
  await context.close();
});

// Every button on the screen at least 44 CSS px each way (a fingertip) and
// every text's em at least 12 CSS px; returns what was measured.
async function holdsTheSizeRules(page, where) {
  const { controls, scale } = await page.evaluate(() => {
    const canvas = document.getElementById("canvas");
    return { controls: window.haul.ui(), scale: canvas.width / canvas.getBoundingClientRect().width };
  });
  assert.ok(controls.some((c) => c.kind === "button"), `${where}: no button on the screen`);
  assert.ok(controls.some((c) => c.kind === "text"), `${where}: no text on the screen`);
  for (const c of controls) {
    const [w, h] = [c.rect[2] / scale, c.rect[3] / scale];
    if (c.kind === "button")
      assert.ok(w >= 44 && h >= 44, `${where}: the button ${c.name} is ${w.toFixed(1)} x ${h.toFixed(1)} CSS px`);
    else assert.ok(c.px / scale >= 12, `${where}: the text "${c.text}" is ${(c.px / scale).toFixed(1)} CSS px`);
  }
  return controls;
}

test("on 320x568, 360x640 and 390x844 phones every button takes a fingertip and every text is 12 px or more", async () => {
  const phones = [
    { viewport: { width: 320, height: 568 }, deviceScaleFactor: 2 },
    { viewport: { width: 360, height: 640 }, deviceScaleFactor: 3 },
    { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3 },
  ];
  for (const profile of phones) {
    const where = `${profile.viewport.width}x${profile.viewport.height}`;
    const context = await browser.newContext({ ...phone, ...profile });
    const page = await openGame(context);
    const cdp = await context.newCDPSession(page);
    await frames(page, 3);
    const loading = await holdsTheSizeRules(page, `${where}, loading`);
    assert.equal(loading.filter((c) => c.name === "ItemButton").length, 6, `${where}: six item buttons`);
    assert.ok(loading.some((c) => c.name === "SoundButton"), `${where}: no sound button`);
    await loadToTarget(page, cdp);
    const ready = await holdsTheSizeRules(page, `${where}, loaded`);
    assert.ok(ready.some((c) => c.name === "StartDriveButton"), `${where}: no start button measured`);
    await pressStartDrive(page, cdp);
    await summaryWhen(page, (s) => s.driveState === 1, `${where}: the drive did not start`);
    const drive = await holdsTheSizeRules(page, `${where}, driving`);
    assert.ok(drive.some((c) => c.name === "GearLever"), `${where}: no gear lever measured`);
    await reopen(page, "?scene=1");
    const shop = await holdsTheSizeRules(page, `${where}, shop`);
    for (const name of ["UpgradeButton", "NextGameButton", "SoundButton"])
      assert.ok(shop.some((c) => c.name === name), `${where}: no ${name} in the shop`);
    assert.deepEqual(page.problems, [], where);
    await context.close();
  }
});

// The inside of the truck's bed as scene 0 places it: the floor's top
// between the rails, the tailgate and the front wall, in world units (the
// parts are the truck's looks, which the driving truck is made from).
function bedInside() {
  const read = (file) => JSON.parse(fs.readFileSync(path.join(root, "assets", file), "utf8"));
  const truck = read("templates/truck/truck_looks.json").object;
  const at = read("scenes/loading_and_driving.json").objects.find((o) => o.name === "Truck").position;
  const face = (name, axis, side) => {
    const part = truck.children.find((c) => c.name === name);
    return at[axis] + part.position[axis] + side * 0.5 * part.scale[axis];
  };
  return {
    top: face("BedFloor", 1, +1),
    minX: face("RailRight", 0, +1),
    maxX: face("RailLeft", 0, -1),
    minZ: face("Tailgate", 2, +1),
    maxZ: face("BedFront", 2, -1),
  };
}

test("a finger that ends where the bed is drawn lands the item aboard, on three phones", async () => {
  // Points of the bed floor as drawn, (u, v) across the screen quad its
  // corners are drawn at (u from the right rail to the left one, v from the
  // tailgate to the front wall): a tenth in from the near rim and the far
  // one, from each side, and the middle. Items dropped together on one page
  // lie apart; each group starts on a fresh page.
  const groups = [
    [{ u: 0.5, v: 0.1, at: "near rim" }, { u: 0.5, v: 0.9, at: "far rim" }],
    [{ u: 0.1, v: 0.5, at: "right side" }],
    [{ u: 0.9, v: 0.5, at: "left side" }],
    [{ u: 0.5, v: 0.5, at: "middle" }],
  ];
  const bed = bedInside();
  const phones = [
    { viewport: { width: 320, height: 568 }, deviceScaleFactor: 2 },
    { viewport: { width: 360, height: 640 }, deviceScaleFactor: 3 },
    { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3 },
  ];
  for (const profile of phones) {
    const where = `${profile.viewport.width}x${profile.viewport.height}`;
    const context = await browser.newContext({ ...phone, ...profile });
    const page = await openGame(context);
    const cdp = await context.newCDPSession(page);
    const drawn = (x, z) =>
      page.evaluate(([x, z, y]) => window.haul.locate("", x, z, y).drawn, [x, z, bed.top]);
    const corners = {
      backRight: await drawn(bed.minX, bed.minZ),
      backLeft: await drawn(bed.maxX, bed.minZ),
      frontRight: await drawn(bed.minX, bed.maxZ),
      frontLeft: await drawn(bed.maxX, bed.maxZ),
    };
    const mix = (a, b, t) => [a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t];
    const pointOf = ({ u, v }) =>
      mix(mix(corners.backRight, corners.backLeft, u), mix(corners.frontRight, corners.frontLeft, u), v);
    for (const [g, group] of groups.entries()) {
      if (g > 0) await reopen(page, "");
      let placed = await summary(page);
      for (const [i, spot] of group.entries()) {
        const before = placed.meter;
        await dropItemOnBed(page, cdp, { x: 0, z: 0 }, i + 1, pointOf(spot));
        placed = await summaryWhen(page, (s) => s.meter > before, `${where}: the item aimed at the ${spot.at} did not land`);
      }
      await frames(page, 60);
      const settled = await summary(page);
      assert.equal(settled.lost, 0, `${where}: an item aimed at the ${group.map((s) => s.at).join(" and ")} fell off`);
      assert.equal(settled.cargo, group.length, where);
    }
    assert.deepEqual(page.problems, [], where);
    await context.close();
  }
});

test("loaded to the target, the truck drives off when the start button is pressed", async () => {
  const context = await browser.newContext(phone);
  const page = await openGame(context);
  const cdp = await context.newCDPSession(page);
  await loadToTarget(page, cdp);
  await pressStartDrive(page, cdp);
  const driving = await summaryWhen(page, (s) => s.driveState === 1 && s.speed > 0, "the truck did not drive");
  const from = driving.truck;
  figures.drivingFrameMs = await measureFrames(page);
  const later = await summary(page);
  assert.ok(
    Math.hypot(later.truck[0] - from[0], later.truck[2] - from[2]) > 0.5,
    `the truck stayed at ${JSON.stringify(from)}: ${JSON.stringify(later.truck)}`,
  );
  assert.equal(later.errors, 0);
  assert.deepEqual(page.problems, []);
  await context.close();
});

// Headless Chromium keeps every page visible, so the page's visibility is
// switched the way a phone's browser reports it: document.hidden and a
// visibilitychange event. Everything from the event on is the game's own.
async function setHidden(page, hidden) {
  await page.evaluate((h) => {
    if (h) {
      Object.defineProperty(document, "hidden", { configurable: true, get: () => true });
      Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
    } else {
      delete document.hidden;
      delete document.visibilityState;
    }
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
}

// The outbox's lines (the outside services' calls) as the page holds them.
const outbox = (page) =>
  page.evaluate(() => {
    const FS = window.Module.FS;
    const text = FS.analyzePath("/data/events.jsonl").exists
      ? FS.readFile("/data/events.jsonl", { encoding: "utf8" })
      : "";
    return text.split("\n").filter((line) => line).map((line) => JSON.parse(line));
  });

// The outbox file as the browser's storage holds it: what a reload would find.
const storedOutbox = (page) =>
  page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open("/data");
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const get = open.result.transaction("FILE_DATA").objectStore("FILE_DATA").get("/data/events.jsonl");
          get.onerror = () => reject(get.error);
          get.onsuccess = () => {
            const entry = get.result;
            resolve(entry ? new TextDecoder().decode(entry.contents) : "");
          };
        };
      }),
  );

const activations = (lines) => lines.filter((l) => l.service === "app-events" && l.kind === "activate").length;

test("hiding the page pauses the game and saves; showing it resumes and the outbox shows the activation", async () => {
  const context = await browser.newContext(phone);
  const page = await openGame(context);
  assert.equal((await summary(page)).paused, false);
  // The app-events layer finishes its start-up with an activation.
  await page.waitForFunction(
    () => window.Module.FS.analyzePath("/data/events.jsonl").exists &&
      window.Module.FS.readFile("/data/events.jsonl", { encoding: "utf8" }).includes('"activate"'),
    null,
    { timeout: patience },
  );
  const activeBefore = activations(await outbox(page));
  assert.equal(activeBefore, 1);
  const writesBefore = await page.evaluate(() => window.haul.storageWrites());

  await setHidden(page, true);
  // The pause reaches the game at once, in a frame of its own, and the
  // folder is written out: the outbox is in the browser's storage.
  assert.equal((await summary(page)).paused, true);
  await page.waitForFunction((n) => window.haul.storageWrites() > n, writesBefore, { timeout: patience });
  assert.match(await storedOutbox(page), /"activate"/);
  assert.equal(activations(await outbox(page)), activeBefore, "a pause sent something");

  await setHidden(page, false);
  await frames(page, 3);
  const resumed = await summary(page);
  assert.equal(resumed.paused, false);
  assert.equal(resumed.errors, 0);
  // Resuming activates the app again.
  assert.equal(activations(await outbox(page)), activeBefore + 1);
  assert.deepEqual(page.problems, []);
  await context.close();
});

// The canvas's WebGL context taken away and given back the way a phone's
// browser does it, through the WEBGL_lose_context extension of the game's own
// context (getContext hands back the context the game made).
const loseGraphics = (page) =>
  page.evaluate(() => {
    window.loseContext = document.getElementById("canvas").getContext("webgl2").getExtension("WEBGL_lose_context");
    window.loseContext.loseContext();
  });
const restoreGraphics = (page) => page.evaluate(() => window.loseContext.restoreContext());

test("the browser takes the WebGL context away mid-loading and gives it back: the run goes on where it was", async () => {
  const context = await browser.newContext(phone);
  const page = await openGame(context);
  const cdp = await context.newCDPSession(page);
  await dropItemOnBed(page, cdp, { x: 0, z: -0.75 }, 1);
  const loaded = await summaryWhen(page, (s) => s.meter > 0 && s.meterText === s.meter, "the meter did not settle");

  await loseGraphics(page);
  await page.waitForFunction(() => window.haul.graphicsLost, null, { timeout: patience });
  // The run holds still, paused, and no frame runs into the lost context.
  const held = await summary(page);
  assert.equal(held.paused, true);
  const framesWhileLost = await page.evaluate(() => window.haul.frames);
  await page.waitForTimeout(1500);
  assert.equal(await page.evaluate(() => window.haul.frames), framesWhileLost, "frames ran while the context was lost");
  assert.equal(await page.evaluate(() => document.getElementById("problem").hidden), true);

  await restoreGraphics(page);
  await page.waitForFunction(() => !window.haul.graphicsLost, null, { timeout: patience });
  await frames(page, 5);
  const back = await summary(page);
  assert.equal(back.paused, false);
  assert.equal(back.scene, 0);
  assert.equal(back.meter, loaded.meter);
  assert.equal(back.meterText, loaded.meterText);
  assert.equal(back.cargo, loaded.cargo);
  assert.equal(back.money, loaded.money);
  assert.equal(back.lost, 0);
  assert.equal(back.errors, 0);

  // Drawn again: the truck, the item buttons and the meter's text.
  const shot = await canvasPixels(page);
  assert.ok(shot.share(0, 0.9, 1, 0.985, white) > 0.3, "no row of item buttons at the bottom");
  assert.ok(shot.share(0.2, 0.3, 0.8, 0.55, red) > 0.03, "no red truck cab in the middle");
  assert.ok(shot.share(0, 0.4, 0.7, 0.7, bedYellow) > 0.05, "no yellow truck bed in the middle");
  assert.ok(shot.share(0.3, 0.06, 0.7, 0.09, white) > 0.05, "no meter text at the top");
  assert.ok(grass(...shot.at(0.05, 0.2)), "no grass at the top left");

  // And it plays on: another item goes aboard.
  await dropItemOnBed(page, cdp, { x: 0, z: 0.35 }, 2);
  await summaryWhen(page, (s) => s.meter > loaded.meter, "the meter did not rise after the context came back");
  assert.deepEqual(page.problems, []);
  await context.close();
});

test("a context the browser does not give back gets a plain message; one given back later still plays", async () => {
  const context = await browser.newContext(phone);
  const page = await openGame(context);
  await page.evaluate(() => {
    window.haul.restoreWaitMs = 500;
  });
  await loseGraphics(page);
  await page.waitForFunction(() => window.haul.lostShown, null, { timeout: patience });
  const shown = await page.evaluate(() => ({
    problem: !document.getElementById("problem").hidden,
    title: document.getElementById("problem-title").textContent,
    text: document.getElementById("problem-text").textContent,
  }));
  assert.equal(shown.problem, true);
  assert.match(shown.title, /lost its graphics/);
  assert.match(shown.text, /Reload the page/);

  await restoreGraphics(page);
  await page.waitForFunction(() => !window.haul.graphicsLost, null, { timeout: patience });
  await frames(page, 3);
  assert.equal(await page.evaluate(() => document.getElementById("problem").hidden), true);
  const shot = await canvasPixels(page);
  assert.ok(shot.share(0, 0.4, 0.7, 0.7, bedYellow) > 0.05, "no yellow truck bed in the middle");
  assert.equal((await summary(page)).errors, 0);
  assert.deepEqual(page.problems, []);
  await context.close();
});

// Opens the game at `query` in an open page and waits for its first frame.
async function reopen(page, query) {
  await page.goto(address + query);
  await page.waitForFunction(() => window.haul && (window.haul.frames > 0 || window.haul.failed), null, {
    timeout: patience,
  });
  assert.equal(await page.evaluate(() => window.haul.failed), null);
}

test("a purchase in the shop is saved at once: a reload keeps the money and the upgrade", async () => {
  const context = await browser.newContext(phone);
  const page = await openGame(context);
  assert.equal((await summary(page)).money, 0, "a new browser profile starts with no money");
  // A player who has earned money: the saved game as a finish leaves it,
  // written out by hiding the page (as a phone does when it switches away).
  await page.evaluate(() => {
    window.Module.FS.writeFile("/data/prefs.json", '{"Money": 50000}\n');
  });
  let writes = await page.evaluate(() => window.haul.storageWrites());
  await setHidden(page, true);
  await page.waitForFunction((n) => window.haul.storageWrites() > n, writes, { timeout: patience });

  await reopen(page, "?scene=1");
  figures.firstFrameMs.push(await page.evaluate(() => window.haul.firstFrameMs));
  const before = await summary(page);
  assert.equal(before.scene, 1);
  assert.equal(before.money, 50000);
  assert.equal(before.upg, 0);

  // A finger on the upgrade button; the shop commits Money and Upg together.
  const cdp = await context.newCDPSession(page);
  const spots = await page.evaluate(() => window.haul.locate("UpgradeButton"));
  assert.ok(spots.ui, "no upgrade button on the screen");
  const button = await cssPoint(page, spots.ui);
  writes = await page.evaluate(() => window.haul.storageWrites());
  await finger(cdp, "touchStart", button);
  await frames(page, 2);
  await finger(cdp, "touchEnd", button);
  const bought = await summaryWhen(page, (s) => s.upg === 1, "the tap bought nothing");
  assert.ok(bought.money < 50000, `money after the purchase: ${bought.money}`);
  // The commit itself wrote the storage; no hiding, no closing.
  await page.waitForFunction((n) => window.haul.storageWrites() > n, writes, { timeout: patience });

  await reopen(page, "?scene=1");
  const after = await summary(page);
  assert.equal(after.money, bought.money);
  assert.equal(after.upg, 1);
  assert.equal(after.errors, 0);
  await context.close();
});

test("a browser without WebGL 2 gets a plain message instead of the game", async () => {
  const noWebgl2 = await launchChromium(["--disable-webgl2"]);
  try {
    const page = await (await noWebgl2.newContext(phone)).newPage();
    await page.goto(address);
    await page.waitForFunction(() => window.haul && window.haul.failed, null, { timeout: 15000 });
    const shown = await page.evaluate(() => ({
      problem: !document.getElementById("problem").hidden,
      text: document.getElementById("problem-text").textContent,
      loading: getComputedStyle(document.getElementById("loading")).display,
      game: typeof window.Module,
    }));
    assert.equal(shown.problem, true);
    assert.match(shown.text, /WebGL 2/);
    assert.equal(shown.loading, "none");
    assert.equal(shown.game, "undefined", "the game was loaded anyway");
  } finally {
    await noWebgl2.close();
  }
});

test("the address may name the start scene; one the build lacks is reported on the page", async () => {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  await page.goto(address + "?scene=1");
  await page.waitForFunction(() => window.haul && (window.haul.frames > 0 || window.haul.failed), null, {
    timeout: patience,
  });
  assert.equal((await summary(page)).scene, 1);
  await page.goto(address + "?scene=9");
  await page.waitForFunction(() => window.haul && window.haul.failed, null, { timeout: patience });
  const shown = await page.evaluate(() => ({
    problem: !document.getElementById("problem").hidden,
    text: document.getElementById("problem-text").textContent,
  }));
  assert.equal(shown.problem, true);
  assert.match(shown.text, /--scene 9: the build has \d+ scenes/);
  await context.close();
});

test("the server sends each file with its type, gzipped, with a validator, and nothing outside the site", async () => {
  const types = {
    "": "text/html",
    [siteFiles.files["haul.wasm"]]: "application/wasm",
    [siteFiles.files["haul.js"]]: "text/javascript",
    [siteFiles.files["haul.data"]]: "application/octet-stream",
    [siteFiles.files["page.css"]]: "text/css",
    [siteFiles.files["icon-192.png"]]: "image/png",
    "manifest.webmanifest": "application/manifest+json",
    "sw.js": "text/javascript",
    "favicon.ico": "image/x-icon",
  };
  for (const [name, type] of Object.entries(types)) {
    const response = await fetch(address + name, { headers: { "Accept-Encoding": "gzip" } });
    assert.equal(response.status, 200, name);
    assert.ok(response.headers.get("content-type").startsWith(type), `${name}: ${response.headers.get("content-type")}`);
    assert.equal(response.headers.get("content-encoding"), "gzip", name);
    const body = Buffer.from(await response.arrayBuffer());
    assert.ok(body.length > 0, name);
    // A name with its content's digest is kept for good; the rest is asked
    // again each time, and costs nothing when unchanged.
    const cache = response.headers.get("cache-control");
    if (/\.[0-9a-f]{12}\./.test(name)) assert.match(cache, /immutable/, name);
    else assert.equal(cache, "no-cache", name);
    const etag = response.headers.get("etag");
    assert.ok(etag, `${name}: no ETag`);
    const again = await fetch(address + name, { headers: { "Accept-Encoding": "gzip", "If-None-Match": etag } });
    assert.equal(again.status, 304, name);
    assert.equal((await again.arrayBuffer()).byteLength, 0, name);
    const plain = await fetch(address + name, { headers: { "Accept-Encoding": "identity", "If-None-Match": etag } });
    assert.equal(plain.status, 200, `${name}: the gzipped body's tag fits the plain one`);
  }
  // The worker's script at its fixed address is the one line that loads its
  // code, named by its digest: what an update check costs.
  const worker = fs.readFileSync(path.join(site, "sw.js"), "utf8");
  assert.ok(worker.length <= 120, `sw.js is ${worker.length} bytes`);
  assert.match(worker, new RegExp(`^importScripts\\("${siteFiles.files["sw-code.js"]}"\\);`));
  assert.ok(fs.existsSync(path.join(site, siteFiles.files["sw-code.js"])));
  for (const name of ["../CMakeCache.txt", "%2e%2e/CMakeCache.txt", "missing.js", "haul.wasm"]) {
    const response = await fetch(address + name);
    assert.equal(response.status, 404, name);
  }
});

// The server's log of a visit: every answer with the body bytes it sent.
function servedLog(file) {
  if (!fs.existsSync(file)) return [];
  return fs.readFileSync(file, "utf8").split("\n").filter((l) => l).map((l) => JSON.parse(l));
}
const sentBytes = (entries) => entries.reduce((n, e) => n + e.bytes, 0);

// Waits until the page's service worker has kept the build and controls the page.
async function kept(page) {
  await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller, null, {
    timeout: patience,
  });
}

test("the manifest is valid and names the game's own icons; the page links a favicon and a home-screen icon", async () => {
  const index = await (await fetch(address)).text();
  const link = (rel) => {
    const m = new RegExp(`<link rel="${rel}"[^>]*href="([^"]+)"`).exec(index);
    assert.ok(m, `no <link rel="${rel}">`);
    return m[1];
  };
  const manifest = await (await fetch(address + link("manifest"))).json();
  assert.equal(manifest.name, "Haul");
  assert.equal(manifest.short_name, "Haul");
  assert.equal(manifest.display, "standalone");
  assert.equal(manifest.orientation, "portrait");
  assert.equal(manifest.start_url, "./");
  for (const colour of [manifest.theme_color, manifest.background_color]) assert.match(colour, /^#[0-9a-f]{6}$/);
  const wanted = [
    ["192x192", "any"],
    ["512x512", "any"],
    ["512x512", "maskable"],
  ];
  const icons = wanted.map(([sizes, purpose]) => {
    const icon = manifest.icons.find((i) => i.sizes === sizes && i.purpose === purpose);
    assert.ok(icon, `no ${purpose} icon of ${sizes}`);
    assert.equal(icon.type, "image/png");
    return [icon.src, Number(sizes.split("x")[0])];
  });
  icons.push([link("apple-touch-icon"), 180], [link("icon"), 32]);
  for (const [src, size] of icons) {
    const response = await fetch(address + src);
    assert.equal(response.status, 200, src);
    const image = decodePng(Buffer.from(await response.arrayBuffer()));
    assert.deepEqual([image.width, image.height], [size, size], src);
    // The game's truck: its red cab and yellow bed, over the road.
    let redShare = 0, yellowShare = 0;
    for (let i = 0; i < image.rgba.length; i += 4) {
      const [r, g, b] = image.rgba.subarray(i, i + 3);
      if (red(r, g, b)) redShare++;
      if (bedYellow(r, g, b)) yellowShare++;
    }
    assert.ok(redShare / (size * size) > 0.03, `${src}: no red cab`);
    assert.ok(yellowShare / (size * size) > 0.03, `${src}: no yellow bed`);
  }
  const ico = await fetch(address + "favicon.ico");
  assert.equal(ico.status, 200);
  const bytes = Buffer.from(await ico.arrayBuffer());
  assert.deepEqual([bytes.readUInt16LE(0), bytes.readUInt16LE(2), bytes.readUInt16LE(4)], [0, 1, 1], "an icon file");
  assert.equal(bytes.subarray(22, 26).toString("latin1"), "\x89PNG");
});

test("a first visit downloads at most 1.0 MB and keeps the game; a second visit downloads nothing; offline it starts and plays", async () => {
  const log = path.join(fs.mkdtempSync(path.join(require("node:os").tmpdir(), "haul-visit-")), "served.jsonl");
  const served = await startServer(site, log);
  const context = await browser.newContext(phone);
  try {
    const first = await openGame(context, served.url);
    await kept(first);
    const visit = servedLog(log);
    const byFile = {};
    for (const e of visit) byFile[e.path] = (byFile[e.path] || 0) + e.bytes;
    figures.firstVisit = { bytes: sentBytes(visit), byFile };
    assert.ok(sentBytes(visit) <= 1000000, `the first visit downloaded ${sentBytes(visit)} bytes: ${JSON.stringify(byFile)}`);
    // Each of the program's files came once: the worker kept what the page had.
    for (const name of ["haul.js", "haul.wasm", "haul.data"])
      assert.equal(visit.filter((e) => e.path === "/" + siteFiles.files[name] && e.bytes > 0).length, 1, name);
    // ... and so did every other file, the page and its style and script included.
    for (const file of Object.keys(byFile))
      assert.ok(visit.filter((e) => e.path === file && e.bytes > 0).length <= 1, `${file} came twice: ${JSON.stringify(visit)}`);
    await first.close();

    fs.truncateSync(log);
    const second = await openGame(context, served.url);
    const again = servedLog(log);
    figures.secondVisit = { bytes: sentBytes(again), requests: again.map((e) => `${e.path} ${e.status}`) };
    // Nothing of the build comes again. The one answer a start may cost is
    // the browser's check of the worker's script, which Chromium asks for
    // without a validator: it is the one line that loads the worker's code.
    const files = again.filter((e) => e.path !== "/sw.js");
    assert.equal(sentBytes(files), 0, `the second visit downloaded ${JSON.stringify(again)}`);
    assert.ok(again.length - files.length <= 1, `the worker's script was fetched more than once: ${JSON.stringify(again)}`);
    assert.ok(sentBytes(again) <= 200, `the worker's script check cost ${sentBytes(again)} bytes`);

    // No network at all: the kept build starts, and a drop still lands.
    await context.setOffline(true);
    await second.reload();
    await second.waitForFunction(() => window.haul && (window.haul.frames > 0 || window.haul.failed), null, {
      timeout: patience,
    });
    assert.equal(await second.evaluate(() => window.haul.failed), null);
    figures.offlineFirstFrameMs = await second.evaluate(() => window.haul.firstFrameMs);
    const cdp = await context.newCDPSession(second);
    await dropItemOnBed(second, cdp, { x: 0, z: -0.75 }, 1);
    const placed = await summaryWhen(second, (s) => s.meterText > 0, "offline, the drop did not raise the meter");
    assert.equal(placed.errors, 0);
    assert.deepEqual(second.problems, []);
  } finally {
    await context.close();
    served.child.kill();
  }
});

test("a new build served over an old one: the page updates whole, downloading only the changed file", async () => {
  const work = fs.mkdtempSync(path.join(require("node:os").tmpdir(), "haul-update-"));
  // Build B: the same program and icons, another page style.
  const pageB = path.join(work, "page");
  fs.cpSync(path.join(root, "game/web"), pageB, { recursive: true });
  fs.appendFileSync(path.join(pageB, "page.css"), "/* another build */\n");
  fs.mkdirSync(path.join(work, "b"));
  const made = require("node:child_process").spawnSync("python3", [
    path.join(root, "scripts/make-web-site"),
    path.join(path.dirname(site), "program"),
    pageB,
    path.join(path.dirname(site), "icons"),
    path.join(work, "b/site"),
  ]);
  assert.equal(made.status, 0, String(made.stderr));
  const filesB = JSON.parse(fs.readFileSync(path.join(work, "b/site-files.json"), "utf8"));
  assert.notEqual(filesB.build, siteFiles.build);
  const current = path.join(work, "current");
  fs.symlinkSync(site, current);
  const log = path.join(work, "served.jsonl");
  const served = await startServer(current, log);
  const context = await browser.newContext(phone);
  try {
    const page = await openGame(context, served.url);
    await kept(page);
    assert.equal(await page.evaluate(() => window.haul.build), siteFiles.build);

    // The server moves on to build B.
    fs.rmSync(current);
    fs.symlinkSync(path.join(work, "b/site"), current);
    fs.truncateSync(log);
    await page.reload();
    await page.waitForFunction(() => window.haul && window.haul.frames > 0, null, { timeout: patience });
    // This load is still the kept build A, whole; meanwhile B's worker keeps B.
    assert.equal(await page.evaluate(() => window.haul.build), siteFiles.build);
    const deadline = Date.now() + patience;
    while (!(await page.evaluate((b) => caches.keys().then((k) => k.includes("haul-" + b)), filesB.build))) {
      assert.ok(Date.now() < deadline, "the new build's worker did not keep it");
      await page.waitForTimeout(100);
    }
    await page.waitForFunction(async () => {
      const r = await navigator.serviceWorker.getRegistration();
      return r && r.active && !r.installing && !r.waiting && r.active.state === "activated";
    }, null, { timeout: patience });
    const update = servedLog(log);
    figures.updateVisit = { bytes: sentBytes(update), paths: update.filter((e) => e.bytes > 0).map((e) => e.path) };
    const program = update.filter((e) => /\/haul\.[0-9a-f]{12}\./.test(e.path));
    assert.deepEqual(program, [], "the unchanged program was downloaded again");
    // The unchanged files at fixed addresses answer the new worker's validator.
    for (const name of ["manifest.webmanifest", "favicon.ico"])
      assert.ok(!figures.updateVisit.paths.includes("/" + name), `${name} came again: ${JSON.stringify(update)}`);
    assert.ok(update.some((e) => e.path === "/" + filesB.files["page.css"] && e.bytes > 0), "the changed style was not fetched");

    await page.reload();
    await page.waitForFunction(() => window.haul && window.haul.frames > 0, null, { timeout: patience });
    assert.equal(await page.evaluate(() => window.haul.build), filesB.build);
    // Every file this page loaded is one of build B's.
    const loaded = await page.evaluate(() =>
      performance.getEntriesByType("resource").map((e) => new URL(e.name).pathname.slice(1)),
    );
    const namesB = new Set(Object.values(filesB.files));
    for (const name of loaded) if (name) assert.ok(namesB.has(name), `${name} is not of build B`);
    assert.ok(loaded.includes(filesB.files["page.css"]), JSON.stringify(loaded));
    assert.equal((await summary(page)).errors, 0);
    assert.deepEqual(page.problems, []);
  } finally {
    await context.close();
    served.child.kill();
  }
});

test("the first visit's files fit in 1.0 MB gzipped", () => {
  const files = {};
  let total = 0;
  // What a first visit downloads: everything but the manifest's and the
  // home-screen icons, which only an install asks for (the first-visit test
  // above sees the browser fetch none of them).
  const homeScreen = new Set(
    ["icon-192.png", "icon-512.png", "icon-maskable-512.png", "apple-touch-icon.png"].map((n) => siteFiles.files[n]),
  );
  for (const name of fs.readdirSync(site)) {
    if (homeScreen.has(name)) continue;
    const bytes = zlib.gzipSync(fs.readFileSync(path.join(site, name)), { level: 9 }).length;
    files[name] = bytes;
    total += bytes;
  }
  figures.download = { gzippedBytes: total, files };
  assert.ok(total <= 1000000, `the page and its files are ${total} bytes gzipped`);
});
