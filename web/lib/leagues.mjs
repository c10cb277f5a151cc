// League names, the league selection and the favourite games of the games panel.
import { isStaleOrphan } from './panel-clock.mjs';
import { ownEntries, ownValue } from './own.mjs';

// League names already cleaned: every render cleans the league of every game,
// and a list holds a few dozen leagues.
export const CLEAN_LEAGUE_NAMES = new Map();

// The league name as the panel uses it for selection, folders and display:
// every "William Hill " removed, then the first "Turkish Kupasi" becomes
// "Turkish Cup"; a missing name gives "".
export function cleanLeague(name) {
  if (name === null || name === undefined) return '';
  const text = String(name);
  let clean = CLEAN_LEAGUE_NAMES.get(text);
  if (clean === undefined) {
    clean = text.split('William Hill ').join('').replace('Turkish Kupasi', 'Turkish Cup');
    if (CLEAN_LEAGUE_NAMES.size >= 2000) CLEAN_LEAGUE_NAMES.clear();
    CLEAN_LEAGUE_NAMES.set(text, clean);
  }
  return clean;
}

// The country of a flag text: "Unknown" for none; usa -> USA, fifa -> FIFA;
// otherwise "_" becomes a space and each word gets an upper-case first letter
// (south_korea -> South Korea).
export function getCountryFromFlag(flag) {
  if (typeof flag !== 'string' || flag === '') return 'Unknown';
  const text = flag.trim().replace(/_/g, ' ');
  const lower = text.toLowerCase();
  if (lower === 'usa') return 'USA';
  if (lower === 'fifa') return 'FIFA';
  return lower.split(' ').map((w) => (w === '' ? w : w[0].toUpperCase() + w.slice(1))).join(' ');
}

// Plain character-code order, for league and country names.
export function compareCodeUnits(a, b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

// The leagues tab's folders over every game (finished and stale included):
// [{country, flag, leagues: [cleaned league names]}], countries and leagues
// in character-code order; a country's flag is that of its first game.
export function leaguesByCountry(games) {
  const countries = new Map();
  for (const game of games ?? []) {
    const league = cleanLeague(game?.league);
    if (league === '') continue;
    const flag = typeof game?.flag === 'string' ? game.flag : '';
    const country = getCountryFromFlag(flag);
    if (!countries.has(country)) countries.set(country, { country, flag, leagues: new Set() });
    countries.get(country).leagues.add(league);
  }
  return Array.from(countries.values())
    .map((c) => ({ country: c.country, flag: c.flag, leagues: Array.from(c.leagues).sort(compareCodeUnits) }))
    .sort((a, b) => compareCodeUnits(a.country, b.country));
}

// " league" for exactly one, else " leagues", after the count.
export function leagueCountText(n) {
  return n + (n === 1 ? ' league' : ' leagues');
}

// The league selection (cleaned league name -> boolean) from the stored
// `selected_leagues` object.
export function leagueSelectionFromSettings(stored) {
  return new Map(ownEntries(stored));
}

// True unless the selection holds false for the league.
export function isLeagueShown(selection, league) {
  return ownValue(selection, league) !== false;
}

// The selection with an entry for every new league of a games list: false
// when the user had a selection at start-up (new leagues stay hidden until
// chosen), else true. Existing entries are kept.
export function addNewLeagues(selection, games, hadPrefsAtStartup) {
  const out = new Map(selection instanceof Map ? selection : ownEntries(selection));
  for (const game of games ?? []) {
    const league = cleanLeague(game?.league);
    if (league === '' || out.has(league)) continue;
    out.set(league, !hadPrefsAtStartup);
  }
  return out;
}

// The selection after a click on a league row (the league's state inverted).
export function toggleLeague(selection, league) {
  const out = new Map(selection);
  out.set(league, !isLeagueShown(selection, league));
  return out;
}

// The selection after "select all" or "deselect all" over the listed leagues;
// leagues not in the list keep their entries.
export function setAllLeagues(selection, countries, value) {
  const out = new Map(selection);
  for (const c of countries ?? []) for (const league of c.leagues) out.set(league, value);
  return out;
}

// The stored form of the selection: a plain object, sent whole.
export function leagueSelectionPayload(selection) {
  return Object.fromEntries(selection);
}

// The favourites after a click on a game's star: removed when present, else
// appended. Ids keep the order in which they were added, one entry each.
export function toggleFavoriteId(favorites, id) {
  const list = Array.from(favorites ?? []);
  return list.includes(id) ? list.filter((x) => x !== id) : [...list, id];
}

// The favourite games to list: favourites that are neither finished nor stale,
// matching the favourites search (home, away or league name) when it is not empty.
export function filteredFavorites(games, favorites, search, nowMs) {
  const favs = new Set(favorites ?? []);
  const q = typeof search === 'string' ? search.trim().toLowerCase() : '';
  return (games ?? []).filter((g) => {
    if (!favs.has(g?.id) || g.has_finished === true || isStaleOrphan(g, nowMs)) return false;
    return q === '' || gameMatchesSearch(g, q);
  });
}

// Whether a game's home team, away team or league name (as the service gives
// it) contains the lower-cased search text.
export function gameMatchesSearch(game, q) {
  const field = (v) => (typeof v === 'string' ? v.toLowerCase() : '');
  return field(game?.ht).includes(q) || field(game?.at).includes(q) || field(game?.league).includes(q);
}
