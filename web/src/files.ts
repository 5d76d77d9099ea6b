// Files in and out of the page: pickers, downloads, the zip of Export all, and saving back to
// the opened file where the browser offers the File System Access API.
import { zipSync } from 'fflate';

// A file picked with <input type=file>; null when the picker is cancelled.
export function pick(input: HTMLInputElement): Promise<File | null> {
  return new Promise((resolve) => {
    input.value = '';
    input.dataset.picking = 'true';
    const done = () => {
      input.removeEventListener('change', done);
      input.removeEventListener('cancel', done);
      delete input.dataset.picking;
      resolve(input.files?.[0] ?? null);
    };
    input.addEventListener('change', done);
    input.addEventListener('cancel', done);
    input.click();
  });
}

export async function bytesOf(file: Blob): Promise<Uint8Array> {
  return new Uint8Array(await file.arrayBuffer());
}

// Chromium reads slices of one file side by side about three times as fast as it streams the
// file, and slower again in many small slices; 32 MiB a slice, four at once, keeps what waits to
// be copied under 128 MiB.
const READ_SLICE = 32 << 20;
const READ_LANES = 4;

// Reads the `ranges` ([begin, end] in bytes) of `file` into the buffer `target()` gives (the
// file's size; asked for once). The first slices are asked for before the buffer is made, so the
// browser reads while the module's memory grows. Once `stopped()` says so, nothing more is read.
// Throws when the file changed while it was read.
export async function readInto(file: File, ranges: [number, number][], target: () => Uint8Array, stopped = () => false): Promise<void> {
  const slices: [number, number][] = [];
  for (const [begin, end] of ranges) {
    for (let at = begin; at < end; at += READ_SLICE) slices.push([at, Math.min(end, at + READ_SLICE)]);
  }
  let next = 0;
  const ask = async () => {
    const [at, end] = slices[next++];
    return { at, end, part: new Uint8Array(await file.slice(at, end).arrayBuffer()) };
  };
  const first = Array.from({ length: Math.min(READ_LANES, slices.length) }, ask);
  const into = target();
  const lane = async (slice: ReturnType<typeof ask>) => {
    for (;;) {
      const { at, end, part } = await slice;
      if (part.length !== end - at || into.length !== file.size) throw new Error(`${file.name} changed while it was read.`);
      into.set(part, at);
      if (next >= slices.length || stopped()) return;
      slice = ask();
    }
  };
  await Promise.all(first.map(lane));
}

// The whole of `file`.
export function wholeOf(file: File): [number, number][] {
  return [[0, file.size]];
}

export function download(name: string, bytes: Uint8Array, type = 'application/octet-stream'): void {
  const url = URL.createObjectURL(new Blob([bytes as BlobPart], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}

// The PNGs of Export all in one zip (stored: PNG data is compressed already).
export function zip(files: { name: string; bytes: Uint8Array }[]): Uint8Array {
  const entries: Record<string, [Uint8Array, { level: 0 }]> = {};
  for (const f of files) entries[f.name] = [f.bytes, { level: 0 }];
  return zipSync(entries);
}

// The File System Access API's handle of an opened file, where the browser has it.
export interface Handle { name: string; getFile(): Promise<File>; createWritable(): Promise<{ write(b: BlobPart): Promise<void>; close(): Promise<void> }>; requestPermission?(o: object): Promise<string>; }
type OpenPicker = (o: object) => Promise<Handle[]>;

export function canSaveBack(): boolean {
  return typeof (window as unknown as { showOpenFilePicker?: OpenPicker }).showOpenFilePicker === 'function';
}

// Opens a file with the API, keeping its handle; null when cancelled.
export async function pickWithHandle(types: { description: string; accept: Record<string, string[]> }[]): Promise<Handle | null> {
  try {
    const [handle] = await (window as unknown as { showOpenFilePicker: OpenPicker }).showOpenFilePicker({ types, excludeAcceptAllOption: false });
    return handle ?? null;
  } catch {
    return null;
  }
}

// Writes `bytes` over the file of `handle`; throws with the browser's reason.
export async function writeBack(handle: Handle, bytes: Uint8Array): Promise<void> {
  if (handle.requestPermission && (await handle.requestPermission({ mode: 'readwrite' })) !== 'granted') {
    throw new Error(`Permission to write ${handle.name} was not given.`);
  }
  const w = await handle.createWritable();
  await w.write(bytes as BlobPart);
  await w.close();
}
