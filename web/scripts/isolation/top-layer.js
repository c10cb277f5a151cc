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
//
// A dialog inside a shadow root is out of reach of the document's observer and queries. The card
// finds one when it opens (the focus moves into it, and the focus event's way passes through the
// shadow root), when a press of the user reaches no element of the window (a modal dialog holds the
// rest inert) and on the card's tick when the card's bar is out of reach of the pointer: then it
// looks through the open shadow roots of the document. A dialog in a closed shadow root stays out
// of the card's reach.
import { logFailure } from '../../lib/diagnostics.mjs';
import { isCardNode, ownPart } from '../card-nodes.js';
import { afterQuietPaint } from './after-paint.js';
import { answerAttribute } from './document-attributes.js';
import { listenOn } from './listeners.js';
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

function dialogOpened(el) {
  if (cardStands && el.localName === 'dialog' && el.hasAttribute('open')) guarded(() => makePlain(el));
}

// The card's own closing and opening of a page's dialog are not the page's events (a consent script
// waiting for its dialog's close would take it for the user's answer): they stop at the window.
function hideOwnToggleFromPage(event) {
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

// A modal dialog on the way of a focus event, in a shadow root too.
function focusMoved(event) {
  if (!cardStands) return;
  for (const node of event.composedPath()) {
    if (node instanceof Element && node.localName === 'dialog' && node.hasAttribute('open')) guarded(() => makePlain(node));
  }
}

// Every open dialog of the page, inside the open shadow roots of the document as well.
function openDialogs(root = document) {
  const found = [...root.querySelectorAll('dialog[open]')];
  for (const el of root.querySelectorAll('*')) if (el.shadowRoot) found.push(...openDialogs(el.shadowRoot));
  return found;
}

// Whether the card's bar takes the pointer where it lies: a modal dialog makes the rest of the
// document inert, and the engine then finds nothing of it under the pointer.
function barReached() {
  const bar = ownPart('__iso_bar');
  if (!bar || !bar.isConnected) return true;
  const box = bar.getBoundingClientRect();
  if (box.width === 0 || box.height === 0) return true;
  const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
  return hit !== null && (hit === bar || bar.contains(hit));
}

function freeAll() {
  for (const dialog of openDialogs()) guarded(() => makePlain(dialog));
}

// Whether a look at the bar waits for a paint.
let barLookPending = false;

function lookAtBar() {
  barLookPending = false;
  guarded(() => {
    if (cardStands && !barReached()) freeAll();
  });
}

// The page's modal dialogs wherever they are, made plain; when `onlyIfHeld`, only if the card's bar
// is out of the pointer's reach (a look through every shadow root is not made on every tick). The
// bar is looked at right after a paint (after-paint.js): what lies under a point is found on the
// engine's layout of the whole page, which a list drawn anew leaves to be done again.
export function freeCard({ onlyIfHeld = false } = {}) {
  if (!cardStands) return;
  if (!onlyIfHeld) {
    freeAll();
    return;
  }
  if (barLookPending) return;
  barLookPending = true;
  afterQuietPaint(lookAtBar);
}

// Watches from the document's start (before the page's own listeners, which come after the card's
// and so never see the events kept from them).
export function watchTopLayer() {
  answerAttribute('open', (record) => dialogOpened(record.target));
  for (const type of ['close', 'beforetoggle']) listenOn('window', type, hideOwnToggleFromPage, true);
  listenOn('window', 'focusin', focusMoved, true);
  listenOn('document', 'fullscreenchange', () => guarded(leaveFullscreen), true);
}

// The card stands: dialogs of the page already open modal become plain ones, and an element already
// fullscreen leaves the fullscreen.
export function cardStandsNow() {
  if (cardStands) return;
  cardStands = true;
  guarded(freeCard);
  guarded(leaveFullscreen);
}
