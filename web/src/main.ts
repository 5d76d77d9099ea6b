// The page: the window's three panels over the editor's WebAssembly module.
import './style.css';
import { ask, choose, chooseColour, message, messages, modal, el } from './dialogs';
import { bytesOf, canSaveBack, readInto, wholeOf, download, pick, pickWithHandle, writeBack, zip, type Handle } from './files';
import { Preview, type Backdrop } from './preview';
import { loadQuibor, type Changed, type Labels, type Opened, type Session, type State } from './quibor';
import { chooseRecolour } from './recolour';
import { openContextMenu, type MenuEntry } from './context_menu';

const $ = <T extends HTMLElement>(id: string) => document.getElementById(id) as T;

const list = $<HTMLUListElement>('texture-list');
const palette = $<HTMLDivElement>('palette');
const fileMenuButton = $<HTMLButtonElement>('file-menu-button');
const fileMenu = $<HTMLDivElement>('file-menu');
const saveEntry = $<HTMLButtonElement>('menu-save');
const buttons = ['btn-export-all', 'btn-import-png', 'btn-import-original', 'btn-export-png'].map((id) => $<HTMLButtonElement>(id));
const preview = new Preview($<HTMLCanvasElement>('preview'));

const ARCHIVE_EXTENSIONS = ['.spa', '.bin', '.narc', '.nds'];

let session: Session;
// The window's words for the page's pickers and boxes, from the module.
let labels: Labels;
let state: State | null = null;
let selected: number | null = null;
let handle: Handle | null = null;
// One command at a time, as the window's modal dialogs make it.
let busy = false;

async function run(command: () => Promise<void>): Promise<void> {
  if (busy) return;
  busy = true;
  try {
    await command();
  } catch (e) {
    await message({ kind: 'error', title: labels.error, text: String(e instanceof Error ? e.message : e) });
  } finally {
    busy = false;
    document.body.dataset.busy = 'false';
  }
}

// --- The list, the preview and the swatches.

function setRows(s: State): void {
  list.replaceChildren(...s.rows.map((line, i) => {
    const li = el('li', { id: `row-${i}`, title: s.details[i] ?? '' }, line);
    li.setAttribute('role', 'option');
    li.setAttribute('aria-selected', 'false');
    li.dataset.row = String(i);
    return li;
  }));
}

function select(row: number | null): void {
  if (selected !== null) list.children[selected]?.setAttribute('aria-selected', 'false');
  selected = row !== null && row < list.children.length ? row : null;
  if (selected !== null) {
    const li = list.children[selected] as HTMLElement;
    li.setAttribute('aria-selected', 'true');
    li.scrollIntoView({ block: 'nearest' });
    list.setAttribute('aria-activedescendant', li.id);
  } else {
    list.removeAttribute('aria-activedescendant');
  }
}

// The selection refresh: the selected texture into the preview and the swatches.
async function refresh(): Promise<void> {
  if (selected === null) { preview.setImage(null); palette.replaceChildren(); return; }
  const image = session.decode(selected);
  if (!image.rgba) {
    preview.setImage(null);
    palette.replaceChildren();
    await messages(image.messages);
    return;
  }
  preview.setImage(image as Required<typeof image>);
  showSwatches(session.swatches(selected));
}

function showSwatches(swatches: { text: string }[]): void {
  palette.replaceChildren(...swatches.map((s, i) => {
    const b = el('button', { className: 'swatch', type: 'button', title: `${i}: ${s.text}` }, el('span'));
    (b.firstChild as HTMLElement).style.background = s.text;
    b.setAttribute('aria-label', `Colour ${i}: ${s.text}`);
    b.dataset.slot = String(i);
    b.dataset.color = s.text;
    return b;
  }));
}

function setLoaded(s: State): void {
  state = s;
  const loaded = s.open;
  for (const b of buttons) b.disabled = !loaded;
  saveEntry.disabled = !loaded;
  $('bottom-left-bar').hidden = !loaded;
  $('preview-bottom-bar').hidden = !loaded;
  document.body.dataset.unsaved = String(s.unsaved);
}

async function showOpened(opened: Opened): Promise<void> {
  if (!opened.ok) { await messages(opened.messages); return; }
  setRows(opened);
  setLoaded(opened);
  select(opened.rows.length ? 0 : null);
  await refresh();
  await messages(opened.messages);
}

// After a change, its undo or redo: a changed texture on show, as in the window.
async function showChanged(result: Changed): Promise<void> {
  setLoaded(result);
  if (result.changed.length && (selected === null || !result.changed.includes(selected))) select(result.changed[0]);
  await refresh();
}

// --- File > Open, drops and Save.

// As the window asks: Save runs the Save flow and goes on only once it saved; Cancel keeps all.
async function confirmDiscard(): Promise<boolean> {
  if (!state?.unsaved) return true;
  const q = session.discardQuestion();
  const answer = await ask(q.title, q.text, [
    { label: 'Save', value: 'save' }, { label: 'Discard', value: 'discard' }, { label: 'Cancel', value: 'cancel', primary: true },
  ]);
  if (answer === 'save') return saveCommand();
  return answer === 'discard';
}

async function openFile(file: File, fileHandle: Handle | null): Promise<void> {
  document.body.dataset.busy = 'true';
  const read = await readArchive(file);
  if (read.opened) {
    handle = read.opened.ok ? fileHandle : handle;
    await showOpened(read.opened);
    return;
  }
  if (!read.chooser) { await messages(read.messages); return; }
  const c = read.chooser;
  const rom = c.rows.length > 0 && c.rows[0].operand !== undefined;
  const rows = c.rows.map((r) => (rom ? [r.operand!, String(r.size), String(r.textures)] : [r.line!]));
  document.body.dataset.busy = 'false';
  const answer = choose(c.title, c.label, rows, rom ? ['Archive', 'Bytes', 'Textures'] : undefined);
  // A chooser listed from parts of the file: the rest of it is read while it is on show.
  let cancelled = false;
  const whole = c.later ? afterPaint().then(() => readInto(file, session.missing().ranges, () => session.reserveRest(), () => cancelled)) : null;
  const row = await answer;
  cancelled = row === null;
  if (whole) {
    document.body.dataset.busy = 'true';
    try {
      await whole;
    } catch (e) {
      session.choose(-1);
      throw e;
    }
  }
  const opened = whole && row !== null ? session.chooseReserved(row) : session.choose(row ?? -1);
  if (row === null) return;
  if (opened.ok) handle = fileHandle;
  await showOpened(opened);
}

function afterPaint(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
}

// A file of this size or more is listed from its parts first: a large ROM image's chooser
// shows long before the browser has read the whole file.
const LIST_FROM_PARTS = 1 << 20;

// The file's bytes straight into the module's buffer, copied once; a large ROM image's chooser
// from the parts its listing reads.
async function readArchive(file: File): Promise<ReturnType<Session['readReserved']>> {
  if (file.size >= LIST_FROM_PARTS) {
    let step = session.listBegin(file.size, file.name);
    while (step.ranges) {
      await readInto(file, step.ranges, () => session.listView());
      step = session.listNext();
    }
    if (!step.whole) return step;
  }
  await readInto(file, wholeOf(file), () => session.reserve(file.size));
  return session.readReserved(file.name);
}

async function openCommand(): Promise<void> {
  if (!(await confirmDiscard())) return;
  if (canSaveBack()) {
    const h = await pickWithHandle([{ description: labels.allSupported, accept: { 'application/octet-stream': ARCHIVE_EXTENSIONS } }]);
    if (h) await openFile(await h.getFile(), h);
    return;
  }
  const file = await pick($<HTMLInputElement>('open-input'));
  if (file) await openFile(file, null);
}

// True once the archive is saved (written back or downloaded).
async function saveCommand(): Promise<boolean> {
  if (!state?.open) return false;
  const out = session.savedBytes();
  if (!out.bytes) { await messages(out.messages); return false; }
  const name = state.name;
  if (handle) {
    const answer = await ask('Save', `Save the changes back to ${name}?`,
      [{ label: 'Save back', value: 'back', primary: true }, { label: 'Download a copy', value: 'download' }, { label: 'Cancel', value: 'cancel' }]);
    if (answer === null || answer === 'cancel') return false;
    if (answer === 'back') {
      try {
        await writeBack(handle, out.bytes);
      } catch (e) {
        await messages(session.writeFailed(name, String(e instanceof Error ? e.message : e).replace(/\.$/, '')));
        return false;
      }
      const saved = session.saved(name);
      setLoaded(saved);
      await messages(saved.messages);
      return true;
    }
  }
  download(name, out.bytes);
  const saved = session.saved(name);
  setLoaded(saved);
  await messages(saved.messages);
  return true;
}

// --- Exports and imports.

async function exportPng(): Promise<void> {
  if (selected === null) return;
  const texture = selected;
  // The window's save dialog offers the two kinds as its filters.
  const kind = el('select', { autofocus: true }, el('option', { value: 'rgba' }, labels.png), el('option', { value: 'indexed' }, labels.indexedPng));
  const answer = await modal('Export PNG', [el('label', {}, 'Type ', kind)], [{ label: 'OK', value: 'ok', primary: true }, { label: 'Cancel', value: 'cancel' }]);
  if (answer === null) return;
  const out = session.exportPng(texture, kind.value === 'indexed');
  if (out.bytes && out.name) download(out.name, out.bytes, 'image/png');
  await messages(out.messages);
}

async function exportAll(indexed = false): Promise<void> {
  const out = session.exportAll(indexed);
  if (out.files && out.name) download(out.name, zip(out.files), 'application/zip');
  await messages(out.messages);
}

async function importInto(row: number, file: File, original: boolean, dither: boolean): Promise<void> {
  const result = session.importPng(row, await bytesOf(file), file.name, original, dither);
  setLoaded(result);
  await messages(result.messages);
  if (result.archiveChanged) await refresh();
}

async function importCommand(original: boolean, dither = false): Promise<void> {
  if (selected === null) return;
  const row = selected;
  const file = await pick($<HTMLInputElement>('png-input'));
  if (file) await importInto(row, file, original, dither);
}

// --- The swatches and the right-click menu's palette tools.

async function editSlot(slot: number, colour: string): Promise<void> {
  if (selected === null) return;
  const texture = selected;
  const chosen = await chooseColour(colour);
  if (!chosen || selected !== texture) return;
  const result = session.setSlotColor(texture, slot, chosen.r, chosen.g, chosen.b);
  setLoaded(result);
  if (result.ok) await refresh();
}

async function exportPalette(): Promise<void> {
  if (selected === null) return;
  const select = el('select', { autofocus: true }, ...labels.paletteFormats.map(([v, label]) => el('option', { value: v }, label)));
  const answer = await modal('Export palette', [el('label', {}, 'Format ', select)], [{ label: 'OK', value: 'ok', primary: true }, { label: 'Cancel', value: 'cancel' }]);
  if (answer === null) return;
  const out = session.exportPalette(selected, select.value);
  if (out.bytes && out.name) download(out.name, out.bytes);
  await messages(out.messages);
}

async function loadPalette(): Promise<void> {
  if (selected === null) return;
  const texture = selected;
  const file = await pick($<HTMLInputElement>('palette-input'));
  if (!file) return;
  const result = session.loadPalette(texture, await bytesOf(file), file.name);
  setLoaded(result);
  await messages(result.messages);
  if (result.archiveChanged) await refresh();
}

async function copyPaletteFrom(): Promise<void> {
  if (selected === null) return;
  const texture = selected;
  const c = session.copyPaletteChoices(texture);
  if (!c.rows || !c.donors) { await messages(c.messages); return; }
  const row = await choose(c.title!, c.label!, c.rows.map((r) => [r]));
  if (row === null) return;
  const result = session.copyPalette(texture, c.donors[row]);
  setLoaded(result);
  await messages(result.messages);
  if (result.archiveChanged) await refresh();
}

async function recolour(): Promise<void> {
  if (selected === null) return;
  const texture = selected;
  const label = `Texture ${String(texture).padStart(2, '0')}`;
  const choice = await chooseRecolour(label, (c) => {
    const p = session.recolorPreview(texture, c.hue, c.saturation, c.lightness);
    if (!p.rgba) return;
    preview.updateImage(p as Required<typeof p>);
    showSwatches(p.swatches ?? []);
  });
  if (!choice) { await refresh(); return; }
  const result = session.recolor(texture, choice.all, choice.hue, choice.saturation, choice.lightness);
  setLoaded(result);
  await messages(result.messages);
  await refresh();
}

async function undoRedo(redo: boolean): Promise<void> {
  const result = redo ? session.redo() : session.undo();
  if (result.ok) await showChanged(result);
}

function toolsMenu(x: number, y: number): void {
  if (!state?.open) return;
  const texture = selected !== null;
  const hasPalette = texture && session.swatches(selected!).length > 0;
  const step = (verb: string, name: string) => (name ? `${verb} ${name}` : verb);
  const entries: MenuEntry[] = [
    { label: step('Undo', state.undo), keys: 'Ctrl+Z', enabled: state.undo !== '', run: () => undoRedo(false) },
    { label: step('Redo', state.redo), keys: 'Ctrl+Y', enabled: state.redo !== '', run: () => undoRedo(true) },
    null,
    { label: 'Export palette\u2026', enabled: hasPalette, run: exportPalette },
    { label: 'Load palette\u2026', enabled: hasPalette, run: loadPalette },
    { label: 'Copy palette from\u2026', enabled: hasPalette, run: copyPaletteFrom },
    { label: 'Recolour\u2026', enabled: hasPalette, run: recolour },
    null,
    { label: 'Export all as indexed PNGs\u2026', enabled: state.rows.length > 0, run: () => exportAll(true) },
    null,
    { label: 'Import with dithering\u2026', enabled: texture, run: () => importCommand(false, true) },
    { label: 'Import (original palette) with dithering\u2026', enabled: texture, run: () => importCommand(true, true) },
  ];
  openContextMenu($<HTMLDivElement>('context-menu'), x, y, entries, (command) => run(command));
}

// --- Events.

function rowOf(target: EventTarget | null): number | null {
  const li = (target as HTMLElement | null)?.closest?.('li[data-row]') as HTMLElement | null;
  return li ? Number(li.dataset.row) : null;
}

function bind(): void {
  fileMenuButton.addEventListener('click', () => {
    const open = fileMenu.hidden;
    fileMenu.hidden = !open;
    fileMenuButton.setAttribute('aria-expanded', String(open));
    if (open) (fileMenu.querySelector('button:not(:disabled)') as HTMLElement | null)?.focus();
  });
  const closeFileMenu = () => { fileMenu.hidden = true; fileMenuButton.setAttribute('aria-expanded', 'false'); };
  document.addEventListener('click', (e) => { if (!fileMenu.contains(e.target as Node) && e.target !== fileMenuButton) closeFileMenu(); });
  fileMenu.addEventListener('keydown', (e) => { if (e.key === 'Escape') { closeFileMenu(); fileMenuButton.focus(); } });
  $('menu-open').addEventListener('click', () => { closeFileMenu(); void run(openCommand); });
  saveEntry.addEventListener('click', () => { closeFileMenu(); void run(saveCommand); });
  $('open-input').addEventListener('change', (e) => {
    // A file given to the input without the Open command (assistive tools, tests) opens as a drop.
    const input = e.target as HTMLInputElement;
    const file = input.files?.[0];
    if (input.dataset.picking !== 'true' && file) void run(async () => { if (await confirmDiscard()) await openFile(file, null); });
  });

  buttons[0].addEventListener('click', () => void run(() => exportAll(false)));
  buttons[1].addEventListener('click', () => void run(() => importCommand(false)));
  buttons[2].addEventListener('click', () => void run(() => importCommand(true)));
  buttons[3].addEventListener('click', () => void run(exportPng));

  list.addEventListener('click', (e) => {
    const row = rowOf(e.target);
    if (row !== null && row !== selected && !busy) { select(row); void run(refresh); }
  });
  list.addEventListener('keydown', (e) => {
    if (!state?.rows.length || busy) return;
    const last = state.rows.length - 1;
    const at = selected ?? -1;
    const page = Math.max(1, Math.floor(list.clientHeight / 16));
    const to = { ArrowDown: at + 1, ArrowUp: at - 1, Home: 0, End: last, PageDown: at + page, PageUp: at - page }[e.key];
    if (to === undefined) return;
    e.preventDefault();
    const row = Math.max(0, Math.min(last, to));
    if (row !== selected) { select(row); void run(refresh); }
  });
  list.addEventListener('contextmenu', (e) => {
    e.preventDefault();
    const row = rowOf(e.target);
    if (busy) return;
    if (row !== null && row !== selected) { select(row); void run(refresh); }
    toolsMenu(e.clientX, e.clientY);
  });
  palette.addEventListener('contextmenu', (e) => { e.preventDefault(); if (!busy) toolsMenu(e.clientX, e.clientY); });
  palette.addEventListener('click', (e) => {
    const b = (e.target as HTMLElement).closest('button.swatch') as HTMLButtonElement | null;
    if (b) void run(() => editSlot(Number(b.dataset.slot), b.dataset.color!));
  });
  $<HTMLSelectElement>('backdrop').addEventListener('change', (e) => {
    preview.backdrop = (e.target as HTMLSelectElement).value as Backdrop;
    preview.redraw();
  });

  document.addEventListener('keydown', (e) => {
    if (!(e.ctrlKey || e.metaKey) || busy || document.querySelector('dialog[open]')) return;
    if ((e.target as HTMLElement).closest('input, select, textarea')) return;
    const key = e.key.toLowerCase();
    if (key === 'z' && !e.shiftKey) { e.preventDefault(); void run(() => undoRedo(false)); }
    else if ((key === 'z' && e.shiftKey) || key === 'y') { e.preventDefault(); void run(() => undoRedo(true)); }
  });

  // A PNG dropped on a row imports it there; an archive dropped anywhere opens it.
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    for (const li of list.querySelectorAll('.drop-target')) li.classList.remove('drop-target');
    const row = rowOf(e.target);
    if (row !== null) list.children[row].classList.add('drop-target');
  });
  document.addEventListener('dragleave', () => { for (const li of list.querySelectorAll('.drop-target')) li.classList.remove('drop-target'); });
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    for (const li of list.querySelectorAll('.drop-target')) li.classList.remove('drop-target');
    const file = e.dataTransfer?.files[0];
    if (!file) return;
    const row = rowOf(e.target);
    if (/\.png$/i.test(file.name)) {
      if (row !== null) void run(() => importDropped(row, file));
      return;
    }
    void run(async () => { if (await confirmDiscard()) await openFile(file, null); });
  });

  window.addEventListener('beforeunload', (e) => {
    if (!state?.unsaved) return;
    e.preventDefault();
    e.returnValue = '';
  });
}

async function importDropped(row: number, file: File): Promise<void> {
  if (row !== selected) { select(row); await refresh(); }
  const q = session.importQuestion(file.name, row);
  const answer = await ask(q.title, q.text,
    [{ label: 'New palette', value: 'new', primary: true }, { label: 'Original palette', value: 'original' }, { label: 'Cancel', value: 'cancel' }]);
  if (answer === null) return;
  await importInto(row, file, answer === 'original', false);
}

async function start(): Promise<void> {
  const quibor = await loadQuibor();
  labels = quibor.labels();
  session = new quibor.Session();
  bind();
  setLoaded(session.state());
  document.body.dataset.ready = 'true';
}

void start();
