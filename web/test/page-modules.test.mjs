// The page modules import each other in one direction: no circles among the imports of the pages,
// the injected scripts and the page API; and the drawing requests through which a part reaches the
// parts above it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRenderRequests } from '../lib/render-requests.mjs';
import { GAME_WINDOW_SCRIPTS, PAGES, PAGE_API_SCRIPT, WIDGET_PAGE_SCRIPTS } from '../../tools/bundle.mjs';
import { circlesOf, importGraph } from '../../tools/import-circles.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

test('no page, injected script or the page API imports its modules in a circle', () => {
  const entries = [...PAGES, ...GAME_WINDOW_SCRIPTS, ...WIDGET_PAGE_SCRIPTS, PAGE_API_SCRIPT].map((item) => item.entry);
  const graph = importGraph(ROOT, entries);
  assert.ok(graph.has('web/pages/main/init.js') && graph.has('web/lib/diagnostics.mjs'), 'the graph holds the pages\' modules');
  assert.deepEqual(circlesOf(graph), []);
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
