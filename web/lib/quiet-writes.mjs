// Writes to page nodes that happen only when the value changes. A page that
// refreshes its nodes on a timer or on every delivery would otherwise replace
// a node's text (and its text node) with the same text again: WebKitGTK drops
// a click whose target was replaced between press and release, and every
// write costs style and layout work. It takes any object with a textContent
// property, so it runs on plain objects as well.

// Sets `node.textContent` to `text` unless it already reads so; answers
// whether it wrote.
export function writeTextIfChanged(node, text) {
  const value = String(text);
  if (node.textContent === value) return false;
  node.textContent = value;
  return true;
}
