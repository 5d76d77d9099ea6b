// The page's time from a ROM image chosen to its archive chooser on show, in Chromium: the
// file's read by the browser, its copy into the module and the listing. Five runs, each in a
// fresh tab, opening the image twice: the first open (the module's memory grows to hold it), its
// first row chosen at once (the rest of the file read by then) to its "Ready" box, and the
// second open (the memory is there). Prints each in ms and the fastest of each.
//   node web/bench/rom_chooser.mjs GAME.nds
import { launch, serve } from '../test/browser.mjs';
import { buildWeb } from '../test/support.mjs';
import path from 'node:path';

const server = await serve(path.join(buildWeb, 'page'));
const { context, close } = await launch();

async function chooserAfter(page, thenOpen = false) {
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
  const ms = await page.evaluate(() => window.chooserAfter);
  if (thenOpen) {
    await page.evaluate(() => {
      window.readyAfter = null;
      const chosenAt = performance.now();
      new MutationObserver((_, observer) => {
        if (document.querySelector('dialog[open] h2')?.textContent !== 'Ready') return;
        window.readyAfter = performance.now() - chosenAt;
        observer.disconnect();
      }).observe(document.body, { childList: true, subtree: true, attributes: true });
      document.querySelector('dialog[open] button[data-primary]').click();
    });
    await page.waitForFunction(() => window.readyAfter !== null, null, { timeout: 60000 });
    ready.push(await page.evaluate(() => window.readyAfter));
  }
  await page.keyboard.press('Escape');
  await page.waitForSelector('dialog[open]', { state: 'detached' });
  await page.waitForFunction(() => document.body.dataset.busy !== 'true');
  return ms;
}

const first = [];
const ready = [];
const again = [];
for (let i = 0; i < 5; ++i) {
  const page = await context.newPage();
  await page.goto(server.url);
  await page.waitForSelector('body[data-ready="true"]');
  first.push(await chooserAfter(page, true));
  again.push(await chooserAfter(page));
  await page.close();
}
const median = (times) => [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];
const line = (times) => `${times.map((t) => t.toFixed(0)).join(' ')} ms; fastest ${Math.min(...times).toFixed(0)}, median ${median(times).toFixed(0)}`;
console.log(`page, first open: ${line(first)}`);
console.log(`page, first row chosen at once, to "Ready": ${line(ready)}`);
console.log(`page, again: ${line(again)}`);
await close();
server.stop();
