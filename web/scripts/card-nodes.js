// The elements that the game window's own scripts made, known by what they are rather than by
// anything written on them: the page can give an element of its own any id, class or attribute the
// card's elements carry, but it cannot put one into this set. The card's script and the odds
// script are two bundles run one after the other in the same script world; they share the set
// through that world's global object, which in the program the page's own scripts never see (the
// card's scripts run in a world of their own).
//
// The card's named parts (its root, its rows, its bar, its buttons, its style elements) are held
// here by reference under their names, so that the card finds its own and never an element of the
// page that carries the same id. The ids they carry are only for the card's style sheet to reach
// them by.
const SHARED = Symbol.for('tarvik card nodes');
const made = (globalThis[SHARED] ??= new WeakSet());
const PARTS = Symbol.for('tarvik card parts');
const parts = (globalThis[PARTS] ??= new Map());

// Marks an element as one of the card's own; answers the element.
export function cardMade(el) {
  made.add(el);
  return el;
}

// Whether the node is one of the card's own elements.
export function isCardNode(node) {
  return made.has(node);
}

// The card's own part of that name, or null before it is made.
export function ownPart(name) {
  return parts.get(name) || null;
}

// The card's own part of that name, made (an element of `tag` with the name as its id) when missing.
// `made` is told of a part made here, before anyone else sees it.
export function ownPartOrNew(name, tag, made = null) {
  let el = parts.get(name);
  if (!el) {
    el = cardMade(document.createElement(tag));
    el.id = name;
    parts.set(name, el);
    if (made) made(el);
  }
  return el;
}

// Every named part of the card, in the order they were made.
export function ownParts() {
  return [...parts.values()];
}
