// Debian's Chromium (or the one QUIBOR_CHROMIUM names) driven by playwright-core, and the page
// served on localhost for it.
import { chromium } from 'playwright-core';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export function findChromium() {
  if (process.env.QUIBOR_CHROMIUM) return process.env.QUIBOR_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch { /* not this one */ }
  }
  throw new Error('No Chromium on PATH; install Debian\'s chromium or set QUIBOR_CHROMIUM to one');
}

export async function launch() {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'quibor-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  // Chromium will not start as root without it; it turns off the sandbox, so only then.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: findChromium(), headless: true, args, acceptDownloads: true, viewport: { width: 1200, height: 700 },
    chromiumSandbox: process.getuid?.() !== 0,
  });
  const close = async () => { await context.close(); fs.rmSync(userDataDir, { recursive: true, force: true }); };
  return { context, close };
}

// Serves `folder` with web/tools/serve.mjs; resolves with its address and a stop function.
export function serve(folder) {
  const child = spawn(process.execPath, [new URL('../tools/serve.mjs', import.meta.url).pathname, folder, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  process.on('exit', () => child.kill());
  return new Promise((resolve, reject) => {
    child.stdout.on('data', (d) => {
      const m = /http:\/\/\S+/.exec(String(d));
      if (m) resolve({ url: m[0], stop: () => child.kill() });
    });
    child.on('exit', (code) => reject(new Error(`server exited ${code}`)));
  });
}
