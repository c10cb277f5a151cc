// The card: the page's own scoreboard nodes moved (never copied) into one column, re-asserted on
// every tick, so that the page keeps updating them and parts it re-renders elsewhere come back.
import { sectionOrderValues } from '../../lib/section-order.mjs';
import { applyAddedTime } from './added-time.js';
import { applyIcons, applyTeamSides, attachIconObserver } from './events.js';
import { isCardNode, ownPart, ownPartOrNew } from '../card-nodes.js';
import { setCardSheet } from './card-sheets.js';
import { CARD_SWITCHES } from './card-style.js';
import { hidePageChildren, leaveOut, putInBody, releasePagePart, showPagePart } from './hidden-parts.js';
import { followsEnd, keepAtEnd } from './list-end.js';
import { newestLast, newestRow } from './list-order.js';
import {
  CLOCK_SELECTOR, cardPart, clearProperty, commentaryContainer, commentaryList, guarded, inCardPart, requestRender, setImportant,
  setSwitch,
} from './page.js';
import { rowWaiting, takeInSlices, whenRowsTaken } from './row-intake.js';
import { ownRowOf } from './row-order.js';
import { commentaryRows } from './rows.js';
import { applyStatIcons, applyStats } from './stats.js';

// Puts each present node at the next position among the parent's children when it is not
// already there; absent nodes are skipped and nodes already in place are not touched.
function placeChildren(parent, nodes) {
  let index = 0;
  for (const node of nodes) {
    if (!node) continue;
    const here = parent.children[index] || null;
    if (here !== node) parent.insertBefore(node, here);
    index += 1;
  }
}

// The page's nodes that the card shows as its parts.
const SHOWN_PARTS = new WeakSet();
// Where the card took each part from: the page's own parent of it at that moment, held weakly. A
// page that mounts its view anew puts that parent away with everything in it; the card only asks
// whether the page still has it, and a parent that nothing else holds is no longer in the page.
const PART_ORIGINS = new WeakMap();
// The parts of the card and the selectors that find them, in the order the page description gives.
const CARD_PARTS = [
  ['commentary', ['#box_commentaries', '.commentary-content']],
  ['score', ['.topScore']],
  ['clock', [CLOCK_SELECTOR]],
  ['home', ['.teamNameWrapperA']],
  ['away', ['.teamNameWrapperB']],
  ['stats', ['#stats_wrapper']],
];

// The first element under root that a selector finds, the selectors tried in order, leaving out
// the card's own nodes when `outside` is the card.
function firstMatch(root, selectors, outside = null) {
  for (const selector of selectors) {
    if (!outside) {
      const el = root.querySelector(selector);
      if (el) return el;
      continue;
    }
    for (const el of root.querySelectorAll(selector)) if (!outside.contains(el)) return el;
  }
  return null;
}

// The page's current node of a part. A part in the card stays there, unless the page has drawn a
// new one in the place the card took it from, or has dropped that place from the document (a site
// that mounts its view again): then the card's node is stale and the page's current one replaces
// it. Answers {node, stale}: stale is the card's node that is to go, or null.
function currentPart(selectors, card) {
  const inCard = inCardPart(card, selectors);
  if (!inCard) return { node: firstMatch(document, selectors), stale: null };
  const held = PART_ORIGINS.get(inCard);
  if (!held) return { node: inCard, stale: null };
  const origin = held.deref();
  const renewed = firstMatch(origin && origin.isConnected ? origin : document, selectors, card);
  return renewed ? { node: renewed, stale: inCard } : { node: inCard, stale: null };
}

// Every part in the card carries the card's layout (the class of the kept nodes, its inline
// hiding cleared), however and whenever it arrived: also a part that the page replaced inside the
// card, which never passed through here from outside. The origin is remembered for a part that
// comes in from the page. The statistics block is shown or hidden by the card itself right after
// (its button), so its hiding is left to that and not cleared and written again on every tick.
function adoptPart(node, card, name) {
  SHOWN_PARTS.add(node);
  if (!card.contains(node)) {
    if (node.parentElement) PART_ORIGINS.set(node, new WeakRef(node.parentElement));
    if (name === 'commentary') takeInSlices(node);
  }
  if (!node.classList.contains('__iso_top')) node.classList.add('__iso_top');
  if (name !== 'stats' && node.style) showPagePart(node);
  else releasePagePart(node);
}

export function buildCard() {
  const body = document.body;
  if (!body) return;
  const card = ownPartOrNew('__iso_card', 'div');
  const parts = {};
  for (const [name, selectors] of CARD_PARTS) {
    const { node, stale } = currentPart(selectors, card);
    if (stale) guarded(() => stale.remove());
    if (node) guarded(() => adoptPart(node, card, name));
    parts[name] = node;
  }
  const commentary = parts.commentary;
  // A list that the page keeps right after an empty container is taken into it, so that the
  // card's rules and the comment limit apply to it.
  const list = commentaryList(commentary);
  if (commentary && list && !commentary.contains(list)) {
    takeInSlices(list);
    commentary.appendChild(list);
  }
  if (list) SHOWN_PARTS.add(list);
  const oddsBar = ownPart('__odds_bar');
  const stats = parts.stats;
  const clockRow = ownPartOrNew('__iso_scorerow', 'div');
  const teamRow = ownPartOrNew('__iso_teamrow', 'div');
  const vs = ownPartOrNew('__iso_vs', 'span');
  if (!vs.textContent) vs.textContent = 'v';

  placeChildren(clockRow, [parts.clock]);
  placeChildren(teamRow, [parts.home, parts.score, vs, parts.away]);
  placeChildren(card, [commentary, clockRow, teamRow, oddsBar, stats]);
  if (card.parentElement !== body) putInBody(card);
  guarded(() => watchPartsLeaving([card, clockRow, teamRow]));

  guarded(applyStats);
  guarded(() => requestRender('visibility'));
  guarded(applyIcons);
  guarded(applyStatIcons);
  guarded(applyTeamSides);
  guarded(applyAddedTime);
  guarded(attachIconObserver);
  guarded(applySectionOrder);
  hidePageChildren();
}

// A site that draws a part again takes the old one out of the card and puts the new one in its
// own place: the card gathers its parts again before the next paint instead of on the next tick,
// so that the part does not blink out of the card with every redraw. An element that the page puts
// into one of the card's own holders is not shown.
const PARTS_WATCHED = new WeakSet();
let partsFramePending = false;

function watchPartsLeaving(holders) {
  for (const holder of holders) {
    if (PARTS_WATCHED.has(holder)) continue;
    PARTS_WATCHED.add(holder);
    new MutationObserver((records) => {
      for (const record of records) {
        for (const node of record.addedNodes) {
          if (node.nodeType === Node.ELEMENT_NODE && node.parentNode === holder && !isCardNode(node) && !SHOWN_PARTS.has(node)) {
            leaveOut(node);
          }
        }
      }
      if (partsFramePending || !records.some((r) => r.removedNodes.length > 0)) return;
      partsFramePending = true;
      requestAnimationFrame(() => {
        partsFramePending = false;
        guarded(buildCard);
      });
    }).observe(holder, { childList: true });
  }
}

// The commentary list scrolls and shows window.__isoLines whole rows; every comment stays in the
// page. Its scroll area is made as high as the list's newest n rows as laid out. On a list kept
// newest first: from the top of the area to the bottom of the nth row's box, so that the spacing
// between rows, the room above the first row and a zoomed newest row are in it, and the next row
// begins below its end. On a list kept newest last: from the top of the nth row from the end to
// the end of the area, which is kept scrolled to its end (list-end.js), so that the row before
// ends above it. Only those n rows' boxes are read, however long the list. With fewer rows than n
// the list shows them all; the height is set again on the card's tick.
export function applyCommentLimit() {
  const n = window.__isoLines || 10;
  const container = commentaryContainer();
  if (!container) return;
  const fromEnd = newestLast(container);
  const edge = nthShownRow(container, n, fromEnd);
  if (edge === undefined) return;
  const following = fromEnd && followsEnd(container);
  let height = null;
  if (edge) height = fromEnd ? scrollAreaHeightFrom(container, edge) : scrollAreaHeightTo(container, edge);
  if (edge && !(height > 0)) return;
  // The height goes on the container itself: a new text of a style sheet makes the engine take in
  // every rule of the document again (3-10 ms of style with a long list), and on a list kept newest
  // last the height changes with nearly every new row. The card's sheet leaves the container's
  // height to this, so it is always set, also when no limit holds.
  setImportant(container, 'max-height', height === null ? 'none' : height + 'px');
  if (fromEnd) keepAtEnd(container, following, newestRow(container));
}

// Each slice of rows let into the card's layout sets the height again and keeps a list kept newest
// last at its end (the rows that come in before the view's would move it), from the slice's layout.
whenRowsTaken(() => guarded(applyCommentLimit));

// The nth row with a box among the list's own rows (not those of a list inside a row), counted
// from the list's start, or from its end when `fromEnd`; null when the list has fewer, undefined
// when a row still waiting to come into the card's layout comes first (it and the rows after it in
// the order they come in have no box yet: the height stays as it is).
function nthShownRow(container, n, fromEnd) {
  const list = commentaryList(container) || container;
  const rows = commentaryRows(container);
  let count = 0;
  for (let i = 0; i < rows.length; i += 1) {
    const row = rows[fromEnd ? rows.length - 1 - i : i];
    if (rowWaiting(row)) return undefined;
    if (ownRowOf(row, list) !== row || row.getClientRects().length === 0) continue;
    count += 1;
    if (count >= n) return row;
  }
  return null;
}

// Where the top of the container's scroll area lies, scrolled to the top, in the viewport.
function scrollAreaTop(container) {
  return container.getBoundingClientRect().top + container.clientTop - container.scrollTop;
}

// The max-height that makes the container's scroll area end at the bottom of a row's box, scrolled
// to the top.
function scrollAreaHeightTo(container, row) {
  return maxHeightFor(container, row.getBoundingClientRect().bottom - scrollAreaTop(container));
}

// The max-height that makes the container's scroll area begin at the top of a row's box, scrolled
// to its end.
function scrollAreaHeightFrom(container, row) {
  return maxHeightFor(container, container.scrollHeight - (row.getBoundingClientRect().top - scrollAreaTop(container)));
}

// The max-height that makes the container's scroll area (its padding box) this high, in px
// rounded up to the engine's layout unit (1/64 px).
function maxHeightFor(container, area) {
  const cs = getComputedStyle(container);
  const edges = cs.boxSizing === 'border-box'
    ? parseFloat(cs.borderTopWidth) + parseFloat(cs.borderBottomWidth)
    : -(parseFloat(cs.paddingTop) + parseFloat(cs.paddingBottom));
  return Math.ceil((area + (edges || 0)) * 64) / 64;
}

// The newest comment's zoom: the list's first row, or its last on a list kept newest last.
export function applyLatestScale() {
  const s = window.__isoLatestScale === undefined || window.__isoLatestScale === null ? 1 : window.__isoLatestScale;
  const row = newestLast() ? 'li:last-child' : 'li:first-child';
  setCardSheet('latest', s !== 0 && s !== 1 && Number.isFinite(s)
    ? '#box_commentaries ' + row + ',.commentary-content ' + row + '{zoom:' + s + ' !important;}' : '');
}

// The card child that holds a node, or null when the node is not in the card.
function cardChildOf(node, card) {
  let el = node;
  while (el && el.parentElement !== card) el = el.parentElement;
  return el;
}

// The section order as CSS order values of the card's blocks; the DOM order never changes.
export function applySectionOrder() {
  const card = ownPart('__iso_card');
  if (!card) return;
  const values = sectionOrderValues(window.__isoSectionOrder ?? null, window.__isoShowTeams !== false,
    window.__isoShowScore !== false);
  const targets = [
    ['comments', commentaryContainer()], ['clock', ownPart('__iso_scorerow')], ['row', ownPart('__iso_teamrow')],
    ['odds', ownPart('__odds_bar')], ['stats', cardPart(['#stats_wrapper'])],
  ];
  for (const [key, node] of targets) {
    const block = node ? cardChildOf(node, card) : null;
    if (!block) continue;
    if (values) setImportant(block, 'order', String(values[key]));
    else clearProperty(block, 'order');
  }
}

// The card is full width while statistics show or in team-sensitive mode; otherwise as wide as
// its content, up to 480px.
export function updateCardWidth() {
  const card = ownPart('__iso_card');
  if (card) setSwitch(card, CARD_SWITCHES.wide, Boolean(window.__isoStats || window.__teamSensitive));
}
