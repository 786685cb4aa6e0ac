// The page's storage under real use: two tabs at once, a reload right after Save, maps from
// outside whose names clash, storage cleared under the page, the ZIP of all maps, failures shown
// on the page, and maps dropped onto the canvas.
'use strict';

const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {after, before, test} = require('node:test');
const support = require('./support');

const header = '3D Map File v1.2\r\n';
const square = header + '-50,-50,-10, 50,-50,-10\r\n 50,-50,-10, 50, 50,-10\r\n' +
  ' 50, 50,-10,-50, 50,-10\r\n-50, 50,-10,-50,-50,-10\r\n';
const house = fs.readFileSync(path.join(support.top, 'examples', 'HOUSE.M3D'));

let server;
let scratch;

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'korvane-storage-'));
  server = await support.serve(scratch);
});

after(async () => {
  await server?.close();
  fs.rmSync(scratch, {recursive: true, force: true});
});

const pause = milliseconds => new Promise(resolve => setTimeout(resolve, milliseconds));

// A browser of its own for each test, so that each starts with empty storage.
async function withBrowser(body) {
  const browser = await support.launchBrowser();
  try {
    await body(browser);
  } finally {
    await browser.close();
  }
}

async function openStarted(browser, beforeStart, ...values) {
  const page = await browser.newPage();
  page.messages = [];
  page.on('console', message => page.messages.push(message.type() + ': ' + message.text()));
  page.on('pageerror', error => page.messages.push('page error: ' + error.message));
  if (beforeStart) await page.evaluateOnNewDocument(beforeStart, ...values);
  await page.goto(server.url + 'index.html');
  await started(page);
  return page;
}

async function started(page) {
  await support.waitForPage(page, () => KorvanePage.state === 'running' && KorvanePage.presents > 0);
}

async function pointAt(page, x, y) {
  const box = await page.$eval('#screen', canvas => canvas.getBoundingClientRect().toJSON());
  const scale = box.width / 640;
  await page.mouse.move(box.left + (x + 0.5) * scale, box.top + (y + 0.5) * scale);
}

async function click(page, x, y) {
  await pointAt(page, x, y);
  await page.mouse.down();
  await pause(60);
  await page.mouse.up();
  await pause(150);
}

// Types name into the tool window's name box in place of what it held; Save or Load is clicked
// next.
async function typeName(page, name) {
  await page.bringToFront();
  await click(page, 54, 50);
  for (let i = 0; i < 12; i++) await page.keyboard.press('Backspace');
  await page.keyboard.type(name);
  await page.keyboard.press('Enter');
  await pause(150);
}

async function saveAs(page, name) {
  await typeName(page, name);
  await click(page, 77, 107);
}

// A file as the browser's database holds it for the program's folder (bytes), or null.
async function storedFile(page, name) {
  const bytes = await page.evaluate(name => new Promise((resolve, reject) => {
    const open = indexedDB.open('/maps');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const database = open.result;
      if (!database.objectStoreNames.contains('FILE_DATA')) {
        database.close();
        return resolve(null);
      }
      const get = database.transaction('FILE_DATA').objectStore('FILE_DATA').get('/maps/' + name);
      get.onsuccess = () => {
        database.close();
        resolve(get.result ? Array.from(get.result.contents) : null);
      };
      get.onerror = () => reject(get.error);
    };
  }), name);
  return bytes && Buffer.from(bytes);
}

async function waitForStored(page, name, expected, timeout = 10000) {
  const deadline = Date.now() + timeout;
  let stored = null;
  while (Date.now() < deadline) {
    stored = await storedFile(page, name);
    if (stored && stored.equals(Buffer.from(expected))) return;
    await pause(100);
  }
  assert.fail(name + ' is not stored as expected: ' + JSON.stringify(stored && stored.toString('latin1')) +
    '\nconsole:\n' + page.messages.join('\n'));
}

function folderFile(page, name) {
  return page.evaluate(name => {
    const path = '/maps/' + name;
    return Module.FS.analyzePath(path).exists ? Array.from(Module.FS.readFile(path)) : null;
  }, name).then(bytes => bytes && Buffer.from(bytes));
}

function statusText(page) {
  return page.$eval('#korvane-status', area => area.textContent);
}

async function waitForStatus(page, text) {
  await page.waitForFunction(text => {
    const area = document.getElementById('korvane-status');
    return area !== null && area.textContent.includes(text);
  }, {timeout: 20000, polling: 50}, text).catch(error => {
    throw new Error('the status never said ' + JSON.stringify(text) + '\n' + error.message +
      '\nconsole:\n' + page.messages.join('\n'));
  });
}

// Chooses files with "Open maps…" and waits for the page's new start.
async function openMaps(page, files) {
  const chosen = [];
  const folder = fs.mkdtempSync(path.join(scratch, 'chosen-'));
  for (const [name, bytes] of files) {
    chosen.push(path.join(folder, name));
    fs.writeFileSync(chosen[chosen.length - 1], bytes);
  }
  const reloaded = page.waitForNavigation({timeout: 20000});
  await (await page.$('#picker')).uploadFile(...chosen);
  await reloaded;
  await started(page);
}

test('two tabs that save one after the other keep both maps', () => withBrowser(async browser => {
  const first = await openStarted(browser);
  const second = await openStarted(browser);
  await saveAs(first, 'TABA');
  await waitForStored(first, 'TABA.M3D', header);
  await saveAs(second, 'TABB');
  await waitForStored(second, 'TABB.M3D', header);
  await pause(500);  // any store the second save set off has ended
  assert.deepEqual(await storedFile(second, 'TABA.M3D'), Buffer.from(header));
  assert.deepEqual(await storedFile(second, 'HOUSE.M3D'), house);
  // A third tab starts with both listed.
  const third = await openStarted(browser);
  const names = await third.evaluate(() => KorvanePage.mapNames());
  assert.deepEqual(names, ['HOUSE.M3D', 'MAZE.M3D', 'TABA.M3D', 'TABB.M3D', 'TOWER.M3D']);
}));

test('a tab opened earlier learns of another tab\'s edit and does not undo it', () => withBrowser(async browser => {
  const earlier = await openStarted(browser);
  const later = await openStarted(browser);
  // The later tab edits HOUSE.M3D with the page's editor (E on the first entry of the list).
  await later.bringToFront();
  await click(later, 40, 140);
  await later.keyboard.press('e');
  await support.waitForPage(later, () => KorvanePage.editing);
  assert.equal(await later.$eval('#editor-name', line => line.textContent), 'HOUSE.M3D');
  await later.$eval('#editor-text', (area, text) => {
    area.value = text;
  }, square.replace(/\r\n/g, '\n'));
  await later.click('#editor-save');
  await waitForStored(later, 'HOUSE.M3D', square);
  // The earlier tab is used: it saves a map of its own.
  await saveAs(earlier, 'OTHER');
  await waitForStored(earlier, 'OTHER.M3D', header);
  await pause(500);
  assert.equal((await storedFile(earlier, 'HOUSE.M3D')).toString('latin1'), square);
  assert.equal((await folderFile(earlier, 'HOUSE.M3D')).toString('latin1'), square,
    'the earlier tab holds the newer HOUSE.M3D');
}));

test('maps stored by earlier versions of the page, folder record and all, are listed', () => withBrowser(async browser => {
  const page = await openStarted(browser);
  await page.evaluate(text => new Promise((resolve, reject) => {
    const open = indexedDB.open('/maps');
    open.onsuccess = () => {
      const database = open.result;
      const transaction = database.transaction('FILE_DATA', 'readwrite');
      const files = transaction.objectStore('FILE_DATA');
      files.put({timestamp: new Date(), mode: 16895}, '/maps');
      files.put({timestamp: new Date(), mode: 16895}, '/maps/SUB');
      files.put({timestamp: new Date(2024, 0, 2), mode: 33206, contents: new TextEncoder().encode(text)}, '/maps/OLD.M3D');
      transaction.oncomplete = () => {
        database.close();
        resolve();
      };
      transaction.onerror = () => reject(transaction.error);
    };
    open.onerror = () => reject(open.error);
  }), square);
  await page.reload();
  await started(page);
  assert.equal((await folderFile(page, 'OLD.M3D')).toString('latin1'), square);
  assert.ok((await page.evaluate(() => KorvanePage.mapNames())).includes('OLD.M3D'));
}));

test('a reload right after Save keeps the saved map', () => withBrowser(async browser => {
  const page = await openStarted(browser);
  for (const delay of [20, 50, 80]) {
    const name = 'R' + delay;
    await typeName(page, name);
    await pointAt(page, 77, 107);
    await page.mouse.down();
    await pause(60);
    await page.mouse.up();
    // The delay counts from the moment the program has finished the save (the map is in its
    // folder, a few milliseconds after the release here), so a slow machine tests the same.
    await page.waitForFunction(path => Module.FS.analyzePath(path).exists,
      {timeout: 20000, polling: 2}, '/maps/' + name + '.M3D');
    await pause(delay);
    await page.reload();
    await started(page);
    assert.deepEqual(await storedFile(page, name + '.M3D'), Buffer.from(header), name + ' after ' + delay + ' ms');
    assert.ok((await page.evaluate(() => KorvanePage.mapNames())).includes(name + '.M3D'));
  }
}));

test('a chosen map whose name clashes ignoring case never replaces the stored one', () => withBrowser(async browser => {
  const page = await openStarted(browser);
  const cases = [
    // chosen name, its bytes, the name it is stored under, what the page says
    ['house.m3d', square, 'house1.m3d', 'The stored HOUSE.M3D is kept; the new house.m3d is stored beside it as house1.m3d.'],
    ['HOUSE.M3D', square + '\r\n', 'HOUSE2.M3D', 'The stored HOUSE.M3D is kept; the new HOUSE.M3D is stored beside it as HOUSE2.M3D.'],
    ['House.M3d', house, 'HOUSE.M3D', 'HOUSE.M3D is stored already, with the same walls.'],
    ['Towering.m3d', square, 'Towering.m3d', 'Towering.m3d is stored.'],
    ['TOWERING.M3D', header, 'TOWERIN1.M3D', 'The stored Towering.m3d is kept; the new TOWERING.M3D is stored beside it as TOWERIN1.M3D.'],
  ];
  for (const [name, bytes, storedName, message] of cases) {
    await openMaps(page, [[name, bytes]]);
    await waitForStored(page, storedName, Buffer.from(bytes));
    await waitForStatus(page, message);
  }
  assert.deepEqual(await storedFile(page, 'HOUSE.M3D'), house);
  assert.deepEqual(await page.evaluate(() => KorvanePage.mapNames()), ['HOUSE.M3D', 'HOUSE2.M3D',
    'MAZE.M3D', 'TOWER.M3D', 'TOWERIN1.M3D', 'Towering.m3d', 'house1.m3d']);
}));

test('korvaneStoreIncoming stores a map from outside and answers with its name', () => withBrowser(async browser => {
  const page = await openStarted(browser);
  const answers = await page.evaluate(async text => {
    const bytes = new TextEncoder().encode(text);
    return [await korvaneStoreIncoming('folder/linked', bytes), await korvaneStoreIncoming('LINKED.m3d', bytes.buffer),
      await korvaneStoreIncoming('KORV$$.M3D', bytes)];
  }, square);
  assert.deepEqual(answers, [
    {storedName: 'linked.M3D', message: 'linked.M3D is stored.'},
    {storedName: 'linked.M3D', message: 'linked.M3D is stored already, with the same walls.'},
    {storedName: 'KORV$$1.M3D', message: 'KORV$$.M3D is the name of the 3D view\'s temporary map: it is stored as KORV$$1.M3D.'},
  ]);
  assert.equal((await storedFile(page, 'linked.M3D')).toString('latin1'), square);
}));

test('storage cleared under the page is connected again and holds the maps again', () => withBrowser(async browser => {
  const page = await openStarted(browser);
  await saveAs(page, 'BEFORE');
  await waitForStored(page, 'BEFORE.M3D', header);
  const session = await page.createCDPSession();
  await session.send('Storage.clearDataForOrigin', {origin: server.url.replace(/\/$/, ''), storageTypes: 'indexeddb'});
  await waitForStatus(page, 'Connected to the browser\'s storage again');
  for (const [name, bytes] of [['BEFORE.M3D', header], ['HOUSE.M3D', house]]) {
    await waitForStored(page, name, bytes);
  }
  await saveAs(page, 'AFTER');
  await waitForStored(page, 'AFTER.M3D', header);
}));

test('the page says when the browser will not promise to keep the storage', () => withBrowser(async browser => {
  for (const granted of [false, true]) {
    const page = await openStarted(browser, granted => {
      navigator.storage.persisted = () => Promise.resolve(false);
      navigator.storage.persist = () => Promise.resolve(granted);
    }, granted);
    await pause(300);
    const said = (await statusText(page)).includes('The browser did not promise to keep the stored maps');
    assert.equal(said, !granted, 'persist() answered ' + granted);
    await page.close();
  }
}));

test('Download all marks the names as UTF-8, so they unpack as they are', () => withBrowser(async browser => {
  const page = await openStarted(browser);
  const name = 'Ünïcødé.M3D';
  await openMaps(page, [[name, square]]);
  const downloads = fs.mkdtempSync(path.join(scratch, 'downloads-'));
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
  await page.click('#download-all');
  const archive = path.join(downloads, 'korvane-maps.zip');
  const deadline = Date.now() + 20000;
  while (Date.now() < deadline && !fs.existsSync(archive)) await pause(100);
  const listed = childProcess.execFileSync('python3', ['-c',
    'import sys, zipfile; print("\\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))', archive],
  {encoding: 'utf8'});
  assert.deepEqual(listed.trim().split('\n'), ['HOUSE.M3D', 'MAZE.M3D', 'TOWER.M3D', name]);
  const unpacked = fs.mkdtempSync(path.join(scratch, 'unpacked-'));
  childProcess.execFileSync('unzip', ['-q', archive, '-d', unpacked], {env: {...process.env, LC_ALL: 'C.UTF-8'}});
  assert.equal(fs.readFileSync(path.join(unpacked, name), 'latin1'), square);
}));

test('a failed load shows the error log\'s message on the page for a few seconds', () => withBrowser(async browser => {
  const page = await openStarted(browser);
  await typeName(page, 'NOPE');
  await click(page, 35, 78);  // Load
  await waitForStatus(page, 'Error No.  53 Occured.');
  const log = await page.evaluate(() => new TextDecoder().decode(Module.FS.readFile('/maps/ERROR.LOG')));
  assert.ok(log.includes('Error No.  53 Occured.\r\n'));
  await support.waitForPage(page, () => !document.getElementById('korvane-status').textContent.includes('Occured'), 30000);
}));

// Drops files onto an element of the page, as the browser hands them over.
function drop(page, selector, files) {
  return page.$eval(selector, (target, files) => {
    const carried = new DataTransfer();
    for (const [name, text] of files) carried.items.add(new File([text], name));
    for (const kind of ['dragenter', 'dragover', 'drop']) {
      target.dispatchEvent(new DragEvent(kind, {dataTransfer: carried, bubbles: true, cancelable: true}));
    }
  }, files);
}

test('maps dropped onto the canvas are stored and the first is loaded', () => withBrowser(async browser => {
  const page = await openStarted(browser);
  // Beside the canvas a drop does nothing.
  await drop(page, '#side', [['beside.m3d', square]]);
  await pause(300);
  assert.equal(await folderFile(page, 'beside.m3d'), null);
  let reloaded = page.waitForNavigation({timeout: 20000});
  await drop(page, '#screen', [['dropped.m3d', square], ['notes.txt', 'no map'], ['second.M3D', header]]);
  await reloaded;
  await started(page);
  await waitForStored(page, 'dropped.m3d', square);
  await waitForStored(page, 'second.M3D', header);
  assert.equal(await page.title(), 'Korvane - DROPPED.M3D');
  assert.equal(await folderFile(page, 'notes.txt'), null);
  // A name that clashes is kept beside the stored map, and the new one is loaded.
  reloaded = page.waitForNavigation({timeout: 20000});
  await drop(page, '#screen', [['DROPPED.M3D', header]]);
  await reloaded;
  await started(page);
  await waitForStatus(page, 'The stored dropped.m3d is kept; the new DROPPED.M3D is stored beside it as DROPPE1.M3D.');
  assert.equal(await page.title(), 'Korvane - DROPPE1.M3D');
  assert.equal((await storedFile(page, 'dropped.m3d')).toString('latin1'), square);
}));
