// The user's hand on the card: its title bar, buttons and settings popover, its added-time label and
// statistics buttons, and its commentary list's scrolling. Only the user's own events count: an
// event that a page's script made (`click()`, `dispatchEvent`, a checkbox or label it clicks) is
// answered by none of the card's elements, and where it reaches one of the card's controls it stops
// there with its default action cancelled (a checkbox that the page clicks stays as it was, and so
// fires no change of its own). The card hears every press, release,
// click, key, wheel turn and focus change first, in the capture phase of the window, whatever the
// page listens to: its listener on the window was added when the document started, before any of
// the page's (the engine calls them in the order they were added), and again before the scripts of
// a document that the page writes anew (listeners.js). It runs the answers of the card's elements
// on the event's way, innermost first, and an event that reaches one of the card's controls stops
// there: no listener of the page hears it, so none can stop it, cancel it or take the focus from
// it. The engine's own handling of the event (a slider's key, a checkbox's click, a button's focus)
// still follows, since nothing cancels it.
//
// The card's elements also draw and take the pointer whatever the page's rules (pin-style.js); an
// `inert` attribute that the page puts on the root, the body or an element of the card's or its bar's
// is taken off again at once (at most twenty times a second per element).
import { isCardNode, ownPart } from '../card-nodes.js';
import { answerAttribute } from './document-attributes.js';
import { listenOn } from './listeners.js';
import { guarded } from './page.js';

const TYPES = ['pointerdown', 'pointerup', 'pointermove', 'pointercancel', 'mousedown', 'mouseup', 'mousemove', 'click',
  'dblclick', 'auxclick', 'contextmenu', 'keydown', 'keypress', 'keyup', 'beforeinput', 'input', 'change', 'focus', 'blur',
  'focusin', 'focusout', 'selectstart', 'dragstart'];
const PASSIVE_TYPES = ['wheel', 'touchstart', 'touchmove', 'touchend'];
// Per element of the card's: { type: answer } and whether the events on its way stop there.
const ANSWERS = new WeakMap();
// Answers to every event of a type, wherever it goes, before it stops.
const EVERY = new Map();
// Called with a press that reached no element at all of the window's (something held the window).
let unreachedPress = () => {};

// `answer(event)` runs for every event of `type` whose way passes `el`. With `stop`, every event on
// the way through `el` stops once the card has answered it (the card's controls); without it, the
// card only takes note and the event goes on to the page (the page's own list that the card shows).
export function answerOn(el, type, answer, { stop = true } = {}) {
  let held = ANSWERS.get(el);
  if (!held) {
    held = { answers: new Map(), stop: false };
    ANSWERS.set(el, held);
  }
  held.answers.set(type, answer);
  held.stop = held.stop || stop;
}

// Makes every event on the way through `el` stop there, with or without answers of its own.
export function stopOn(el) {
  const held = ANSWERS.get(el);
  if (held) held.stop = true;
  else ANSWERS.set(el, { answers: new Map(), stop: true });
}

// `answer(event)` runs for every event of `type` before the card's other answers.
export function answerEvery(type, answer) {
  EVERY.set(type, answer);
}

export function whenPressReachesNothing(answer) {
  unreachedPress = answer;
}

// The card's element with a click answer that the primary button was pressed on, until its release;
// the one a release answered, until the engine's click of that press.
let pressedOn = null;
let releasedOn = null;

function clickAnswerOn(path) {
  for (const node of path) {
    if (node === document || node === window) break;
    const held = ANSWERS.get(node);
    if (held && held.answers.has('click')) return node;
  }
  return null;
}

// A click answer runs when the primary button is released over the element it was pressed on. The
// engine sends its click only while the element pressed stays where it was: a page that moves the
// card (a new body, root or document between the press and the release) would lose the user's
// click. The engine's click of that press then stops unanswered; a click without a press of the
// pointer (a key on a focused button) is answered as it comes.
//
// A press and a release are each heard as a pointer event and as a mouse event, whichever comes:
// after a window drag, whose release the window system keeps, the engine takes the button for still
// held and sends the next press as a mouse event alone.
const PRESSES = ['pointerdown', 'mousedown'];
const RELEASES = ['pointerup', 'mouseup'];

function answerRelease(event, path) {
  if (PRESSES.includes(event.type) && event.button === 0) {
    pressedOn = clickAnswerOn(path);
    releasedOn = null;
    return false;
  }
  if (RELEASES.includes(event.type) && event.button === 0) {
    const pressed = pressedOn;
    pressedOn = null;
    if (pressed === null || !path.includes(pressed)) return false;
    releasedOn = pressed;
    const answer = ANSWERS.get(pressed).answers.get('click');
    guarded(() => answer(event));
    return false;
  }
  if (event.type === 'click' && releasedOn !== null && event.detail > 0) {
    const released = releasedOn;
    releasedOn = null;
    return path.includes(released);
  }
  return false;
}

// Whether the events on their way through `node` stop there: a control of the card's, or what holds
// its controls.
function stopsAt(node) {
  const held = ANSWERS.get(node);
  return held !== undefined && held.stop;
}

// Whether an element is one of the card's controls or inside one of them.
function withinControl(el) {
  for (let node = el; node; node = node.parentNode) if (stopsAt(node)) return true;
  return false;
}

// A page's own event, on its way to one of the card's controls, or to a label of the page's whose
// control is one of the card's (the engine would give a click of the label to that control as a
// click of its own, which WebKit marks as the user's): stopped there, its default action cancelled.
// On its way elsewhere it goes on unanswered.
function refuseMadeUp(event) {
  const reaches = event.composedPath().some((node) => stopsAt(node)
    || (node instanceof HTMLLabelElement && node.control !== null && withinControl(node.control)));
  if (!reaches) return;
  if (event.cancelable) event.preventDefault();
  event.stopImmediatePropagation();
}

function take(event) {
  if (!event.isTrusted) {
    refuseMadeUp(event);
    return;
  }
  const every = EVERY.get(event.type);
  if (every) guarded(() => every(event));
  const path = event.composedPath();
  if (answerRelease(event, path)) {
    event.stopImmediatePropagation();
    return;
  }
  let stop = false;
  for (const node of path) {
    if (node === document || node === window) break;
    const held = ANSWERS.get(node);
    if (!held) continue;
    const answer = held.answers.get(event.type);
    if (answer) guarded(() => answer(event));
    stop = stop || held.stop;
  }
  if (stop) {
    event.stopImmediatePropagation();
    return;
  }
  if ((event.type === 'pointerdown' || event.type === 'mousedown') && (path[0] === document.documentElement
    || path[0] === document.body || path[0] === document)) {
    guarded(() => unreachedPress(event));
  }
}

// Listens from the document's start (the first listener of the window in every event's capture
// phase), and keeps the `inert` attribute off the card and what holds it.
export function watchHand() {
  for (const type of TYPES) listenOn('window', type, take, { capture: true });
  for (const type of PASSIVE_TYPES) listenOn('window', type, take, { capture: true, passive: true });
  answerAttribute('inert', (record) => guarded(() => takeInertOff(record.target)));
}

// Whether an element holds the card or its bar (which stands alone where the card does not), or is
// part of either.
function holdsCard(el) {
  if (isCardNode(el)) return true;
  return ['__iso_card', '__iso_bar'].some((name) => {
    const own = ownPart(name);
    return own !== null && (el.contains(own) || own.contains(el));
  });
}

const INERT_LIMIT = 20;
const SECOND_MS = 1000;
const inertTaken = new WeakMap();

function takeInertOff(el) {
  if (!el.hasAttribute('inert') || !holdsCard(el)) return;
  const now = performance.now();
  let recent = inertTaken.get(el);
  if (!recent || now - recent.since >= SECOND_MS) {
    recent = { since: now, count: 0 };
    inertTaken.set(el, recent);
  }
  if (recent.count >= INERT_LIMIT) return;
  recent.count += 1;
  el.removeAttribute('inert');
}

// Once the card or its bar alone stands: the root, the body and the card's own elements lose an
// `inert` they have.
export function takeInertOffCard() {
  for (const el of [document.documentElement, document.body, ownPart('__iso_card'), ownPart('__iso_bar')]) {
    if (el && el.hasAttribute('inert')) el.removeAttribute('inert');
  }
}
