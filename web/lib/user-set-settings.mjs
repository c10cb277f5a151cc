// What a save of the settings tab writes: only the values that the user has set. A key that the
// save leaves out keeps what the settings file holds, and where the file holds nothing the game
// windows keep their own look; so a change of one control changes nothing else.
//
// The settings replace a stored map whole. The maps whose entries the controls set one by one are
// therefore written as the stored map with the user's entries laid over it, so that an entry the
// user never set stays as it was stored (or absent).
import { isPlainObject, ownEntries, ownValue, sameJsonValue } from './own.mjs';

// The maps of the payload written entry by entry.
export const ENTRY_SET_MAPS = Object.freeze(['event_colors', 'sound_selections', 'commentary_odds_preferences']);

// The state before the user has set anything: the stored maps as the settings record gives them.
export function userSetStart(stored) {
  const maps = {};
  for (const key of ENTRY_SET_MAPS) {
    const map = ownValue(stored, key);
    maps[key] = Object.fromEntries(ownEntries(isPlainObject(map) ? map : {}));
  }
  return { storedMaps: maps, keys: new Set(), entries: Object.fromEntries(ENTRY_SET_MAPS.map((key) => [key, new Set()])) };
}

// The part of the payload `payload` (the values of the controls now) that a save writes, with the
// state that follows: a key is written from the moment its value first differs from `baseline`
// (the payload of the controls as the stored settings left them), and on every later save, so that
// the latest save always carries every value the user has set, whatever became of earlier ones.
export function userSetPayload(payload, baseline, state) {
  const keys = new Set(state.keys);
  const entries = Object.fromEntries(Object.entries(state.entries).map(([key, set]) => [key, new Set(set)]));
  const out = {};
  for (const [key, value] of Object.entries(payload)) {
    const before = ownValue(baseline, key);
    const setEntries = entries[key];
    if (setEntries !== undefined && isPlainObject(value)) {
      for (const [name, entry] of Object.entries(value)) {
        if (!sameJsonValue(entry, ownValue(before, name))) setEntries.add(name);
      }
      if (setEntries.size === 0) continue;
      const map = { ...state.storedMaps[key] };
      for (const name of setEntries) if (Object.prototype.hasOwnProperty.call(value, name)) map[name] = value[name];
      out[key] = map;
      continue;
    }
    if (!sameJsonValue(value, before)) keys.add(key);
    if (keys.has(key)) out[key] = value;
  }
  return { payload: out, state: { storedMaps: state.storedMaps, keys, entries } };
}
