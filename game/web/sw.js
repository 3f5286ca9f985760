// The page's service worker: it keeps every file of one build, so the game
// starts without a network once it has been opened, and a later visit
// downloads nothing that has not changed. scripts/make-web-site writes the
// build's name and its files in below; a new build is a new worker.
//
// A page never mixes two builds: every file but the page itself is named by
// its content's digest, and a page names only the files of its own build.
// A worker of a new build fetches only the names no kept build has (and the
// fixed-address files that changed), takes over at once, and keeps the
// previous build's files for a page that was still loading them.
//
// The site's sw.js is only the line that loads this code under its digest
// name: a browser checks sw.js without a validator each time it looks for an
// update, and that costs a line, not this file.
"use strict";

const BUILD = "{{build}}";
const FILES = {{files}};
const PREFIX = "haul-";
const CACHE = PREFIX + BUILD;

// A digest name's content never changes: any kept copy is as good as the server's.
const digestNamed = (url) => /\.[0-9a-f]{12}\.[a-z]+$/.test(new URL(url, self.location).pathname);

async function keep() {
  const cache = await caches.open(CACHE);
  for (const file of FILES) {
    if (await cache.match(file)) continue;  // the page put it there
    const earlier = await caches.match(file);  // a kept build's copy
    if (earlier && digestNamed(file)) {
      await cache.put(file, earlier);
      continue;
    }
    // A file at a fixed address is asked for again with the kept copy's
    // validator: an unchanged one costs a "304 Not Modified", not its body.
    const tag = earlier && earlier.headers.get("ETag");
    let response = await fetch(file, tag ? { cache: "no-store", headers: { "If-None-Match": tag } } : { cache: "no-cache" });
    if (response.status === 304 && earlier) response = earlier;
    if (!response.ok) throw new Error(`${file}: ${response.status}`);
    // The page at the site's address must be this build's, or the server
    // has moved on meanwhile: this worker gives way to the next one.
    if (file === "./" && !(await response.clone().text()).includes(`data-build="${BUILD}"`))
      throw new Error("the server's page is of another build");
    await cache.put(file, response);
  }
}

self.addEventListener("install", (event) => {
  event.waitUntil(keep().then(() => self.skipWaiting()));
});

// This build and the one before it stay; older ones go.
self.addEventListener("activate", (event) => {
  event.waitUntil(
    (async () => {
      const names = (await caches.keys()).filter((n) => n.startsWith(PREFIX) && n !== CACHE);
      const previous = names[names.length - 1];  // keys come in the order made
      for (const name of names) if (name !== previous) await caches.delete(name);
      await self.clients.claim();
    })(),
  );
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    (async () => {
      // Any address of the site opens this build's page (the query is the game's).
      const cache = await caches.open(CACHE);
      if (request.mode === "navigate") return (await cache.match("./")) || fetch(request);
      const kept = (await cache.match(request)) || (digestNamed(request.url) && (await caches.match(request)));
      return kept || fetch(request);
    })(),
  );
});
