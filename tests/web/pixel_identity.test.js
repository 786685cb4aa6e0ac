// Whole-session scripts run in Chromium and in korvane-headless: every shot is the same picture,
// pixel for pixel, and both runs end the same way (a script both reject, for the same reason).
// The external editor of E is one that ends at once, as the page's scripted runs have it.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {after, before, test} = require('node:test');
const support = require('./support');

const sessions = path.join(__dirname, 'sessions');
let server;
let browser;

before(async () => {
  server = await support.serve(sessions);
  browser = await support.launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// Runs the script in a page and returns its exit status and its shots as colour numbers.
async function runInPage(name) {
  const page = await support.openPage(browser, server.url + 'index.html?script=sessions/' + name);
  await support.waitForPage(page, () => KorvanePage.state === 'ended');
  const status = await page.evaluate(() => KorvanePage.status);
  const shots = {};
  const names = await page.evaluate(() => Object.keys(KorvanePage.shots));
  for (const shot of names) {
    const [height, base64] = await page.evaluate(
        shot => [KorvanePage.shots[shot].height, KorvanePage.shotBase64(shot)], shot);
    shots[shot] = {width: 640, height, pixels: new Uint8Array(Buffer.from(base64, 'base64'))};
  }
  const messages = page.messages.join('\n');
  await page.close();
  return {status, shots, messages};
}

for (const name of fs.readdirSync(sessions).filter(file => file.endsWith('.script')).sort()) {
  test('session ' + name + ' looks the same in Chromium as in korvane-headless', async () => {
    const folder = support.sampleFolder();
    const native = support.runHeadless(folder, path.join(sessions, name), [], {VISUAL: 'true'});
    try {
      assert.ok(native.status === 0 || native.status === 2, native.stderr);
      const web = await runInPage(name);
      assert.equal(web.status, native.status, web.messages);
      if (native.status === 2) {
        const reason = native.stderr.slice(native.stderr.indexOf('script '));
        assert.ok(web.messages.includes('korvane: ' + reason.trimEnd()), web.messages);
      }
      const expected = fs.readdirSync(native.shots).map(file => file.replace(/\.png$/, '')).sort();
      assert.deepEqual(Object.keys(web.shots).sort(), expected);
      for (const shot of expected) {
        const picture = support.readPicture(path.join(native.shots, shot + '.png'));
        assert.equal(support.firstDifference(web.shots[shot], picture), null, 'shot ' + shot);
      }
    } finally {
      fs.rmSync(folder, {recursive: true, force: true});
      fs.rmSync(native.shots, {recursive: true, force: true});
    }
  });
}
