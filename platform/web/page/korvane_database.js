// The browser's database that keeps the program's folder: one record per file, written and
// removed file by file, in the layout earlier versions of the page stored (database "/maps",
// store FILE_DATA, key "/maps/NAME", value {timestamp, mode, contents}), so their maps load.
'use strict';

var KorvaneDatabase = {
  name: '/maps',
  version: 21,
  store: 'FILE_DATA',
  connection: null,  // the open database, null while there is none
  opening: null,     // the open in progress, a promise of the connection
  lost: false,       // the connection was closed under the page (storage cleared, or deleted)

  // Opens the database, making its store on the first visit; resolves with the connection.
  open() {
    if (this.connection) return Promise.resolve(this.connection);
    if (this.opening) return this.opening;
    this.opening = new Promise((resolve, reject) => {
      let request;
      try {
        request = indexedDB.open(this.name, this.version);
      } catch (error) {
        reject(error);
        return;
      }
      request.onupgradeneeded = () => {
        const database = request.result;
        const files = database.objectStoreNames.contains(this.store) ?
          request.transaction.objectStore(this.store) : database.createObjectStore(this.store);
        if (!files.indexNames.contains('timestamp')) {
          files.createIndex('timestamp', 'timestamp', {unique: false});
        }
      };
      request.onsuccess = () => {
        const database = request.result;
        // Someone deletes or upgrades the database (another tab, the browser's own tools):
        // this connection must not hold that up; the page connects again afterwards.
        database.onversionchange = () => this.drop(database);
        database.onclose = () => this.drop(database);
        this.connection = database;
        resolve(database);
      };
      request.onerror = () => reject(request.error || new Error('the database did not open'));
      request.onblocked = () => {};  // waits for the other connections to close
    }).finally(() => {
      this.opening = null;
    });
    return this.opening;
  },

  drop(database) {
    try {
      database.close();
    } catch (error) {
      // closed already
    }
    if (this.connection === database) {
      this.connection = null;
      this.lost = true;
      KorvanePage.storageLost();
    }
  },

  // Every stored file of folder: a Map from the file's name to {timestamp (ms), mode, contents}.
  readAll(folder) {
    return this.open().then(database => new Promise((resolve, reject) => {
      const files = new Map();
      const prefix = folder + '/';
      const transaction = database.transaction(this.store, 'readonly');
      const request = transaction.objectStore(this.store).openCursor();
      request.onsuccess = () => {
        const cursor = request.result;
        if (!cursor) return;
        const key = String(cursor.key);
        const value = cursor.value;
        const name = key.slice(prefix.length);
        // Files directly in the folder; folders and anything deeper are not the program's.
        if (key.startsWith(prefix) && !name.includes('/') && value && value.contents) {
          files.set(name, {timestamp: new Date(value.timestamp).getTime(), mode: value.mode,
            contents: new Uint8Array(value.contents)});
        }
        cursor.continue();
      };
      transaction.oncomplete = () => resolve(files);
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error || new Error('reading was aborted'));
    }));
  },

  // Starts one transaction at once (so that it is under way before the page can go away) that
  // writes the given files ({name, timestamp, mode, contents}) and removes the named ones.
  // Returns a promise of its end; throws when there is no usable connection.
  write(folder, puts, removals) {
    const database = this.connection;
    if (!database) throw new Error('the storage is not connected');
    let transaction;
    try {
      transaction = database.transaction(this.store, 'readwrite');
    } catch (error) {
      this.drop(database);  // closing or closed: a new connection is needed
      throw error;
    }
    const files = transaction.objectStore(this.store);
    for (const file of puts) {
      files.put({timestamp: new Date(file.timestamp), mode: file.mode, contents: file.contents},
        folder + '/' + file.name);
    }
    for (const name of removals) files.delete(folder + '/' + name);
    const done = new Promise((resolve, reject) => {
      transaction.oncomplete = () => resolve();
      transaction.onerror = event => reject(event.target.error || transaction.error);
      transaction.onabort = () => reject(transaction.error || new Error('storing was aborted'));
    });
    // Asked to finish now rather than at the end of this task.
    if (typeof transaction.commit === 'function') transaction.commit();
    return done;
  },
};
