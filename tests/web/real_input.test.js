// The page used as a person would: real mouse and key events through the DevTools protocol draw
// and save a triangle, which after a reload is in the file list and, byte for byte, in the
// browser's storage; then the page's editor for E, the downloads and "Open maps…".
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {after, before, test} = require('node:test');
const support = require('./support');

const triangleScript = [
  'move 600 400', 'press right', 'hold 12', 'release right', 'hold 12',
  ...[[200, 200], [300, 200], [250, 300], [203, 203]].flatMap(([x, y]) =>
    ['move ' + x + ' ' + y, 'press left', 'hold 12', 'release left', 'hold 12']),
  'move 600 400', 'press right', 'hold 12', 'release right', 'hold 12',
  'move 54 50', 'press left', 'hold 12', 'release left', 'hold 12', 'key TRI\\r', 'hold 20',
  'move 77 107', 'press left', 'hold 12', 'release left', 'hold 12',
  'key \\e', 'hold 1', 'key x', ''].join('\n');
const square = '3D Map File v1.2\r\n-50,-50,-10, 50,-50,-10\r\n 50,-50,-10, 50, 50,-10\r\n' +
  ' 50, 50,-10,-50, 50,-10\r\n-50, 50,-10,-50,-50,-10\r\n';

let server;
let browser;
let page;
let scratch;

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'korvane-real-input-'));
  server = await support.serve(scratch);
  browser = await support.launchBrowser();
  page = await support.openPage(browser, server.url + 'index.html');
});

after(async () => {
  await browser?.close();
  await server?.close();
  fs.rmSync(scratch, {recursive: true, force: true});
});

async function started() {
  await support.waitForPage(page, () => KorvanePage.state === 'running' && KorvanePage.presents > 0);
}

// A press and release at screen pixel (x, y), held as long as a quick click.
async function click(x, y, button = 'left') {
  const box = await page.$eval('#screen', canvas => canvas.getBoundingClientRect().toJSON());
  const scale = box.width / 640;
  await page.mouse.move(box.left + (x + 0.5) * scale, box.top + (y + 0.5) * scale);
  await page.mouse.down({button});
  await new Promise(resolve => setTimeout(resolve, 60));
  await page.mouse.up({button});
  await new Promise(resolve => setTimeout(resolve, 150));
}

// A file as IndexedDB holds it for the program's folder, or null.
function storedFile(name) {
  return page.evaluate(name => new Promise((resolve, reject) => {
    const open = indexedDB.open('/maps');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const names = Array.from(open.result.objectStoreNames);
      if (!names.includes('FILE_DATA')) return resolve(null);
      const get = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').get('/maps/' + name);
      get.onsuccess = () => resolve(get.result ? Array.from(get.result.contents) : null);
      get.onerror = () => reject(get.error);
    };
  }), name);
}

async function waitForStored(name, bytes) {
  const deadline = Date.now() + 20000;
  let stored = null;
  while (Date.now() < deadline) {
    stored = await storedFile(name);
    if (stored && Buffer.from(stored).equals(bytes)) return;
    await new Promise(resolve => setTimeout(resolve, 100));
  }
  assert.fail(name + ' is not stored as expected: ' + JSON.stringify(stored && Buffer.from(stored).toString('latin1')));
}

// What the canvas shows, as colour numbers; the cursor is moved to the bottom right corner first
// and that corner is left out of the comparison.
async function canvasPicture() {
  await page.mouse.move(1000, 760);
  await new Promise(resolve => setTimeout(resolve, 200));
  const box = await page.$eval('#screen', canvas => canvas.getBoundingClientRect().toJSON());
  const file = path.join(scratch, 'canvas.png');
  await page.screenshot({path: file, clip: {x: box.left, y: box.top, width: box.width, height: box.height}});
  return support.readPicture(file);
}

function sameApartFromCorner(seen, expected) {
  for (const picture of [seen, expected]) {
    for (let y = 440; y < picture.height; y++) picture.pixels.fill(0, y * 640 + 600, y * 640 + 640);
  }
  return support.firstDifference(seen, expected);
}

// korvane-headless's start-up picture in a folder holding files, after the given script lines.
function headlessPicture(files, lines = [], programArguments = []) {
  const folder = support.sampleFolder();
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(folder, name), bytes);
  const script = path.join(scratch, 'picture.script');
  fs.writeFileSync(script, [...lines, 'shot picture', 'key \\e', 'hold 1', 'key x', ''].join('\n'));
  const run = support.runHeadless(folder, script, programArguments);
  assert.equal(run.status, 0, run.stderr);
  const picture = support.readPicture(path.join(run.shots, 'picture.png'));
  fs.rmSync(folder, {recursive: true, force: true});
  fs.rmSync(run.shots, {recursive: true, force: true});
  return picture;
}

let triangle;  // TRI.M3D as korvane-headless saves it for the same clicks

test('a triangle drawn and saved with real clicks and keys is stored as the desktop saves it', async () => {
  const folder = support.sampleFolder();
  const script = path.join(scratch, 'triangle.script');
  fs.writeFileSync(script, triangleScript);
  const run = support.runHeadless(folder, script);
  assert.equal(run.status, 0, run.stderr);
  triangle = fs.readFileSync(path.join(folder, 'TRI.M3D'));
  fs.rmSync(folder, {recursive: true, force: true});
  fs.rmSync(run.shots, {recursive: true, force: true});

  await started();
  assert.equal(await page.title(), 'Korvane', 'no map is named yet');
  await click(600, 400, 'right');
  for (const [x, y] of [[200, 200], [300, 200], [250, 300], [203, 203]]) await click(x, y);
  assert.equal(await page.evaluate(() => KorvanePage.beeps), 1, 'the closing click beeps');
  await click(600, 400, 'right');
  await click(54, 50);
  await page.keyboard.type('TRI');
  await page.keyboard.press('Enter');
  await new Promise(resolve => setTimeout(resolve, 150));
  await click(77, 107);
  await waitForStored('TRI.M3D', triangle);
  assert.equal(await page.title(), 'Korvane - TRI.M3D', 'the tab names the map');
});

test('after a reload the saved map is in the file list and in storage', async () => {
  await page.reload();
  await started();
  const expected = headlessPicture({'TRI.M3D': triangle});
  assert.equal(sameApartFromCorner(await canvasPicture(), expected), null);
  await waitForStored('TRI.M3D', triangle);
  const listed = await page.evaluate(() => Module.FS.readFile('/maps/TRI.M3D'));
  assert.deepEqual(Buffer.from(Object.values(listed)), triangle);
});

test('the E key edits the map in the page, and the map is read again after Save', async () => {
  await click(40, 179);  // "Tri", the fourth entry
  await page.keyboard.press('e');
  await support.waitForPage(page, () => KorvanePage.editing);
  const text = await page.$eval('#editor-text', area => area.value);
  assert.equal(text, triangle.toString('latin1').replace(/\r\n/g, '\n'));
  await page.$eval('#editor-text', (area, square) => {
    area.value = square;
  }, square.replace(/\r\n/g, '\n'));
  await page.click('#editor-save');
  await support.waitForPage(page, () => !KorvanePage.editing);
  await waitForStored('TRI.M3D', Buffer.from(square, 'latin1'));
  // As a start with the map named on the command line: the canvas with its walls alone.
  const expected = headlessPicture({'TRI.M3D': square}, [], ['ABCDEFGTRI']);
  assert.equal(sameApartFromCorner(await canvasPicture(), expected), null);
});

test('Download map and Download all hand out the maps as they are stored', async () => {
  const downloads = fs.mkdtempSync(path.join(scratch, 'downloads-'));
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
  await page.click('#download');
  await page.click('#download-all');
  const deadline = Date.now() + 20000;
  while (Date.now() < deadline && fs.readdirSync(downloads).filter(n => !n.endsWith('.crdownload')).length < 2) {
    await new Promise(resolve => setTimeout(resolve, 100));
  }
  assert.deepEqual(fs.readFileSync(path.join(downloads, 'TRI.M3D')).toString('latin1'), square);
  const archive = fs.readFileSync(path.join(downloads, 'korvane-maps.zip'));
  const names = [];
  for (let at = 0; archive.readUInt32LE(at) === 0x04034B50;) {
    const size = archive.readUInt32LE(at + 18);
    const nameLength = archive.readUInt16LE(at + 26);
    const name = archive.toString('latin1', at + 30, at + 30 + nameLength);
    const body = archive.subarray(at + 30 + nameLength, at + 30 + nameLength + size);
    const original = name === 'TRI.M3D' ? Buffer.from(square, 'latin1') :
      fs.readFileSync(path.join(support.top, 'examples', name));
    assert.ok(body.equals(original), name + ' is stored unchanged');
    names.push(name);
    at += 30 + nameLength + size;
  }
  assert.deepEqual(names, ['HOUSE.M3D', 'MAZE.M3D', 'TOWER.M3D', 'TRI.M3D']);
});

test('Open maps… copies the chosen maps into the folder and starts again with them listed', async () => {
  const chosen = path.join(scratch, 'extra.m3d');
  fs.writeFileSync(chosen, square);
  const picker = await page.$('#picker');
  const reloaded = page.waitForNavigation();
  await picker.uploadFile(chosen);
  await reloaded;
  await started();
  await waitForStored('extra.m3d', Buffer.from(square, 'latin1'));
  const expected = headlessPicture({'TRI.M3D': square, 'extra.m3d': square});
  assert.equal(sameApartFromCorner(await canvasPicture(), expected), null);
});

// ERROR.LOG with each record's date and time left out, which differ between the two runs.
function undated(log) {
  return log.replace(/Date Was : [^\r]*/g, 'Date Was : -').replace(/Time Was : [^\r]*/g, 'Time Was : -');
}

test('E on a map that cannot be read leaves the same records as on the desktop', async () => {
  // On the desktop: a missing map and a folder named like one, each edited with an editor that
  // ends at once ("true"), then read again.
  const folder = support.sampleFolder();
  fs.mkdirSync(path.join(folder, 'DIR.M3D'));
  const script = path.join(scratch, 'unreadable.script');
  fs.writeFileSync(script, ['move 54 50', 'press left', 'hold 12', 'release left', 'hold 12',
    'key NOPE\\r', 'hold 20', 'key e', 'hold 30',
    'move 600 400', 'press right', 'hold 12', 'release right', 'hold 12',
    'move 54 50', 'press left', 'hold 12', 'release left', 'hold 12',
    'key \\b\\b\\b\\bDIR\\r', 'hold 20', 'key e', 'hold 30', 'key \\e', 'hold 1', 'key x', ''].join('\n'));
  const run = support.runHeadless(folder, script, [], {VISUAL: 'true'});
  assert.equal(run.status, 0, run.stderr);
  const desktopLog = fs.readFileSync(path.join(folder, 'ERROR.LOG'), 'latin1');
  fs.rmSync(folder, {recursive: true, force: true});
  fs.rmSync(run.shots, {recursive: true, force: true});

  await page.evaluate(() => Module.FS.mkdir('/maps/DIR.M3D'));
  const problems = [];
  for (const [typing, expectText] of [['NOPE', ''], ['\b\b\b\bDIR', '']]) {
    await click(54, 50);
    for (const character of typing) {
      if (character === '\b') await page.keyboard.press('Backspace');
      else await page.keyboard.type(character);
    }
    await page.keyboard.press('Enter');
    await new Promise(resolve => setTimeout(resolve, 150));
    await page.keyboard.press('e');
    await support.waitForPage(page, () => KorvanePage.editing);
    assert.equal(await page.$eval('#editor-text', area => area.value), expectText);
    problems.push(await page.$eval('#editor-problem', line => line.textContent));
    await page.click('#editor-cancel');
    await support.waitForPage(page, () => !KorvanePage.editing);
    await new Promise(resolve => setTimeout(resolve, 300));
    if (typing === 'NOPE') await click(600, 400, 'right');
  }
  // A missing map is a new file to the editor; a folder cannot be read, so it cannot be saved.
  assert.deepEqual(problems, ['', 'DIR.M3D cannot be read.']);
  const deadline = Date.now() + 20000;
  let stored = null;
  while (Date.now() < deadline) {
    stored = await storedFile('ERROR.LOG');
    if (stored && undated(Buffer.from(stored).toString('latin1')) === undated(desktopLog)) break;
    await new Promise(resolve => setTimeout(resolve, 100));
  }
  assert.equal(undated(Buffer.from(stored || []).toString('latin1')), undated(desktopLog));
});
