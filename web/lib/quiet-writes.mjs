// Writes to page nodes that happen only when the value changes. A page that
// refreshes its nodes on a timer or on every delivery would otherwise replace
// a node's text (and its text node) with the same text again: WebKitGTK drops
// a click whose target was replaced between press and release, and every
// write costs style and layout work. They take any object with the property
// they write, so they run on plain objects as well.

// Sets `node.textContent` to `text` unless it already reads so; answers
// whether it wrote.
export function writeTextIfChanged(node, text) {
  const value = String(text);
  if (node.textContent === value) return false;
  node.textContent = value;
  return true;
}

// Sets a form control's `value` unless it already reads so (a rewrite of a
// control the user may be holding moves nothing, but costs a style pass);
// answers whether it wrote.
export function setValueIfChanged(control, value) {
  const text = String(value);
  if (control.value === text) return false;
  control.value = text;
  return true;
}

// Hides or shows `node` unless it already is so; answers whether it wrote.
// (Setting `hidden` to what it was still rewrites the attribute, which costs
// a style pass.)
export function setHiddenIfChanged(node, hidden) {
  const value = Boolean(hidden);
  if (node.hidden === value) return false;
  node.hidden = value;
  return true;
}
