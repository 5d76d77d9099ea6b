// The right-click menu: entries with their keys, arrow keys to move, Escape to close.
export type MenuEntry = { label: string; keys?: string; enabled: boolean; run: () => Promise<void> } | null;

export function openContextMenu(menu: HTMLDivElement, x: number, y: number, entries: MenuEntry[], run: (c: () => Promise<void>) => void): void {
  const previous = document.activeElement as HTMLElement | null;
  const items: HTMLButtonElement[] = [];
  menu.replaceChildren(...entries.map((e) => {
    if (!e) return document.createElement('hr');
    const b = document.createElement('button');
    b.setAttribute('role', 'menuitem');
    b.textContent = e.label + (e.keys ? `\u2003${e.keys}` : '');
    b.disabled = !e.enabled;
    b.addEventListener('click', () => { close(); run(e.run); });
    items.push(b);
    return b;
  }));
  const close = () => {
    menu.hidden = true;
    document.removeEventListener('pointerdown', outside, true);
    previous?.focus();
  };
  const outside = (ev: Event) => { if (!menu.contains(ev.target as Node)) close(); };
  menu.onkeydown = (ev) => {
    const enabled = items.filter((b) => !b.disabled);
    const at = enabled.indexOf(document.activeElement as HTMLButtonElement);
    if (ev.key === 'Escape') { ev.preventDefault(); close(); }
    else if (ev.key === 'ArrowDown' || ev.key === 'ArrowUp') {
      ev.preventDefault();
      const next = enabled[(at + (ev.key === 'ArrowDown' ? 1 : enabled.length - 1)) % enabled.length];
      next?.focus();
    }
  };
  menu.hidden = false;
  menu.style.left = `${Math.min(x, window.innerWidth - menu.offsetWidth - 4)}px`;
  menu.style.top = `${Math.min(y, window.innerHeight - menu.offsetHeight - 4)}px`;
  document.addEventListener('pointerdown', outside, true);
  items.find((b) => !b.disabled)?.focus();
}
