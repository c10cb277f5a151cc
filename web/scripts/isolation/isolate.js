// Isolation: every element of the page is hidden except the scoreboard parts that the card is
// made of, their contents and the ancestors that hold them. The page keeps updating its own
// nodes in place, so nothing is restructured here; the card assembly moves the parts later.
import { linkLeavesPage } from '../../lib/tab-link.mjs';
import { isCardNode } from '../card-nodes.js';
import { addCardSheet } from './card-sheets.js';
import { hidePagePart, showPagePart } from './hidden-parts.js';
import {
  CLOCK_SELECTOR, UNTOUCHED_TAGS, commentaryContainer, commentaryList, fire, guarded, pageApi,
} from './page.js';

// The nodes of the page that survive, in order. Only the page's own markup makes an attempt succeed,
// and a page without a scoreboard is left as the bookmaker made it. The card's own elements (its odds
// bar among them, which exists on any page once the odds arrive) are neither hidden nor kept here.
const KEEP = ['#box_commentaries', '.commentary-content', '.teamNameWrapperA', '.teamNameWrapperB', '.topScore',
  CLOCK_SELECTOR, '#stats_wrapper', 'a._commentary'];
// The clicks made on each tab link: how many, and when the last one was.
const TAB_CLICKS = new WeakMap();
// A tab link is clicked again while the commentary list is still missing, at most this many times
// in all, one click per tick at most (about 18 s of a page attaching its handler late).
const TAB_CLICK_LIMIT = 20;
const TAB_CLICK_SPACING_MS = 900;

// True while the page shows no commentary rows: its commentary tab has not been brought up yet.
function commentaryMissing() {
  const container = commentaryContainer();
  const list = container ? commentaryList(container) || container : null;
  return !list || list.querySelector('li') === null;
}

// Brings up the page's commentary tab: each tab link is clicked once, and again while the list is
// still missing (a server-rendered page whose tab is a plain link until its own handler attaches,
// and whose list comes only with that handler), a bounded number of times. Every click stays in
// the document.
export function clickCommentaryTab() {
  const links = document.querySelectorAll('a._commentary');
  if (links.length === 0) return;
  let missing = null;
  const now = Date.now();
  for (const link of links) {
    const done = TAB_CLICKS.get(link);
    if (done) {
      if (done.count >= TAB_CLICK_LIMIT || now - done.at < TAB_CLICK_SPACING_MS) continue;
      if (missing === null) missing = commentaryMissing();
      if (!missing) continue;
    }
    TAB_CLICKS.set(link, { count: done ? done.count + 1 : 1, at: now });
    guarded(() => clickInPlace(link));
  }
}

// Clicks a link without leaving the page. Where the page's own handlers do not take the click (a
// plain link whose handler the page attaches later), following it would load another document, in
// which this script would click again without end: the navigation is cancelled once the page's
// handlers have seen the click. The window's listener runs after every listener of the page's
// elements and of the document.
function clickInPlace(link) {
  const stay = (event) => {
    if (event.target !== link || event.defaultPrevented) return;
    if (linkLeavesPage({ href: link.getAttribute('href'), baseUrl: document.baseURI, pageUrl: location.href,
      target: link.getAttribute('target') || '', download: link.hasAttribute('download') })) {
      event.preventDefault();
    }
  };
  window.addEventListener('click', stay);
  try {
    link.click();
  } finally {
    window.removeEventListener('click', stay);
  }
}

// True when any of the page's scoreboard markup was found and kept.
export function isolate() {
  const kept = new Set([document.documentElement, document.body]);
  let matches = 0;
  const keepWithAncestors = (el) => {
    kept.add(el);
    guarded(() => el.classList.add('__iso_top'));
    for (const inner of el.querySelectorAll('*')) kept.add(inner);
    for (let up = el.parentElement; up && up !== document.body && up !== document.documentElement; up = up.parentElement) {
      kept.add(up);
      if (!up.classList.contains('__iso_top')) guarded(() => up.classList.add('__iso_anc'));
    }
  };
  for (const selector of KEEP) {
    let found = [];
    try {
      found = document.querySelectorAll(selector);
    } catch (error) {
      found = [];
    }
    for (const el of found) {
      if (isCardNode(el)) continue;
      matches += 1;
      keepWithAncestors(el);
    }
  }
  // A list that the page put right after an empty commentary container belongs to it.
  const container = document.querySelector('#box_commentaries') || document.querySelector('.commentary-content');
  const list = commentaryList(container);
  if (list && !kept.has(list)) keepWithAncestors(list);
  for (const root of [document.body, document.documentElement]) if (root) guarded(() => root.classList.remove('__iso_anc'));
  if (matches === 0) return false;

  for (const el of document.getElementsByTagName('*')) {
    if (UNTOUCHED_TAGS.includes(el.tagName) || isCardNode(el)) continue;
    if (kept.has(el)) {
      if (el.style) showPagePart(el);
    } else if (el.style) {
      hidePagePart(el);
    }
  }
  guarded(addCardSheet);
  clearPageBackground(commentaryContainer());
  return true;
}

// The commentary container and up to 14 of its ancestors lose their backgrounds (the pitch
// picture and the page's colours), so that only the window colour shows.
export function clearPageBackground(container) {
  let el = container;
  for (let i = 0; el && i <= 14 && el !== document.body && el !== document.documentElement; i++, el = el.parentElement) {
    clearBackground(el);
  }
}

// Takes away an element's background colour and picture. The shorthand reads back as something
// else once the picture is set apart, so the two longhands are what is checked: the element is
// written only when it does not already show no background, not on every pass.
function clearBackground(el) {
  const style = el.style;
  const cleared = (property, value) => style.getPropertyValue(property) === value && style.getPropertyPriority(property) === 'important';
  if (cleared('background-color', 'transparent') && cleared('background-image', 'none')) return;
  style.setProperty('background', 'transparent', 'important');
  style.setProperty('background-image', 'none', 'important');
}

// One diagnostic line per document when the page's markup keeps missing.
export function reportKeepMiss() {
  if (window.__isoReported) return;
  window.__isoReported = true;
  const counts = KEEP.map((selector) => {
    let n = 0;
    try {
      n = document.querySelectorAll(selector).length;
    } catch (error) {
      n = 0;
    }
    return selector + '=' + n;
  }).join('  ');
  const children = document.body ? document.body.children.length : -1;
  if (!pageApi()) return;
  fire('dbg_log', {
    msg: '[iso] isolation FAILING on ' + location.href + '\n[iso] KEEP matches: ' + counts
      + '\n[iso] readyState=' + document.readyState + ' body children=' + children,
  });
}
