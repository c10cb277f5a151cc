import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  PANEL_DELTA_FIELDS, deltaValueFits, feedList, gameIdText, mergePanelDeltas, oddsRecordKey, oddsRecordsToRelay,
} from '../lib/feed-relay.mjs';

test('a delta row merges the fields it carries into the game it names', () => {
  const games = [
    { id: 1, ht: 'A', score_home: 0, score_away: 0, live: true, o_h: 1.5, open_h: 1.4 },
    { id: 2, ht: 'B', score_home: 1, score_away: 1, live: true },
  ];
  const { games: out, merged } = mergePanelDeltas(games, [{ id: 1, score_home: 2, live_clock: '61:10', o_h: '1.85', open_h: 9, ht: 'X' }]);
  assert.equal(merged, 1);
  assert.deepEqual(out[0], { id: 1, ht: 'A', score_home: 2, score_away: 0, live: true, o_h: '1.85', open_h: 1.4, live_clock: '61:10' },
    'only the delta fields are copied: team names and opening odds stay');
  assert.equal(out[1], games[1], 'a game no row names is the same object');
  assert.equal(games[0].score_home, 0, 'the list the page holds is not changed in place');
});

test('delta values of the wrong type leave the field as it was; null clears it', () => {
  const cases = [
    // [field, value, merged?]
    ['score_home', null, true], ['score_home', 3, true], ['score_home', '3', false], ['score_home', 2.5, false],
    ['score_home', 2 ** 31, false], ['score_home', NaN, false], ['score_home', {}, false],
    ['live_clock', '45:00', true], ['live_clock', 45, false], ['live_clock', '<b>45</b>', true],
    ['live_clock_seconds', 2700, true], ['live_clock_seconds', '2700', false], ['live_clock_seconds', 1e300, false],
    ['live_clock_ticking', false, true], ['live_clock_ticking', 'false', false], ['live_clock_ticking', 0, false],
    ['live_clock_age', 1.5, true], ['live_clock_age', Infinity, false], ['live_clock_age', '2', false],
    ['live', true, true], ['live', 1, false], ['has_finished', true, true], ['has_finished', 'yes', false],
    ['o_h', 1.85, true], ['o_h', '1.85', true], ['o_h', 'Suspended', true], ['o_h', '1,85', true], ['o_h', NaN, false],
    ['o_h', true, false], ['o_h', [1.8], false], ['o_a_w', { price: 2 }, false], ['ht_d', '3.1', true],
  ];
  for (const [field, value, fits] of cases) {
    const start = { id: 7, [field]: 'before' };
    const { games } = mergePanelDeltas([start], [{ id: 7, [field]: value }]);
    assert.equal(games[0][field], fits ? value : 'before', `${field} = ${String(value)}`);
  }
});

test('rows that name no game, and feed payloads of the wrong shape, change nothing', () => {
  const games = [{ id: 1001, score_home: 0 }, { id: '1002', score_home: 0 }];
  const rows = [null, 5, 'x', [], { id: null, score_home: 9 }, { noid: true }, { id: 'no-such-game', score_home: 9 }, { id: {}, score_home: 9 }];
  const same = mergePanelDeltas(games, rows);
  assert.equal(same.merged, 0);
  assert.equal(same.games, games);
  assert.equal(mergePanelDeltas([], [{ id: 1001, score_home: 1 }]).merged, 0, 'before the first poll nothing is merged');
  assert.equal(mergePanelDeltas(games, []).games, games);
  // ids are compared as text, both ways
  const byText = mergePanelDeltas(games, [{ id: '1001', score_home: 4 }, { id: 1002, score_home: 5 }]);
  assert.deepEqual(byText.games.map((g) => g.score_home), [4, 5]);
  for (const payload of [null, 'garbage', 17, [], {}, { games: 'not a list' }, { games: { 0: {} } }]) {
    assert.deepEqual(feedList(payload, 'games'), [], JSON.stringify(payload));
  }
  assert.equal(PANEL_DELTA_FIELDS.length, 20);
});

test('two rows for one game merge in order into one copy', () => {
  const { games, merged } = mergePanelDeltas([{ id: 3, score_home: 0, score_away: 0 }], [{ id: 3, score_home: 1 }, { id: 3, score_away: 2, score_home: null }]);
  assert.equal(merged, 2);
  assert.deepEqual(games, [{ id: 3, score_home: null, score_away: 2 }]);
});

test('odds records are relayed for tracked games only, matching a numeric g_id to its text', () => {
  const tracked = new Map([['123', 55], ['/betting/a-v-b', 56], ['constructor', 57]]);
  const a = { g_id: 123, o_h: '1.5' };
  const b = { g_id: '/betting/a-v-b', o_h: 2 };
  const payload = { data: [null, 17, 'text', [], a, { g_id: 999 }, { o_h: '2.10' }, { g_id: { nested: true } }, b, { g_id: 'toString' }, { g_id: 'constructor' }] };
  const out = oddsRecordsToRelay(payload, tracked);
  assert.deepEqual(out.map((r) => [r.key, r.gameId]), [['123', 55], ['/betting/a-v-b', 56], ['constructor', 57]]);
  assert.equal(out[0].record, a, 'the record is passed on unchanged');
  for (const bad of [null, 'garbage', {}, { data: 'not a list' }]) assert.deepEqual(oddsRecordsToRelay(bad, tracked), []);
  const keys = [[{ g_id: '12' }, '12'], [{ g_id: 12 }, '12'], [{ g_id: 1.5 }, '1.5'], [{ g_id: NaN }, ''], [{ g_id: null }, ''], [{}, ''], [null, '']];
  for (const [record, want] of keys) assert.equal(oddsRecordKey(record), want, JSON.stringify(record));
});

test('game ids as text', () => {
  for (const [id, want] of [[1, '1'], ['1', '1'], ['', null], [null, null], [NaN, null], [true, null], [{}, null]]) {
    assert.equal(gameIdText(id), want, String(id));
  }
  assert.equal(deltaValueFits('unknown-kind', 1), false);
});
