// Safe lookups in tables keyed by text that comes from a page, a settings file
// or the service. A plain object lookup such as table["constructor"] would
// reach Object.prototype; these helpers only ever see a table's own entries.

// The value stored under `key` in a Map or in a plain object's own properties;
// undefined when there is no such entry.
export function ownValue(table, key) {
  if (table instanceof Map) return table.get(key);
  if (table !== null && typeof table === 'object' && Object.prototype.hasOwnProperty.call(table, key)) {
    return table[key];
  }
  return undefined;
}

// Whether a Map or a plain object holds its own entry under `key`.
export function hasOwnEntry(table, key) {
  if (table instanceof Map) return table.has(key);
  return table !== null && typeof table === 'object' && Object.prototype.hasOwnProperty.call(table, key);
}

// A frozen object without a prototype, for constant tables that pages read by key.
export function frozenTable(entries) {
  return Object.freeze(Object.assign(Object.create(null), entries));
}

// True for a plain JSON-like object (not null, not an array).
export function isPlainObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value) && !(value instanceof Map);
}

// The own entries of a Map or plain object as [key, value] pairs, in order.
export function ownEntries(table) {
  if (table instanceof Map) return Array.from(table.entries());
  if (isPlainObject(table)) return Object.entries(table);
  return [];
}

// Whether two values as JSON.parse gives them are equal: the same primitives,
// arrays of equal items in the same order, objects with equal values under the
// same own keys (in any order). It walks without recursion, so that no nesting
// depth overflows the stack.
export function sameJsonValue(a, b) {
  const pending = [[a, b]];
  while (pending.length > 0) {
    const [x, y] = pending.pop();
    if (x === y) continue;
    if (x === null || y === null || typeof x !== 'object' || typeof y !== 'object') return false;
    if (Array.isArray(x) !== Array.isArray(y)) return false;
    if (Array.isArray(x)) {
      if (x.length !== y.length) return false;
      for (let i = 0; i < x.length; i++) pending.push([x[i], y[i]]);
      continue;
    }
    const keys = Object.keys(x);
    if (keys.length !== Object.keys(y).length) return false;
    for (const key of keys) {
      if (!Object.prototype.hasOwnProperty.call(y, key)) return false;
      pending.push([x[key], y[key]]);
    }
  }
  return true;
}

// Clamp a number into [lo, hi].
export function clampNumber(value, lo, hi) {
  return Math.min(hi, Math.max(lo, value));
}

// True for a finite number (not NaN, not an infinity, not a numeric text).
export function isFiniteNumber(value) {
  return typeof value === 'number' && Number.isFinite(value);
}
