// The games panel's fixed order: kick-off date, kick-off time, league, home
// team, game id. Every key is fixed for the life of a game, so polls and live
// changes never reorder the list.
import { cleanLeague, compareCodeUnits } from './leagues.mjs';

// A sortable date text: "2026-09-25" unchanged, "25/9/2026" -> "2026-09-25";
// empty, "N/A" and anything else -> "9999-99-99" (after every dated game).
export function gameDateKey(gd) {
  const s = typeof gd === 'string' ? gd : '';
  if (s === '' || s === 'N/A') return '9999-99-99';
  if (s.includes('-')) return s;
  if (s.includes('/')) {
    const p = s.split('/');
    if (p.length === 3) return p[2] + '-' + p[1].padStart(2, '0') + '-' + p[0].padStart(2, '0');
  }
  return '9999-99-99';
}

// Minutes of the day of a kick-off time ("19:45" -> 1185); 9999 (after every
// timed game) for a text without two ":"-separated parts or whose hour or
// minute is not a number.
export function gameTimeKey(gt) {
  const p = (typeof gt === 'string' ? gt : '').split(':');
  if (p.length < 2) return 9999;
  const v = parseInt(p[0], 10) * 60 + parseInt(p[1], 10);
  return Number.isFinite(v) ? v : 9999;
}

// The default text collation for league and team names: the page's locale.
export function localeTextCompare(a, b) {
  return a.localeCompare(b);
}

// The panel's keys of a game, worked out once for a sort: {date, time,
// league, home, id}.
export function gameSortKeys(game) {
  return {
    date: gameDateKey(game?.gd),
    time: gameTimeKey(game?.gt),
    league: cleanLeague(game?.league).toLowerCase(),
    home: String(game?.ht ?? '').toLowerCase(),
    id: Number(game?.id) || 0,
  };
}

// Compare two games' keys in turn; names are collated with `compareText`
// only when they differ.
export function compareSortKeys(a, b, compareText = localeTextCompare) {
  if (a.date !== b.date) return compareCodeUnits(a.date, b.date);
  if (a.time !== b.time) return a.time - b.time;
  const byLeague = a.league === b.league ? 0 : compareText(a.league, b.league);
  if (byLeague !== 0) return byLeague;
  const byHome = a.home === b.home ? 0 : compareText(a.home, b.home);
  if (byHome !== 0) return byHome;
  return a.id - b.id;
}

// Compare two games by the panel's keys in turn.
export function compareGames(a, b, compareText = localeTextCompare) {
  return compareSortKeys(gameSortKeys(a), gameSortKeys(b), compareText);
}

// A new list in the panel's order (a stable sort of a copy). Each game's
// keys are worked out once, not at every comparison.
export function sortGames(list, compareText = localeTextCompare) {
  if (!Array.isArray(list)) return [];
  const keyed = list.map((game) => ({ game, keys: gameSortKeys(game) }));
  keyed.sort((a, b) => compareSortKeys(a.keys, b.keys, compareText));
  return keyed.map((entry) => entry.game);
}

// The folder view: games grouped by their league name as the service gives it
// ("Unknown" without one), groups in character-code order, each keeping the
// game order within it. Answers [{league, games}].
export function groupGamesByLeague(games) {
  const groups = new Map();
  for (const g of games ?? []) {
    const league = typeof g?.league === 'string' && g.league !== '' ? g.league : 'Unknown';
    if (!groups.has(league)) groups.set(league, []);
    groups.get(league).push(g);
  }
  return Array.from(groups.entries())
    .sort((a, b) => compareCodeUnits(a[0], b[0]))
    .map(([league, list]) => ({ league, games: list }));
}
