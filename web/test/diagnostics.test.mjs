import { test } from 'node:test';
import assert from 'node:assert/strict';
import { failureLine, logFailure, pollFailureLog } from '../lib/diagnostics.mjs';

test('a failure line names the area, what failed and why, on one line', () => {
  const cases = [
    ['Command close_window not found', '[signin] close_window failed: Command close_window not found'],
    [new Error('no window'), '[signin] close_window failed: no window'],
    [new TypeError('Failed to fetch'), '[signin] close_window failed: TypeError: Failed to fetch'],
    [new Error('first line\n  second line\r\n'), '[signin] close_window failed: first line second line'],
    [{ message: 'from a bridge', name: '' }, '[signin] close_window failed: from a bridge'],
    [{ code: 3 }, '[signin] close_window failed: [object Object]'],
    [undefined, '[signin] close_window failed: undefined'],
    [null, '[signin] close_window failed: null'],
  ];
  for (const [error, line] of cases) assert.equal(failureLine('signin', 'close_window', error), line, String(error));
});

test('the rejection handler writes one warning line and settles the chain', async (t) => {
  const warn = t.mock.method(console, 'warn', () => {});
  const settled = await Promise.reject(new Error('refused')).catch(logFailure('panel', 'set_app_cache'));
  assert.equal(settled, undefined);
  assert.deepEqual(warn.mock.calls.map((call) => call.arguments), [['[panel] set_app_cache failed: refused']]);
});

test('a poll\'s failure log writes a lasting failure once, a new one at once, and again after a success', (t) => {
  const warn = t.mock.method(console, 'warn', () => {});
  const log = pollFailureLog('iso', 'get_game_odds');
  const steps = [
    // [a failure's error, or null for a call that succeeded; the line written, or null]
    ['refused', '[iso] get_game_odds failed: refused'],
    ['refused', null],
    [new Error('refused'), null],
    ['no window', '[iso] get_game_odds failed: no window'],
    ['no window', null],
    [null, null],
    ['no window', '[iso] get_game_odds failed: no window'],
  ];
  for (const [error, line] of steps) {
    const before = warn.mock.callCount();
    if (error === null) log.recovered();
    else log.failed(error);
    const written = warn.mock.calls.slice(before).map((call) => call.arguments[0]);
    assert.deepEqual(written, line === null ? [] : [line], String(error));
  }
});
