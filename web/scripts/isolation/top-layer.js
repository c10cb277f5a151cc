// The page's modal dialogs and fullscreen elements once the card stands. A dialog that the page
// opens modal (a consent dialog) makes everything outside it inert, the card included, and so does
// an element of the page made fullscreen: the card's rows, title bar, popover and buttons would take
// no click and no key while either is open. Neither is drawn (the card's rules hide the page's
// top-layer elements), so the card takes away what makes them hold the window: a modal dialog of
// the page stays open as a plain one, and a fullscreen element leaves the fullscreen. The page is
// not told that its dialog closed for a moment; where the program refuses fullscreen requests (as
// it does for game windows) no element of the page becomes fullscreen at all.
//
// A page that opens a dialog modal before the card stands keeps it modal until the card is built:
// a page whose scoreboard is never found is left as the bookmaker made it.
import { logFailure } from '../../lib/diagnostics.mjs';
import { isCardNode } from '../card-nodes.js';
import { guarded } from './page.js';

let cardStands = false;
// The close events of dialogs that the card closed to open them again as plain ones, kept from the
// page: per dialog, how many are still to come.
const ownCloses = new WeakMap();
let ownToggle = null;

function isModal(el) {
  try {
    return el.matches(':modal');
  } catch (error) {
    return false;
  }
}

// Opens the page's modal dialog again as a plain one, in place: it keeps its `open` state and its
// content, and nothing outside it is inert any more.
function makePlain(dialog) {
  if (isCardNode(dialog) || !isModal(dialog)) return;
  ownCloses.set(dialog, (ownCloses.get(dialog) || 0) + 1);
  ownToggle = dialog;
  try {
    dialog.close();
    dialog.show();
  } finally {
    ownToggle = null;
  }
}

function dialogsOpened(records) {
  if (!cardStands) return;
  for (const record of records) {
    const el = record.target;
    if (el.localName === 'dialog' && el.hasAttribute('open')) guarded(() => makePlain(el));
  }
}

// The card's own closing and opening of a page's dialog are not the page's events.
function keepOwnEvent(event) {
  const target = event.target;
  if (event.type === 'beforetoggle') {
    if (target === ownToggle) event.stopImmediatePropagation();
    return;
  }
  const left = ownCloses.get(target);
  if (!left) return;
  if (left === 1) ownCloses.delete(target);
  else ownCloses.set(target, left - 1);
  event.stopImmediatePropagation();
}

function leaveFullscreen() {
  if (!cardStands) return;
  const el = document.fullscreenElement;
  if (el && !isCardNode(el)) document.exitFullscreen().catch(logFailure('iso', 'leave the page\'s fullscreen'));
}

// Watches from the document's start (before the page's own listeners, which come after the card's
// and so never see the events kept from them).
export function watchTopLayer() {
  new MutationObserver(dialogsOpened).observe(document, { attributes: true, attributeFilter: ['open'], subtree: true });
  for (const type of ['close', 'beforetoggle']) window.addEventListener(type, keepOwnEvent, true);
  document.addEventListener('fullscreenchange', () => guarded(leaveFullscreen), true);
}

// The card stands: dialogs of the page already open modal become plain ones, and an element already
// fullscreen leaves the fullscreen.
export function cardStandsNow() {
  if (cardStands) return;
  cardStands = true;
  for (const dialog of document.querySelectorAll('dialog[open]')) guarded(() => makePlain(dialog));
  guarded(leaveFullscreen);
}
