// The page's elements that the card does not show, hidden and kept hidden.
//
// The body gets a closed shadow root of the card's own, holding one slot that the card fills by
// hand: with the card's own children of the body, known by identity (card-nodes.js), and nothing
// else. Every other child of the body takes no part in the rendering: it has no box, and neither
// has anything inside it, whatever the page does to it - its style, inline or from its rules,
// transitions and animations (a transition of display or visibility outweighs even a declaration
// with priority important), its `slot` attribute (a slot filled by hand reads none), its id or its
// class. So no child of the body that the page adds is ever drawn, and nothing the page changes on
// one later needs an answer.
//
// A page that puts a new body, root or document in place of the one the card stands in, or empties
// the body, has the card's own children put into the body that stands and the card assembled there
// before anything is painted (page-renewal.js).
//
// An element that the page puts into the root element beside the head and the body is taken into
// the body, where the slot leaves it out: the root element can have no shadow root, and nothing else
// hides an element against its own style.
//
// Each hidden element also gets `display: none` with priority important in its own style, which
// hides it where the body cannot have the card's shadow root (the page gave its body one of its
// own), and an element of the page deeper down. An inner frame without a box is neither drawn, nor
// laid out again when the window's size changes, nor slowed down by the engine as a frame out of
// sight is (a frame kept with a box outside the window has its timers run about once a second,
// which holds back what the scraper in it delivers).
//
// Where that style is what hides the element, a change the page makes to it is put back at once,
// at most twice per element in one task and twenty times in one second; so is an element that the
// page puts back into the root element. A page whose own observer takes the hiding away again as
// soon as it is back would otherwise hold the engine in the two observers' answers to each other
// for ever, and nothing else of the page, nor of any page in the same web process, would run again
// (one that answers from a task of its own, as busy as tasks come). Past the bound the element
// stays as the page left it until the card's next sweep.
import { isCardNode } from '../card-nodes.js';
import { NOT_SHOWN_ATTRIBUTE } from './card-style.js';
import { UNTOUCHED_TAGS, guarded, setImportant } from './page.js';

// The elements hidden here; an element that the card takes into its own view leaves the set.
const hiddenParts = new WeakSet();
let styleWatch = null;

// The card's shadow root on the current body: { body, slot }; slot is null where the page's body
// has a shadow root of its own. Each body the card has stood in keeps its gate, so that a body the
// page puts back is not given a second shadow root.
let gate = null;
const gates = new WeakMap();

// Hidings put back per element in the running task, cleared by a message to the next task; and
// per element in the running second, so that a page answering each one from a task of its own
// cannot keep the card putting it back as fast as tasks run.
const REHIDE_LIMIT = 2;
const rehides = new Map();
let rehideReset = null;
let resetPending = false;
const REHIDE_SECOND_LIMIT = 20;
const SECOND_MS = 1000;
const recentRehides = new WeakMap();

// The card's own children of the body, in the order they were put there.
const bodyParts = [];

// The card's shadow root on the current body, made once per body; true when the body has it. Its
// answers to the body's new children hide those of the page.
export function gateBody() {
  const body = document.body;
  if (!body) return false;
  if (gate && gate.body === body) return gate.slot !== null;
  gate = gates.get(body) || null;
  if (gate) {
    showCardChildren();
    return gate.slot !== null;
  }
  gate = { body, slot: null };
  gates.set(body, gate);
  new MutationObserver(hideNewChildren).observe(body, { childList: true });
  let slot = null;
  try {
    slot = document.createElement('slot');
    body.attachShadow({ mode: 'closed', slotAssignment: 'manual' }).appendChild(slot);
  } catch (error) {
    return false;
  }
  gate.slot = slot;
  showCardChildren();
  return true;
}

// The body's slot shows the card's own children of the body, and them alone.
function showCardChildren() {
  if (!gate || !gate.slot) return;
  const own = [];
  for (const child of gate.body.children) if (isCardNode(child)) own.push(child);
  gate.slot.assign(...own);
}

// Puts one of the card's own elements into the body (before `before`, else at its end), shown at
// once: what is measured right after finds it laid out.
export function putInBody(el, before = null) {
  if (!bodyParts.includes(el)) bodyParts.push(el);
  document.body.insertBefore(el, before);
  showCardChildren();
}

// Puts the card's own children of the body that are not in the body that stands (a new body, root or
// document, or a body the page emptied) into it, in their order, shown at once; true when any moved.
export function putBackInBody() {
  const body = document.body;
  if (!body) return false;
  const away = bodyParts.filter((el) => el.parentNode !== body);
  if (away.length === 0) return false;
  for (const el of away) body.appendChild(el);
  gateBody();
  showCardChildren();
  return true;
}

function hideNewChildren(records) {
  let cardAdded = false;
  for (const record of records) {
    if (!gate || record.target !== gate.body) continue;
    for (const node of record.addedNodes) {
      if (node.nodeType !== Node.ELEMENT_NODE || node.parentNode !== gate.body) continue;
      if (isCardNode(node)) cardAdded = true;
      else guarded(() => hidePagePart(node));
    }
  }
  if (cardAdded) guarded(showCardChildren);
}

// Whether an element in the root element is one that can be drawn there and is not the card's.
function strayInRoot(el) {
  return el.nodeType === Node.ELEMENT_NODE && el.parentNode === document.documentElement && el !== document.body
    && !UNTOUCHED_TAGS.includes(el.tagName) && !isCardNode(el);
}

// The elements that the page put into the root element beside the head and the body are hidden.
export function takeInRootChildren(records) {
  for (const record of records) {
    for (const node of record.addedNodes) {
      if (!strayInRoot(node)) continue;
      if (!hiddenParts.has(node)) guarded(() => hidePagePart(node));
      else if (mayRehide(node)) guarded(() => hide(node));
    }
  }
}

function hide(el) {
  setImportant(el, 'display', 'none');
  if (el.parentNode === document.body) gateBody();
  else if (strayInRoot(el) && gateBody()) document.body.appendChild(el);
}

// Whether the slot of the card's shadow root leaves the element out, whatever its style.
function leftOut(el) {
  return gate !== null && gate.slot !== null && el.parentNode === gate.body && !isCardNode(el);
}

// Whether the element's hiding may be put back once more in this task.
function mayRehide(el) {
  const count = rehides.get(el) || 0;
  if (count >= REHIDE_LIMIT) return false;
  const now = performance.now();
  let recent = recentRehides.get(el);
  if (!recent || now - recent.since >= SECOND_MS) {
    recent = { since: now, count: 0 };
    recentRehides.set(el, recent);
  }
  if (recent.count >= REHIDE_SECOND_LIMIT) return false;
  recent.count += 1;
  rehides.set(el, count + 1);
  if (!rehideReset) {
    rehideReset = new MessageChannel();
    rehideReset.port1.onmessage = () => {
      rehides.clear();
      resetPending = false;
    };
  }
  if (!resetPending) {
    resetPending = true;
    rehideReset.port2.postMessage(null);
  }
  return true;
}

// Hides the element again when the page changed its style and that style is what hides it;
// putting the hiding back is itself such a change, which the next answer finds already in place.
function restoreHidden(records) {
  for (const record of records) {
    const el = record.target;
    if (hiddenParts.has(el) && !leftOut(el) && mayRehide(el)) guarded(() => hide(el));
  }
}

function watchStyle(el) {
  styleWatch ??= new MutationObserver(restoreHidden);
  styleWatch.observe(el, { attributes: true, attributeFilter: ['style'] });
}

// Hides one of the page's elements and keeps it hidden from then on.
export function hidePagePart(el) {
  if (hiddenParts.has(el) && leftOut(el)) return;
  hide(el);
  if (hiddenParts.has(el)) return;
  hiddenParts.add(el);
  watchStyle(el);
}

// Hides every child of the body that is not the card's own, and every element that the page put
// into the root element beside the head and the body.
export function hidePageChildren() {
  for (const child of document.body.children) if (!isCardNode(child)) hidePagePart(child);
  for (const child of [...document.documentElement.children]) if (strayInRoot(child)) hidePagePart(child);
}

// An element that the card takes into its own view: no longer kept hidden here (the card decides
// from now on whether it shows).
export function releasePagePart(el) {
  hiddenParts.delete(el);
  if (el.hasAttribute(NOT_SHOWN_ATTRIBUTE)) el.removeAttribute(NOT_SHOWN_ATTRIBUTE);
}

// An element that the page put inside what the card keeps and the card does not show: it draws
// nothing and takes no input, as the page's elements outside the card.
export function leaveOut(el) {
  if (!el.hasAttribute(NOT_SHOWN_ATTRIBUTE)) el.setAttribute(NOT_SHOWN_ATTRIBUTE, '');
}

// An element that the card shows: no longer kept hidden, and its hiding taken away.
export function showPagePart(el) {
  releasePagePart(el);
  if (el.style && el.style.display === 'none') el.style.removeProperty('display');
}
