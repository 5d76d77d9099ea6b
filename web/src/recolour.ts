// The Recolour dialog of the window (src/app/recolour_dialog.cpp): hue, saturation and lightness,
// for this texture or all; `changed` runs on every change, for the live preview.
import { el, modal } from './dialogs';

export interface RecolourChoice { hue: number; saturation: number; lightness: number; all: boolean; }

const HUE_LIMIT = 180;
const FACTOR_LIMIT = 4;

export async function chooseRecolour(texture: string, changed: (c: RecolourChoice) => void): Promise<RecolourChoice | null> {
  const choice: RecolourChoice = { hue: 0, saturation: 1, lightness: 1, all: false };
  const grid = el('div', { className: 'recolour-grid' });
  const value = (label: string, key: 'hue' | 'saturation' | 'lightness', low: number, high: number, step: number, first = false) => {
    const id = `recolour-${key}`;
    const slider = el('input', { type: 'range', min: String(low), max: String(high), step: String(step), value: String(choice[key]), tabIndex: -1 });
    slider.setAttribute('aria-hidden', 'true');
    const field = el('input', { type: 'number', id, min: String(low), max: String(high), step: String(step), value: String(choice[key]), autofocus: first });
    const set = (text: string, from: HTMLInputElement) => {
      const v = Number(text);
      if (!Number.isFinite(v)) return;
      choice[key] = Math.min(high, Math.max(low, v));
      if (from !== slider) slider.value = String(choice[key]);
      if (from !== field) field.value = String(choice[key]);
      changed({ ...choice });
    };
    slider.addEventListener('input', () => set(slider.value, slider));
    field.addEventListener('input', () => set(field.value, field));
    grid.append(el('label', { htmlFor: id }, label), slider, field);
  };
  value('Hue (degrees)', 'hue', -HUE_LIMIT, HUE_LIMIT, 1, true);
  value('Saturation (factor)', 'saturation', 0, FACTOR_LIMIT, 0.01);
  value('Lightness (factor)', 'lightness', 0, FACTOR_LIMIT, 0.01);
  const radio = (label: string, all: boolean) => {
    const input = el('input', { type: 'radio', name: 'recolour-which', checked: !all });
    input.addEventListener('change', () => { choice.all = all; changed({ ...choice }); });
    return el('label', {}, input, ` ${label}`);
  };
  const which = el('fieldset', {}, el('legend', {}, 'Textures'), radio(`This one (${texture})`, false), el('br'), radio('All textures', true));
  const answer = await modal('Recolour', [grid, which], [{ label: 'OK', value: 'ok', primary: true }, { label: 'Cancel', value: 'cancel' }]);
  return answer === null ? null : choice;
}
