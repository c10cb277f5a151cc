// The answer of the program's event-icon command, made from the shipped icon files as the core
// makes it; shared by the game-window page tests and the card's tick benchmark.
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

// The answer of the icon command for a format, made from the shipped icon files as the core does.
export function iconReply(format) {
  const dir = path.join(ROOT, 'public', 'Images', 'Icons');
  const out = {};
  for (const file of readdirSync(dir)) {
    if (!file.toLowerCase().endsWith('.' + format)) continue;
    const key = file.slice(0, -4).replace(/(?:_sw)+$/, '');
    const mime = format === 'png' ? 'image/png' : 'image/svg+xml';
    out[key] = `data:${mime};base64,${readFileSync(path.join(dir, file)).toString('base64')}`;
  }
  return out;
}
