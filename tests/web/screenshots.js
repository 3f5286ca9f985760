// Pictures of the web build on phone profiles, to look at: both scenes on
// 320x568, 390x844 and 844x390 (a phone held sideways), with the page's list
// of buttons and texts beside each (CSS pixels). Not a test.
//   node tests/web/screenshots.js [OUT_DIR]     (default build/web/screenshots)
"use strict";

const { spawn } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { chromium } = require("playwright-core");

const root = path.resolve(__dirname, "../..");
const site = process.env.HAUL_WEB_SITE || path.join(root, "build/web/site");
const out = path.resolve(process.argv[2] || path.join(root, "build/web/screenshots"));
const profiles = [
  { name: "320x568", width: 320, height: 568, scale: 2 },
  { name: "390x844", width: 390, height: 844, scale: 3 },
  { name: "844x390", width: 844, height: 390, scale: 3 },
];

async function main() {
  fs.mkdirSync(out, { recursive: true });
  const server = spawn("python3", [path.join(root, "scripts/web-server.py"), site, "--port", "0"], {
    env: { ...process.env, HAUL_SERVE_QUIET: "1" },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const address = await new Promise((resolve) => {
    let text = "";
    server.stdout.on("data", (chunk) => {
      text += chunk;
      const m = /serving (http:\/\/\S+)/.exec(text);
      if (m) resolve(m[1]);
    });
  });
  const asRoot = typeof process.getuid === "function" && process.getuid() === 0;
  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: asRoot ? ["--no-sandbox"] : [] });
  try {
    for (const p of profiles) {
      for (const scene of [0, 1]) {
        const context = await browser.newContext({
          viewport: { width: p.width, height: p.height },
          deviceScaleFactor: p.scale,
          hasTouch: true,
          isMobile: true,
        });
        const page = await context.newPage();
        await page.goto(`${address}?scene=${scene}`);
        await page.waitForFunction(() => window.haul && (window.haul.frames > 0 || window.haul.failed), null, {
          timeout: 90000,
        });
        await page.waitForTimeout(1500);
        const name = `scene${scene}-${p.name}`;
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
        }, p.scale);
        fs.writeFileSync(path.join(out, `${name}.json`), JSON.stringify(ui, null, 1) + "\n");
        console.log(name);
        await context.close();
      }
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
