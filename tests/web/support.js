// Shared pieces of the browser tests: a local server for the built page, Chromium driven
// through puppeteer-core, korvane-headless runs, and PNG pictures as colour numbers.
'use strict';

const childProcess = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const puppeteer = require('puppeteer-core');

const top = path.resolve(__dirname, '..', '..');
const webBuild = process.env.KORVANE_WEB_BUILD || path.join(top, 'build-web');
const headlessProgram = process.env.KORVANE_HEADLESS || path.join(top, 'build', 'korvane-headless');
const palette = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
  0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF];

const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.json': 'application/json', '.png': 'image/png', '.webmanifest': 'application/manifest+json'};

// Serves the built page (or the folder root) at / and the folder sessions at /sessions/ on
// 127.0.0.1, on a free port or the one given.
async function serve(sessions, root = webBuild, port = 0) {
  const server = http.createServer((request, response) => {
    const address = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = address.startsWith('/sessions/') ?
      path.join(sessions, address.slice('/sessions/'.length)) :
      path.join(root, address === '/' ? 'index.html' : address);
    fs.readFile(file, (error, bytes) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, {'Content-Type': types[path.extname(file)] ||
        'application/octet-stream', 'Cache-Control': 'no-store'});
      response.end(bytes);
    });
  });
  await new Promise(resolve => server.listen(port, '127.0.0.1', resolve));
  return {url: 'http://127.0.0.1:' + server.address().port + '/', port: server.address().port,
    close: () => new Promise(resolve => {
      server.close(resolve);
      server.closeAllConnections();
    })};
}

function findChromium() {
  if (process.env.KORVANE_CHROMIUM) return process.env.KORVANE_CHROMIUM;
  for (const folder of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(folder || '.', name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch (error) {
        // not in this folder
      }
    }
  }
  throw new Error('chromium is not on PATH (set KORVANE_CHROMIUM to its executable)');
}

// Headless Chromium with a fresh profile, so storage starts empty; removed at close.
async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'korvane-chromium-'));
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--window-size=1024,768'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');  // Chromium refuses root otherwise
  const browser = await puppeteer.launch({executablePath: findChromium(), headless: true, args,
    userDataDir: profile, defaultViewport: {width: 1024, height: 768}});
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return browser;
}

// A new tab with its console collected in page.messages, for the failure reports.
async function openPage(browser, url) {
  const page = await browser.newPage();
  page.messages = [];
  page.on('console', message => page.messages.push(message.type() + ': ' + message.text()));
  page.on('pageerror', error => page.messages.push('page error: ' + error.message));
  await page.goto(url);
  return page;
}

async function waitForPage(page, test, timeout = 60000) {
  try {
    await page.waitForFunction(test, {timeout, polling: 50});
  } catch (error) {
    throw new Error(error.message + '\nconsole:\n' + page.messages.join('\n'));
  }
}

// A folder with the sample maps, as the page's folder starts on a first visit.
function sampleFolder() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'korvane-web-test-'));
  for (const name of fs.readdirSync(path.join(top, 'examples'))) {
    if (/\.M3D$/.test(name)) fs.copyFileSync(path.join(top, 'examples', name), path.join(folder, name));
  }
  return folder;
}

// Runs korvane-headless in folder with the script file and more environment variables; its
// shots go to a fresh folder, returned as shots.
function runHeadless(folder, scriptPath, programArguments = [], environment = {}) {
  const shots = fs.mkdtempSync(path.join(os.tmpdir(), 'korvane-web-shots-'));
  const run = childProcess.spawnSync(headlessProgram,
    ['--script', scriptPath, '--shots', shots, '--', ...programArguments],
    {cwd: folder, encoding: 'utf8', timeout: 120000, env: {...process.env, ...environment}});
  return {status: run.status, stderr: run.stderr, shots};
}

// The shots of a korvane-headless run of the script lines in the sample folder with more files,
// as colour numbers by name.
function headlessShots(lines, files = {}, programArguments = []) {
  const folder = sampleFolder();
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(folder, name), bytes);
  const script = path.join(folder, 'shots.script');
  fs.writeFileSync(script, lines.join('\n') + '\n');
  const run = runHeadless(folder, script, programArguments);
  try {
    if (run.status !== 0) throw new Error('korvane-headless: ' + run.stderr);
    const shots = {};
    for (const file of fs.readdirSync(run.shots)) {
      shots[file.replace(/\.png$/, '')] = readPicture(path.join(run.shots, file));
    }
    return {shots, files: Object.fromEntries(fs.readdirSync(folder).map(name =>
      [name, fs.statSync(path.join(folder, name)).isFile() ? fs.readFileSync(path.join(folder, name)) : null]))};
  } finally {
    fs.rmSync(folder, {recursive: true, force: true});
    fs.rmSync(run.shots, {recursive: true, force: true});
  }
}

// A PNG (palette or 8-bit grey or RGB, as korvane-headless and Chromium write them) as colour
// numbers, or the part of it in area ({x, y, width, height} in its pixels).
function readPicture(file, area = null) {
  const bytes = fs.readFileSync(file);
  let width = 0, height = 0, depth = 8, colourType = 0, plte = null;
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      colourType = body[9];
      if (body[12] !== 0 || (colourType !== 3 && depth !== 8)) throw new Error(file + ': interlaced or deep');
    } else if (type === 'PLTE') {
      plte = body;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colourType];
  const step = Math.max(1, channels * depth / 8);  // bytes to the pixel on the left
  const stride = Math.ceil(width * channels * depth / 8);
  const raw = zlib.inflateSync(Buffer.concat(data));
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const value = raw[y * (stride + 1) + 1 + x];
      const left = x >= step ? rows[y * stride + x - step] : 0;
      const up = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const corner = x >= step && y > 0 ? rows[(y - 1) * stride + x - step] : 0;
      const guess = left + up - corner;
      const [a, b, c] = [left, up, corner].map(v => Math.abs(guess - v));
      const paeth = a <= b && a <= c ? left : b <= c ? up : corner;
      rows[y * stride + x] = (value + [0, left, up, (left + up) >> 1, paeth][filter]) & 255;
    }
  }
  const part = area || {x: 0, y: 0, width, height};
  const pixels = new Uint8Array(part.width * part.height);
  for (let y = part.y; y < part.y + part.height; y++) {
    for (let x = part.x; x < part.x + part.width; x++) {
      let rgb;
      if (colourType === 3) {
        const bit = x * depth;
        const index = (rows[y * stride + (bit >> 3)] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
        rgb = plte.readUIntBE(index * 3, 3);
      } else if (channels >= 3) {
        rgb = rows.readUIntBE(y * stride + x * channels, 3);
      } else {
        rgb = rows[y * stride + x * channels] * 0x010101;
      }
      const colour = palette.indexOf(rgb);
      if (colour < 0) throw new Error(file + ': pixel (' + x + ', ' + y + ') is not one of the 16 colours');
      pixels[(y - part.y) * part.width + x - part.x] = colour;
    }
  }
  return {width: part.width, height: part.height, pixels};
}

// A picture of colour numbers shown at a whole factor, as the screen's pixels: null when some
// factor x factor block is not one colour (then the reason is in .fault).
function unscale(picture, factor) {
  const width = picture.width / factor, height = picture.height / factor;
  if (!Number.isInteger(width) || !Number.isInteger(height)) {
    return {fault: 'size ' + picture.width + 'x' + picture.height + ' is not a multiple of ' + factor};
  }
  const pixels = new Uint8Array(width * height);
  for (let y = 0; y < picture.height; y++) {
    for (let x = 0; x < picture.width; x++) {
      const colour = picture.pixels[y * picture.width + x];
      const at = Math.floor(y / factor) * width + Math.floor(x / factor);
      if (x % factor === 0 && y % factor === 0) {
        pixels[at] = colour;
      } else if (pixels[at] !== colour) {
        return {fault: 'pixel (' + x + ', ' + y + ') differs from its block at factor ' + factor};
      }
    }
  }
  return {width, height, pixels};
}

// Where two pictures of colour numbers differ first, or null when they are the same.
function firstDifference(a, b) {
  if (a.width !== b.width || a.height !== b.height) {
    return 'size ' + a.width + 'x' + a.height + ' against ' + b.width + 'x' + b.height;
  }
  for (let i = 0; i < a.pixels.length; i++) {
    if (a.pixels[i] !== b.pixels[i]) {
      return 'pixel (' + (i % a.width) + ', ' + Math.floor(i / a.width) + ') is colour ' +
        a.pixels[i] + ' against ' + b.pixels[i];
    }
  }
  return null;
}

module.exports = {top, webBuild, headlessProgram, serve, launchBrowser, openPage, waitForPage,
  sampleFolder, runHeadless, headlessShots, readPicture, unscale, firstDifference};
