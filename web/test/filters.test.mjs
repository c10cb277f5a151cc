import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  clearedFilterState, deleteSavedFilter, emptyFilterState, filterOpSymbol, filteredGames, filtersActive, nextGoalDiffOp, nextOddsOp,
  parseExactScore, readSavedFilters, restoredFilterState, saveFilterEntry, stepFilterField,
} from '../lib/filters.mjs';

const NOW = Date.UTC(2025, 11, 1, 12, 0);

// A filter state with some inputs, operators and chips set.
function filters({ inputs = {}, ops = {}, states = {}, live = false } = {}) {
  const s = emptyFilterState();
  Object.assign(s.inputs, inputs);
  Object.assign(s.ops, ops);
  Object.assign(s.states, states);
  s.live = live;
  return s;
}
const ids = (list) => list.map((g) => g.id);
const run = (games, f, extra = {}) => ids(filteredGames(games, { filters: f, ...extra }, NOW));

const GAMES = [
  { id: 1, league: 'L', live: true, score_home: 1, score_away: 0, open_h: 1.6, open_a: 5.5, ht_score_home: 1, ht_score_away: 0, live_clock: '70:00' },
  { id: 2, league: 'L', live: true, score_home: 0, score_away: 0, open_h: 1.6, open_a: 5.5, ht_score_home: 0, ht_score_away: 0, live_clock: '30:00' },
  { id: 3, league: 'L', live: true, score_home: 2, score_away: 1, open_h: 2.6, open_a: 2.9, live_clock: '88:00' },
  { id: 4, league: 'L', live: true, score_home: 1, score_away: 1, open_h: 2.6, open_a: 2.9, live_clock_seconds: 3000 },
  { id: 5, league: 'L', live: true, score_home: 1, score_away: 1, open_h: 1.9, open_a: 4.0 },
  { id: 6, league: 'L', live: false },
  { id: 7, league: 'L', live: true, score_home: 0, score_away: 2, open_h: '1.5', open_a: '7' },
];

test('filter steps with the worked examples', () => {
  const cases = [
    ['nothing active', filters(), [1, 2, 3, 4, 5, 6, 7]],
    ['goal difference 0 with eq keeps level games with a score', filters({ inputs: { filterGoalDiff: '0' }, ops: { filterGoalDiffOp: 'eq' } }), [2, 4, 5]],
    ['goal difference blank filters nothing', filters({ inputs: { filterGoalDiff: '  ' }, ops: { filterGoalDiffOp: 'eq' } }), [1, 2, 3, 4, 5, 6, 7]],
    ['goal difference ≥ 2', filters({ inputs: { filterGoalDiff: '2' } }), [7]],
    ['goal difference ≤ 0', filters({ inputs: { filterGoalDiff: '0' }, ops: { filterGoalDiffOp: 'lte' } }), [2, 4, 5]],
    ['goal difference text without a number filters nothing', filters({ inputs: { filterGoalDiff: 'abc' } }), [1, 2, 3, 4, 5, 6, 7]],
    ['exact score 2x1', filters({ inputs: { filterExactScore: '2x1' } }), [3]],
    ['exact score 2 : 1', filters({ inputs: { filterExactScore: '2 : 1' } }), [3]],
    ['exact score 2-1', filters({ inputs: { filterExactScore: ' 2-1 ' } }), [3]],
    ['exact score 2-1-0 filters nothing', filters({ inputs: { filterExactScore: '2-1-0' } }), [1, 2, 3, 4, 5, 6, 7]],
    ['winning side ≤ 1.8', filters({ inputs: { filterWinOdd: '1.8' } }), [1]],
    ['winning side ≥ 2.5 (outsiders winning)', filters({ inputs: { filterWinOdd: '2.5' }, ops: { filterWinOp: 'gte' } }), [3, 7]],
    ['losing side ≥ 5', filters({ inputs: { filterLoseOdd: '5' }, ops: { filterLoseOp: 'gte' } }), [1]],
    ['losing side ≤ 1.8 (favourite losing, odds as text)', filters({ inputs: { filterLoseOdd: '1.8' } }), [7]],
    ['level favourite ≥ 2.5', filters({ inputs: { filterDrawOdd: '2.5' }, ops: { filterDrawOp: 'gte' } }), [4]],
    ['level favourite ≤ 2', filters({ inputs: { filterDrawOdd: '2' } }), [2, 5]],
    ['state chips: home or away ahead', filters({ states: { filterStateHome: true, filterStateAway: true } }), [1, 3, 7]],
    ['half-time exact score 1-0', filters({ inputs: { filterHtExactScore: '1-0' } }), [1]],
    ['half-time goal difference 0 eq', filters({ inputs: { filterHtGoalDiff: '0' }, ops: { filterHtGoalDiffOp: 'eq' } }), [2]],
    ['half-time level chip', filters({ states: { filterHtStateDraw: true } }), [2]],
    ['minute ≥ 50 from clock texts and bases', filters({ inputs: { filterMinMinute: '50' } }), [1, 3, 4]],
    ['minute ≥ 51 drops the 50th minute', filters({ inputs: { filterMinMinute: '51' } }), [1, 3]],
    ['minute 0 is inactive', filters({ inputs: { filterMinMinute: '0' } }), [1, 2, 3, 4, 5, 6, 7]],
    ['LIVE only', filters({ live: true }), [1, 2, 3, 4, 5, 7]],
  ];
  for (const [name, f, want] of cases) assert.deepEqual(run(GAMES, f), want, name);
});

test('finished and stale games never show; search overrides the league selection', () => {
  const games = [
    { id: 1, ht: 'Arsenal', at: 'Chelsea', league: 'William Hill Premier League' },
    { id: 2, ht: 'Porto', at: 'Benfica', league: 'Liga', has_finished: true },
    { id: 3, ht: 'Ajax', at: 'PSV', league: 'Eredivisie', gd: '2025-12-01', gt: '10:00' },
    { id: 4, ht: 'Inter', at: 'Milan', league: 'constructor' },
  ];
  const selectedLeagues = new Map([['Premier League', false], ['constructor', true]]);
  assert.deepEqual(run(games, filters(), { selectedLeagues }), [4], 'deselected by its cleaned name');
  assert.deepEqual(run(games, filters(), { selectedLeagues, search: ' ARSENAL ' }), [1], 'search finds games in deselected leagues');
  assert.deepEqual(run(games, filters(), { selectedLeagues, search: 'william' }), [1], 'search reads the league as the service gives it');
  assert.deepEqual(run(games, filters(), { selectedLeagues: { toString: false, constructor: false } }), [1], 'plain stored objects work too');
  assert.deepEqual(run(games, filters(), { search: 'benfica' }), [], 'finished games stay out of a search');
  assert.deepEqual(run([null, 'x', { id: 9 }], filters()), [9]);
});

test('exact score texts', () => {
  for (const [text, want] of [['2-1', [2, 1]], ['10 x 0', [10, 0]], ['2:1', [2, 1]], ['2X1', null], ['2-', null], ['a-b', null], ['', null]]) {
    assert.deepEqual(parseExactScore(text), want, text);
  }
});

test('operators, mark, clear and restore', () => {
  assert.deepEqual(['gte', 'eq', 'lte'].map(nextGoalDiffOp), ['eq', 'lte', 'gte']);
  assert.deepEqual(['lte', 'gte'].map(nextOddsOp), ['gte', 'lte']);
  assert.deepEqual([filterOpSymbol('gte', true), filterOpSymbol('eq', true), filterOpSymbol('lte', true), filterOpSymbol('eq', false)], ['≥', '=', '≤', '≤']);
  assert.equal(filtersActive(emptyFilterState()), false);
  assert.equal(filtersActive(filters({ inputs: { filterExactScore: ' ' } })), false);
  assert.equal(filtersActive(filters({ inputs: { filterWinOdd: '1.8' } })), true);
  assert.equal(filtersActive(filters({ states: { filterHtStateAway: true } })), true);
  const busy = filters({ inputs: { filterGoalDiff: '1' }, ops: { filterGoalDiffOp: 'eq', filterWinOp: 'gte' }, states: { filterStateDraw: true }, live: true });
  const cleared = clearedFilterState(busy);
  assert.equal(cleared.ops.filterGoalDiffOp, 'eq', 'clear keeps the goal-difference operator');
  assert.equal(cleared.ops.filterWinOp, 'lte');
  assert.equal(cleared.live, true, 'clear keeps LIVE');
  assert.equal(filtersActive(cleared), false);
  const restored = restoredFilterState(busy, { inputs: { filterExactScore: '1-0' }, ops: { filterWinOp: 'bogus' }, states: {}, live: false });
  assert.deepEqual([restored.inputs.filterGoalDiff, restored.inputs.filterExactScore], ['', '1-0']);
  assert.deepEqual([restored.ops.filterGoalDiffOp, restored.ops.filterWinOp], ['eq', 'gte'], 'operators without a saved value keep theirs');
  assert.equal(restored.states.filterStateDraw, false);
  assert.equal(restored.live, false);
  assert.equal(restoredFilterState(busy, { live: 'yes' }).live, true, 'LIVE only from a boolean');
  assert.deepEqual(restoredFilterState(busy, null), busy, 'a missing snapshot changes nothing');
});

test('arrow buttons step within the bounds', () => {
  const cases = [
    ['filterMinMinute', '5', 1, '6'], ['filterMinMinute', '120', 1, '120'], ['filterMinMinute', '0', -1, '0'], ['filterMinMinute', '', 1, '0'],
    ['filterWinOdd', '1.8', 1, '1.9'], ['filterWinOdd', '1', -1, '1'], ['filterWinOdd', '49.95', 1, '50'], ['filterGoalDiff', '15', 1, '15'],
    ['filterExactScore', '2-1', 1, '2-1'],
  ];
  for (const [id, text, dir, want] of cases) assert.equal(stepFilterField(id, text, dir), want, `${id} ${text} ${dir}`);
});

test('saved filters', () => {
  assert.deepEqual(readSavedFilters('not json'), []);
  assert.deepEqual(readSavedFilters(null), []);
  assert.deepEqual(readSavedFilters('{"a":1}'), []);
  assert.deepEqual(readSavedFilters('[{"name":"x","state":{}},{"nope":1},null]').map((e) => e.name), ['x']);
  const a = saveFilterEntry([], ' Favs ', filters({ inputs: { filterWinOdd: '1.8' } }));
  const b = saveFilterEntry(a, 'Other', filters());
  const c = saveFilterEntry(b, 'Favs', filters({ inputs: { filterWinOdd: '2.0' } }));
  assert.deepEqual(c.map((e) => e.name), ['Favs', 'Other'], 'the same name is replaced in place');
  assert.equal(c[0].state.inputs.filterWinOdd, '2.0');
  assert.deepEqual(saveFilterEntry(c, 'favs', filters()).map((e) => e.name), ['Favs', 'Other', 'favs'], 'case counts');
  assert.equal(saveFilterEntry(c, '   ', filters()), null, 'a blank name saves nothing');
  assert.equal(saveFilterEntry([], 'x'.repeat(30), filters())[0].name.length, 24);
  assert.deepEqual(deleteSavedFilter(c, 0).map((e) => e.name), ['Other']);
  assert.deepEqual(deleteSavedFilter(c, 5).map((e) => e.name), ['Favs', 'Other']);
});
