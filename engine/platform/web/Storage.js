// The persistent folder of the web build (kPersistentFolder in
// browser/Browser.h): backed by IndexedDB, filled from it before main runs,
// written back whenever the program asks (after each commit of the
// preference store, and when the page is hidden or left).
Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  FS.mkdir("/data");
  FS.mount(IDBFS, {}, "/data");
  addRunDependency("haul-storage");
  FS.syncfs(true, function (err) {
    // Without storage (a private window may refuse it) the game still plays;
    // its progress lasts as long as the page.
    if (err) console.error("haul: the browser's storage cannot be read:", err);
    removeRunDependency("haul-storage");
  });
});

Module["haulStorageWrites"] = 0;
Module["haulSyncStorage"] = (function () {
  var running = false;
  var again = false;
  function run() {
    running = true;
    FS.syncfs(false, function (err) {
      running = false;
      if (err) console.error("haul: saving to the browser's storage failed:", err);
      else Module["haulStorageWrites"]++;
      if (again) {
        again = false;
        run();
      }
    });
  }
  return function () {
    if (running) again = true;
    else run();
  };
})();
