// The page modules import each other in one direction: no circles among the imports of the pages,
// the injected scripts and the page API; no page module exports a binding that can be reassigned
// (each page's state has one owner, its store); and the drawing requests through which a part
// reaches the parts above it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRenderRequests } from '../lib/render-requests.mjs';
import { GAME_WINDOW_SCRIPTS, PAGES, PAGE_API_SCRIPT, WIDGET_PAGE_SCRIPTS } from '../../tools/bundle.mjs';
import { circlesOf, importGraph } from '../../tools/import-circles.mjs';
import { mutableExports } from '../../tools/mutable-exports.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

test('no page, injected script or the page API imports its modules in a circle', () => {
  const entries = [...PAGES, ...GAME_WINDOW_SCRIPTS, ...WIDGET_PAGE_SCRIPTS, PAGE_API_SCRIPT].map((item) => item.entry);
  const graph = importGraph(ROOT, entries);
  assert.ok(graph.has('web/pages/main/init.js') && graph.has('web/lib/diagnostics.mjs'), 'the graph holds the pages\' modules');
  assert.deepEqual(circlesOf(graph), []);
});

test('no module of a page or an injected script exports a binding that can be reassigned', () => {
  const entries = [...PAGES, ...GAME_WINDOW_SCRIPTS, ...WIDGET_PAGE_SCRIPTS, PAGE_API_SCRIPT].map((item) => item.entry);
  const modules = Array.from(importGraph(ROOT, entries).keys()).filter((file) => /^web\/(pages|scripts)\//.test(file));
  assert.ok(modules.includes('web/pages/main/state.js') && modules.includes('web/scripts/isolation/page.js'), 'the pages\' modules are read');
  const found = modules.flatMap((file) => mutableExports(fs.readFileSync(path.join(ROOT, file), 'utf8')).map((name) => file + ': ' + name));
  assert.deepEqual(found, []);
});

test('the reassignable exports of a module', () => {
  const cases = [
    ['constants and functions', 'export const a = 1;\nexport function set(v) { b = v; }\nlet b = 0;\n', []],
    ['an exported let and var', 'export let token = null;\nexport var count = 0;\n', ['token', 'count']],
    ['a let exported by a list, renamed', 'let held = 1;\nconst fixed = 2;\nexport { fixed, held as current };\n', ['held']],
    ['a let inside a function', 'export function f() {\n  let local = 1;\n  return local;\n}\nexport { f as g };\n', []],
    ['a comment that names one', '// export let nothing = 1;\nexport const store = {};\n', []],
  ];
  for (const [name, source, names] of cases) assert.deepEqual(mutableExports(source), names, name);
});

test('the circles of an import graph: each group of modules that reach each other, once', () => {
  const graphOf = (edges) => new Map(Object.entries(edges));
  const cases = [
    ['a line', { a: ['b'], b: ['c'], c: [] }, []],
    ['a diamond', { a: ['b', 'c'], b: ['d'], c: ['d'], d: [] }, []],
    ['two modules', { a: ['b'], b: ['a'] }, [['a', 'b']]],
    ['a module that imports itself', { a: ['a', 'b'], b: [] }, [['a']]],
    ['a long circle with a module outside it', { init: ['x'], x: ['y'], y: ['z'], z: ['x', 'lib'], lib: [] }, [['x', 'y', 'z']]],
    ['two circles', { a: ['b'], b: ['a', 'c'], c: ['d'], d: ['c'] }, [['a', 'b'], ['c', 'd']]],
  ];
  for (const [name, edges, circles] of cases) assert.deepEqual(circlesOf(graphOf(edges)), circles, name);
});

test('a drawing request runs the steps of its topic in order, with its arguments, until they leave', () => {
  const { subscribe, requestRender } = createRenderRequests();
  const ran = [];
  const leave = subscribe('games', (inNextFrame) => ran.push(['games 1', inNextFrame]));
  subscribe('games', (inNextFrame) => ran.push(['games 2', inNextFrame]));
  subscribe('favorites', () => ran.push(['favorites']));
  requestRender('games', true);
  requestRender('leagues');
  leave();
  requestRender('games');
  assert.deepEqual(ran, [['games 1', true], ['games 2', true], ['games 2', undefined]]);
});
