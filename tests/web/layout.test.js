// The page at the sizes people open it at: the picture at the largest whole factor of device
// pixels with exactly the 16 colours, every control reachable (the page scrolls), full screen
// letterboxed with the pointer mapped to the picture, a phone driven by touch alone, and one
// cursor only.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {after, before, test} = require('node:test');
const support = require('./support');

let server;
let browser;
let scratch;
let startPicture;  // the editor's first picture, without a cursor

const sleep = milliseconds => new Promise(resolve => setTimeout(resolve, milliseconds));

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'korvane-layout-'));
  server = await support.serve(scratch);
  browser = await support.launchBrowser();
  startPicture = support.headlessShots(['shot start', 'key \\e', 'hold 1', 'key x']).shots.start;
});

after(async () => {
  await browser?.close();
  await server?.close();
  fs.rmSync(scratch, {recursive: true, force: true});
});

// A page in a context of its own (its own storage) at a viewport of width x height CSS pixels.
async function openAt(width, height, ratio = 1, query = '', inBrowser = browser) {
  const phone = ratio > 1;
  const context = await inBrowser.createBrowserContext();
  const page = await context.newPage();
  page.close = () => context.close();
  page.messages = [];
  page.on('console', message => page.messages.push(message.type() + ': ' + message.text()));
  await page.setViewport({width, height, deviceScaleFactor: ratio, isMobile: phone, hasTouch: phone});
  await page.goto(server.url + 'index.html' + query);
  await support.waitForPage(page, () => KorvanePage.state === 'running' && KorvanePage.presents > 0);
  await sleep(200);
  return page;
}

// The canvas as the screen shows it, in device pixels, brought back to screen pixels. The
// window's screenshot is cut here: a screenshot's own clip is in whole CSS pixels.
async function shownPicture(page, factor) {
  const [box, ratio] = await page.$eval('#screen', canvas => {
    const box = canvas.getBoundingClientRect();
    return [{left: box.left + scrollX, top: box.top + scrollY, width: box.width, height: box.height},
      devicePixelRatio];
  });
  const clip = {x: Math.floor(box.left), y: Math.floor(box.top)};
  clip.width = Math.ceil(box.left + box.width) - clip.x;
  clip.height = Math.ceil(box.top + box.height) - clip.y;
  // At a ratio of 1 and inside the window through the protocol itself: puppeteer's screenshot and
  // a capture beyond the window make the page see the mouse leave it, which hides the program's
  // cursor. (The protocol's own scale is not the device pixels' at other ratios; there
  // puppeteer's is used.)
  const file = path.join(scratch, 'shown.png');
  const view = await page.evaluate(() => ({right: scrollX + innerWidth, bottom: scrollY + innerHeight}));
  if (ratio === 1 && clip.x + clip.width <= view.right && clip.y + clip.height <= view.bottom) {
    const session = await page.createCDPSession();
    const {data} = await session.send('Page.captureScreenshot', {format: 'png', clip: {...clip, scale: 1}});
    await session.detach();
    fs.writeFileSync(file, Buffer.from(data, 'base64'));
  } else {
    await page.screenshot({path: file, clip, captureBeyondViewport: true});
  }
  const area = {x: Math.round((box.left - clip.x) * ratio), y: Math.round((box.top - clip.y) * ratio),
    width: Math.round(box.width * ratio), height: Math.round(box.height * ratio)};
  const picture = support.unscale(support.readPicture(file, area), factor);
  assert.equal(picture.fault, undefined, picture.fault);
  return picture;
}

// The largest whole factor of 640 x 480 within the viewport's device pixels.
function expectedFactor(width, height, ratio) {
  return Math.max(1, Math.floor(Math.min(width * ratio / 640, height * ratio / 480)));
}

for (const [width, height, ratio] of [[1366, 768, 1], [1920, 1080, 1], [1280, 1024, 1],
  [800, 600, 1], [700, 500, 1], [1024, 400, 1], [390, 844, 3], [844, 390, 3], [1280, 800, 1.5], [1536, 864, 1.25]]) {
  test('at ' + width + ' x ' + height + ' and ' + ratio + 'x the picture is whole and every control is reachable', async () => {
    const page = await openAt(width, height, ratio);
    try {
      const factor = expectedFactor(width, height, ratio);
      const box = await page.$eval('#screen', canvas => canvas.getBoundingClientRect().toJSON());
      assert.equal(Math.round(box.width * ratio), 640 * factor, 'device pixels across');
      assert.equal(Math.round(box.height * ratio), 480 * factor, 'device pixels down');
      await page.evaluate(() => scrollTo(0, 0));
      assert.equal(support.firstDifference(await shownPicture(page, factor), startPicture), null);
      // Each can be scrolled to: its top left corner, then its bottom right corner in the window.
      for (const selector of ['#screen', 'h1', '#open', '#download-all', '#help']) {
        const corners = await page.$eval(selector, element => {
          element.scrollIntoView({block: 'start', inline: 'start'});
          const start = element.getBoundingClientRect();
          element.scrollIntoView({block: 'end', inline: 'end'});
          const end = element.getBoundingClientRect();
          return [start.left >= -0.5 && start.top >= -0.5,
            end.right <= innerWidth + 0.5 && end.bottom <= innerHeight + 0.5];
        });
        assert.deepEqual(corners, [true, true], selector + ' can be scrolled into view');
      }
      assert.equal(await page.$eval('h1', heading => heading.firstChild.textContent.trim()), 'Korvane');
      const help = await page.$eval('#help', help => help.innerText);
      assert.match(help, ratio > 1 ? /long press/ : /right button/);
      assert.match(help, /Esc/);
    } finally {
      await page.close();
    }
  });
}

// Clicks at screen pixel (x, y) of a picture at the given factor whose top left corner is at
// (left, top) in CSS pixels, with the mouse.
async function clickPixel(page, at, x, y, button = 'left') {
  await page.mouse.move(at.left + (x + 0.5) * at.scale, at.top + (y + 0.5) * at.scale);
  await page.mouse.down({button});
  await sleep(60);
  await page.mouse.up({button});
  await sleep(150);
}

// A file of the page's folder as the program sees it, or null.
async function pageFile(page, name) {
  return page.evaluate(name => {
    try {
      return Array.from(Module.FS.readFile('/maps/' + name));
    } catch (error) {
      return null;
    }
  }, name);
}

async function waitForFile(page, name) {
  for (let i = 0; i < 100; i++) {
    const bytes = await pageFile(page, name);
    if (bytes) return Buffer.from(bytes);
    await sleep(100);
  }
  assert.fail(name + ' was not saved');
}

// A wall from map x -220 to 220, saved as WIDE.M3D: clicks and keys at screen pixels.
const wideWall = [[600, 400, 'right'], [100, 240], [540, 240], [600, 400, 'right'], [54, 50]];

for (const how of ['Alt+Enter', 'the browser\'s full screen']) {
  test('in full screen by ' + how + ' the picture is letterboxed at a whole factor and clicks land where aimed', async () => {
    // Full screen stays with the browser's window for every page after: a browser of its own.
    const own = await support.launchBrowser();
    const page = await openAt(1920, 1080, 1, '', own);
    try {
      if (how === 'Alt+Enter') {
        await page.mouse.move(900, 300);
        await page.keyboard.down('Alt');
        await page.keyboard.press('Enter');
        await page.keyboard.up('Alt');
        await support.waitForPage(page, () => document.fullscreenElement !== null, 10000);
      } else {
        const session = await page.createCDPSession();
        const {windowId} = await session.send('Browser.getWindowForTarget');
        await session.send('Browser.setWindowBounds', {windowId, bounds: {windowState: 'fullscreen'}});
        await support.waitForPage(page, () => matchMedia('(display-mode: fullscreen)').matches, 10000);
      }
      await sleep(300);
      const view = await page.evaluate(() => ({width: innerWidth, height: innerHeight}));
      const factor = expectedFactor(view.width, view.height, 1);
      const at = {scale: factor, left: Math.floor((view.width - 640 * factor) / 2),
        top: Math.floor((view.height - 480 * factor) / 2)};
      const box = await page.$eval('#screen', canvas => canvas.getBoundingClientRect().toJSON());
      assert.deepEqual([box.left, box.top, box.width, box.height],
        [at.left, at.top, 640 * factor, 480 * factor], 'centred at factor ' + factor);
      assert.equal(await page.$eval('#side', side => side.getBoundingClientRect().width), 0, 'the picture alone');
      for (const [x, y, button] of wideWall) await clickPixel(page, at, x, y, button);
      await page.keyboard.type('WIDE');
      await page.keyboard.press('Enter');
      await sleep(150);
      await clickPixel(page, at, 77, 107);
      const saved = (await waitForFile(page, 'WIDE.M3D')).toString('latin1');
      // The chain's first click is a wall of no length, on the desktop too.
      assert.equal(saved, '3D Map File v1.2\r\n-220, 0,-10,-220, 0,-10\r\n-220, 0,-10, 220, 0,-10\r\n');
    } finally {
      await page.close();
      await own.close();
    }
  });
}

// A touch at screen pixel (x, y) of the picture: a tap, or held as a long press.
async function touchPixel(page, x, y, hold = 0) {
  const box = await page.$eval('#screen', canvas => canvas.getBoundingClientRect().toJSON());
  const cssX = box.left + (x + 0.5) * box.width / 640, cssY = box.top + (y + 0.5) * box.height / 480;
  await page.touchscreen.touchStart(cssX, cssY);
  await sleep(hold || 60);
  await page.touchscreen.touchEnd();
  await sleep(200);
}

test('on a phone a map is drawn and saved by touch alone, a long press standing for the right button', async () => {
  // With S T G checked the points snap to the grid, as on the desktop for the same clicks.
  const points = [[200, 200], [300, 200], [250, 300], [201, 199]];
  const click = (x, y, button = 'left') =>
    ['move ' + x + ' ' + y, 'press ' + button, 'hold 12', 'release ' + button, 'hold 12'];
  const desktop = support.headlessShots([...click(42, 197), ...click(600, 400, 'right'),
    ...points.flatMap(([x, y]) => click(x, y)), ...click(600, 400, 'right'), ...click(54, 50),
    'key TOUCH\\r', 'hold 20', ...click(77, 107), 'key \\e', 'hold 1', 'key x']).files['TOUCH.M3D'];
  assert.ok(desktop, 'the desktop saved the map');

  const page = await openAt(390, 844, 3);
  try {
    await touchPixel(page, 42, 197);       // S T G
    await touchPixel(page, 600, 400, 800); // a long press hides the tool window
    for (const [x, y] of points) await touchPixel(page, x, y);
    assert.equal(await page.evaluate(() => KorvanePage.beeps), 1, 'the closing tap beeps');
    await touchPixel(page, 600, 400, 800);
    await touchPixel(page, 54, 50);
    // The Keyboard button brings up the on-screen keys; they type as input, without key presses.
    const keyboard = await page.$('#keyboard');
    assert.ok(await keyboard.isVisible(), 'a Keyboard button on a touch screen');
    await keyboard.tap();
    for (const character of 'TOUCH') await page.keyboard.sendCharacter(character);
    await page.keyboard.press('Enter');
    await sleep(200);
    await touchPixel(page, 77, 107);
    assert.deepEqual(await waitForFile(page, 'TOUCH.M3D'), desktop);
  } finally {
    await page.close();
  }
});

test('one cursor: the program\'s cross-hair goes with the pointer off the canvas and after the end', async () => {
  const end = support.headlessShots(['move 300 200', 'key \\e', 'hold 300', 'shot closing', 'key x']).shots.closing;
  const page = await openAt(1024, 768);
  try {
    const box = await page.$eval('#screen', canvas => canvas.getBoundingClientRect().toJSON());
    await page.mouse.move(box.left + 300.5, box.top + 200.5);
    await sleep(200);
    assert.notEqual(support.firstDifference(await shownPicture(page, 1), startPicture), null,
      'the cross-hair over the canvas');
    await page.hover('#download-all');
    await sleep(200);
    assert.equal(support.firstDifference(await shownPicture(page, 1), startPicture), null,
      'no cross-hair left at the edge');
    await page.mouse.move(box.left + 300.5, box.top + 200.5);
    await sleep(100);
    await page.keyboard.press('Escape');
    await sleep(300);
    await page.keyboard.press('x');
    await support.waitForPage(page, () => KorvanePage.state === 'ended');
    await page.$eval('#ended', element => element.remove());  // the Start again button
    assert.equal(support.firstDifference(await shownPicture(page, 1), end), null,
      'the last picture without the cross-hair');
  } finally {
    await page.close();
  }
});
