// The elements that the game window's own scripts made, known by what they are rather than by
// anything written on them: the page can give an element of its own any id, class or attribute the
// card's elements carry, but it cannot put one into this set. The card's script and the odds
// script are two bundles run one after the other in the same script world; they share the set
// through that world's global object, which in the program the page's own scripts never see (the
// card's scripts run in a world of their own).
const SHARED = Symbol.for('tarvik card nodes');
const made = (globalThis[SHARED] ??= new WeakSet());

// Marks an element as one of the card's own; answers the element.
export function cardMade(el) {
  made.add(el);
  return el;
}

// Whether the node is one of the card's own elements.
export function isCardNode(node) {
  return made.has(node);
}
