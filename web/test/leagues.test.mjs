import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  addNewLeagues, cleanLeague, filteredFavorites, getCountryFromFlag, isLeagueShown, leagueCountText, leagueSelectionFromSettings,
  leagueSelectionPayload, leaguesByCountry, setAllLeagues, toggleFavoriteId, toggleLeague,
} from '../lib/leagues.mjs';
import { FLAG_IMAGE_NAMES, flagImageCandidates, flagImageName } from '../lib/flags.mjs';

test('league names as the panel uses them', () => {
  const cases = [
    ['William Hill Premier League', 'Premier League'], ['Turkish Kupasi', 'Turkish Cup'], ['Turkish Kupasi Turkish Kupasi', 'Turkish Cup Turkish Kupasi'],
    ['William Hill William Hill Cup', 'Cup'], ['William Hill', 'William Hill'], [null, ''], [undefined, ''], ['constructor', 'constructor'],
  ];
  for (const [name, want] of cases) assert.equal(cleanLeague(name), want, String(name));
});

test('country of a flag', () => {
  for (const [flag, want] of [['usa', 'USA'], ['USA', 'USA'], ['fifa', 'FIFA'], ['south_korea', 'South Korea'], ['  ENGLAND ', 'England'], ['', 'Unknown'], [null, 'Unknown']]) {
    assert.equal(getCountryFromFlag(flag), want, String(flag));
  }
});

test('leagues grouped by country', () => {
  const games = [
    { league: 'William Hill Premier League', flag: 'england' },
    { league: 'Championship', flag: 'england', has_finished: true },
    { league: 'Premier League', flag: 'England' },
    { league: 'Friendly', flag: null },
    { league: 'Serie A', flag: 'brazil' },
    { league: 'Serie A', flag: 'italy' },
    { league: '', flag: 'spain' },
  ];
  assert.deepEqual(leaguesByCountry(games), [
    { country: 'Brazil', flag: 'brazil', leagues: ['Serie A'] },
    { country: 'England', flag: 'england', leagues: ['Championship', 'Premier League'] },
    { country: 'Italy', flag: 'italy', leagues: ['Serie A'] },
    { country: 'Unknown', flag: '', leagues: ['Friendly'] },
  ]);
  assert.deepEqual(leaguesByCountry([]), [], 'no games: the tab reads "Load games first."');
  assert.equal(leagueCountText(1), '1 league');
  assert.equal(leagueCountText(3), '3 leagues');
});

test('league selection: new leagues, toggles, select all', () => {
  const games = [{ league: 'A' }, { league: 'William Hill B' }, { league: 'A' }, { league: '' }];
  assert.deepEqual([...addNewLeagues(new Map(), games, false)], [['A', true], ['B', true]], 'fresh settings: shown');
  const saved = leagueSelectionFromSettings({ A: true });
  assert.deepEqual([...addNewLeagues(saved, games, true)], [['A', true], ['B', false]], 'a saved selection hides new leagues');
  const stored = leagueSelectionFromSettings(JSON.parse('{"constructor":false,"__proto__":false}'));
  assert.equal(isLeagueShown(stored, 'constructor'), false);
  assert.equal(isLeagueShown(stored, 'toString'), true, 'no entry: shown');
  assert.equal(isLeagueShown(leagueSelectionFromSettings(null), 'hasOwnProperty'), true);
  const toggled = toggleLeague(new Map([['A', true]]), 'B');
  assert.deepEqual([...toggled], [['A', true], ['B', false]]);
  const all = setAllLeagues(new Map([['Old', true]]), [{ leagues: ['A', 'B'] }], false);
  assert.deepEqual(leagueSelectionPayload(all), { Old: true, A: false, B: false }, 'leagues not listed keep their entries');
});

test('favourites', () => {
  assert.deepEqual(toggleFavoriteId([3, 7], 7), [3]);
  assert.deepEqual(toggleFavoriteId([3], 9), [3, 9]);
  assert.deepEqual(toggleFavoriteId(toggleFavoriteId([], 9), 9), []);
  const now = Date.UTC(2025, 11, 1, 12, 0);
  const games = [
    { id: 1, ht: 'Arsenal', at: 'Chelsea', league: 'Deselected League', live: true },
    { id: 2, ht: 'Porto', at: 'Benfica', league: 'Liga', has_finished: true },
    { id: 3, ht: 'Ajax', at: 'PSV', league: 'Eredivisie', gd: '2025-12-01', gt: '10:00' },
    { id: 4, ht: 'Inter', at: 'Milan', league: 'Serie A' },
  ];
  assert.deepEqual(filteredFavorites(games, [1, 2, 3, 99], '', now).map((g) => g.id), [1], 'finished and stale favourites are left out');
  assert.deepEqual(filteredFavorites(games, [1, 4], ' MILAN ', now).map((g) => g.id), [4]);
  assert.deepEqual(filteredFavorites(games, [1, 4], 'serie', now).map((g) => g.id), [4]);
  assert.deepEqual(filteredFavorites(games, [], '', now), []);
});

test('flag images and their fall-back', () => {
  assert.equal(flagImageName(' United  Kingdom '), 'united_kingdom');
  assert.equal(FLAG_IMAGE_NAMES.includes('united_kingdom'), false);
  assert.deepEqual(flagImageCandidates('United Kingdom'), ['/Images/Flags/united_kingdom.png', '/Images/Flags/other_competitions.png']);
  assert.deepEqual(flagImageCandidates('South Korea'), ['/Images/Flags/south_korea.png', '/Images/Flags/other_competitions.png']);
  assert.deepEqual(flagImageCandidates('Other Competitions'), ['/Images/Flags/other_competitions.png']);
  assert.deepEqual(flagImageCandidates(''), [], 'an empty flag shows "—"');
  assert.deepEqual(flagImageCandidates(null), []);
  assert.deepEqual(flagImageCandidates('../../index.html?x#y')[0], '/Images/Flags/..%2F..%2Findex.html%3Fx%23y.png');
  assert.equal(FLAG_IMAGE_NAMES.length, 151);
  assert.ok(FLAG_IMAGE_NAMES.includes('dominican-republic') && FLAG_IMAGE_NAMES.includes('zanzibar'));
});
