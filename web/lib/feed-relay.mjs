// The games panel's side of the odds feed: which records of a `data_update`
// are relayed to the game windows, and how the rows of a `panel_update` are
// merged into the games list. Everything the feed sends is checked first:
// a payload of the wrong shape counts as empty, and a delta value of the
// wrong type leaves the game's field as it was.
import { isPlainObject } from './own.mjs';

// The fields of a games-list row that a panel delta may carry, with the kind
// of value each one takes (null is accepted for every field and clears it).
export const PANEL_DELTA_KINDS = Object.freeze([
  ['score_home', 'int32'], ['score_away', 'int32'], ['ht_score_home', 'int32'], ['ht_score_away', 'int32'],
  ['live_clock', 'text'], ['live_clock_seconds', 'integer'], ['live_clock_ticking', 'boolean'],
  ['live_clock_period', 'text'], ['live_clock_age', 'number'], ['live', 'boolean'], ['has_finished', 'boolean'],
  ['o_h', 'odds'], ['o_d', 'odds'], ['o_a', 'odds'], ['o_h_w', 'odds'], ['o_d_w', 'odds'], ['o_a_w', 'odds'],
  ['ht_h', 'odds'], ['ht_d', 'odds'], ['ht_a', 'odds'],
].map((pair) => Object.freeze(pair)));

export const PANEL_DELTA_FIELDS = Object.freeze(PANEL_DELTA_KINDS.map(([field]) => field));

// The kind of each delta field, by field name.
export const PANEL_DELTA_KIND_OF = new Map(PANEL_DELTA_KINDS);

// Whether a delta value fits its field: null always; integers within their
// range; texts; booleans; finite numbers; an odd as a finite number or any
// text (the row shows only numeric texts, like the games list's own odds).
export function deltaValueFits(kind, value) {
  if (value === null) return true;
  switch (kind) {
    case 'int32': return Number.isInteger(value) && value >= -2147483648 && value <= 2147483647;
    case 'integer': return Number.isSafeInteger(value);
    case 'text': return typeof value === 'string';
    case 'boolean': return typeof value === 'boolean';
    case 'number': return typeof value === 'number' && Number.isFinite(value);
    case 'odds': return typeof value === 'string' || (typeof value === 'number' && Number.isFinite(value));
    default: return false;
  }
}

// A game id as the feed and the list are compared: the text of an integer or
// of a non-empty text; null for anything else.
export function gameIdText(id) {
  if (typeof id === 'number') return Number.isFinite(id) ? String(id) : null;
  if (typeof id === 'string' && id !== '') return id;
  return null;
}

// The list inside a feed payload under `key`, or an empty list when the
// payload or the entry is not what the feed promises.
export function feedList(payload, key) {
  if (!isPlainObject(payload)) return [];
  const list = payload[key];
  return Array.isArray(list) ? list : [];
}

// The merge of a `panel_update`'s rows into the games list. Answers
// { games, merged }: `games` is a new list in which every game named by a row
// is a copy carrying the row's fitting fields (a field present with null
// counts); `merged` is the number of rows that named a game. With no rows or
// no games nothing changes and the same list comes back.
export function mergePanelDeltas(games, rows) {
  const list = Array.isArray(games) ? games : [];
  if (!Array.isArray(rows) || rows.length === 0 || list.length === 0) return { games: list, merged: 0 };
  const indexById = new Map();
  for (let i = 0; i < list.length; i++) {
    const id = gameIdText(list[i]?.id);
    if (id !== null) indexById.set(id, i);
  }
  const out = list.slice();
  let merged = 0;
  for (const row of rows) {
    if (!isPlainObject(row)) continue;
    const id = gameIdText(row.id);
    const at = id === null ? undefined : indexById.get(id);
    if (at === undefined) continue;
    const copy = out[at] === list[at] ? { ...list[at] } : out[at];
    // the row's own fields (a handful), looked up among the delta fields
    for (const field of Object.keys(row)) {
      const kind = PANEL_DELTA_KIND_OF.get(field);
      if (kind !== undefined && deltaValueFits(kind, row[field])) copy[field] = row[field];
    }
    out[at] = copy;
    merged += 1;
  }
  return merged === 0 ? { games: list, merged } : { games: out, merged };
}

// The feed key of an odds record: its `g_id` as text (a number counts as its
// decimal text); "" for a record without a usable one.
export function oddsRecordKey(record) {
  if (!isPlainObject(record)) return '';
  const gid = record.g_id;
  if (typeof gid === 'string') return gid;
  if (typeof gid === 'number' && Number.isFinite(gid)) return String(gid);
  return '';
}

// The records of a `data_update` that go to the game windows: every record
// whose key names a tracked game (`tracked`: Map of g_id text -> game id),
// in feed order, as {key, gameId, record}; the record itself is unchanged.
export function oddsRecordsToRelay(payload, tracked) {
  const out = [];
  for (const record of feedList(payload, 'data')) {
    const key = oddsRecordKey(record);
    if (key === '' || !(tracked instanceof Map) || !tracked.has(key)) continue;
    out.push({ key, gameId: tracked.get(key), record });
  }
  return out;
}
