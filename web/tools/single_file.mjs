// One self-contained HTML file from the built page: its script and style inline, allowed by
// their hashes in the Content-Security-Policy (no 'unsafe-inline'), so it works opened from
// disk, offline. `node single_file.mjs PAGE_FOLDER OUT.html`
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

const [folder, out] = process.argv.slice(2);
let html = fs.readFileSync(path.join(folder, 'index.html'), 'utf8');
const hash = (text) => `'sha256-${crypto.createHash('sha256').update(text, 'utf8').digest('base64')}'`;
const asset = (ref) => fs.readFileSync(path.join(folder, ref), 'utf8');

const scripts = [];
const styles = [];
html = html.replace(/<script type="module" crossorigin src="([^"]+)"><\/script>/g, (_, ref) => {
  const code = asset(ref);
  if (/<\/script/i.test(code)) throw new Error(`${ref} holds </script and cannot be inlined`);
  scripts.push(hash(code));
  return `<script type="module">${code}</script>`;
});
html = html.replace(/<link rel="stylesheet" crossorigin href="([^"]+)">/g, (_, ref) => {
  const css = asset(ref);
  styles.push(hash(css));
  return `<style>${css}</style>`;
});
if (scripts.length !== 1 || styles.length !== 1) throw new Error('the built page is not one script and one style sheet');
if (/<(script|link)[^>]+(src|href)="\.?\/?assets\//.test(html)) throw new Error('the built page loads more than its script and style');
const csp = `default-src 'self'; script-src ${scripts.join(' ')} 'wasm-unsafe-eval'; style-src ${styles.join(' ')}; img-src 'self' blob: data:`;
html = html.replace(/<meta http-equiv="Content-Security-Policy" content="[^"]*">/, `<meta http-equiv="Content-Security-Policy" content="${csp}">`);
fs.writeFileSync(out, html);
