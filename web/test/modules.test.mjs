// The logic modules stay pure, so that node's test runner and every page or script that bundles
// them get the same thing: a top level made only of imports and exported function/const
// declarations (nothing runs on import), and named exports only.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const LIB = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'lib');
const FILES = readdirSync(LIB).filter((f) => f.endsWith('.mjs')).sort();
const source = (f) => readFileSync(path.join(LIB, f), 'utf8');

test('top level holds only imports and exported function or const declarations', () => {
  for (const f of FILES) {
    const lines = source(f).split('\n');
    lines.forEach((line, i) => {
      if (line === '' || /^\s/.test(line) || line.startsWith('//')) return;
      const ok = /^import \{[^}]*\} from '\.\/[a-z-]+\.mjs';$/.test(line) || /^import \{$/.test(line)
        || /^\} from '\.\/[a-z-]+\.mjs';$/.test(line)
        || /^export ((?:async )?function [A-Za-z0-9_]+\(|const [A-Za-z0-9_]+ = )/.test(line) || /^[}\])]/.test(line);
      assert.ok(ok, `${f}:${i + 1}: ${line}`);
    });
  }
});

test('no module has a default export', async () => {
  for (const f of FILES) assert.ok(!('default' in await import(path.join(LIB, f))), `${f} has a default export`);
});
