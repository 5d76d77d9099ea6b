// The binding under node: each operation's output bytes against the native command line's on
// the same fixtures. Run by scripts/web.sh test (node --test).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fixtures, loadModule, nativeTool } from './support.mjs';

const M = await loadModule();
const F = fixtures();
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'quibor-binding-'));
process.on('exit', () => fs.rmSync(tmp, { recursive: true, force: true }));

// The bytes the native tool writes to `-o` (or to the output named in `args` as OUT).
function native(...args) {
  const out = path.join(tmp, `out-${Math.random().toString(36).slice(2)}`);
  const words = args.map((a) => (a === 'OUT' ? out : a));
  if (!args.includes('OUT')) words.push('-o', out);
  execFileSync(nativeTool(), words, { stdio: ['ignore', 'ignore', 'pipe'] });
  return new Uint8Array(fs.readFileSync(out));
}

// A session with `file` opened, through the chooser's row `row` for a NARC or ROM image.
function opened(file, row = 0) {
  const s = new M.Session();
  const read = s.readFile(new Uint8Array(fs.readFileSync(file)), path.basename(file));
  const result = read.opened ?? s.choose(row);
  assert.equal(result.ok, true, JSON.stringify(result.messages));
  return s;
}

function saved(s) {
  const out = s.savedBytes();
  assert.ok(out.bytes, JSON.stringify(out.messages));
  return out.bytes;
}

function samePng(a, b, what) {
  assert.equal(Buffer.compare(Buffer.from(a), Buffer.from(b)), 0, `${what}: PNG bytes differ`);
}

function sameBytes(a, b, what) {
  assert.equal(a.length, b.length, `${what}: ${a.length} bytes against ${b.length}`);
  const at = a.findIndex((v, i) => v !== b[i]);
  assert.equal(at, -1, `${what}: first difference at byte ${at}`);
}

// PNGs unlike the textures they go into: the textures of the archive recoloured by the tool.
const recoloured = path.join(tmp, 'recoloured.spa');
fs.writeFileSync(recoloured, native('recolor', F.spa, '--hue', '120'));
const png = path.join(tmp, 'gradient.png');
fs.writeFileSync(png, native('export', recoloured, '0', 'OUT'));
fs.writeFileSync(path.join(tmp, 'turned.png'), native('export', recoloured, '3', 'OUT'));

// Where an archive lies, as the native tool names it, and the chooser row the page opens.
const places = [
  { name: 'a particle archive', file: F.spa, operand: F.spa, row: 0 },
  { name: 'a NARC member', file: F.narc, operand: `${F.narc}#1`, row: 0 },
  { name: 'a ROM archive', file: F.nds, operand: `${F.nds}#data/fx/fire.spa`, row: 0 },
];

// Each edit as the page makes it, and as the command line does.
const edits = [
  { name: 'set-color', web: (s) => s.setSlotColor(1, 3, 255, 128, 0), cli: (o) => ['set-color', o, '1', '3', '#FF8000'] },
  { name: 'import', web: (s) => s.importPng(0, fs.readFileSync(png), 'gradient.png', false, false), cli: (o) => ['import', o, '0', png] },
  { name: 'import with the original palette, dithered',
    web: (s) => s.importPng(3, fs.readFileSync(path.join(tmp, 'turned.png')), 'turned.png', true, true),
    cli: (o) => ['import', o, '3', path.join(tmp, 'turned.png'), '--original-palette', '--dither'] },
  { name: 'recolor', web: (s) => s.recolor(0, false, 40, 1.2, 0.9), cli: (o) => ['recolor', o, '--textures', '0', '--hue', '40', '--saturation', '1.2', '--lightness', '0.9'] },
  { name: 'recolor of all', web: (s) => s.recolor(0, true, -90, 0.5, 1), cli: (o) => ['recolor', o, '--hue', '-90', '--saturation', '0.5', '--lightness', '1'] },
];

for (const place of places) {
  test(`${place.name}: the list lines are the tool's`, () => {
    const s = opened(place.file, place.row);
    const lines = execFileSync(nativeTool(), ['list', place.operand], { encoding: 'utf8' }).trimEnd().split('\n');
    assert.deepEqual(s.state().rows, lines.slice(-s.state().rows.length));
    assert.equal(s.state().rows.length > 0, true);
  });

  test(`${place.name}: every texture exports as the tool exports it`, () => {
    const s = opened(place.file, place.row);
    s.state().rows.forEach((_, i) => {
      for (const indexed of [false, true]) {
        const out = s.exportPng(i, indexed);
        if (!out.bytes) continue; // refused by the decoder (compressed): checked below
        const cli = native('export', place.operand, String(i), 'OUT', ...(indexed ? ['--indexed'] : []));
        samePng(out.bytes, cli, `texture ${i}${indexed ? ', indexed' : ''}`);
      }
    });
  });

  for (const edit of edits) {
    test(`${place.name}: ${edit.name} saves the tool's bytes, and undo gives the file back`, () => {
      const s = opened(place.file, place.row);
      const before = saved(s);
      const result = edit.web(s);
      assert.equal(result.ok, true, JSON.stringify(result.messages));
      assert.equal(s.state().unsaved, true);
      sameBytes(saved(s), native(...edit.cli(place.operand)), edit.name);
      assert.equal(s.undo().ok, true);
      sameBytes(saved(s), before, `${edit.name} undone`);
      assert.equal(s.state().unsaved, false);
    });
  }
}

test('Export all gives the PNGs the tool writes, and says which it left out', () => {
  const s = opened(F.spa);
  const out = s.exportAll(false);
  const folder = path.join(tmp, 'all');
  execFileSync(nativeTool(), ['export-all', F.spa, '-o', folder], { stdio: 'ignore' });
  assert.deepEqual(out.files.map((f) => f.name), fs.readdirSync(folder).sort());
  for (const f of out.files) samePng(f.bytes, fs.readFileSync(path.join(folder, f.name)), f.name);
  assert.match(out.messages.at(-1).text, /^8 textures saved in:\nfixture\.zip\n\nLeft out: Texture 05\.$/);
});

test('Export PNG: the window\'s box, with its line for a texture an indexed export writes as RGBA', () => {
  const s = opened(F.spa);
  assert.deepEqual(s.exportPng(3, true).messages, [{ kind: 'information', title: 'Exported', text: 'Saved as a PNG.' }]);
  const direct = s.exportPng(7, true).messages[0];
  assert.equal(direct.title, 'Exported');
  assert.match(direct.text, /^Saved as a PNG\.\n.*7.*DIRECT/);
});

test('palette files out are the tool\'s, and one read back sets the same slots', () => {
  const s = opened(F.spa);
  // The GIMP file names the palette and the window's ACT records no transparent slot, as the
  // window writes them; hex and JASC-PAL are the tool's byte for byte.
  for (const format of ['hex', 'pal']) {
    const out = s.exportPalette(3, format);
    const cli = execFileSync(nativeTool(), ['palette', F.spa, '3', '--format', format, '-o', '-']);
    sameBytes(out.bytes, new Uint8Array(cli), format);
  }
  assert.equal(s.exportPalette(3, 'act').bytes.length, 772);
  const hex = new TextEncoder().encode('#FF0000\n#00FF00\n');
  const result = s.loadPalette(3, hex, 'two.hex');
  assert.equal(result.ok, true);
  assert.equal(result.messages[0].text, 'Texture 3: slots 0-1 of its 16 set from two.hex; the others keep theirs (2 slots changed).');
  assert.deepEqual(s.swatches(3).slice(0, 2).map((w) => w.text), ['#FF0000', '#00FF00']);
});

// Bad input: a box with the window's title and a sentence, nothing changed.
const refusals = [
  { name: 'a file of five bytes', bytes: [1, 2, 3, 4, 5], file: 'five.spa', title: 'Open error' },
  { name: 'a NARC cut short', bytes: [...fs.readFileSync(F.narc).subarray(0, 40)], file: 'cut.narc', title: 'Open error' },
  { name: 'a ROM image that does not read', bytes: new Array(600).fill(0), file: 'zero.nds', title: 'Open error' },
];
for (const r of refusals) {
  test(`open of ${r.name}: "${r.title}" and the archive open stays`, () => {
    const s = opened(F.spa);
    const read = s.readFile(new Uint8Array(r.bytes), r.file);
    const boxes = read.messages ?? read.opened?.messages;
    assert.equal(boxes?.[0]?.title, r.title, JSON.stringify(read));
    assert.equal(s.state().name, 'fixture.spa');
  });
}

test('an import of a PNG of the wrong size or of no PNG changes nothing', () => {
  const s = opened(F.spa);
  const wrong = s.importPng(1, fs.readFileSync(png), 'gradient.png', false, false);
  assert.deepEqual([wrong.ok, wrong.messages[0].title, wrong.messages[0].text], [false, 'Size error', 'The PNG must be exactly 32x32']);
  const junk = s.importPng(1, new Uint8Array([1, 2, 3]), 'junk.png', false, false);
  assert.deepEqual([junk.ok, junk.messages[0].title], [false, 'Error']);
  assert.equal(s.state().unsaved, false);
});

test('the NARC chooser lists only particle archives; Save writes the whole NARC with its member edited', () => {
  const s = new M.Session();
  const read = s.readFile(new Uint8Array(fs.readFileSync(F.narc)), 'fixture.narc');
  assert.deepEqual(read.chooser.rows.map((r) => r.line.slice(0, 11)), ['Member 0001', 'Member 0002']);
  const result = s.choose(1);
  assert.equal(result.kind, 'narc');
  s.setSlotColor(1, 3, 255, 128, 0);
  sameBytes(saved(s), native('set-color', `${F.narc}#2`, '1', '3', '#FF8000'), 'member 2');
  assert.equal(s.saved('fixture.narc').messages[0].text, '.narc saved:\nfixture.narc');
  assert.equal(s.state().unsaved, false);
});

// The listing from parts as the page reads it: each range asked for copied in, until an answer.
// Gives the answer and the bytes read.
function listFromParts(s, bytes, name) {
  let step = s.listBegin(bytes.length, name);
  // What is not read holds whatever the module's memory held: never zeros to lean on.
  s.listView().fill(0xA5);
  let read = 0;
  while (step.ranges) {
    const view = s.listView();
    for (const [begin, end] of step.ranges) {
      view.set(bytes.subarray(begin, end), begin);
      read += end - begin;
    }
    step = s.listNext();
  }
  return { step, read };
}

function reserved(s, bytes) {
  s.reserve(bytes.length).set(bytes);
}

test('a ROM image listed from its parts: the chooser of the whole file, from a part of it, and its row opens', () => {
  for (const file of [F.nds, F.bigNds, F.narcNds]) {
    const bytes = new Uint8Array(fs.readFileSync(file));
    const name = path.basename(file);
    const whole = new M.Session().readFile(bytes, name).chooser;
    const s = new M.Session();
    const { step, read } = listFromParts(s, bytes, name);
    assert.equal(step.chooser?.later, true, JSON.stringify(step));
    assert.deepEqual({ ...step.chooser, later: undefined }, { ...whole, later: undefined });
    if (file !== F.nds) assert.ok(read < bytes.length / 8, `${read} of ${bytes.length} bytes read`);
    // The rest: what the listing did not read, beside what it did.
    const rest = s.missing().ranges;
    assert.equal(rest.reduce((n, [b, e]) => n + e - b, 0), bytes.length - read);
    const view = s.reserveRest();
    for (const [begin, end] of rest) view.set(bytes.subarray(begin, end), begin);
    const result = s.chooseReserved(1);
    assert.equal(result.ok, true, JSON.stringify(result.messages));
    assert.deepEqual(result.rows, opened(file, 1).state().rows);
    assert.equal(s.state().kind, 'nds');
    sameBytes(saved(s), bytes, 'the image put together');
  }
});

test('listing from parts: any other file is read whole, and a whole file that is no longer the image says so', () => {
  for (const file of [F.spa, F.narc]) {
    assert.deepEqual(listFromParts(new M.Session(), new Uint8Array(fs.readFileSync(file)), path.basename(file)).step, { whole: true });
  }
  const broken = new Uint8Array(600);
  assert.deepEqual(listFromParts(new M.Session(), broken, 'zero.nds').step, { whole: true });
  const s = new M.Session();
  listFromParts(s, new Uint8Array(fs.readFileSync(F.nds)), 'fixture.nds');
  reserved(s, broken);
  const result = s.chooseReserved(0);
  assert.equal(result.messages[0].title, 'Open error');
  assert.equal(s.state().open, false);
});
