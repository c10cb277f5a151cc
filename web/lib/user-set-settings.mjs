// What a save of the settings tab writes: only the values that the user has changed in the tab
// since the stored settings it shows were read. A key that the save leaves out keeps what the
// settings file holds, and where the file holds nothing the game windows keep their own look; so a
// change of one control changes nothing else, and a value another window wrote since stays.
//
// The settings replace a stored map whole. The maps whose entries the controls set one by one are
// therefore written as the stored map with the user's entries laid over it, so that an entry the
// user never set stays as it was stored (or absent). While the stored settings are unknown (not
// read yet, or the read failed) no map is written: the user's entries wait for the next read.
import { isPlainObject, ownEntries, ownValue, sameJsonValue } from './own.mjs';

// The maps of the payload written entry by entry. An entry that the controls leave out (a
// statistic shown again) is taken out of the stored map.
export const ENTRY_SET_MAPS = Object.freeze(['event_colors', 'sound_selections', 'commentary_odds_preferences', 'commentary_stats_hidden']);

// The state before the user has set anything: the stored settings as the settings record gives
// them, or null while they are unknown.
export function userSetStart(stored) {
  const known = isPlainObject(stored);
  const maps = {};
  for (const key of ENTRY_SET_MAPS) {
    const map = known ? ownValue(stored, key) : undefined;
    maps[key] = Object.fromEntries(ownEntries(isPlainObject(map) ? map : {}));
  }
  return {
    stored: known ? stored : null, storedMaps: maps, keys: new Set(),
    entries: Object.fromEntries(ENTRY_SET_MAPS.map((key) => [key, new Set()])),
  };
}

// The part of the payload `payload` (the values of the controls now) that a save writes, whether
// a map was held back because the stored settings are unknown, and the state that follows: a key
// (or map entry) is written from the moment its value first differs from `baseline` (the payload of
// the controls as the settings last read left them) until a read shows it stored, so that the
// latest save always carries every change that is not known to be stored.
export function userSetPayload(payload, baseline, state) {
  const next = {
    ...state, keys: new Set(state.keys), entries: Object.fromEntries(Object.entries(state.entries).map(([key, set]) => [key, new Set(set)])),
  };
  const known = state.stored !== null;
  const out = {};
  let held = false;
  for (const [key, value] of Object.entries(payload)) {
    const before = ownValue(baseline, key);
    const setEntries = next.entries[key];
    if (setEntries !== undefined && isPlainObject(value)) {
      for (const name of new Set([...Object.keys(value), ...Object.keys(isPlainObject(before) ? before : {})])) {
        if (!sameJsonValue(ownValue(value, name), ownValue(before, name))) setEntries.add(name);
      }
      if (setEntries.size === 0) continue;
      if (!known) {
        held = true;
        continue;
      }
      const map = { ...state.storedMaps[key] };
      for (const name of setEntries) {
        if (Object.prototype.hasOwnProperty.call(value, name)) map[name] = value[name];
        else delete map[name];
      }
      out[key] = map;
      continue;
    }
    if (!sameJsonValue(value, before)) next.keys.add(key);
    if (!next.keys.has(key)) continue;
    if (!known && isPlainObject(value)) held = true;
    else out[key] = value;
  }
  return { payload: out, held, state: next };
}

// A read of the stored settings `stored`, with `payload` the payload of the controls now: the
// changes that the record shows stored are no longer written; `restore` holds the stored keys that
// the controls should show again (those that changed since the last read, every key after none),
// leaving out those the user changed and are not stored yet; the entries of `state.entries` that
// follow are not to be restored either.
export function userSetRead(state, stored, payload) {
  const record = isPlainObject(stored) ? stored : {};
  const next = userSetStart(record);
  for (const key of state.keys) {
    if (!sameJsonValue(ownValue(record, key), ownValue(payload, key))) next.keys.add(key);
  }
  for (const [map, names] of Object.entries(state.entries)) {
    for (const name of names) {
      if (!sameJsonValue(ownValue(ownValue(record, map), name), ownValue(ownValue(payload, map), name))) next.entries[map].add(name);
    }
  }
  const restore = {};
  for (const [key, value] of ownEntries(record)) {
    if (next.keys.has(key)) continue;
    if (state.stored !== null && sameJsonValue(value, ownValue(state.stored, key))) continue;
    restore[key] = value;
  }
  return { restore, state: next };
}
