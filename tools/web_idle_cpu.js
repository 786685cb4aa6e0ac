// Measures what the page costs while the program waits in headless Chromium: the processor time
// of all of Chromium's processes as a share of one core, with the editor idle and with the
// file-name box open (its caret blinking), and how often the caret blinks.
// Run by tools/web_bench.sh: node tools/web_idle_cpu.js [SECONDS]
'use strict';

const fs = require('node:fs');
const support = require('../tests/web/support');

const seconds = Number(process.argv[2] || 10);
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

async function measure(page, pids) {
  const presents = await page.evaluate(() => KorvanePage.presents);
  const before = cpuTicks(pids);
  const start = Date.now();
  await new Promise(resolve => setTimeout(resolve, seconds * 1000));
  const elapsed = (Date.now() - start) / 1000;
  const used = (cpuTicks(pids) - before) / ticksPerSecond;
  const shown = await page.evaluate(() => KorvanePage.presents) - presents;
  return {cpu: 100 * used / elapsed, presentsPerSecond: shown / elapsed};
}

async function main() {
  const server = await support.serve(__dirname);
  const browser = await support.launchBrowser();
  try {
    const page = await support.openPage(browser, server.url + 'index.html');
    await support.waitForPage(page, () => KorvanePage.state === 'running' && KorvanePage.presents > 0);
    const pids = processTree(browser.process().pid);
    await new Promise(resolve => setTimeout(resolve, 2000));  // start-up settles
    const idle = await measure(page, pids);
    // The file-name box: its caret blinks, one picture per phase.
    const box = await page.$eval('#screen', canvas => canvas.getBoundingClientRect().toJSON());
    await page.mouse.move(box.left + 54 * box.width / 640, box.top + 50 * box.height / 480);
    await page.mouse.down();
    await new Promise(resolve => setTimeout(resolve, 60));
    await page.mouse.up();
    await page.mouse.move(box.left + 300, box.top + 300);
    await new Promise(resolve => setTimeout(resolve, 1000));
    const caret = await measure(page, pids);
    console.log('Idle editor in Chromium: %s %% of one core (%d processes, %d s)',
      idle.cpu.toFixed(2), pids.length, seconds);
    console.log('File-name box open: %s %% of one core; the caret blinks every %s s',
      caret.cpu.toFixed(2), (2 / caret.presentsPerSecond).toFixed(2));
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch(error => {
  console.error(error);
  process.exit(1);
});
