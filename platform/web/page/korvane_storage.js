// The program's working folder in the browser's storage (IndexedDB), filled with the sample maps
// on the first visit; "Open maps…" copies chosen maps in, "Download map" and "Download all" hand
// them out.
'use strict';

Object.assign(KorvanePage, {
  folder: '/maps',             // the program's current folder
  resourceFolder: '/korvane',  // the font, icons and cursor (main_web.cpp looks there)
  persistent: false,           // the folder is stored (a scripted run starts afresh instead)
  storing: null,               // the store in progress, a promise
  storeAgain: false,           // files changed while it ran
  storeTimer: 0,

  async fetchBytes(address) {
    const response = await fetch(address);
    if (!response.ok) throw new Error(address + ': ' + response.status);
    return new Uint8Array(await response.arrayBuffer());
  },

  prepareFiles() {
    Module.addRunDependency('korvane-files');
    this.loadFiles().then(() => Module.removeRunDependency('korvane-files'), error => {
      this.say('Korvane could not start: ' + error.message);
      console.error(error);
    });
  },

  async loadFiles() {
    const FS = Module.FS;
    const script = new URLSearchParams(location.search).get('script');
    const manifest = JSON.parse(new TextDecoder().decode(await this.fetchBytes('korvane_files.json')));
    const resources = await Promise.all(manifest.resources.map(name => this.fetchBytes(name)));
    const samples = await Promise.all(manifest.samples.map(name => this.fetchBytes('examples/' + name)));
    if (script !== null) this.scriptText = new TextDecoder().decode(await this.fetchBytes(script));
    FS.mkdir(this.resourceFolder);
    manifest.resources.forEach((name, i) => FS.writeFile(this.resourceFolder + '/' + name, resources[i]));
    FS.mkdir(this.folder);
    this.persistent = this.scriptText === null;
    if (this.persistent) {
      FS.mount(FS.filesystems.IDBFS, {}, this.folder);
      await this.syncFiles(true);
    }
    // A first visit finds the folder empty.
    if (FS.readdir(this.folder).length === 2) {
      manifest.samples.forEach((name, i) => FS.writeFile(this.folder + '/' + name, samples[i]));
    }
    FS.chdir(this.folder);
    if (this.persistent) {
      await this.flush();
      this.watchWrites();
    }
  },

  syncFiles(populate) {
    return new Promise((resolve, reject) => Module.FS.syncfs(populate, error => {
      if (error) reject(error);
      else resolve();
    }));
  },

  // Every change to a file is stored shortly after it, so maps and ERROR.LOG survive a reload.
  watchWrites() {
    const FS = Module.FS;
    const changed = () => {
      clearTimeout(this.storeTimer);
      this.storeTimer = setTimeout(() => this.store(), 100);
    };
    for (const name of ['write', 'rename', 'unlink', 'truncate']) {
      const original = FS[name];
      FS[name] = function () {
        changed();
        return original.apply(this, arguments);
      };
    }
    const open = FS.open;
    FS.open = function (path, flags) {
      // Opening to write (O_WRONLY, O_RDWR, O_CREAT, O_TRUNC) changes the folder.
      if (typeof flags === 'string' ? flags !== 'r' : (flags & 0x243) !== 0) changed();
      return open.apply(this, arguments);
    };
  },

  store() {
    if (!this.persistent) return Promise.resolve();
    if (this.storing) {
      this.storeAgain = true;
      return this.storing;
    }
    this.storing = new Promise(resolve => {
      const run = () => this.syncFiles(false).catch(error => {
        this.say('The maps could not be stored: ' + error);
      }).then(() => {
        if (this.storeAgain) {
          this.storeAgain = false;
          run();
        } else {
          this.storing = null;
          resolve();
        }
      });
      run();
    });
    return this.storing;
  },

  // Stores every change now; resolves once the storage holds them.
  flush() {
    clearTimeout(this.storeTimer);
    this.storeTimer = 0;
    return this.store();
  },

  // The maps in the folder, the program's temporary map left out.
  mapNames() {
    return Module.FS.readdir(this.folder)
      .filter(name => /\.m3d$/i.test(name) && name.toUpperCase() !== 'KORV$$.M3D')
      .sort();
  },

  // The name a chosen map is stored under: an existing spelling of it, ignoring letter case, so
  // that the list does not show it twice.
  spellingOf(name) {
    const same = Module.FS.readdir(this.folder).find(old => old.toUpperCase() === name.toUpperCase());
    return same || name;
  },

  async openMaps(files) {
    const chosen = Array.from(files).filter(file => /\.m3d$/i.test(file.name));
    if (chosen.length === 0) {
      this.say('Choose map files ending in .M3D.');
      return;
    }
    for (const file of chosen) {
      const bytes = new Uint8Array(await file.arrayBuffer());
      Module.FS.writeFile(this.folder + '/' + this.spellingOf(file.name), bytes);
    }
    await this.flush();
    location.reload();  // the program starts again and lists them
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
  },
});
