// A copy of the program's resource folder whose card script returns at once on the pages that a
// test function of the page's address picks and runs as it is everywhere else: what such a page
// costs by itself, next to the same page with the card. Removed by the caller.
import { cpSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

// `skipTest` is the source of a JavaScript expression over `location` that is true on those pages.
export function resourcesWithCardOff(resourceDir, skipTest) {
  const dir = mkdtempSync(path.join(tmpdir(), 'card-off-resources-'));
  cpSync(resourceDir, dir, { recursive: true });
  const card = path.join(dir, 'scripts', 'isolation.js');
  writeFileSync(card, `if (!(${skipTest})) {\n` + readFileSync(card, 'utf8') + '\n}\n');
  return dir;
}
