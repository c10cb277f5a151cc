// The page's elements that the card does not show, hidden and kept hidden in two ways.
//
// The body gets a closed shadow root of the card's own, holding one slot for the body's children
// that carry no slot name. Each hidden child of the body carries a slot name that no slot has, so
// it takes no part in the rendering: it has no box, and neither has anything inside it, whatever
// its style says - the page's inline style, its rules, transitions and animations cannot show it
// (a transition of display or visibility outweighs even a declaration with priority important). A
// child that the page adds to the body is given that name before the engine draws again (a
// mutation observer's answer comes first), so that it is never drawn either.
//
// Each hidden element also gets `display: none` with priority important in its own style, which
// hides it where the body cannot have the card's shadow root (the page gave its body one of its
// own). An inner frame without a box is neither drawn, nor laid out again when the window's size
// changes, nor slowed down by the engine as a frame out of sight is (a frame kept with a box
// outside the window has its timers run about once a second, which holds back what the scraper in
// it delivers).
//
// When the page changes the style or the slot name of a hidden element, the hiding is put back at
// once, at most twice per element in one task and twenty times in one second: a page whose own
// observer takes the hiding away again as soon as it is back would otherwise hold the engine in the
// two observers' answers to each other for ever, and nothing else of the page, nor of any page in
// the same web process, would run again (one that answers from a task of its own, as busy as tasks
// come). Past the bound the element stays as the page left it, which shows nothing while the body's
// slot leaves it out: only the slot name, which no style reaches, decides that.
import { guarded, setImportant } from './page.js';

// The elements hidden here; an element that the card takes into its own view leaves the set.
const hiddenParts = new WeakSet();
let styleWatch = null;

// The slot name of the body's hidden children; the card's shadow root has no slot of that name.
const HIDDEN_SLOT = '__iso_hidden';
// The card's shadow root on the body: { body, held } for the body it was made for; held is false
// where the page's body has a shadow root of its own.
let gate = null;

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

// True when the element is one of the card's own children of the body, which the body shows.
export function isCardElement(el) {
  const id = el.id || '';
  return id.startsWith('__iso') || id === '__odds_bar';
}

// The card's shadow root on the current body, made once per body; its answer to the body's new
// children hides those of the page.
function gateBody() {
  const body = document.body;
  if (!body || (gate && gate.body === body)) return gate !== null && gate.held;
  gate = { body, held: false };
  try {
    body.attachShadow({ mode: 'closed' }).appendChild(document.createElement('slot'));
  } catch (error) {
    return false;
  }
  gate.held = true;
  new MutationObserver(hideNewChildren).observe(body, { childList: true });
  return true;
}

function hideNewChildren(records) {
  for (const record of records) {
    for (const node of record.addedNodes) {
      if (node.nodeType === Node.ELEMENT_NODE && node.parentNode === gate.body && !isCardElement(node)) {
        guarded(() => hidePagePart(node));
      }
    }
  }
}

function hide(el) {
  setImportant(el, 'display', 'none');
  if (el.parentNode === document.body && gateBody() && el.getAttribute('slot') !== HIDDEN_SLOT) {
    el.setAttribute('slot', HIDDEN_SLOT);
  }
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

// Hides the element again when the page changed its style or its slot name; putting the hiding
// back is itself such a change, which the next answer finds already in place.
function restoreHidden(records) {
  for (const record of records) {
    const el = record.target;
    if (hiddenParts.has(el) && mayRehide(el)) guarded(() => hide(el));
  }
}

function watchStyle(el) {
  styleWatch ??= new MutationObserver(restoreHidden);
  styleWatch.observe(el, { attributes: true, attributeFilter: ['style', 'slot'] });
}

// Hides one of the page's elements and keeps it hidden from then on.
export function hidePagePart(el) {
  hide(el);
  if (hiddenParts.has(el)) return;
  hiddenParts.add(el);
  watchStyle(el);
}

// An element that the card takes into its own view: no longer kept hidden here (the card decides
// from now on whether it shows).
export function releasePagePart(el) {
  hiddenParts.delete(el);
  if (el.getAttribute && el.getAttribute('slot') === HIDDEN_SLOT) el.removeAttribute('slot');
}

// An element that the card shows: no longer kept hidden, and its hiding taken away.
export function showPagePart(el) {
  releasePagePart(el);
  if (el.style && el.style.display === 'none') el.style.removeProperty('display');
}
