// The persistent folder of the web build (kPersistentFolder in
// browser/Browser.h), backed by IndexedDB: filled from it before main runs,
// written back whenever the program asks (after each commit of the
// preference store, and when the page is hidden or left).
//
// A write must be whole by the time the event handler that asked for it
// returns: a phone's browser may discard a hidden page, and a page being left
// runs no more callbacks. So the write is one IndexedDB transaction whose
// every request is queued at once, measured against what this page knows it
// last stored (IDBFS's own syncfs first reads the database back, a round
// trip a closing page does not survive).
Module["preRun"] = Module["preRun"] || [];
Module["haulStorageWrites"] = 0;

(function () {
  var folder = "/data";
  var stored = null; // path -> { timestamp } of what the database holds

  function mount() {
    return FS.lookupPath(folder).node.mount;
  }

  function localEntries() {
    var result = null;
    IDBFS.getLocalSet(mount(), function (err, set) {
      if (err) throw err;
      result = set.entries;
    });
    return result;
  }

  Module["preRun"].push(function () {
    FS.mkdir(folder);
    FS.mount(IDBFS, {}, folder);
    addRunDependency("haul-storage");
    FS.syncfs(true, function (err) {
      // Without storage (a private window may refuse it) the game still
      // plays; its progress lasts as long as the page.
      if (err) console.error("haul: the browser's storage cannot be read:", err);
      else stored = localEntries();
      removeRunDependency("haul-storage");
    });
  });

  Module["haulSyncStorage"] = function () {
    var db = IDBFS.dbs[folder];
    if (!stored || !db) return;
    var local = localEntries();
    var before = stored;
    stored = local;
    IDBFS.reconcile({ type: "local", entries: local }, { type: "remote", db: db, entries: before },
      function (err) {
        if (err) {
          console.error("haul: saving to the browser's storage failed:", err);
          // Unknown what reached the database: the next write compares with
          // nothing and writes every file again.
          stored = {};
        } else {
          Module["haulStorageWrites"]++;
        }
      });
  };
})();
