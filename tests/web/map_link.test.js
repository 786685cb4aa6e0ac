// Maps leaving the page: a link made by korvane-export opens its map in a fresh browser profile,
// stored under its name (or a free one, said on the page, when a different map has that name);
// "Share link" makes the same link; broken and hostile fragments change nothing stored; "Export
// map" hands out the files korvane-export makes of the same map.
'use strict';

const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const {after, before, test} = require('node:test');
const support = require('./support');

const exportProgram = process.env.KORVANE_EXPORT || path.join(support.top, 'build', 'korvane-export');
const shotsFolder = process.env.KORVANE_LINK_SHOTS || '';  // screenshots of the page, when set

let server;
let scratch;

// A map file as the editor saves it.
function mapText(walls) {
  const number = v => (v < 0 ? '' : ' ') + v;
  return '3D Map File v1.2\r\n' + walls.map(w => w.map(number).join(',') + '\r\n').join('');
}

// 500 walls drawn as chains of clicks, each chain from a wall of zero length (repeatable).
function drawnMap(count) {
  let seed = 12345;
  const next = n => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return Math.floor(seed / 65536) % n;
  };
  const walls = [];
  let x = 0, y = 0;
  while (walls.length < count) {
    if (walls.length === 0 || next(12) === 0) {
      x = next(600) - 300;
      y = next(440) - 220;
      walls.push([x, y, -10, x, y, -10]);
      continue;
    }
    const nx = next(600) - 300, ny = next(440) - 220;
    walls.push([x, y, -10, nx, ny, -10]);
    x = nx;
    y = ny;
  }
  return walls;
}

function exportMap(args) {
  const run = childProcess.spawnSync(exportProgram, args, {cwd: scratch, encoding: 'latin1'});
  assert.equal(run.status, 0, run.stderr);
  return run.stdout;
}

function linkOf(file) {
  return exportMap(['--format', 'link', '--base', server.url + 'index.html', file]).trim();
}

async function started(page) {
  await support.waitForPage(page, () => KorvanePage.state === 'running' && KorvanePage.presents > 0 &&
    document.title !== 'Korvane' && document.getElementById('status').textContent !== '');
}

// The canvas as colour numbers.
async function canvasPicture(page) {
  const rgba = await page.evaluate(() => Array.from(KorvanePage.context.getImageData(0, 0, 640, 480).data));
  const palette = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF];
  const pixels = new Uint8Array(640 * 480);
  for (let i = 0; i < pixels.length; i++) {
    pixels[i] = palette.indexOf(rgba[i * 4] << 16 | rgba[i * 4 + 1] << 8 | rgba[i * 4 + 2]);
  }
  return {width: 640, height: 480, pixels};
}

// The page's maps: name -> bytes as text, read from the program's folder.
function storedMaps(page) {
  return page.evaluate(() => Object.fromEntries(Module.FS.readdir('/maps')
    .filter(name => /\.M3D$/i.test(name))
    .map(name => [name, new TextDecoder('latin1').decode(Module.FS.readFile('/maps/' + name))])));
}

async function shot(page, name) {
  if (!shotsFolder) return;
  fs.mkdirSync(shotsFolder, {recursive: true});
  await page.screenshot({path: path.join(shotsFolder, name + '.png')});
}

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'korvane-map-link-'));
  server = await support.serve(scratch);
  fs.writeFileSync(path.join(scratch, 'BIG.M3D'), mapText(drawnMap(500)));
  // Named like a sample map, but another map.
  fs.writeFileSync(path.join(scratch, 'HOUSE.M3D'),
    mapText([[0, 0, -10, 0, 0, -10], [0, 0, -10, 100, 0, -10], [100, 0, -10, 50, 80, -10],
      [50, 80, -10, 0, 0, -10]]));
});

after(async () => {
  await server?.close();
  fs.rmSync(scratch, {recursive: true, force: true});
});

test('a link opens its map in a fresh profile, stored under its name, and Share link makes the same link', async t => {
  const link = linkOf('BIG.M3D');
  t.diagnostic('link of the 500-wall map: ' + link.length + ' characters, fragment ' +
    (link.length - link.indexOf('#') - 1));
  assert.ok(link.length < 16384, link.length);
  const browser = await support.launchBrowser();
  try {
    const page = await support.openPage(browser, link);
    await started(page);
    assert.match(await page.$eval('#status', status => status.textContent), /BIG\.M3D/);
    assert.equal(await page.title(), 'Korvane - BIG.M3D');
    assert.equal(await page.evaluate(() => location.hash), '');  // a reload does not store it again
    const maps = await storedMaps(page);
    assert.equal(maps['BIG.M3D'], fs.readFileSync(path.join(scratch, 'BIG.M3D'), 'latin1'));
    // The canvas shows the map as korvane-export pictures it, but where the cursor is drawn.
    exportMap(['--format', 'png', 'BIG.M3D', 'BIG.png']);
    const expected = support.readPicture(path.join(scratch, 'BIG.png'));
    const actual = await canvasPicture(page);
    for (let y = 0; y < 24; y++) {
      for (let x = 0; x < 24; x++) actual.pixels[y * 640 + x] = expected.pixels[y * 640 + x];
    }
    assert.equal(support.firstDifference(actual, expected), null);
    await shot(page, 'link-opened');

    await page.click('#share');
    await support.waitForPage(page, () => KorvanePage.lastLink !== '');
    assert.equal(await page.evaluate(() => KorvanePage.lastLink), link);
    assert.equal(await page.$eval('#link', box => box.value), link);
    await shot(page, 'share-link');
  } finally {
    await browser.close();
  }
});

test('a different map of a stored name gets a free name, and the page says so', async () => {
  const browser = await support.launchBrowser();
  try {
    // The samples are stored on the first visit; the sample HOUSE's own link stores nothing new.
    let page = await support.openPage(browser, server.url + 'index.html');
    await support.waitForPage(page, () => KorvanePage.state === 'running' && KorvanePage.presents > 0);
    const before = await storedMaps(page);
    await page.close();
    page = await support.openPage(browser, linkOf(path.join(support.top, 'examples', 'HOUSE.M3D')));
    await started(page);
    assert.deepEqual(await storedMaps(page), before);
    assert.equal(await page.title(), 'Korvane - HOUSE.M3D');
    await page.close();

    page = await support.openPage(browser, linkOf('HOUSE.M3D'));
    await started(page);
    const maps = await storedMaps(page);
    const text = fs.readFileSync(path.join(scratch, 'HOUSE.M3D'), 'latin1');
    const freeName = Object.keys(maps).find(name => maps[name] === text);
    assert.ok(freeName && freeName.toUpperCase() !== 'HOUSE.M3D', JSON.stringify(Object.keys(maps)));
    assert.equal(maps['HOUSE.M3D'], before['HOUSE.M3D']);
    assert.equal(Object.keys(maps).length, Object.keys(before).length + 1);
    // The page names the new name, and the program has loaded that map.
    const status = await page.$eval('#status', status => status.textContent);
    assert.ok(status.includes(freeName), status);
    assert.equal(await page.title(), 'Korvane - ' + freeName.replace(/\.M3D$/i, '').toUpperCase() + '.M3D');
    await shot(page, 'link-free-name');
  } finally {
    await browser.close();
  }
});

test('broken and hostile fragments give a message and change nothing stored', async () => {
  const base = server.url + 'index.html';
  const garbage = zlib.deflateRawSync(crypto.randomBytes(3000)).toString('base64url');
  const browser = await support.launchBrowser();
  try {
    let page = await support.openPage(browser, base);
    await support.waitForPage(page, () => KorvanePage.state === 'running' && KorvanePage.presents > 0);
    const before = await storedMaps(page);
    await page.close();
    const cases = [
      ['#map=BAD&walls=%%%not-base64', 'The link\'s map is damaged: it cannot be read.'],
      ['#map=BAD&walls=' + garbage, 'The link\'s map is damaged: it cannot be read.'],
      ['#map=../../x&walls=AAAA', 'The link\'s map name is not one Korvane can use.'],
      ['#hello', 'The link does not hold a map.'],
    ];
    for (const [fragment, message] of cases) {
      page = await support.openPage(browser, base + fragment);
      await support.waitForPage(page, () => KorvanePage.state === 'running' && KorvanePage.presents > 0 &&
        document.getElementById('status').textContent !== '');
      assert.equal(await page.$eval('#status', status => status.textContent), message, fragment.slice(0, 40));
      assert.deepEqual(await storedMaps(page), before, fragment.slice(0, 40));
      if (fragment === '#hello') await shot(page, 'link-broken');
      await page.close();
    }
    // Ten megabytes are more than an address takes: handed to the page's reading directly.
    page = await support.openPage(browser, base);
    await support.waitForPage(page, () => KorvanePage.state === 'running');
    const words = await page.evaluate(() =>
      KorvanePage.storeLinkedMap('map=BIG&walls=' + 'A'.repeat(10 << 20)));
    assert.equal(words, null);
    assert.equal(await page.$eval('#status', status => status.textContent),
      'The link is too long to hold a map.');
    assert.deepEqual(await storedMaps(page), before);
  } finally {
    await browser.close();
  }
});

test('Export map hands out what korvane-export makes of the map', async () => {
  const browser = await support.launchBrowser();
  try {
    const page = await support.openPage(browser, linkOf('BIG.M3D'));
    await started(page);
    const downloads = fs.mkdtempSync(path.join(scratch, 'downloads-'));
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
    for (const format of ['svg', 'png', 'obj', 'gltf']) {
      await page.select('#export-format', format);
      await page.click('#export');
      const file = path.join(downloads, 'BIG.' + format);
      const deadline = Date.now() + 20000;
      while (Date.now() < deadline && !fs.existsSync(file)) {
        await new Promise(resolve => setTimeout(resolve, 100));
      }
      assert.ok(fs.existsSync(file), 'no download of ' + format);
    }
    exportMap(['--format', 'svg', '--grid', 'BIG.M3D', 'BIG.svg']);
    exportMap(['--format', 'obj', 'BIG.M3D', 'BIG.obj']);
    exportMap(['--format', 'gltf', 'BIG.M3D', 'BIG.gltf']);
    exportMap(['--format', 'png', 'BIG.M3D', 'BIG.png']);
    for (const format of ['svg', 'obj', 'gltf']) {
      assert.ok(fs.readFileSync(path.join(downloads, 'BIG.' + format))
        .equals(fs.readFileSync(path.join(scratch, 'BIG.' + format))), format);
    }
    assert.equal(support.firstDifference(support.readPicture(path.join(downloads, 'BIG.png')),
      support.readPicture(path.join(scratch, 'BIG.png'))), null);
    await shot(page, 'export');
  } finally {
    await browser.close();
  }
});
