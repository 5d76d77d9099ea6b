// The page's own dialogs in place of the window's boxes, with the same titles and texts. Each
// is a modal <dialog>: Escape cancels, Enter takes the default button, focus comes back after.
import type { Message } from './quibor';

interface Button { label: string; value: string; primary?: boolean; }

function el<K extends keyof HTMLElementTagNameMap>(tag: K, props: Partial<HTMLElementTagNameMap[K]> = {}, ...children: (Node | string)[]): HTMLElementTagNameMap[K] {
  const e = Object.assign(document.createElement(tag), props);
  e.append(...children);
  return e;
}
export { el };

// Shows `body` under `title` with `buttons`; resolves with the value of the button pressed, or
// null when cancelled. `accept` may refuse to close (it returns false).
export function modal(title: string, body: Node[], buttons: Button[], kind = '', accept?: (value: string) => boolean): Promise<string | null> {
  const previous = document.activeElement as HTMLElement | null;
  const dialog = el('dialog', { className: 'dialog' });
  const id = `dialog-title-${Math.random().toString(36).slice(2)}`;
  const heading = el('h2', { id }, title);
  dialog.setAttribute('aria-labelledby', id);
  const inner = el('div', { className: kind ? `kind-${kind}` : '' }, heading, ...body);
  const row = el('div', { className: 'buttons' });
  dialog.append(inner, row);
  return new Promise((resolve) => {
    let answered = false;
    const finish = (value: string | null) => {
      if (answered) return;
      answered = true;
      dialog.close();
      dialog.remove();
      previous?.focus();
      resolve(value);
    };
    for (const b of buttons) {
      const button = el('button', { type: 'button', textContent: b.label });
      button.addEventListener('click', () => {
        if (b.value !== 'cancel' && accept && !accept(b.value)) return;
        finish(b.value === 'cancel' ? null : b.value);
      });
      if (b.primary) button.dataset.primary = 'true';
      row.append(button);
    }
    dialog.addEventListener('cancel', (e) => { e.preventDefault(); finish(null); });
    dialog.addEventListener('keydown', (e) => {
      if (e.key !== 'Enter' || e.target instanceof HTMLButtonElement || e.target instanceof HTMLSelectElement) return;
      const primary = row.querySelector<HTMLButtonElement>('button[data-primary]');
      if (primary && !primary.disabled) { e.preventDefault(); primary.click(); }
    });
    document.body.append(dialog);
    dialog.showModal();
    const first = dialog.querySelector<HTMLElement>('[autofocus]') ?? row.querySelector<HTMLElement>('button[data-primary]');
    first?.focus();
  });
}

// One box of the window: information, warning or error, with OK.
export async function message(m: Message): Promise<void> {
  await modal(m.title, [el('p', { role: m.kind === 'information' ? 'status' : 'alert' }, m.text)], [{ label: 'OK', value: 'ok', primary: true }], m.kind);
}

// The boxes of a result, one after the other, as the window shows them.
export async function messages(list: Message[] | undefined): Promise<void> {
  for (const m of list ?? []) await message(m);
}

// A question with its own buttons; null when cancelled.
export function ask(title: string, text: string, buttons: Button[]): Promise<string | null> {
  return modal(title, [el('p', {}, text)], buttons, 'warning');
}

// A list to choose one row from, filtered as you type: the NARC and ROM choosers and Copy
// palette from. `columns` gives the header of a table; without it the rows are lines.
export function choose(title: string, label: string, rows: string[][], columns?: string[]): Promise<number | null> {
  const filter = el('input', { type: 'search', placeholder: 'Type to filter', autofocus: true });
  filter.setAttribute('aria-label', 'Type to filter');
  const holder = el('div', { className: 'chooser-rows' });
  const items: HTMLElement[] = [];
  let selected = -1;
  let ok: HTMLButtonElement | null = null;
  const select = (i: number) => {
    if (selected >= 0) items[selected].setAttribute('aria-selected', 'false');
    selected = i;
    if (i >= 0) { items[i].setAttribute('aria-selected', 'true'); items[i].scrollIntoView({ block: 'nearest' }); }
    if (ok) ok.disabled = i < 0;
  };
  let list: HTMLElement;
  if (columns) {
    const head = el('tr', {}, ...columns.map((c) => el('th', {}, c)));
    list = el('tbody');
    holder.append(el('table', { role: 'grid' }, el('thead', {}, head), list));
  } else {
    list = el('ul', { role: 'listbox' });
    holder.append(list);
  }
  rows.forEach((cells, i) => {
    const item = columns
      ? el('tr', {}, ...cells.map((c, k) => el('td', { className: k > 0 ? 'number' : '' }, c)))
      : el('li', { role: 'option' }, cells[0]);
    item.setAttribute('aria-selected', 'false');
    item.addEventListener('click', () => select(i));
    item.addEventListener('dblclick', () => { select(i); ok?.click(); });
    items.push(item);
    list.append(item);
  });
  const shown = () => items.map((_, i) => i).filter((i) => !items[i].hidden);
  filter.addEventListener('input', () => {
    const text = filter.value.toLowerCase();
    items.forEach((item, i) => { item.hidden = !rows[i].join(' ').toLowerCase().includes(text); });
    const visible = shown();
    select(visible.includes(selected) ? selected : (visible[0] ?? -1));
  });
  filter.addEventListener('keydown', (e) => {
    if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp') return;
    e.preventDefault();
    const visible = shown();
    const at = visible.indexOf(selected) + (e.key === 'ArrowDown' ? 1 : -1);
    if (at >= 0 && at < visible.length) select(visible[at]);
  });
  const result = modal(title, [el('label', {}, label), filter, holder],
    [{ label: 'OK', value: 'ok', primary: true }, { label: 'Cancel', value: 'cancel' }], '', () => selected >= 0);
  ok = document.querySelector<HTMLButtonElement>('dialog.dialog:last-of-type button[data-primary]');
  select(rows.length ? 0 : -1);
  return result.then((v) => (v === null ? null : selected));
}

// The colour chooser, starting on `start` ("#RRGGBB"); the colour chosen, or null.
export async function chooseColour(start: string): Promise<{ r: number; g: number; b: number } | null> {
  const picker = el('input', { type: 'color', value: start.toLowerCase() });
  picker.setAttribute('aria-label', 'Colour');
  const text = el('input', { type: 'text', value: start, size: 8, autofocus: true, pattern: '#?[0-9A-Fa-f]{6}' });
  text.setAttribute('aria-label', 'HTML colour');
  picker.addEventListener('input', () => { text.value = picker.value.toUpperCase(); });
  text.addEventListener('input', () => { const c = parse(text.value); if (c) picker.value = c; });
  const answer = await modal('Select Color', [el('label', {}, picker, ' ', text)],
    [{ label: 'OK', value: 'ok', primary: true }, { label: 'Cancel', value: 'cancel' }], '', () => parse(text.value) !== null);
  const hex = answer === null ? null : parse(text.value);
  if (!hex) return null;
  return { r: parseInt(hex.slice(1, 3), 16), g: parseInt(hex.slice(3, 5), 16), b: parseInt(hex.slice(5, 7), 16) };
}

function parse(text: string): string | null {
  const m = /^#?([0-9a-fA-F]{6})$/.exec(text.trim());
  return m ? `#${m[1].toLowerCase()}` : null;
}
