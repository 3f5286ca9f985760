// The generated levels in the browser: the page started on a level past the
// hand-made ones (index.html?level=N) logs the road it made ("level N:
// generated road <digest>"), and the digest is the one the native program
// logs for the same number, so both builds drive the same road.
// Run by scripts/test (node --test tests/web); needs scripts/build web and
// the native release build (HAUL_NATIVE_BINARY names another program).
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { spawnSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { root, site, patience, startServer, launchChromium } = require("./support");

const native = process.env.HAUL_NATIVE_BINARY || path.join(root, "build/release/game/haul");
// Past the hand-made levels, on the way up, at the plateau and far past it.
const levels = [13, 40, 257];

let server;
let address;
let browser;

const digestLine = (level) => new RegExp(`level ${level}: generated road ([0-9a-f]{16})`);

// The digest the native program logs when it places `level`.
function nativeDigest(level) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "haul-levels-web-"));
  try {
    const run = spawnSync(
      native,
      ["--headless", "--level", String(level), "--frames", "1", "--prefs", path.join(dir, "prefs.json")],
      { encoding: "utf8" },
    );
    assert.equal(run.status, 0, `the native program failed on level ${level}: ${run.stderr}`);
    const m = digestLine(level).exec(run.stderr);
    assert.ok(m, `the native program logged no road for level ${level}:\n${run.stderr}`);
    return m[1];
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

before(async () => {
  assert.ok(fs.existsSync(path.join(site, "index.html")), `no web build in ${site}: run scripts/build web`);
  assert.ok(fs.existsSync(native), `no native program at ${native}: run scripts/build release`);
  ({ child: server, url: address } = await startServer());
  browser = await launchChromium();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
});

test("a generated level is the same road in the browser as in the native program", async () => {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  try {
    for (const level of levels) {
      const expected = nativeDigest(level);
      const page = await context.newPage();
      const lines = [];
      page.on("console", (m) => lines.push(m.text()));
      await page.goto(`${address}/?level=${level}`);
      await page.waitForFunction(() => window.haul && (window.haul.frames > 0 || window.haul.failed), null, {
        timeout: patience,
      });
      assert.equal(await page.evaluate(() => window.haul.failed), null, "the page reported a problem");
      const logged = lines.map((l) => digestLine(level).exec(l)).find((m) => m);
      assert.ok(logged, `the page logged no road for level ${level}:\n${lines.join("\n")}`);
      assert.equal(logged[1], expected, `level ${level}: the browser's road differs from the native one`);
      assert.equal((await page.evaluate(() => window.haul.summary())).level, level);
      await page.close();
    }
  } finally {
    await context.close();
  }
});

test("the level reached is kept by the browser: a reload plays it again", async () => {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  try {
    const page = await context.newPage();
    const open = async () => {
      await page.goto(address);
      await page.waitForFunction(() => window.haul && (window.haul.frames > 0 || window.haul.failed), null, {
        timeout: patience,
      });
      assert.equal(await page.evaluate(() => window.haul.failed), null, "the page reported a problem");
      return page.evaluate(() => window.haul.summary());
    };
    assert.equal((await open()).level, 1, "a new browser profile starts on level 1");
    // The saved game as finishes up to level 14 leave it (a made road past
    // the hand-made ones), written out by hiding the page as a phone does.
    const writes = await page.evaluate(() => {
      window.Module.FS.writeFile("/data/prefs.json", '{"Money": 2500, "Level": 14}\n');
      return window.haul.storageWrites();
    });
    await page.evaluate(() => {
      Object.defineProperty(document, "hidden", { configurable: true, get: () => true });
      Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
      document.dispatchEvent(new Event("visibilitychange"));
    });
    await page.waitForFunction((n) => window.haul.storageWrites() > n, writes, { timeout: patience });
    const lines = [];
    page.on("console", (m) => lines.push(m.text()));
    const back = await open();
    assert.equal(back.level, 14);
    assert.equal(back.money, 2500);
    assert.equal(back.errors, 0);
    assert.ok(lines.some((l) => digestLine(14).test(l)), `level 14's road was not made:\n${lines.join("\n")}`);
  } finally {
    await context.close();
  }
});
