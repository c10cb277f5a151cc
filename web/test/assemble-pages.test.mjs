// The page assembly: the built page carries one inline script that runs as a
// classic script, and two top-level names that clash stop the build.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { PAGES, assemblePage, moduleOrder, pageScript, topLevelNames } from '../../tools/assemble-pages.mjs';

test('the games panel page is one HTML file with one inline script that parses', () => {
  const main = PAGES.find((p) => p.output === 'main.html');
  const html = assemblePage(main);
  const inline = [...html.matchAll(/<script>\n([\s\S]*?)<\/script>/g)];
  assert.equal(inline.length, 1);
  assert.doesNotThrow(() => new Function(inline[0][1]));
  assert.ok(!/^\s*(import|export)\b/m.test(inline[0][1]), 'no module syntax is left');
  assert.deepEqual([...html.matchAll(/<script src="([^"]+)"><\/script>/g)].map((m) => m[1]), ['/app-config.js', '/vendor/socket.io.min.js'],
    'the Socket.IO client comes from the front end itself');
  const order = moduleOrder(main.modules);
  assert.ok(order.indexOf('own.mjs') < order.indexOf('filters.mjs') && order.indexOf('leagues.mjs') < order.indexOf('filters.mjs'));
});

test('a name declared twice stops the build', () => {
  assert.deepEqual(topLevelNames('function a() {}\nconst b = 1;\n  function inner() {}\nasync function c() {}\nlet d;\n'), ['a', 'b', 'c', 'd']);
  const part = 'web/pages/main/state.js';
  assert.throws(() => pageScript({ modules: [], parts: [part, part] }), /declared in both/);
  assert.throws(() => pageScript({ modules: ['panel-clock.mjs'], parts: ['web/pages/main/state.js', 'web/pages/main/games-list.js', 'web/pages/main/games-list.js'] }), /declared in both/);
});

test('the statistics and prediction pages: one inline script that parses, nothing loaded from elsewhere', () => {
  for (const output of ['stats-panel.html', 'prediction-details.html']) {
    const html = assemblePage(PAGES.find((p) => p.output === output));
    const inline = [...html.matchAll(/<script>\n([\s\S]*?)<\/script>/g)];
    assert.equal(inline.length, 1, output);
    assert.doesNotThrow(() => new Function(inline[0][1]), output);
    assert.deepEqual([...html.matchAll(/<script src=/g)], [], output);
    assert.ok(!/https?:\/\//.test(html.replace(/<script>[\s\S]*<\/script>/, '')), `${output}: no outside address in the markup`);
    assert.match(html, /<link rel="stylesheet" href="\/Fonts\/exo-2\.css">/, `${output}: the carried font`);
  }
});
