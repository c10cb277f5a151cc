// A new document (`document.open()` and `write`), a new root element, a new body or a body emptied in
// place (`innerHTML`, `replaceChildren()`), answered before anything of it is painted (where the card
// has not stood, its bar alone is put back in the body that stands): the card's own
// children of the body are put into the body that stands, the card is assembled there with its bar,
// its style elements go back into the head, and its listeners on the window and the document, which
// a new document takes away, are added again. The answer comes from mutation observers, whose
// callbacks run before the engine paints again and, while a new document is written, before its
// scripts run. Elements that the page puts into the root element beside the head and the body are
// hidden (hidden-parts.js).
import { ownPart } from '../card-nodes.js';
import { putBackInBody, takeInRootChildren } from './hidden-parts.js';
import { listenAgain } from './listeners.js';
import { guarded } from './page.js';
import { cardHasStood, keepBarAlone, standCard } from './stand.js';

const WATCHED = new WeakSet();
const observer = new MutationObserver(renewed);

function watch(node) {
  if (!node || WATCHED.has(node)) return;
  WATCHED.add(node);
  observer.observe(node, { childList: true });
}

function renewed(records) {
  guarded(() => takeInRootChildren(records.filter((record) => record.target === document.documentElement)));
  // A new document or root: listen again before its scripts run, and watch its root and body.
  if (records.some((record) => record.target === document)) guarded(listenAgain);
  watch(document.documentElement);
  watch(document.body);
  if (!cardHasStood()) {
    keepBarAlone();
    return;
  }
  if (!document.body) return;
  const card = ownPart('__iso_card');
  if (putBackInBody() || (card && card.parentNode !== document.body)) standCard();
}

// Watches the document, its root and its body from the document's start.
export function watchPageRenewal() {
  watch(document);
  watch(document.documentElement);
  watch(document.body);
}
