// The page installed for offline use: after one visit it opens with the server stopped and the
// network cut, and maps still save; a new build replaces the kept files on the next visit.
'use strict';

const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {after, before, test} = require('node:test');
const support = require('./support');

let browser;
let page;
let scratch;
let folder;  // a copy of the built page, so that a new build can be made of it
let server = null;
let port = 0;

const sleep = milliseconds => new Promise(resolve => setTimeout(resolve, milliseconds));

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'korvane-offline-'));
  folder = path.join(scratch, 'page');
  fs.cpSync(support.webBuild, folder, {recursive: true,
    filter: source => !/CMakeFiles|\.a$|\/node$|\/platform$/.test(source)});
  browser = await support.launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
  fs.rmSync(scratch, {recursive: true, force: true});
});

async function startServer() {
  server = await support.serve(scratch, folder, port);
  port = server.port;
}

async function stopServer() {
  await server.close();
  server = null;
}

async function started() {
  await support.waitForPage(page, () => KorvanePage.state === 'running' && KorvanePage.presents > 0);
}

// The worker's version, as the build wrote it.
function version() {
  return /const version = '([0-9a-f]+)'/.exec(fs.readFileSync(path.join(folder, 'korvane_worker.js'), 'utf8'))[1];
}

// Waits until the page is kept by the worker of the given version, in that version's cache alone.
async function waitForCache(expected) {
  await page.waitForFunction(async expected => {
    const names = await caches.keys();
    if (names.length !== 1 || names[0] !== 'korvane-' + expected) return false;
    const cache = await caches.open(names[0]);
    return (await cache.keys()).length > 20 && navigator.serviceWorker.controller !== null;
  }, {timeout: 30000, polling: 100}, expected);
}

async function click(x, y, button = 'left') {
  const box = await page.$eval('#screen', canvas => canvas.getBoundingClientRect().toJSON());
  await page.mouse.move(box.left + x + 0.5, box.top + y + 0.5);
  await page.mouse.down({button});
  await sleep(60);
  await page.mouse.up({button});
  await sleep(150);
}

async function storedNames() {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('/maps');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const all = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
      all.onsuccess = () => resolve(all.result);
      all.onerror = () => reject(all.error);
    };
  }));
}

test('after one visit the page opens with the server stopped and the network cut, and saves maps', async () => {
  await startServer();
  page = await support.openPage(browser, server.url + 'index.html');
  await started();
  await page.evaluate(() => navigator.serviceWorker.ready);
  await waitForCache(version());

  await stopServer();
  await page.setOfflineMode(true);
  await page.reload();
  await started();
  // An empty map saved under a name typed in the tool window.
  await click(54, 50);
  await page.keyboard.type('AWAY');
  await page.keyboard.press('Enter');
  await sleep(150);
  await click(77, 107);
  const deadline = Date.now() + 20000;
  while (!(await storedNames()).includes('/maps/AWAY.M3D')) {
    assert.ok(Date.now() < deadline, 'AWAY.M3D is stored');
    await sleep(100);
  }
  // A page opened with a command line is the same page.
  await page.goto('http://127.0.0.1:' + port + '/index.html?args=ABCDEFGaway');
  await started();
  assert.equal(await page.title(), 'Korvane - AWAY.M3D');
});

test('a new build replaces the kept files on the next visit', async () => {
  const old = version();
  const indexFile = path.join(folder, 'index.html');
  fs.writeFileSync(indexFile, fs.readFileSync(indexFile, 'utf8')
    .replace('<title>', '<meta name="korvane-build" content="new">\n<title>'));
  const made = childProcess.spawnSync('cmake', ['-DFOLDER=' + folder,
    '-DTEMPLATE=' + path.join(support.top, 'platform/web/offline/korvane_worker.js.in'),
    '-P', path.join(support.top, 'platform/web/offline/make_worker.cmake')], {encoding: 'utf8'});
  assert.equal(made.status, 0, made.stderr);
  assert.notEqual(version(), old, 'the version follows the contents');

  await page.setOfflineMode(false);
  await startServer();
  await page.goto(server.url + 'index.html');
  await started();
  await waitForCache(version());

  await stopServer();
  await page.setOfflineMode(true);
  await page.reload();
  await started();
  assert.equal(await page.$eval('meta[name="korvane-build"]', meta => meta.content), 'new');
  assert.ok((await storedNames()).includes('/maps/AWAY.M3D'), 'the maps stay');
});
