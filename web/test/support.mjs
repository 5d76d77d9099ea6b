// What the page's tests share: the built module, the native tool and the fixtures.
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';

const root = path.resolve(new URL('../..', import.meta.url).pathname);
export const buildWeb = process.env.QUIBOR_BUILD_WEB ?? path.join(root, 'build-web');

// The module as the page loads it. Its node half is CommonJS-minded, so it gets require and
// __dirname from here.
export async function loadModule() {
  globalThis.require ??= createRequire(import.meta.url);
  globalThis.__dirname ??= path.join(buildWeb, 'wasm', 'web');
  const { default: createQuibor } = await import(path.join(buildWeb, 'wasm', 'web', 'quibor_web.mjs'));
  return createQuibor();
}

export function nativeTool() {
  return process.env.QUIBOR_SPA ?? path.join(root, 'build', 'bin', 'quibor-spa');
}

export function fixtures() {
  const dir = path.join(buildWeb, 'fixtures');
  const f = {
    spa: path.join(dir, 'fixture.spa'), narc: path.join(dir, 'fixture.narc'), nds: path.join(dir, 'fixture.nds'),
    bigNds: path.join(dir, 'big.nds'), narcNds: path.join(dir, 'narc.nds'),
  };
  for (const p of Object.values(f)) if (!fs.existsSync(p)) throw new Error(`${p} is missing: run scripts/web.sh test`);
  return f;
}
