// The modules are also concatenated into classic scripts for the pages and
// the injected scripts. These checks keep them fit for that: top level made
// only of imports and exported function/const declarations, no default
// export, every exported name unique across modules, and the concatenation
// runs and gives the same answers as the modules.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import vm from 'node:vm';

const LIB = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'lib');
const FILES = readdirSync(LIB).filter((f) => f.endsWith('.mjs')).sort();
const source = (f) => readFileSync(path.join(LIB, f), 'utf8');
const IMPORT = /^import\s*\{([^}]*)\}\s*from\s*'\.\/([^']+)';\s*$/gm;

// Modules in an order where each comes after the modules it imports.
function dependencyOrder() {
  const deps = new Map(FILES.map((f) => [f, [...source(f).matchAll(IMPORT)].map((m) => m[2])]));
  const out = [];
  const visit = (f, trail = []) => {
    assert.ok(!trail.includes(f), 'import cycle: ' + [...trail, f].join(' -> '));
    if (out.includes(f)) return;
    for (const d of deps.get(f)) visit(d, [...trail, f]);
    out.push(f);
  };
  FILES.forEach((f) => visit(f));
  return out;
}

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
    assert.ok(!/\bimport\s*\{[^}]*\bas\b/.test(source(f)), `${f}: imports keep their names`);
  }
});

test('exported names are unique across modules and none is a default export', async () => {
  const owner = new Map();
  for (const f of FILES) {
    const ns = await import(path.join(LIB, f));
    assert.ok(!('default' in ns), `${f} has a default export`);
    for (const name of Object.keys(ns)) {
      assert.ok(!owner.has(name), `${name} exported by both ${owner.get(name)} and ${f}`);
      owner.set(name, f);
    }
  }
});

test('the modules concatenated into one classic script give the same answers', async () => {
  const names = [];
  const body = dependencyOrder().map((f) => source(f)
    .replace(IMPORT, '')
    .replace(/^import \{[\s\S]*?\} from '\.\/[a-z-]+\.mjs';$/gm, '')
    .replace(/^export ((?:async )?function|const) ([A-Za-z0-9_]+)/gm, (_, kind, name) => {
      names.push(name);
      return kind + ' ' + name;
    })).join('\n');
  const script = '(function () {\n"use strict";\n' + body + '\nreturn {' + names.join(',') + '};\n})()';
  const lib = vm.runInNewContext(script, {}, { filename: 'concatenated.js' });
  const odds = await import(path.join(LIB, 'odds.mjs'));
  const args = { record: { o_h: '1.02', o_d: '26', o_a: '70', mg_val: '{"2.5":{"over":1.8,"under":2}}' }, prefs: { mo_fair: true, bet365_under_ft: true, odds_mode: 'both' }, score: '0-0' };
  assert.equal(JSON.stringify(lib.buildOddsBar(args).rows), JSON.stringify(odds.buildOddsBar(args).rows));
  assert.deepEqual({ ...lib.formatGameTimeInTimezone('2026-09-25', '19:45', 'Asia/Tokyo') }, { date: '26-09-26', time: '03:45' });
  assert.equal(lib.predictAddedTime({ clock: '1st Half - 30:00', rows: [{ time: "29'10" }, { time: "27'00" }, { time: "20'00" }] }).label, '1T 9:10');
  assert.equal(lib.translateText('pt', 'tabGames'), 'Jogos');
});
