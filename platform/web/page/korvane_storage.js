// The program's working folder in the browser's storage (IndexedDB, korvane_database.js), filled
// with the sample maps on the first visit; "Open maps…" and maps dropped on the canvas copy maps
// in, "Download map" and "Download all" hand them out.
//
// korvaneStoreIncoming(name, bytes), on window: the one way in for a map from outside the page
// ("Open maps…", a drop, a link). name is the file's name as it came (a folder part and control
// characters are dropped; ".M3D" is added when it does not end so, in any case); bytes is a
// Uint8Array or an ArrayBuffer. It waits until the folder is ready, writes the map into the
// folder and into storage, and returns a promise of {storedName, message}: storedName is the
// folder's name of the map (to load it, or to list it); message says in a sentence what happened,
// for the page to show. The program matches names ignoring letter case, so a name that clashes
// with a stored map never replaces it: the same bytes are stored already (storedName is the
// stored map's); different bytes are stored beside it under the first free name made of the name
// and a number ("house.m3d" beside HOUSE.M3D becomes "house1.m3d"), and message says which
// map kept the name. It does not restart the program, which lists the folder when it starts;
// KorvanePage.openAtStart(storedName) has the program start with that map loaded.
'use strict';

Object.assign(KorvanePage, {
  folder: '/maps',             // the program's current folder
  resourceFolder: '/korvane',  // the font, icons and cursor (main_web.cpp looks there)
  persistent: false,           // the folder is stored (a scripted run starts afresh instead)
  known: new Map(),            // stored files as this tab holds them: name -> time of the version
  pending: new Set(),          // files changed in this tab and not stored yet
  writes: new Set(),           // stores under way, promises
  quiet: false,                // the page itself writes into the folder: no store follows
  channel: null,               // tells the other tabs of this one's stores, and hears theirs
  retryTimer: 0,
  retryDelay: 1000,
  filesReady: null,            // the folder is in place, a promise
  arrivals: [],                // maps coming in before the program started, promises

  async fetchBytes(address) {
    const response = await fetch(address);
    if (!response.ok) throw new Error(address + ': ' + response.status);
    return new Uint8Array(await response.arrayBuffer());
  },

  prepareFiles() {
    Module.addRunDependency('korvane-files');
    this.filesReady = this.loadFiles();
    this.filesReady.then(() => this.waitForArrivals()).then(
      () => Module.removeRunDependency('korvane-files'), error => {
        this.say('Korvane could not start: ' + error.message);
        console.error(error);
      });
  },

  // Maps stored before the program starts are listed by it.
  async waitForArrivals() {
    for (let count = 0; count !== this.arrivals.length;) {
      count = this.arrivals.length;
      await Promise.allSettled(this.arrivals);
    }
  },

  async loadFiles() {
    const FS = Module.FS;
    const script = new URLSearchParams(location.search).get('script');
    const manifest = JSON.parse(new TextDecoder().decode(await this.fetchBytes('korvane_files.json')));
    const resources = await Promise.all(manifest.resources.map(name => this.fetchBytes(name)));
    const samples = await Promise.all(manifest.samples.map(name => this.fetchBytes('examples/' + name)));
    if (script !== null) this.scriptBytes = await this.fetchBytes(script);
    FS.mkdir(this.resourceFolder);
    manifest.resources.forEach((name, i) => FS.writeFile(this.resourceFolder + '/' + name, resources[i]));
    FS.mkdir(this.folder);
    this.persistent = this.scriptBytes === null;
    if (this.persistent) {
      try {
        this.take(await KorvaneDatabase.readAll(this.folder));
      } catch (error) {
        this.notice('The browser\'s storage cannot be reached (' + this.reason(error) +
          '): Korvane keeps trying, and stores the maps once it can.', 10);
      }
    }
    // A first visit finds the folder empty.
    if (FS.readdir(this.folder).length === 2) {
      manifest.samples.forEach((name, i) => FS.writeFile(this.folder + '/' + name, samples[i]));
      if (this.persistent) manifest.samples.forEach(name => this.pending.add(name));
    }
    FS.chdir(this.folder);
    if (this.persistent) {
      this.watchWrites();
      this.listenToTabs();
      this.askToKeep();
      this.store();
      this.startNotes();
    }
  },

  reason(error) {
    return error && (error.message || error.name) || String(error);
  },

  // Files of the storage (a Map from readAll) written into the folder where they are newer than
  // this tab's; files changed here and not stored yet stay as they are.
  take(stored) {
    for (const [name, file] of stored) this.learn(name, file.timestamp, file.contents);
  },

  learn(name, timestamp, contents) {
    if (this.isTemporary(name) || this.pending.has(name)) return;
    const mine = this.known.get(name);
    if (mine !== undefined && mine >= timestamp) return;
    const FS = Module.FS;
    const path = this.folder + '/' + name;
    this.quietly(() => {
      if (contents) {
        FS.writeFile(path, contents);
        FS.utime(path, timestamp, timestamp);
      } else if (FS.analyzePath(path).exists) {
        FS.unlink(path);
      }
    });
    if (contents) this.known.set(name, timestamp);
    else this.known.delete(name);
  },

  quietly(action) {
    this.quiet = true;
    try {
      action();
    } finally {
      this.quiet = false;
    }
  },

  // A file's name in the folder, or null for a path elsewhere.
  nameInFolder(path) {
    if (typeof path !== 'string') return null;
    if (!path.startsWith('/')) path = Module.FS.cwd() + '/' + path;
    const slash = path.lastIndexOf('/');
    return path.slice(0, slash) === this.folder ? path.slice(slash + 1) : null;
  },

  // The program saves a map into a temporary file and renames it: only the rename counts.
  isTemporary(name) {
    return /^\..+\.tmp-[A-Za-z0-9]+$/.test(name);
  },

  // Every file closed after writing, renamed or removed is stored at once, on its own: a tab
  // never writes a file it did not change, so it never undoes another tab's maps.
  watchWrites() {
    const FS = Module.FS;
    const page = this;
    const changed = path => {
      const name = page.quiet ? null : page.nameInFolder(path);
      if (name === null || name === '' || page.isTemporary(name)) return;
      page.pending.add(name);
      page.store();
    };
    const close = FS.close;
    FS.close = function (stream) {
      const result = close.apply(this, arguments);
      if ((stream.flags & 3) !== 0) changed(stream.path);  // opened to write (O_WRONLY, O_RDWR)
      return result;
    };
    const rename = FS.rename;
    FS.rename = function (from, to) {
      const result = rename.apply(this, arguments);
      changed(from);
      changed(to);
      return result;
    };
    for (const name of ['unlink', 'truncate']) {
      const original = FS[name];
      FS[name] = function (path) {
        const result = original.apply(this, arguments);
        changed(path);
        return result;
      };
    }
    // Whatever still waits is handed over before the page goes away.
    window.addEventListener('pagehide', () => this.store());
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'hidden') this.store();
      else this.refresh();
    });
  },

  // Other tabs' stores arrive as they happen; a tab shown again reads the storage, in case it
  // slept through some.
  listenToTabs() {
    if (typeof BroadcastChannel !== 'function') return;
    this.channel = new BroadcastChannel('korvane-maps');
    this.channel.onmessage = event => {
      const change = event.data;
      if (change && typeof change.name === 'string') {
        this.learn(change.name, change.timestamp, change.contents || null);
      }
    };
  },

  refresh() {
    if (!KorvaneDatabase.connection) return;
    KorvaneDatabase.readAll(this.folder).then(stored => this.take(stored), () => {});
  },

  // Asks the browser to keep the storage even when space runs short, and says so when it would
  // not promise that.
  askToKeep() {
    const storage = navigator.storage;
    if (!storage || typeof storage.persist !== 'function') return;
    Promise.resolve(storage.persisted ? storage.persisted() : false)
      .then(kept => kept || storage.persist())
      .then(kept => {
        if (!kept) {
          this.notice('The browser did not promise to keep the stored maps: it may clear them ' +
            'when space runs short ("Download all" keeps a copy).', 10);
        }
      }, () => {});
  },

  // Stores every file changed so far in one transaction, started now; resolves once it ended.
  store() {
    if (!this.persistent || this.pending.size === 0) return Promise.resolve();
    const FS = Module.FS;
    const names = Array.from(this.pending);
    const puts = [];
    const removals = [];
    for (const name of names) {
      const path = this.folder + '/' + name;
      let stat = null;
      try {
        stat = FS.stat(path);
      } catch (error) {
        // removed
      }
      if (stat && FS.isFile(stat.mode)) {
        puts.push({name, timestamp: stat.mtime.getTime(), mode: stat.mode, contents: FS.readFile(path)});
      } else if (!stat && this.known.has(name)) {
        removals.push(name);
      }
    }
    this.pending.clear();
    if (puts.length === 0 && removals.length === 0) return Promise.resolve();
    let written;
    try {
      written = KorvaneDatabase.write(this.folder, puts, removals);
    } catch (error) {
      names.forEach(name => this.pending.add(name));
      this.storageFailed(error);
      return Promise.resolve();
    }
    const done = written.then(() => {
      for (const file of puts) {
        this.known.set(file.name, Math.max(file.timestamp, this.known.get(file.name) || 0));
        this.tell({name: file.name, timestamp: file.timestamp, contents: file.contents});
      }
      for (const name of removals) {
        this.known.delete(name);
        this.tell({name, timestamp: Date.now(), contents: null});
      }
    }, error => {
      names.forEach(name => this.pending.add(name));
      this.storageFailed(error);
    }).finally(() => this.writes.delete(done));
    this.writes.add(done);
    return done;
  },

  tell(change) {
    try {
      if (this.channel) this.channel.postMessage(change);
    } catch (error) {
      // no other tab hears it; they read the storage when shown again
    }
  },

  // Stores every change now; resolves once the storage holds them (or failed to).
  flush() {
    return this.store().then(() => Promise.allSettled(Array.from(this.writes)));
  },

  storageFailed(error) {
    // Said once while a new connection is on its way, not at every file.
    if (!this.retryTimer) {
      this.notice('The maps could not be stored (' + this.reason(error) +
        '): Korvane connects to the storage again.', 8);
    }
    this.reconnectSoon(this.retryDelay);
  },

  // The database was closed under the page (its storage cleared, or deleted by another tab).
  storageLost() {
    if (!this.persistent) return;
    this.notice('The browser\'s storage was closed under the page: Korvane connects to it again.', 8);
    this.reconnectSoon(0);
  },

  reconnectSoon(delay) {
    if (this.retryTimer) return;
    this.retryTimer = setTimeout(() => this.reconnect(), delay);
  },

  // Connects again; files this tab holds that the storage lost are stored again, and newer
  // ones from other tabs are taken in.
  async reconnect() {
    this.retryTimer = 0;
    let stored;
    try {
      stored = await KorvaneDatabase.readAll(this.folder);
    } catch (error) {
      this.retryDelay = Math.min(this.retryDelay * 2, 30000);
      this.reconnectSoon(this.retryDelay);
      return;
    }
    this.retryDelay = 1000;
    let again = 0;
    for (const name of Module.FS.readdir(this.folder)) {
      const path = this.folder + '/' + name;
      if (this.isTemporary(name) || stored.has(name) || !Module.FS.isFile(Module.FS.stat(path).mode)) continue;
      if (!this.pending.has(name)) again++;
      this.pending.add(name);
    }
    this.take(stored);
    await this.flush();
    if (this.pending.size === 0) {
      this.notice('Connected to the browser\'s storage again' +
        (again > 0 ? ': ' + again + (again === 1 ? ' file' : ' files') + ' stored again.' : '.'), 8);
    }
  },

  // The program matches names ignoring the case of the letters A to Z.
  foldCase(name) {
    return name.replace(/[a-z]+/g, letters => letters.toUpperCase());
  },

  // The folder's spelling of name, ignoring letter case, or null.
  spellingOf(name) {
    const wanted = this.foldCase(name);
    return Module.FS.readdir(this.folder).find(old => this.foldCase(old) === wanted) || null;
  },

  // The name a map from outside is stored under, before any clash: a plain name ending in .M3D.
  incomingName(name) {
    let plain = String(name || '').split(/[/\\]/).pop().replace(/[\u0000-\u001f\u007f]/g, '').trim();
    if (plain === '' || plain === '.' || plain === '..') plain = 'MAP';
    if (!/\.m3d$/i.test(plain)) plain += '.M3D';
    return plain;
  },

  // The first name beside name that no file takes, ignoring case: a number after the name's
  // base, the base cut so that it stays within 7 characters (or the base's own length).
  freeName(name) {
    const dot = name.length - 4;
    const base = name.slice(0, dot);
    const suffix = name.slice(dot);
    const room = Math.max(7, base.length);
    for (let number = 1; ; number++) {
      const digits = String(number);
      const candidate = base.slice(0, Math.max(1, room - digits.length)) + digits + suffix;
      if (this.spellingOf(candidate) === null && this.foldCase(candidate) !== 'KORV$$.M3D') {
        return candidate;
      }
    }
  },

  storeIncoming(name, bytes) {
    const arrival = this.storeArrival(name, bytes);
    if (this.state === 'loading') this.arrivals.push(arrival);
    return arrival;
  },

  async storeArrival(name, bytes) {
    await this.filesReady;
    const FS = Module.FS;
    const contents = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    const wanted = this.incomingName(name);
    const same = this.spellingOf(wanted);
    let storedName = wanted;
    let message = wanted + ' is stored.';
    if (same !== null || this.foldCase(wanted) === 'KORV$$.M3D') {
      let old = null;
      try {
        old = same === null ? null : FS.readFile(this.folder + '/' + same);
      } catch (error) {
        // a folder of that name: it keeps the name
      }
      if (old && old.length === contents.length && old.every((byte, i) => byte === contents[i])) {
        return {storedName: same, message: same + ' is stored already, with the same walls.'};
      }
      storedName = this.freeName(wanted);
      message = same === null ?
        wanted + ' is the name of the 3D view\'s temporary map: it is stored as ' + storedName + '.' :
        'The stored ' + same + ' is kept; the new ' + wanted + ' is stored beside it as ' +
          storedName + '.';
    }
    FS.writeFile(this.folder + '/' + storedName, contents);
    await this.flush();
    if (this.persistent && this.pending.has(storedName)) {
      message += ' It is not in the browser\'s storage yet: Korvane keeps trying.';
    }
    return {storedName, message};
  },

  // The program starts with the map loaded, as from its command line: the text after its first
  // 7 characters names the map. Before the start the arguments change in place; once running,
  // the page starts again.
  openAtStart(storedName) {
    const base = storedName.replace(/\.m3d$/i, '');
    if (this.state === 'loading') {
      Module.arguments.splice(0, Module.arguments.length, 'KORVANE' + base);
    } else {
      this.restart([], storedName);
    }
  },

  // Starts the page again with notes to show and the map to load, both kept for the next start.
  restart(notes, load) {
    try {
      sessionStorage.setItem('korvane-notes', JSON.stringify(notes));
      if (load) sessionStorage.setItem('korvane-load', load);
    } catch (error) {
      // the notes are lost, the maps are not
    }
    location.reload();
  },

  startNotes() {
    try {
      const notes = JSON.parse(sessionStorage.getItem('korvane-notes') || '[]');
      const load = sessionStorage.getItem('korvane-load');
      sessionStorage.removeItem('korvane-notes');
      sessionStorage.removeItem('korvane-load');
      for (const note of notes) this.notice(note, 10);
      if (load && this.spellingOf(load) !== null) this.openAtStart(load);
    } catch (error) {
      // nothing kept
    }
  },

  // The maps in the folder, the program's temporary map left out.
  mapNames() {
    return Module.FS.readdir(this.folder)
      .filter(name => /\.m3d$/i.test(name) && name.toUpperCase() !== 'KORV$$.M3D')
      .sort();
  },

  // Maps chosen with "Open maps…" or dropped on the canvas: stored, then the program starts
  // again with them listed (the first one loaded when dropped).
  async openMaps(files, loadFirst = false) {
    const chosen = Array.from(files).filter(file => /\.m3d$/i.test(file.name));
    if (chosen.length === 0) {
      this.say('Choose map files ending in .M3D.');
      return;
    }
    if (this.editing) {
      this.say('Save or cancel the edit first.');
      return;
    }
    const notes = [];
    let first = null;
    for (const file of chosen) {
      const arrived = await this.storeIncoming(file.name, new Uint8Array(await file.arrayBuffer()));
      notes.push(arrived.message);
      if (first === null) first = arrived.storedName;
    }
    this.restart(notes, loadFirst ? first : null);
  },

  // Files dragged onto the canvas; anywhere else on the page a drop does nothing (the browser
  // would otherwise leave the page for the file).
  listenForDrops() {
    const stage = document.getElementById('stage');
    const carriesFiles = event => event.dataTransfer && Array.from(event.dataTransfer.types).includes('Files');
    for (const kind of ['dragover', 'drop']) {
      window.addEventListener(kind, event => {
        if (!carriesFiles(event)) return;
        event.preventDefault();
        const onStage = stage.contains(event.target);
        if (kind === 'dragover') event.dataTransfer.dropEffect = onStage ? 'copy' : 'none';
        else if (onStage) this.openMaps(event.dataTransfer.files, true);
      });
    }
  },

  download(name, parts, type) {
    const address = URL.createObjectURL(new Blob(parts, {type}));
    const link = document.createElement('a');
    link.href = address;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(address), 60000);
  },

  downloadMap() {
    const path = this.state === 'loading' ? '' : Module.UTF8ToString(Module._korvane_current_map());
    if (path === '') {
      this.say('The map has no name yet: type one in the tool window and save it.');
      return;
    }
    const name = path.slice(path.lastIndexOf('/') + 1);
    let bytes;
    try {
      bytes = Module.FS.readFile(path);
    } catch (error) {
      this.say(name + ' is not saved yet.');
      return;
    }
    this.download(name, [bytes], 'application/octet-stream');
    this.say('');
  },

  downloadAll() {
    const names = this.state === 'loading' ? [] : this.mapNames();
    if (names.length === 0) {
      this.say('There are no maps yet.');
      return;
    }
    const entries = names.map(name => {
      const path = this.folder + '/' + name;
      return {name, bytes: Module.FS.readFile(path), time: Module.FS.stat(path).mtime};
    });
    this.download('korvane-maps.zip', KorvaneZip.archive(entries), 'application/zip');
    this.say('');
  },

  listenToTools() {
    const picker = document.getElementById('picker');
    const button = (id, action) => document.getElementById(id).addEventListener('click', event => {
      event.currentTarget.blur();  // keys go to the program again
      action();
    });
    button('open', () => picker.click());
    button('download', () => this.downloadMap());
    button('download-all', () => this.downloadAll());
    picker.addEventListener('change', () => this.openMaps(picker.files));
    this.listenForDrops();
  },
});

window.korvaneStoreIncoming = (name, bytes) => KorvanePage.storeIncoming(name, bytes);
