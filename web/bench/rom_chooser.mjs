// The page's time from a ROM image chosen to its archive chooser on show, in Chromium: the
// file's read by the browser, its copy into the module and the listing. Prints each of five
// runs in ms and the fastest.   node web/bench/rom_chooser.mjs GAME.nds
import { launch, serve } from '../test/browser.mjs';
import { buildWeb } from '../test/support.mjs';
import path from 'node:path';

const server = await serve(path.join(buildWeb, 'page'));
const { context, close } = await launch();
const page = await context.newPage();
await page.goto(server.url);
await page.waitForSelector('body[data-ready="true"]');
const times = [];
for (let i = 0; i < 5; ++i) {
  await page.evaluate(() => {
    const input = document.getElementById('open-input');
    input.value = '';
    window.chooserAfter = null;
    input.addEventListener('change', () => { window.chosenAt = performance.now(); }, { capture: true, once: true });
    new MutationObserver((_, observer) => {
      if (!document.querySelector('dialog[open]')) return;
      window.chooserAfter = performance.now() - window.chosenAt;
      observer.disconnect();
    }).observe(document.body, { childList: true, subtree: true, attributes: true });
  });
  await page.setInputFiles('#open-input', process.argv[2]);
  await page.waitForFunction(() => window.chooserAfter !== null, null, { timeout: 60000 });
  times.push(await page.evaluate(() => window.chooserAfter));
  await page.keyboard.press('Escape');
  await page.waitForSelector('dialog[open]', { state: 'detached' });
}
console.log(`page: ${times.map((t) => t.toFixed(0)).join(' ')} ms; fastest ${Math.min(...times).toFixed(0)}`);
await close();
server.stop();
