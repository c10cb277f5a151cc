// The games tab's filter pipeline, its controls' state and the saved filters.
//
// A filter state is { inputs: id -> text, ops: id -> "gte" | "eq" | "lte",
// states: id -> boolean, live: boolean }, with the control ids below.
import { cleanLeague, gameMatchesSearch, isLeagueShown } from './leagues.mjs';
import { isStaleOrphan, liveMinuteNow } from './panel-clock.mjs';
import { isPlainObject, ownValue } from './own.mjs';

export const FILTER_INPUT_IDS = Object.freeze([
  'filterMinMinute', 'filterGoalDiff', 'filterExactScore', 'filterWinOdd', 'filterLoseOdd', 'filterDrawOdd',
  'filterHtExactScore', 'filterHtGoalDiff',
]);
export const FILTER_OP_IDS = Object.freeze(['filterGoalDiffOp', 'filterWinOp', 'filterLoseOp', 'filterDrawOp', 'filterHtGoalDiffOp']);
export const FILTER_STATE_IDS = Object.freeze([
  'filterStateDraw', 'filterStateHome', 'filterStateAway', 'filterHtStateDraw', 'filterHtStateHome', 'filterHtStateAway',
]);
export const GOAL_DIFF_OP_IDS = Object.freeze(['filterGoalDiffOp', 'filterHtGoalDiffOp']);
export const ODDS_OP_IDS = Object.freeze(['filterWinOp', 'filterLoseOp', 'filterDrawOp']);

// Bounds and steps of the number fields.
export const FILTER_FIELD_BOUNDS = Object.freeze({
  filterMinMinute: Object.freeze({ min: 0, max: 120, step: 1 }),
  filterGoalDiff: Object.freeze({ min: 0, max: 15, step: 1 }),
  filterHtGoalDiff: Object.freeze({ min: 0, max: 15, step: 1 }),
  filterWinOdd: Object.freeze({ min: 1, max: 50, step: 0.1 }),
  filterLoseOdd: Object.freeze({ min: 1, max: 50, step: 0.1 }),
  filterDrawOdd: Object.freeze({ min: 1, max: 50, step: 0.1 }),
});

// The state the page starts with: empty inputs, goal-difference operators at
// gte, opening-odds operators at lte, chips off, LIVE off.
export function emptyFilterState() {
  const state = { inputs: {}, ops: {}, states: {}, live: false };
  for (const id of FILTER_INPUT_IDS) state.inputs[id] = '';
  for (const id of FILTER_OP_IDS) state.ops[id] = GOAL_DIFF_OP_IDS.includes(id) ? 'gte' : 'lte';
  for (const id of FILTER_STATE_IDS) state.states[id] = false;
  return state;
}

// The leading integer of a text (as parseInt reads it), or null.
export function leadingInteger(text) {
  const n = parseInt(String(text ?? '').trim(), 10);
  return Number.isNaN(n) ? null : n;
}

// The decimal of a text (as parseFloat reads it), or null.
export function leadingDecimal(text) {
  const n = parseFloat(String(text ?? '').trim());
  return Number.isFinite(n) ? n : null;
}

// An exact score filter text: "2-1", "2 : 1", "2x1" -> [2, 1]; null when the
// text is not two numbers joined by "-", ":" or "x".
export function parseExactScore(text) {
  const m = /^(\d+)\s*[-:x]\s*(\d+)$/.exec(String(text ?? '').trim());
  return m ? [Number(m[1]), Number(m[2])] : null;
}

// A numeric game field (score or odd): a finite number, or a numeric text; else null.
export function gameNumber(value) {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'string' && value.trim() !== '') {
    const n = Number(value.trim());
    return Number.isFinite(n) ? n : null;
  }
  return null;
}

// Compare a value with a filter value by an operator: eq, lte, anything else gte.
export function compareByOp(value, target, op) {
  if (op === 'eq') return value === target;
  if (op === 'lte') return value <= target;
  return value >= target;
}

// Both scores of a pair of fields, or null when one is missing.
export function scorePair(home, away) {
  const h = gameNumber(home);
  const a = gameNumber(away);
  return h === null || a === null ? null : [h, a];
}

// The state of a score: "draw", "home" (home ahead) or "away".
export function scoreState([h, a]) {
  return h === a ? 'draw' : h > a ? 'home' : 'away';
}

// The goal-difference step: active for a non-empty text with a leading integer.
export function goalDiffPasses(pair, text, op) {
  const t = String(text ?? '').trim();
  const n = t === '' ? null : leadingInteger(t);
  if (n === null) return true;
  return pair !== null && compareByOp(Math.abs(pair[0] - pair[1]), n, op);
}

// The exact-score step: active for a non-empty text; a text that is not a
// score filters nothing.
export function exactScorePasses(pair, text) {
  const t = String(text ?? '').trim();
  if (t === '') return true;
  const want = parseExactScore(t);
  if (want === null) return true;
  return pair !== null && pair[0] === want[0] && pair[1] === want[1];
}

// The state-chip step: active when any of the three chips is checked.
export function stateChipsPasses(pair, draw, home, away) {
  if (!draw && !home && !away) return true;
  if (pair === null) return false;
  const s = scoreState(pair);
  return (s === 'draw' && draw) || (s === 'home' && home) || (s === 'away' && away);
}

// The opening-odds steps. `which`: "win" (the leader's odd), "lose" (the
// trailing side's odd) or "draw" (the lower odd of a level game).
export function openingOddPasses(game, text, op, which) {
  const t = String(text ?? '').trim();
  const x = t === '' ? null : leadingDecimal(t);
  if (x === null) return true;
  const oh = gameNumber(game?.open_h);
  const oa = gameNumber(game?.open_a);
  const pair = scorePair(game?.score_home, game?.score_away);
  if (oh === null || oa === null || pair === null) return false;
  const state = scoreState(pair);
  let odd;
  if (which === 'draw') {
    if (state !== 'draw') return false;
    odd = Math.min(oh, oa);
  } else {
    if (state === 'draw') return false;
    const homeSide = which === 'win' ? state === 'home' : state === 'away';
    odd = homeSide ? oh : oa;
  }
  return op === 'gte' ? odd >= x : odd <= x;
}

// The games that pass every active filter, in list order. `view` is
// { search, selectedLeagues, filters: a filter state }; `nowMs` the current time.
export function filteredGames(games, { search = '', selectedLeagues = new Map(), filters = emptyFilterState() } = {}, nowMs = Date.now()) {
  const inputs = isPlainObject(filters?.inputs) ? filters.inputs : {};
  const ops = isPlainObject(filters?.ops) ? filters.ops : {};
  const chips = isPlainObject(filters?.states) ? filters.states : {};
  const input = (id) => String(ownValue(inputs, id) ?? '');
  const op = (id) => ownValue(ops, id);
  const chip = (id) => ownValue(chips, id) === true;
  const q = typeof search === 'string' ? search.trim().toLowerCase() : '';
  const minMinute = leadingInteger(input('filterMinMinute'));
  // the controls are read once for the whole list
  const goalDiff = input('filterGoalDiff');
  const goalDiffOp = op('filterGoalDiffOp');
  const exact = input('filterExactScore');
  const winOdd = input('filterWinOdd');
  const winOp = op('filterWinOp');
  const loseOdd = input('filterLoseOdd');
  const loseOp = op('filterLoseOp');
  const drawOdd = input('filterDrawOdd');
  const drawOp = op('filterDrawOp');
  const [stateDraw, stateHome, stateAway] = [chip('filterStateDraw'), chip('filterStateHome'), chip('filterStateAway')];
  const htExact = input('filterHtExactScore');
  const htGoalDiff = input('filterHtGoalDiff');
  const htGoalDiffOp = op('filterHtGoalDiffOp');
  const [htDraw, htHome, htAway] = [chip('filterHtStateDraw'), chip('filterHtStateHome'), chip('filterHtStateAway')];
  const liveOnly = filters?.live === true;
  return (games ?? []).filter((g) => {
    if (g === null || typeof g !== 'object') return false;
    if (g.has_finished === true || isStaleOrphan(g, nowMs)) return false;
    if (q !== '') {
      if (!gameMatchesSearch(g, q)) return false;
    } else if (!isLeagueShown(selectedLeagues, cleanLeague(g.league))) return false;
    if (liveOnly && g.live !== true) return false;
    if (minMinute !== null && minMinute > 0) {
      const minute = liveMinuteNow(g);
      if (minute === null || minute < minMinute) return false;
    }
    const full = scorePair(g.score_home, g.score_away);
    if (!goalDiffPasses(full, goalDiff, goalDiffOp)) return false;
    if (!exactScorePasses(full, exact)) return false;
    if (!openingOddPasses(g, winOdd, winOp, 'win')) return false;
    if (!openingOddPasses(g, loseOdd, loseOp, 'lose')) return false;
    if (!openingOddPasses(g, drawOdd, drawOp, 'draw')) return false;
    if (!stateChipsPasses(full, stateDraw, stateHome, stateAway)) return false;
    const half = scorePair(g.ht_score_home, g.ht_score_away);
    if (!exactScorePasses(half, htExact)) return false;
    if (!goalDiffPasses(half, htGoalDiff, htGoalDiffOp)) return false;
    if (!stateChipsPasses(half, htDraw, htHome, htAway)) return false;
    return true;
  });
}

// Whether the filters button shows its active mark: any input with non-blank
// text or any chip checked.
export function filtersActive(state) {
  const inputs = isPlainObject(state?.inputs) ? state.inputs : {};
  const chips = isPlainObject(state?.states) ? state.states : {};
  return FILTER_INPUT_IDS.some((id) => String(ownValue(inputs, id) ?? '').trim() !== '')
    || FILTER_STATE_IDS.some((id) => ownValue(chips, id) === true);
}

// "Limpar filtros": inputs emptied, opening-odds operators back to lte, chips
// off; the goal-difference operators and LIVE keep their state.
export function clearedFilterState(state) {
  const out = copyFilterState(state);
  for (const id of FILTER_INPUT_IDS) out.inputs[id] = '';
  for (const id of ODDS_OP_IDS) out.ops[id] = 'lte';
  for (const id of FILTER_STATE_IDS) out.states[id] = false;
  return out;
}

// A copy of a filter state with every control present.
export function copyFilterState(state) {
  const base = emptyFilterState();
  for (const id of FILTER_INPUT_IDS) base.inputs[id] = String(ownValue(state?.inputs, id) ?? '');
  for (const id of FILTER_OP_IDS) {
    const v = ownValue(state?.ops, id);
    if (v === 'gte' || v === 'eq' || v === 'lte') base.ops[id] = v;
  }
  for (const id of FILTER_STATE_IDS) base.states[id] = ownValue(state?.states, id) === true;
  base.live = state?.live === true;
  return base;
}

// Restoring a saved filter over the current state: inputs take the saved
// text (empty when absent), operators the saved value (kept when the snapshot
// has none), chips the saved value (off when absent), LIVE only when the
// snapshot holds a boolean. A missing snapshot changes nothing.
export function restoredFilterState(current, saved) {
  const out = copyFilterState(current);
  if (!isPlainObject(saved)) return out;
  for (const id of FILTER_INPUT_IDS) {
    const v = ownValue(saved.inputs, id);
    out.inputs[id] = v === undefined || v === null ? '' : String(v);
  }
  for (const id of FILTER_OP_IDS) {
    const v = ownValue(saved.ops, id);
    if (v === 'gte' || v === 'eq' || v === 'lte') out.ops[id] = v;
  }
  for (const id of FILTER_STATE_IDS) out.states[id] = ownValue(saved.states, id) === true;
  if (typeof saved.live === 'boolean') out.live = saved.live;
  return out;
}

// Operator clicks: goal difference gte -> eq -> lte -> gte; opening odds lte <-> gte.
export function nextGoalDiffOp(op) {
  return op === 'gte' ? 'eq' : op === 'eq' ? 'lte' : 'gte';
}
export function nextOddsOp(op) {
  return op === 'lte' ? 'gte' : 'lte';
}

// The symbol an operator button shows.
export function filterOpSymbol(op, isGoalDiff) {
  if (op === 'gte') return '≥';
  if (isGoalDiff && op === 'eq') return '=';
  return '≤';
}

// An arrow button's new text for a number field: the value stepped up
// (direction 1) or down (-1) within the field's bounds.
export function stepFilterField(id, text, direction) {
  const b = ownValue(FILTER_FIELD_BOUNDS, id);
  if (!b) return String(text ?? '');
  const current = leadingDecimal(text);
  const start = current === null ? (direction > 0 ? b.min - b.step : b.min) : current;
  const next = Math.min(b.max, Math.max(b.min, start + direction * b.step));
  return String(Math.round(next * 10) / 10);
}

// The saved filters from their local-storage text: a list of {name, state};
// a missing or unreadable value gives an empty list.
export function readSavedFilters(text) {
  try {
    const list = JSON.parse(text);
    return Array.isArray(list) ? list.filter((e) => isPlainObject(e) && typeof e.name === 'string') : [];
  } catch {
    return [];
  }
}

// The list after saving the current state under a name: the first entry with
// exactly that name is replaced in place, else the entry is appended. Null
// for a blank name (nothing is saved). Names are cut to 24 characters.
export function saveFilterEntry(list, name, state) {
  const n = String(name ?? '').trim().slice(0, 24);
  if (n === '') return null;
  const out = Array.isArray(list) ? list.slice() : [];
  const entry = { name: n, state: copyFilterState(state) };
  const at = out.findIndex((e) => e?.name === n);
  if (at === -1) out.push(entry);
  else out[at] = entry;
  return out;
}

// The list without the entry at `index` (an index outside it changes nothing).
export function deleteSavedFilter(list, index) {
  const out = Array.isArray(list) ? list.slice() : [];
  if (Number.isInteger(index) && index >= 0 && index < out.length) out.splice(index, 1);
  return out;
}
