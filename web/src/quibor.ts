// The editor's WebAssembly module (web/binding): every edit goes through the same Document as
// the window's and the command line's.
import createQuibor from './generated/quibor_web.mjs';

export interface Message { kind: 'information' | 'warning' | 'error'; title: string; text: string; }
export interface Image { width: number; height: number; rgba: Uint8Array; }
export interface Swatch { text: string; word: number; }
export interface State {
  open: boolean; name: string; kind: 'spa' | 'narc' | 'nds'; unsaved: boolean;
  undo: string; redo: string; rows: string[]; details: string[];
}
export interface Changed extends State { ok: boolean; archiveChanged: boolean; changed: number[]; step: string; messages: Message[]; }
export interface Opened extends State { ok?: boolean; messages: Message[]; }
export interface ChooserRow { line?: string; operand?: string; size?: number; textures?: number; }
export interface Chooser { title: string; label: string; rows: ChooserRow[]; later?: boolean; }
export interface ListStep { ranges?: [number, number][]; whole?: boolean; chooser?: Chooser; messages?: Message[]; }
export interface FileOut { name?: string; bytes?: Uint8Array; messages: Message[]; }

export interface Session {
  readFile(bytes: Uint8Array, name: string): { opened?: Opened; chooser?: Chooser; messages?: Message[] };
  reserve(size: number): Uint8Array;
  readReserved(name: string): { opened?: Opened; chooser?: Chooser; messages?: Message[] };
  choose(row: number): Opened;
  listBegin(size: number, name: string): ListStep;
  listView(): Uint8Array;
  listNext(): ListStep;
  missing(): { ranges: [number, number][] };
  reserveRest(): Uint8Array;
  chooseReserved(row: number): Opened;
  state(): State;
  discardQuestion(): { title: string; text: string };
  importQuestion(name: string, texture: number): { title: string; text: string };
  decode(texture: number): Partial<Image> & { messages?: Message[] };
  swatches(texture: number): Swatch[];
  setSlotColor(texture: number, slot: number, r: number, g: number, b: number): Changed;
  importPng(texture: number, bytes: Uint8Array, name: string, original: boolean, dither: boolean): Changed;
  exportPng(texture: number, indexed: boolean): FileOut;
  exportAll(indexed: boolean): { files?: { name: string; bytes: Uint8Array }[]; name?: string; messages: Message[] };
  exportPalette(texture: number, format: string): FileOut;
  loadPalette(texture: number, bytes: Uint8Array, name: string): Changed;
  copyPaletteChoices(texture: number): { title?: string; label?: string; rows?: string[]; donors?: number[]; messages?: Message[] };
  copyPalette(texture: number, from: number): Changed;
  recolorPreview(texture: number, hue: number, saturation: number, lightness: number): Partial<Image> & { swatches?: Swatch[] };
  recolor(texture: number, all: boolean, hue: number, saturation: number, lightness: number): Changed;
  undo(): Changed;
  redo(): Changed;
  savedBytes(): { bytes?: Uint8Array; messages?: Message[] };
  saved(name: string): State & { messages: Message[] };
  writeFailed(name: string, why: string): Message[];
}

export interface Labels { allSupported: string; png: string; indexedPng: string; error: string; paletteFormats: [string, string][]; }
interface QuiborModule { Session: new () => Session; version(): string; labels(): Labels; }

export async function loadQuibor(): Promise<QuiborModule> {
  return (await createQuibor()) as QuiborModule;
}
