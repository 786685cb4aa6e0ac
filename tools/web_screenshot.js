// Takes screenshots of the page as a person sees it on opening it in headless Chromium, the
// pointer over the canvas. Build the page first (tools/web.sh --build-only), then:
// node tools/web_screenshot.js [OUTPUT [WIDTHxHEIGHT[@RATIO]]]
// (docs/web.png at 920 x 504 without arguments; a ratio above 1 is a phone's, with touch).
'use strict';

const path = require('node:path');
const support = require('../tests/web/support');

async function main() {
  const output = process.argv[2] || path.join(support.top, 'docs', 'web.png');
  const [, width, height, ratio] = /^(\d+)x(\d+)(?:@([\d.]+))?$/.exec(process.argv[3] || '920x504');
  const server = await support.serve(__dirname);
  const browser = await support.launchBrowser();
  try {
    const page = await browser.newPage();
    const phone = Number(ratio || 1) > 1;
    await page.setViewport({width: Number(width), height: Number(height),
      deviceScaleFactor: Number(ratio || 1), isMobile: phone, hasTouch: phone});
    await page.goto(server.url + 'index.html');
    await support.waitForPage(page, () => KorvanePage.state === 'running' && KorvanePage.presents > 0);
    const box = await page.$eval('#screen', canvas => canvas.getBoundingClientRect().toJSON());
    if (!phone) await page.mouse.move(box.left + box.width * 0.4, box.top + box.height * 0.37);
    await new Promise(resolve => setTimeout(resolve, 500));
    await page.screenshot({path: output});
    console.log('wrote ' + output);
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch(error => {
  console.error(error);
  process.exit(1);
});
