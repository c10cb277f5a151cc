// Order of the sections of a game window's card. The settings hold it as
// `overlay_section_order`: section keys, top to bottom, joined by ",".

export const SECTION_KEYS = Object.freeze(['comments', 'score', 'clock', 'teams', 'odds', 'stats']);

// Labels of the rows of the settings panel's order list.
export const SECTION_LABELS = Object.freeze(Object.assign(Object.create(null), {
  comments: 'Comentários', score: 'Score', clock: 'Relógio', teams: 'Equipas', odds: 'Odds', stats: 'Stats',
}));

// The card's reading of a stored order: null for a value that is not a text
// (the built-in layout); otherwise the first 200 characters are split at
// commas, pieces trimmed, unknown keys and repeats dropped (the first
// occurrence stays), and the missing keys appended in the default order.
export function normalizeSectionOrder(value) {
  if (typeof value !== 'string') return null;
  const out = [];
  for (const piece of value.slice(0, 200).split(',')) {
    const key = piece.trim();
    if (SECTION_KEYS.includes(key) && !out.includes(key)) out.push(key);
  }
  for (const key of SECTION_KEYS) if (!out.includes(key)) out.push(key);
  return out;
}

// CSS order positions of the card's blocks for a normalised order, or null
// for the built-in layout (no order, or exactly the default order). Score and
// teams share one row: it takes the smaller position of the two when both are
// shown, that of the score when only the score is shown, else that of teams.
export function sectionOrderValues(order, showTeams = true, showScore = true) {
  if (!Array.isArray(order)) return null;
  if (order.length === SECTION_KEYS.length && order.every((k, i) => k === SECTION_KEYS[i])) return null;
  const pos = (key) => order.indexOf(key);
  let row;
  if (showTeams && showScore) row = Math.min(pos('score'), pos('teams'));
  else if (showScore) row = pos('score');
  else row = pos('teams');
  return { comments: pos('comments'), clock: pos('clock'), row, odds: pos('odds'), stats: pos('stats') };
}

// The settings panel's reading of a stored order into its list: the text
// split at ",", parts trimmed, empty parts dropped, missing default keys
// appended, unknown keys dropped; then each key in turn is moved to the end,
// so a key given twice ends at the place of its last occurrence. A value that
// is not a text gives the default order.
export function sectionOrderForList(csv) {
  const keys = typeof csv === 'string' ? csv.split(',').map((p) => p.trim()).filter((p) => p !== '') : [];
  for (const key of SECTION_KEYS) if (!keys.includes(key)) keys.push(key);
  const list = [];
  for (const key of keys) {
    if (!SECTION_KEYS.includes(key)) continue;
    const at = list.indexOf(key);
    if (at !== -1) list.splice(at, 1);
    list.push(key);
  }
  return list;
}

// The stored text of the panel's list: its keys joined by ",", the default
// order when the list is empty.
export function sectionOrderText(keys) {
  return (Array.isArray(keys) && keys.length > 0 ? keys : SECTION_KEYS).join(',');
}

// The list after dropping `dragged` on `target`: after it on the target's
// lower half, before it on the upper half; dropping a row on itself changes nothing.
export function moveSectionKey(keys, dragged, target, lowerHalf) {
  if (dragged === target || !keys.includes(dragged) || !keys.includes(target)) return keys.slice();
  const out = keys.filter((k) => k !== dragged);
  const at = out.indexOf(target) + (lowerHalf ? 1 : 0);
  out.splice(at, 0, dragged);
  return out;
}
