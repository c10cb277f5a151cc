// What a save of the settings tab writes: only the values that the user has changed in the tab, each
// until a save that carries it has been written. A key that the save leaves out keeps what the
// settings file holds, so a change of one control changes nothing else, and a value another window
// wrote since stays.
//
// A change is what the user commits: the payload of the controls then, against the payload of the
// controls as they showed before (a read put into the controls changes what they show, never what
// the user changed). A control the user is typing in counts with its value as last committed.
//
// The settings replace a stored map whole. The maps whose entries the controls set one by one are
// therefore written as the stored map read just before the write, with the user's entries laid over
// it, so that an entry the user never set stays as it is stored (or absent). Without that read no
// map is written: the user's entries wait.
import { isPlainObject, ownEntries, ownValue, sameJsonValue } from './own.mjs';

// The maps of the payload written entry by entry. An entry that the controls leave out (a
// statistic shown again) is taken out of the stored map.
export const ENTRY_SET_MAPS = Object.freeze(['event_colors', 'sound_selections', 'commentary_odds_preferences', 'commentary_stats_hidden']);

// The state before the user has changed anything, with `shown` the payload of the controls: nothing
// to write, and the stored settings unknown (`stored` null).
export function userSetStart(shown) {
  return {
    shown, stored: null, changes: 0, keys: new Map(),
    entries: Object.fromEntries(ENTRY_SET_MAPS.map((key) => [key, new Map()])),
  };
}

// A copy of the state that can be changed without changing `state`.
export function userSetCopy(state) {
  return {
    ...state, keys: new Map(state.keys),
    entries: Object.fromEntries(Object.entries(state.entries).map(([key, map]) => [key, new Map(map)])),
  };
}

// The user committed a change: `payload` is the payload of the controls now. Every key and map entry
// whose value differs from what the controls showed is the user's to write, numbered so that a save
// that carried an earlier value does not settle it.
export function userSetCommit(state, payload) {
  const next = userSetCopy(state);
  for (const [key, value] of Object.entries(payload)) {
    const before = ownValue(state.shown, key);
    const entries = next.entries[key];
    if (entries !== undefined && isPlainObject(value)) {
      const was = isPlainObject(before) ? before : {};
      for (const name of new Set([...Object.keys(value), ...Object.keys(was)])) {
        const now = ownValue(value, name);
        if (sameJsonValue(now, ownValue(was, name))) continue;
        entries.set(name, { present: Object.prototype.hasOwnProperty.call(value, name), value: now, change: ++next.changes });
      }
    } else if (!sameJsonValue(value, before)) {
      next.keys.set(key, { value, change: ++next.changes });
    }
  }
  next.shown = payload;
  return next;
}

// The controls show `payload` after a read was put into them: nothing of it is the user's change.
export function userSetShown(state, payload) {
  return { ...state, shown: payload };
}

// Whether the user's changes hold map entries (whose save needs the stored maps read first).
export function userSetHasEntries(state) {
  return Object.values(state.entries).some((map) => map.size > 0);
}

// Whether the user's change of `key` (of its entry `entry`, for a map written entry by entry) waits
// to be written: a read leaves that control as the user set it.
export function userSetOwns(state, key, entry) {
  const entries = state.entries[key];
  return entries !== undefined && entry !== undefined ? entries.has(entry) : state.keys.has(key);
}

// What a save writes: every key the user changed, and each map with the user's entries laid over it
// as `fresh` (the stored settings read just before) holds it. Without `fresh` the maps are held
// back (`held`). `sent` names what the payload carries, for userSetWritten.
export function userSetWrite(state, fresh) {
  const payload = {};
  const sent = { keys: new Map(), entries: {} };
  let held = false;
  for (const [key, { value, change }] of state.keys) {
    payload[key] = value;
    sent.keys.set(key, change);
  }
  for (const [key, entries] of Object.entries(state.entries)) {
    if (entries.size === 0) continue;
    if (!isPlainObject(fresh)) {
      held = true;
      continue;
    }
    const stored = ownValue(fresh, key);
    const map = Object.fromEntries(ownEntries(isPlainObject(stored) ? stored : {}));
    sent.entries[key] = new Map();
    for (const [name, { present, value, change }] of entries) {
      if (present) map[name] = value;
      else delete map[name];
      sent.entries[key].set(name, change);
    }
    payload[key] = map;
  }
  return { payload, held, sent };
}

// The save of `payload`, which carried `sent`, was written: what it carried is no longer the user's
// to write unless changed again since, and the stored settings as the tab knows them hold it.
export function userSetWritten(state, sent, payload) {
  const next = userSetCopy(state);
  for (const [key, change] of sent.keys) {
    if (next.keys.get(key)?.change === change) next.keys.delete(key);
  }
  for (const [key, names] of Object.entries(sent.entries)) {
    for (const [name, change] of names) if (next.entries[key].get(name)?.change === change) next.entries[key].delete(name);
  }
  if (next.stored !== null) {
    next.stored = { ...next.stored };
    for (const [key, value] of Object.entries(payload)) if (value !== null) next.stored[key] = value;
  }
  return next;
}

// A read of the stored settings `record`: the keys whose stored value the controls should show
// again (those that differ from the settings as the tab knew them stored, every key on the first
// read), and the state that follows. Whether a key's control takes it is for userSetOwns to say.
export function userSetRead(state, record) {
  const stored = isPlainObject(record) ? record : {};
  const restore = new Set();
  for (const [key, value] of ownEntries(stored)) {
    if (state.stored === null || !sameJsonValue(value, ownValue(state.stored, key))) restore.add(key);
  }
  return { restore, state: { ...state, stored } };
}
