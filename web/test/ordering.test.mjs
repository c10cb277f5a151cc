import { test } from 'node:test';
import assert from 'node:assert/strict';
import { gameDateKey, gameTimeKey, groupGamesByLeague, sortGames } from '../lib/ordering.mjs';

test('date and time keys', () => {
  for (const [gd, want] of [['2026-09-25', '2026-09-25'], ['25/9/2026', '2026-09-25'], ['5/10/2026', '2026-10-05'], ['25/9', '9999-99-99'],
    ['', '9999-99-99'], ['N/A', '9999-99-99'], [null, '9999-99-99'], ['tomorrow', '9999-99-99']]) {
    assert.equal(gameDateKey(gd), want, String(gd));
  }
  for (const [gt, want] of [['19:45', 1185], ['19:45:00', 1185], ['7:05', 425], ['19', 9999], ['', 9999], [null, 9999], ['ab:cd', 9999], ['19:xx', 9999]]) {
    assert.equal(gameTimeKey(gt), want, String(gt));
  }
});

test('the panel order: date, time, league, home team, id', () => {
  const games = [
    { id: 9, gd: '', gt: '10:00', league: 'A', ht: 'a' },
    { id: 8, gd: '2026-09-25', gt: '20:00', league: 'A', ht: 'a' },
    { id: 7, gd: '25/9/2026', gt: '19:45', league: 'William Hill B', ht: 'a' },
    { id: 6, gd: '2026-09-25', gt: '19:45', league: 'a', ht: 'zeta' },
    { id: 5, gd: '2026-09-25', gt: '19:45', league: 'A', ht: 'Alpha' },
    { id: 3, gd: '2026-09-25', gt: '19:45', league: 'A', ht: 'alpha' },
    { id: 4, gd: '2026-09-24', gt: '23:00', league: 'Z', ht: 'z' },
    { id: 2, gd: '2026-09-25', gt: 'soon', league: 'A', ht: 'a' },
  ];
  assert.deepEqual(sortGames(games).map((g) => g.id), [4, 3, 5, 6, 7, 8, 2, 9]);
  assert.deepEqual(games.map((g) => g.id), [9, 8, 7, 6, 5, 3, 4, 2], 'the input list is not changed');
  const same = [{ id: 12 }, { id: 10 }, {}, { id: 11 }];
  assert.deepEqual(sortGames(same).map((g) => g.id), [undefined, 10, 11, 12], 'ids ascending, 0 when absent');
  assert.deepEqual(sortGames(null), []);
});

test('a collation that sees two names as equal falls through to the next key', () => {
  const games = [{ id: 2, league: 'Liga', ht: 'b' }, { id: 1, league: 'LIGA', ht: 'a' }];
  const caseBlind = (a, b) => a.toLowerCase().localeCompare(b.toLowerCase());
  assert.deepEqual(sortGames(games, caseBlind).map((g) => g.id), [1, 2]);
});

test('league folders in character-code order', () => {
  const games = [{ id: 1, league: 'premier league' }, { id: 2, league: 'Premier League' }, { id: 3 }, { id: 4, league: 'Premier League' }, { id: 5, league: 'constructor' }];
  assert.deepEqual(groupGamesByLeague(games).map((g) => [g.league, g.games.map((x) => x.id)]), [
    ['Premier League', [2, 4]], ['Unknown', [3]], ['constructor', [5]], ['premier league', [1]],
  ]);
});
