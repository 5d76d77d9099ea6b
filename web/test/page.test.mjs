// The page end to end in Chromium: opens, the canvas against the native export, a swatch edit
// and undo, an import, a recolour, Save against the native tool (as a download, and written back
// through a stand-in for the File System Access API), the unsaved warning, and no request but for
// the page's own files. Run by scripts/web.sh test (node --test).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch, serve } from './browser.mjs';
import { buildWeb, fixtures, nativeTool } from './support.mjs';

const F = fixtures();
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'quibor-page-'));
let server;
let browser;
let page;
const requests = [];

function native(...args) {
  const out = path.join(tmp, `out-${Math.random().toString(36).slice(2)}`);
  const words = args.map((a) => (a === 'OUT' ? out : a));
  if (!args.includes('OUT')) words.push('-o', out);
  execFileSync(nativeTool(), words, { stdio: ['ignore', 'ignore', 'pipe'] });
  return fs.readFileSync(out);
}

before(async () => {
  server = await serve(path.join(buildWeb, 'page'));
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.stop();
  fs.rmSync(tmp, { recursive: true, force: true });
});

async function freshPage(url = server.url, init = null) {
  if (page) await page.close();
  page = await browser.context.newPage();
  if (init) await page.addInitScript(init.script, init.arg);
  page.on('request', (r) => requests.push(r.url()));
  page.on('pageerror', (e) => { throw e; });
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]');
  return page;
}

// The open dialog's box, its title and text; then OK.
async function box() {
  const dialog = page.locator('dialog[open]').last();
  await dialog.waitFor();
  const title = await dialog.locator('h2').textContent();
  const text = await dialog.locator('p').first().textContent();
  await dialog.locator('button[data-primary]').click();
  await dialog.waitFor({ state: 'detached' });
  return { title, text };
}

async function open(file) {
  await page.setInputFiles('#open-input', file);
}

// The canvas's pixels where the image lies (at zoom 1, centred) against a PNG's, decoded by
// the browser: alpha everywhere, colour where opaque. Gives the first difference, or null.
async function canvasAgainst(pngBytes) {
  return page.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }), { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
    const ref = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    ref.drawImage(bitmap, 0, 0);
    const want = ref.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const canvas = document.getElementById('preview');
    const x = Math.floor(canvas.width / 2) - Math.floor(bitmap.width / 2);
    const y = Math.floor(canvas.height / 2) - Math.floor(bitmap.height / 2);
    const got = canvas.getContext('2d').getImageData(x, y, bitmap.width, bitmap.height).data;
    for (let i = 0; i < want.length; i += 4) {
      const n = want[i + 3] === 255 ? 4 : 0;
      for (let k = 0; k < n; ++k) if (got[i + k] !== want[i + k]) return `pixel ${(i / 4) % bitmap.width},${Math.floor(i / 4 / bitmap.width)}: ${got.slice(i, i + 4)} against ${want.slice(i, i + 4)}`;
      if (Math.abs(got[i + 3] - want[i + 3]) > 0) return `alpha at ${i / 4}: ${got[i + 3]} against ${want[i + 3]}`;
    }
    return null;
  }, Buffer.from(pngBytes).toString('base64'));
}

async function selectRow(i) {
  await page.locator(`#row-${i}`).click();
}

async function swatch(slot) {
  return page.locator(`#palette button[data-slot="${slot}"]`).getAttribute('data-color');
}

async function saveBytes() {
  const download = page.waitForEvent('download');
  await page.click('#file-menu-button');
  await page.click('#menu-save');
  const d = await download;
  const file = path.join(tmp, d.suggestedFilename());
  await d.saveAs(file);
  return { name: d.suggestedFilename(), bytes: fs.readFileSync(file), box: await box() };
}

test('an archive opens: "Ready", the tool\'s rows, and each shown texture drawn as the tool exports it', async () => {
  await freshPage();
  await open(F.spa);
  assert.deepEqual(await box(), { title: 'Ready', text: '9 textures loaded' });
  const rows = await page.locator('#texture-list li').allTextContents();
  assert.deepEqual(rows, execFileSync(nativeTool(), ['list', F.spa], { encoding: 'utf8' }).trimEnd().split('\n').slice(-rows.length));
  assert.match(await page.locator('#row-3').getAttribute('title'), /^Texture 03 .*\nTexture 03: PLTT16, /);
  for (const i of [0, 1, 3, 6, 7]) {
    await selectRow(i);
    assert.equal(await canvasAgainst(native('export', F.spa, String(i), 'OUT')), null, `texture ${i}`);
  }
  await selectRow(5);
  assert.deepEqual(await box(), { title: 'COMP4x4', text: 'Compressed format -> use NitroPaint.' });
  assert.equal(await page.locator('#palette button').count(), 0);
  // Export PNG offers the window's two kinds, in its words.
  await page.click('#btn-export-png');
  assert.deepEqual(await page.locator('dialog[open] option').allTextContents(), ['PNG', 'Indexed PNG, keeps the palette']);
  await page.keyboard.press('Escape');
});

test('a swatch edit, its undo and redo by keys; Save gives the bytes of quibor-spa set-color', async () => {
  await freshPage();
  await open(F.spa);
  await box();
  await selectRow(1);
  const before = await swatch(3);
  await page.locator('#palette button[data-slot="3"]').focus();
  await page.keyboard.press('Enter');
  const field = page.locator('dialog[open] input[type="text"]');
  assert.equal((await field.inputValue()).toUpperCase(), before);
  await field.fill('#FF8000');
  await page.keyboard.press('Enter');
  await page.locator('dialog[open]').waitFor({ state: 'detached' });
  assert.equal(await swatch(3), '#FF8400');
  await page.locator('body').press('Control+z');
  await page.waitForFunction((b) => document.querySelector('#palette button[data-slot="3"]')?.dataset.color === b, before);
  await page.locator('body').press('Control+y');
  await page.waitForFunction(() => document.querySelector('#palette button[data-slot="3"]')?.dataset.color === '#FF8400');
  const saved = await saveBytes();
  assert.equal(saved.name, 'fixture.spa');
  assert.deepEqual(saved.box, { title: 'Saved', text: '.spa saved:\nfixture.spa' });
  assert.equal(Buffer.compare(saved.bytes, native('set-color', F.spa, '1', '3', '#FF8000')), 0);
});

test('the tab asks before it closes with unsaved changes, and not once saved', async () => {
  await freshPage();
  await open(F.spa);
  await box();
  await page.locator('#palette button[data-slot="2"]').click();
  await page.locator('dialog[open] input[type="text"]').fill('#102030');
  await page.keyboard.press('Enter');
  const asked = new Promise((resolve) => page.once('dialog', (d) => { resolve(d.type()); void d.dismiss(); }));
  await page.close({ runBeforeUnload: true });
  assert.equal(await asked, 'beforeunload');
  assert.equal(page.isClosed(), false);
  await saveBytes();
  let askedAgain = false;
  page.once('dialog', (d) => { askedAgain = true; void d.accept(); });
  const closed = page.waitForEvent('close');
  await page.close({ runBeforeUnload: true });
  await closed;
  assert.equal(askedAgain, false);
  page = null;
});

test('opening over unsaved changes asks Save, Discard or Cancel as the window does', async () => {
  await freshPage();
  await open(F.spa);
  await box();
  await selectRow(1);
  await page.locator('#palette button[data-slot="2"]').click();
  await page.locator('dialog[open] input[type="text"]').fill('#102030');
  await page.keyboard.press('Enter');
  await page.locator('dialog[open]').waitFor({ state: 'detached' });
  const question = async (button) => {
    await page.setInputFiles('#open-input', []);  // the same file again is a change only after this
    await open(F.spa);
    const dialog = page.locator('dialog[open]');
    const asked = {
      title: await dialog.locator('h2').textContent(),
      text: await dialog.locator('p').textContent(),
      buttons: await dialog.locator('button').allTextContents(),
    };
    await dialog.locator('button', { hasText: button }).click();
    return asked;
  };
  // Cancel keeps everything: still unsaved, nothing opened over it.
  assert.deepEqual(await question('Cancel'), {
    title: 'Unsaved changes',
    text: 'The changes to fixture.spa have not been saved.\nDo you want to save your changes?',
    buttons: ['Save', 'Discard', 'Cancel'],
  });
  assert.equal(await page.evaluate(() => document.body.dataset.unsaved), 'true');
  // Save runs the Save flow (a download here), then the open goes on.
  const download = page.waitForEvent('download');
  await question('Save');
  const d = await download;
  const file = path.join(tmp, `asked-${d.suggestedFilename()}`);
  await d.saveAs(file);
  // Two boxes one after the other: each is followed by itself, not by the last one open.
  const next = async () => {
    const dialog = await page.waitForSelector('dialog[open]');
    const shown = { title: await (await dialog.$('h2')).textContent(), text: await (await dialog.$('p')).textContent() };
    await (await dialog.$('button[data-primary]')).click();
    await page.waitForFunction((d) => !d.isConnected || !d.open, dialog);
    return shown;
  };
  assert.deepEqual(await next(), { title: 'Saved', text: '.spa saved:\nfixture.spa' });
  assert.deepEqual(await next(), { title: 'Ready', text: '9 textures loaded' });
  assert.equal(Buffer.compare(fs.readFileSync(file), native('set-color', F.spa, '1', '2', '#102030')), 0);
  assert.equal(await page.evaluate(() => document.body.dataset.unsaved), 'false');
});

test('a NARC member opens through the chooser, filtered as you type; an import lands in it as the tool\'s', async () => {
  await freshPage();
  await open(F.narc);
  const chooser = page.locator('dialog[open]');
  assert.equal(await chooser.locator('h2').textContent(), 'Select a particle archive');
  assert.equal(await chooser.locator('li').count(), 2);
  await chooser.locator('input[type="search"]').fill('0002');
  assert.equal(await chooser.locator('li:not([hidden])').count(), 1);
  await page.keyboard.press('Enter');
  assert.deepEqual(await box(), { title: 'Ready', text: '9 textures loaded' });
  // An image unlike texture 3: texture 3 of the archive recoloured by the tool.
  const recoloured = path.join(tmp, 'recoloured.spa');
  fs.writeFileSync(recoloured, native('recolor', F.spa, '--textures', '3', '--hue', '120'));
  const png = path.join(tmp, 'texture_3.png');
  fs.writeFileSync(png, native('export', recoloured, '3', 'OUT'));
  await selectRow(3);
  const chooserEvent = page.waitForEvent('filechooser');
  await page.click('#btn-import-png');
  await (await chooserEvent).setFiles(png);
  assert.deepEqual(await box(), { title: 'Imported', text: 'Texture 3 updated.\nQuality: exact' });
  assert.equal(await canvasAgainst(fs.readFileSync(png)), null);
  const saved = await saveBytes();
  assert.equal(saved.name, 'fixture.narc');
  assert.equal(Buffer.compare(saved.bytes, native('import', `${F.narc}#2`, '3', png)), 0);
});

test('a ROM archive opens through its chooser (listed from its parts: the image is large); Recolour previews live, and OK gives the tool\'s bytes', async () => {
  await freshPage();
  await open(F.bigNds);
  const chooser = page.locator('dialog[open]');
  await chooser.waitFor();
  assert.deepEqual(await chooser.locator('th').allTextContents(), ['Archive', 'Bytes', 'Textures']);
  await chooser.locator('input[type="search"]').fill('fire');
  assert.deepEqual(await chooser.locator('tbody tr:not([hidden]) td').first().textContent(), 'data/fx/fire.spa');
  await page.keyboard.press('Enter');
  assert.deepEqual(await box(), { title: 'Ready', text: '9 textures loaded' });
  await selectRow(3);
  const before = await swatch(5);
  await page.locator('#row-3').click({ button: 'right' });
  await page.locator('#context-menu button', { hasText: 'Recolour' }).click();
  const dialog = page.locator('dialog[open]');
  assert.equal(await dialog.locator('h2').textContent(), 'Recolour');
  await dialog.locator('#recolour-hue').fill('40');
  await page.waitForFunction((b) => document.querySelector('#palette button[data-slot="5"]')?.dataset.color !== b, before);
  await dialog.locator('button', { hasText: 'OK' }).click();
  const saved = await saveBytes();
  assert.equal(saved.name, 'big.nds');
  assert.deepEqual(saved.box.title, 'Saved');
  assert.equal(Buffer.compare(saved.bytes, native('recolor', `${F.bigNds}#data/fx/fire.spa`, '--textures', '3', '--hue', '40')), 0);
});

test('a PNG dropped on a row asks which palette, then imports it into that row\'s texture', async () => {
  await freshPage();
  await open(F.spa);
  await box();
  const recoloured = path.join(tmp, 'dropped.spa');
  fs.writeFileSync(recoloured, native('recolor', F.spa, '--textures', '8', '--hue', '-60'));
  const png = native('export', recoloured, '8', 'OUT');
  await page.evaluate((b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const data = new DataTransfer();
    data.items.add(new File([bytes], 'texture_8.png', { type: 'image/png' }));
    document.getElementById('row-8').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, png.toString('base64'));
  const question = page.locator('dialog[open]');
  assert.equal(await question.locator('h2').textContent(), 'Import PNG');
  assert.match(await question.locator('p').textContent(), /^Import texture_8\.png into texture 8 with a new palette/);
  assert.equal(await page.locator('#row-8').getAttribute('aria-selected'), 'true');
  await question.locator('button', { hasText: 'Original palette' }).click();
  const imported = await box();
  assert.equal(imported.title, 'Imported');
  assert.match(imported.text, /^Texture 8 updated\.\nQuality: PSNR RGB [0-9.]+ dB, alpha [0-9.]+ dB\n$/);
  const pngFile = path.join(tmp, 'dropped.png');
  fs.writeFileSync(pngFile, png);
  const saved = await saveBytes();
  assert.equal(Buffer.compare(saved.bytes, native('import', F.spa, '8', pngFile, '--original-palette')), 0);
});

// A stand-in for the File System Access API: showOpenFilePicker gives a handle on a file of
// `b64`'s bytes whose writable records what is written, and whose permission is given or not as
// window.denyWrite says. The browser's own picker is not driven.
function fileSystemAccess({ name, b64 }) {
  const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
  window.written = [];
  window.permissionAsked = [];
  window.denyWrite = false;
  const handle = {
    kind: 'file',
    name,
    getFile: async () => new File([bytes], name),
    requestPermission: async (options) => {
      window.permissionAsked.push(options.mode);
      return window.denyWrite ? 'denied' : 'granted';
    },
    createWritable: async () => {
      const parts = [];
      return {
        write: async (data) => { parts.push(new Uint8Array(await new Blob([data]).arrayBuffer())); },
        close: async () => { window.written.push(btoa(String.fromCharCode(...new Uint8Array(await new Blob(parts).arrayBuffer())))); },
      };
    },
  };
  window.showOpenFilePicker = async () => [handle];
}

test('with the File System Access API, Save asks first and writes back the bytes of quibor-spa set-color', async () => {
  await freshPage(server.url, { script: fileSystemAccess, arg: { name: 'fixture.spa', b64: fs.readFileSync(F.spa).toString('base64') } });
  const downloads = [];
  page.on('download', (d) => downloads.push(d.suggestedFilename()));
  await page.click('#file-menu-button');
  await page.click('#menu-open');
  assert.deepEqual(await box(), { title: 'Ready', text: '9 textures loaded' });
  await selectRow(1);
  await page.locator('#palette button[data-slot="3"]').click();
  await page.locator('dialog[open] input[type="text"]').fill('#FF8000');
  await page.keyboard.press('Enter');
  await page.locator('dialog[open]').waitFor({ state: 'detached' });
  const save = async (button) => {
    await page.click('#file-menu-button');
    await page.click('#menu-save');
    const question = page.locator('dialog[open]');
    const asked = { title: await question.locator('h2').textContent(), text: await question.locator('p').textContent() };
    await question.locator('button', { hasText: button }).click();
    return asked;
  };
  // Cancel writes nothing and keeps the changes unsaved.
  assert.deepEqual(await save('Cancel'), { title: 'Save', text: 'Save the changes back to fixture.spa?' });
  assert.deepEqual(await page.evaluate(() => window.written), []);
  assert.equal(await page.evaluate(() => document.body.dataset.unsaved), 'true');
  // Permission refused: a "Save error" box, nothing written, still unsaved.
  await page.evaluate(() => { window.denyWrite = true; });
  await save('Save back');
  const refused = await box();
  assert.equal(refused.title, 'Save error');
  assert.match(refused.text, /^Cannot write "fixture\.spa": /);
  assert.deepEqual(await page.evaluate(() => window.written), []);
  assert.equal(await page.evaluate(() => document.body.dataset.unsaved), 'true');
  // Given: the bytes written are the tool's, the box the window's, and the changes saved.
  await page.evaluate(() => { window.denyWrite = false; });
  await save('Save back');
  assert.deepEqual(await box(), { title: 'Saved', text: '.spa saved:\nfixture.spa' });
  const written = await page.evaluate(() => window.written);
  assert.equal(written.length, 1);
  assert.equal(Buffer.compare(Buffer.from(written[0], 'base64'), native('set-color', F.spa, '1', '3', '#FF8000')), 0);
  assert.deepEqual(await page.evaluate(() => window.permissionAsked), ['readwrite', 'readwrite']);
  assert.equal(await page.evaluate(() => document.body.dataset.unsaved), 'false');
  assert.deepEqual(downloads, []);
});

test('the single file works opened from disk', async () => {
  await freshPage(`file://${path.join(buildWeb, 'quibor-spa-editor.html')}`);
  await open(F.spa);
  assert.deepEqual(await box(), { title: 'Ready', text: '9 textures loaded' });
  assert.equal(await canvasAgainst(native('export', F.spa, '0', 'OUT')), null);
});

test('no request leaves for anywhere but the page\'s own files', () => {
  const own = new URL(server.url).origin;
  const foreign = requests.filter((u) => !u.startsWith(own) && !u.startsWith('file://') && !u.startsWith('data:') && !u.startsWith('blob:'));
  assert.deepEqual(foreign, []);
});
