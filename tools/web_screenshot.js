// Writes docs/web.png: the page as a person sees it on opening it in headless Chromium, the
// pointer over the canvas. Build the page first (tools/web.sh --build-only), then:
// node tools/web_screenshot.js [OUTPUT]
'use strict';

const path = require('node:path');
const support = require('../tests/web/support');

async function main() {
  const output = process.argv[2] || path.join(support.top, 'docs', 'web.png');
  const server = await support.serve(__dirname);
  const browser = await support.launchBrowser();
  try {
    const page = await support.openPage(browser, server.url + 'index.html');
    await page.setViewport({width: 840, height: 504});
    await support.waitForPage(page, () => KorvanePage.state === 'running' && KorvanePage.presents > 0);
    const box = await page.$eval('#screen', canvas => canvas.getBoundingClientRect().toJSON());
    await page.mouse.move(box.left + 250, box.top + 180);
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
