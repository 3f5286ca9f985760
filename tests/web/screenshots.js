// Pictures of the web build on phone profiles, to look at: on 320x568 and
// 390x844 the loading scene, an item held over the bed, the camera's glide
// into the drive, the drive and the shop; on 844x390 (a phone held sideways)
// the same scenes behind the turn-your-phone screen. Beside each picture the
// page's list of buttons and texts (CSS pixels). Not a test.
//   node tests/web/screenshots.js [OUT_DIR]     (default build/web/screenshots)
"use strict";

const fs = require("node:fs");
const path = require("node:path");
const {
  root,
  patience,
  startServer,
  launchChromium,
  summaryWhen,
  frames,
  cssPoint,
  finger,
  loadToTarget,
  pressStartDrive,
} = require("./support");

const out = path.resolve(process.argv[2] || path.join(root, "build/web/screenshots"));
const profiles = [
  { name: "320x568", width: 320, height: 568, scale: 2 },
  { name: "390x844", width: 390, height: 844, scale: 3 },
  { name: "844x390", width: 844, height: 390, scale: 3 },
];

async function shoot(page, scale, name) {
  await page.screenshot({ path: path.join(out, `${name}.png`) });
  const ui = await page.evaluate((scale) => {
    const list = window.haul.ui() || [];
    return list.map((c) => ({
      kind: c.kind,
      name: c.name,
      text: c.text,
      css: c.rect.map((v) => Math.round((v / scale) * 10) / 10),
      px: c.px ? Math.round((c.px / scale) * 10) / 10 : undefined,
    }));
  }, scale);
  fs.writeFileSync(path.join(out, `${name}.json`), JSON.stringify(ui, null, 1) + "\n");
  console.log(name);
}

async function open(page, address, query) {
  await page.goto(`${address}${query}`);
  await page.waitForFunction(() => window.haul && (window.haul.frames > 0 || window.haul.failed), null, {
    timeout: patience,
  });
}

// Portrait: every scene and the moments between, played by a finger.
async function portrait(browser, address, p) {
  const context = await browser.newContext({
    viewport: { width: p.width, height: p.height },
    deviceScaleFactor: p.scale,
    hasTouch: true,
    isMobile: true,
  });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await open(page, address, "");
  await frames(page, 10);
  await shoot(page, p.scale, `loading-${p.name}`);

  // An item held over the middle of the bed, the finger still down.
  const spots = await page.evaluate(() => window.haul.locate("ItemButton#0", 0, -0.75, 0));
  const button = await cssPoint(page, spots.ui);
  await finger(cdp, "touchStart", button);
  await frames(page, 2);
  await finger(cdp, "touchEnd", button);
  await summaryWhen(page, (s) => s.cargo === 1, "no item spawned");
  const from = await cssPoint(page, spots.spawn);
  const to = await cssPoint(page, spots.over);
  await finger(cdp, "touchStart", from);
  await frames(page, 2);
  for (let step = 1; step <= 8; step++) {
    const t = step / 8;
    await finger(cdp, "touchMove", { x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t });
    await frames(page, 1);
  }
  await frames(page, 20);
  await shoot(page, p.scale, `loading-held-${p.name}`);
  await finger(cdp, "touchEnd", to);

  await open(page, address, "");
  await loadToTarget(page, cdp);
  await frames(page, 20);
  await shoot(page, p.scale, `loading-loaded-${p.name}`);
  await pressStartDrive(page, cdp);
  // The camera's glide lasts about a second; the software renderer shows
  // only a few frames a second.
  await frames(page, 2);
  await shoot(page, p.scale, `glide-${p.name}`);
  await summaryWhen(page, (s) => s.driveState === 1 && s.speed > 0, "the truck did not drive");
  await frames(page, 40);
  await shoot(page, p.scale, `driving-${p.name}`);
  await open(page, address, "?scene=1");
  await frames(page, 10);
  await shoot(page, p.scale, `shop-${p.name}`);
  await context.close();
}

// Sideways: the page over each scene, the drive started upright first.
async function sideways(browser, address, p) {
  const upright = { width: p.height, height: p.width };
  const context = await browser.newContext({
    viewport: upright,
    deviceScaleFactor: p.scale,
    hasTouch: true,
    isMobile: true,
  });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await open(page, address, "");
  await page.setViewportSize({ width: p.width, height: p.height });
  await page.waitForTimeout(1500);
  await shoot(page, p.scale, `loading-${p.name}`);
  await page.setViewportSize(upright);
  await loadToTarget(page, cdp);
  await pressStartDrive(page, cdp);
  await summaryWhen(page, (s) => s.driveState === 1 && s.speed > 0, "the truck did not drive");
  await page.setViewportSize({ width: p.width, height: p.height });
  await page.waitForTimeout(1500);
  await shoot(page, p.scale, `driving-${p.name}`);
  await open(page, address, "?scene=1");
  await page.waitForTimeout(1500);
  await shoot(page, p.scale, `shop-${p.name}`);
  await context.close();
}

async function main() {
  fs.mkdirSync(out, { recursive: true });
  const { child: server, url: address } = await startServer();
  const browser = await launchChromium();
  try {
    for (const p of profiles) {
      if (p.width < p.height) await portrait(browser, address, p);
      else await sideways(browser, address, p);
    }
  } finally {
    await browser.close();
    server.kill();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
