// The bundling of the pages and the injected scripts: each page carries one inline classic script
// and loads nothing from elsewhere but what it names; each injected script is one function run at
// once, so that nothing but what it puts on `window` itself reaches the page it runs in.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as espree from 'espree';
import {
  PAGES, GAME_WINDOW_SCRIPTS, WIDGET_PAGE_SCRIPTS, bundlePage, bundlePageApi, bundleScript,
} from '../../tools/bundle.mjs';

const GUARD = 'if (window.top !== window || !window.__ISOLATE_SCRAPER) return;';

// The statements of a classic script's top level, read as ES2024.
function topLevel(text) {
  return espree.parse(text, { ecmaVersion: 2024, sourceType: 'script' }).body.filter((node) => node.type !== 'EmptyStatement');
}

// One expression statement that calls a function expression at once, and nothing else.
function isOneImmediateFunction(text) {
  const body = topLevel(text);
  return body.length === 1 && body[0].type === 'ExpressionStatement' && body[0].expression.type === 'CallExpression'
    && body[0].expression.callee.type === 'FunctionExpression';
}

test('each page: one inline classic script run at once, and only the scripts it names from the front end', () => {
  const loads = {
    'index.html': ['/app-config.js'],
    'main.html': ['/app-config.js', '/vendor/socket.io.min.js'],
    'commentary-overlay.html': ['/vendor/socket.io.min.js'],
    'overlay-settings.html': [],
    'stats-panel.html': [],
    'prediction-details.html': [],
    'stats-window.html': [],
  };
  assert.deepEqual(PAGES.map((page) => page.output).sort(), Object.keys(loads).sort());
  for (const page of PAGES) {
    const html = bundlePage(page);
    const inline = [...html.matchAll(/<script>\n([\s\S]*?)<\/script>/g)].map((m) => m[1]);
    assert.equal(inline.length, 1, page.output);
    assert.ok(isOneImmediateFunction(inline[0]), `${page.output}: one function run at once`);
    assert.deepEqual([...html.matchAll(/<script src="([^"]+)"><\/script>/g)].map((m) => m[1]), loads[page.output], page.output);
    assert.doesNotMatch(html, /data-bundled/, page.output);
  }
});

test('each injected script is one function run at once; the game-window scripts other than the scraper return outside their game', () => {
  const guarded = { 'isolation.js': true, 'odds-inject.js': true, 'commentary-scrape.js': false };
  assert.deepEqual(GAME_WINDOW_SCRIPTS.map((script) => script.name).sort(), Object.keys(guarded).sort());
  for (const script of [...GAME_WINDOW_SCRIPTS, ...WIDGET_PAGE_SCRIPTS]) {
    const text = bundleScript(script);
    assert.ok(isOneImmediateFunction(text), `${script.name}: one function run at once`);
    const statements = topLevel(text)[0].expression.callee.body.body;
    const firstAfterStrict = statements.findIndex((node) => !node.directive);
    const hasGuard = text.includes(`'use strict';\n${GUARD}\n`) && statements[firstAfterStrict].type === 'IfStatement';
    assert.equal(hasGuard, guarded[script.name] ?? false, `${script.name}: the guard`);
  }
});

test('the page API is one function expression of the window\'s label and whether it is for app pages only', () => {
  const text = bundlePageApi();
  const body = topLevel(text);
  assert.equal(body.length, 1);
  const fn = body[0].expression;
  assert.equal(fn.type, 'FunctionExpression');
  assert.deepEqual(fn.params.map((param) => param.name), ['windowLabel', 'appPagesOnly']);
  const last = fn.body.body.at(-1).expression;
  assert.deepEqual([last.callee.name, ...last.arguments.map((arg) => arg.name)], ['installPageApi', 'windowLabel', 'appPagesOnly']);
  // Called as the program calls it, it is one immediate function like the other scripts.
  assert.ok(isOneImmediateFunction(`${text}("main", true);`));
});
