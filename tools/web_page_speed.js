// Measures what the page costs in headless Chromium: the processor time of all of Chromium's
// processes as a share of one core with the editor idle, with the file-name box open (its caret
// blinking), and with the 3D view of a map spinning; and how long a scripted session takes in the
// page (?script=).
// Run by tools/web_bench.sh: node tools/web_page_speed.js SECONDS SCRATCH MAP-NAME
// (SCRATCH holds the map file MAP-NAME.M3D and the session's script, named "script").
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const support = require('../tests/web/support');

const seconds = Number(process.argv[2] || 10);
const scratch = process.argv[3];
const mapName = process.argv[4];
const ticksPerSecond = 100;  // the kernel's clock ticks in /proc/PID/stat (USER_HZ)

// The processes of the browser: the one started and all below it.
function processTree(root) {
  const children = new Map();
  for (const name of fs.readdirSync('/proc').filter(name => /^\d+$/.test(name))) {
    try {
      const fields = fs.readFileSync('/proc/' + name + '/stat', 'utf8').split(') ')[1].split(' ');
      const parent = Number(fields[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
    } catch (error) {
      // ended meanwhile
    }
  }
  const tree = [root];
  for (let i = 0; i < tree.length; i++) tree.push(...(children.get(tree[i]) || []));
  return tree;
}

function cpuTicks(pids) {
  let ticks = 0;
  for (const pid of pids) {
    try {
      const fields = fs.readFileSync('/proc/' + pid + '/stat', 'utf8').split(') ')[1].split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);  // utime, stime
    } catch (error) {
      // ended meanwhile
    }
  }
  return ticks;
}

const sleep = milliseconds => new Promise(resolve => setTimeout(resolve, milliseconds));

async function measure(page, browser) {
  const pids = processTree(browser.process().pid);
  const presents = await page.evaluate(() => KorvanePage.presents);
  const before = cpuTicks(pids);
  const start = Date.now();
  await sleep(seconds * 1000);
  const elapsed = (Date.now() - start) / 1000;
  const used = (cpuTicks(processTree(browser.process().pid)) - before) / ticksPerSecond;
  const shown = await page.evaluate(() => KorvanePage.presents) - presents;
  return {cpu: 100 * used / elapsed, presentsPerSecond: shown / elapsed, processes: pids.length};
}

// The median of three measurements: the machine is shared, and one can be far off.
async function median(page, browser) {
  const runs = [];
  for (let i = 0; i < 3; i++) runs.push(await measure(page, browser));
  runs.sort((a, b) => a.cpu - b.cpu);
  return runs[1];
}

async function click(page, x, y, button = 'left') {
  const box = await page.$eval('#screen', canvas => canvas.getBoundingClientRect().toJSON());
  await page.mouse.move(box.left + (x + 0.5) * box.width / 640, box.top + (y + 0.5) * box.height / 480);
  await page.mouse.down({button});
  await sleep(60);
  await page.mouse.up({button});
  await sleep(150);
}

async function main() {
  const server = await support.serve(scratch);
  const browser = await support.launchBrowser();
  try {
    const page = await support.openPage(browser, server.url + 'index.html');
    const running = () => KorvanePage.state === 'running' && KorvanePage.presents > 0;
    await support.waitForPage(page, running);
    await sleep(2000);  // start-up settles
    const idle = await median(page, browser);
    console.log('Idle editor in Chromium: %s %% of one core (%d processes, median of 3 x %d s)',
      idle.cpu.toFixed(2), idle.processes, seconds);
    // The file-name box: its caret blinks, one picture per phase.
    await click(page, 54, 50);
    await page.mouse.move(300, 300);
    await sleep(1000);
    const caret = await measure(page, browser);
    console.log('File-name box open: %s %% of one core; the caret blinks every %s s',
      caret.cpu.toFixed(2), (2 / caret.presentsPerSecond).toFixed(2));
    await page.keyboard.press('Enter');

    // The map, stored in the page's folder, on the command line; the 3D view spinning.
    const map = fs.readFileSync(path.join(scratch, mapName + '.M3D'));
    await page.evaluate((name, bytes) => {
      Module.FS.writeFile('/maps/' + name, new Uint8Array(bytes));
      return KorvanePage.flush();
    }, mapName + '.M3D', Array.from(map));
    await page.goto(server.url + 'index.html?args=ABCDEFG' + mapName);
    await support.waitForPage(page, running);
    await sleep(500);
    await click(page, 600, 400, 'right');
    await click(page, 95, 78);
    await sleep(500);
    for (const key of ['ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowUp']) await page.keyboard.press(key);
    await page.mouse.move(5, 5);
    await sleep(1000);
    const spin = await median(page, browser);
    console.log('3D view of %s spinning in Chromium: %s %% of one core, %s frames a second (median of 3)',
      mapName, spin.cpu.toFixed(2), spin.presentsPerSecond.toFixed(1));
    if (spin.presentsPerSecond < 30) throw new Error('the 3D view did not run: the figure is not its');
    await page.keyboard.press('q');
    await page.close();

    // What Chromium itself takes for a picture of the same size at the same rate: a bare page that
    // draws 640 x 480 pixels into an offscreen canvas 60 times a second, without WebAssembly.
    fs.writeFileSync(path.join(scratch, 'bare.html'), `<!doctype html>
<canvas id="c" width="640" height="480" style="image-rendering: pixelated"></canvas>
<script>
const context = document.getElementById('c').transferControlToOffscreen().getContext('2d', {alpha: false});
const image = new ImageData(640, 480);
const words = new Uint32Array(image.data.buffer);
window.KorvanePage = {presents: 0};
function frame() {
  const colour = KorvanePage.presents & 1 ? 0xff555555 : 0xffaaaaaa;
  for (let i = 0; i < words.length; i += 7) words[i] = colour;
  context.putImageData(image, 0, 0);
  KorvanePage.presents++;
  setTimeout(frame, 16);
}
frame();
</script>`);
    const bare = await support.openPage(browser, server.url + 'sessions/bare.html');
    await sleep(1000);
    const floor = await median(bare, browser);
    console.log('A bare page drawing 640 x 480 pixels 60 times a second in Chromium: %s %% of one core, ' +
      '%s frames a second (median of 3)', floor.cpu.toFixed(2), floor.presentsPerSecond.toFixed(1));
    await bare.close();

    // The scripted session, from the program's start to its end.
    const times = [];
    for (let run = 0; run < 3; run++) {
      // A scripted run starts with the sample maps only: the map is put into its folder before
      // the program starts.
      const scripted = await browser.newPage();
      await scripted.evaluateOnNewDocument((name, bytes) => {
        let module;
        Object.defineProperty(window, 'Module', {configurable: true, get: () => module, set: value => {
          const initialized = value.onRuntimeInitialized;
          value.onRuntimeInitialized = () => {
            value.FS.writeFile(name, new Uint8Array(bytes));
            initialized();
          };
          module = value;
        }});
      }, mapName + '.M3D', Array.from(map));
      scripted.messages = [];
      await scripted.goto(server.url + 'index.html?script=sessions/script&args=ABCDEFG' + mapName);
      await support.waitForPage(scripted, () => KorvanePage.state !== 'loading', 120000);
      const start = Date.now();
      await support.waitForPage(scripted, () => KorvanePage.state === 'ended', 300000);
      times.push((Date.now() - start) / 1000);
      await scripted.close();
    }
    const native = Number(fs.readFileSync(path.join(scratch, 'native_seconds'), 'utf8'));
    const best = Math.min(...times);
    console.log('The same 10,000-frame session in the page (?script=): %s s, %sx the native %s s ' +
      '(target <= 2x: %s)', best.toFixed(3), (best / native).toFixed(2), native.toFixed(3),
      best / native <= 2 ? 'yes' : 'NO');
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch(error => {
  console.error(error);
  process.exit(1);
});
