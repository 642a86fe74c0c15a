// The page's side of a game built on the engine, run before the game starts (emcc --pre-js).
// The build sets Module.tarveluneGame = {name} first.
//  - The game's folder, /saves/<name>, is its working directory, and lives in the browser's
//    storage (IndexedDB): read back before the game starts, copied there after every save
//    (flush(), which the game's saves call; a save counts once its copy has ended) and when
//    the page is hidden or left.
//  - One tab per save: a second tab on the same game is refused, as a second game in one folder
//    is, and the page says so.
//  - The program's files came with the page under /game; /proc/self/exe names the program
//    there, as on the desktop, so a game finds its files beside it.
//  - A failed copy to the storage, or the game's end, is said on the page.
var Module = typeof Module !== 'undefined' ? Module : {};
(function () {
  const name = Module.tarveluneGame.name;
  const folder = '/saves/' + name;
  const LOCK_PATIENCE_MS = 5000;

  function say(text) {
    const line = document.getElementById('trouble');
    if (!line) return;
    line.textContent = text;
    line.hidden = text === '';
  }

  function cause(error) {
    if (!error) return 'unknown error';
    if (error.name && error.message) return error.name + ': ' + error.message;
    return String(error.name || error.message || error.errno || error);
  }

  // Copies of the folder to the storage, one at a time: a save made while one is on its way
  // is copied right after it, with everything saved meanwhile. Each save is told when the copy
  // that holds it has ended (Module._tarvelune_save_kept), and only then counts as kept.
  let copying = false;
  let next = [];     // the saves the next copy is to hold
  let current = [];  // the saves the copy on its way holds
  let waiting = [];
  const storage = {
    trouble: '',
    flush(save) {
      next.push(save);
      if (!copying) copy();
    },
    // Resolves once every copy asked for so far has ended.
    settled() {
      return copying ? new Promise((resolve) => waiting.push(resolve)) : Promise.resolve();
    },
  };
  function copy() {
    copying = true;
    current = next;
    next = [];
    FS.syncfs(false, copied);
  }
  function copied(error) {
    storage.trouble = error ? cause(error) : '';
    say(error ? name + ': the browser did not keep the last save: ' + storage.trouble : '');
    const held = current;
    current = [];
    held.forEach((save) => Module._tarvelune_save_kept(save, error ? 1 : 0));
    if (next.length > 0) return copy();
    copying = false;
    const done = waiting;
    waiting = [];
    done.forEach((resolve) => resolve());
  }
  Module.tarveluneStorage = storage;

  // The game's end waits for the copies of its last saves: a game that quit with status 0 whose
  // last save the browser did not keep has not kept the player's game.
  Module.tarveluneEnded = function (status) {
    storage.settled().then(() => {
      if (status === 0 && storage.trouble) status = 1;
      document.body.dataset.ended = String(status);
      if (status !== 0 && !document.getElementById('trouble').textContent)
        say(name + ': the game ended with status ' + status + '; see the browser console');
    });
  };

  function hidden() {
    if (Module._tarvelune_page_hidden) Module._tarvelune_page_hidden();
  }
  // A page being left may not live to see its last copy to the storage end (the browser drops
  // what is on its way when a tab closes): its files are also left in the page's local storage,
  // which is written there and then, and taken back at the next start where the storage's copy
  // is older. Not the save lock's own files, which the next game makes anew.
  const leftKey = 'tarvelune left ' + folder;
  function files(path, out) {
    for (const entry of FS.readdir(path)) {
      if (entry === '.' || entry === '..') continue;
      const full = PATH.join2(path, entry);
      const stat = FS.stat(full);
      if (FS.isDir(stat.mode)) files(full, out);
      else if (FS.isFile(stat.mode) && !entry.endsWith('.lock')) out.push([full, stat]);
    }
    return out;
  }
  function leaveFiles() {
    try {
      const left = {};
      for (const found of files(folder, [])) {
        const path = found[0];
        const stat = found[1];
        const bytes = FS.readFile(path);
        let text = '';
        for (let at = 0; at < bytes.length; at += 0x8000)
          text += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
        left[path] = { timestamp: stat.mtime.getTime(), contents: text };
      }
      localStorage.setItem(leftKey, JSON.stringify(left));
    } catch (error) {
      // No room there (a save larger than the local storage holds): the copy begun by the save
      // is all there is.
    }
  }
  // Whether files left by a page that went were newer than the storage's, and are put back.
  function takeBackLeftFiles() {
    let changed = false;
    try {
      const left = JSON.parse(localStorage.getItem(leftKey) || '{}');
      for (const path of Object.keys(left)) {
        const file = left[path];
        let now = null;
        try {
          now = FS.stat(path);
        } catch (error) {
          // not there: put back
        }
        if (now && now.mtime.getTime() >= file.timestamp) continue;
        const bytes = new Uint8Array(file.contents.length);
        for (let i = 0; i < bytes.length; i++) bytes[i] = file.contents.charCodeAt(i);
        FS.mkdirTree(PATH.dirname(path));
        FS.writeFile(path, bytes);
        FS.utime(path, file.timestamp, file.timestamp);
        changed = true;
      }
    } catch (error) {
      // What was left cannot be read: the storage's copy is what there is.
    }
    return changed;
  }
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') hidden();
  });
  window.addEventListener('pagehide', () => {
    hidden();
    leaveFiles();
  });

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdirTree('/proc/self');
    FS.symlink('/game/' + name, '/proc/self/exe');
    FS.mkdirTree(folder);
    FS.mount(IDBFS, {}, folder);
    FS.chdir(folder);
    addRunDependency('tarvelune-save');
    const start = () => FS.syncfs(true, (error) => {
      if (error) {
        // The game is not played over a save that could not be read back.
        say(name + ': the browser could not give back the save: ' + cause(error));
        document.body.dataset.ended = '1';
        return;
      }
      const ready = () => {
        localStorage.removeItem(leftKey);
        removeRunDependency('tarvelune-save');
      };
      // What a page that went left behind is copied to the storage before the game starts.
      if (!takeBackLeftFiles()) return ready();
      FS.syncfs(false, (failed) => {
        if (failed) say(name + ': the browser did not keep the last save: ' + cause(failed));
        ready();
      });
    });
    if (!navigator.locks) return start();
    const hold = () => {
      start();
      return new Promise(() => {});  // held while the page lives
    };
    const refuse = () => {
      say(name + ': ' + folder + ': the game in another tab uses this save; close it, then reload this page');
      document.body.dataset.ended = '1';
    };
    const lockName = 'tarvelune ' + folder;
    navigator.locks.request(lockName, { ifAvailable: true }, (lock) => {
      if (lock) return hold();
      // A page being reloaded, or a tab being closed, lets go of the save as it goes: it is
      // given a few seconds before the save counts as another tab's.
      navigator.locks.request(lockName, { signal: AbortSignal.timeout(LOCK_PATIENCE_MS) }, hold).catch(refuse);
    });
  });
})();
