// Shared helpers of the card script: program commands, the window's identity, style changes made
// only where they differ, and the scoreboard parts of the bookmaker's page.
import { logFailure } from '../../lib/diagnostics.mjs';
import { cardEventColourTable } from '../../lib/event-keys.mjs';
import { createPageStore } from '../../lib/page-store.mjs';
import { cardMade, isCardNode, ownPart } from '../card-nodes.js';

// The card's state, owned here: the parts read it through `cardState` (which cannot be written)
// and change it only through the updates below.
const store = createPageStore({
  // Bumped when something the rows' widths depend on changes (the window's width inputs, the
  // fonts, the settings): the widths measured before are measured again.
  widthInputsVersion: 0,
  // Event key -> colour; grows and changes with each settings read, never loses an entry.
  eventColours: cardEventColourTable(),
  // How team-sensitive mode lays the rows out now ("off", else its paddings, alignment and team
  // names), for what is measured from the laid-out rows.
  teamLayout: 'off',
});
export const cardState = store.state;

export function widthInputsChanged() {
  store.change({ widthInputsVersion: cardState.widthInputsVersion + 1 });
}
export function setEventColours(eventColours) { store.change({ eventColours }); }
export function setTeamLayout(teamLayout) { store.change({ teamLayout }); }

// The card's drawing requests: a part that changed what another shows asks for its step by topic
// ('card width', 'stat icons', 'sounds', 'added time', 'visibility'); run.js subscribes the steps.
export const { subscribe, requestRender } = store;

// The page API of the program's private script world, or null where the program gave none.
export function pageApi() {
  const api = window.tarvik;
  return api && typeof api.invoke === 'function' ? api : null;
}

// A program command: a promise of its answer, rejected without the page API or on failure.
export function command(name, args) {
  const api = pageApi();
  if (!api) return Promise.reject(new Error('no page API'));
  try {
    return Promise.resolve(api.invoke(name, args));
  } catch (error) {
    return Promise.reject(error);
  }
}

// A program command whose answer does not matter; a failure leaves a diagnostic line.
export function fire(name, args) {
  command(name, args).catch(logFailure('iso', name));
}

// The game of this window, set by the initialization script; null when absent.
export function currentGameId() {
  const id = window.__commentaryGameId;
  return id === null || id === undefined ? null : id;
}

// The window's label, "game-" and the game id; null without a game id.
export function windowLabel() {
  const id = currentGameId();
  return id === null ? null : 'game-' + id;
}

// Window commands need both the page API and the window's label.
export function canCommandWindow() {
  return pageApi() !== null && windowLabel() !== null;
}

// The window's slot as decimal text, or null when unknown.
export function slotKey() {
  const slot = window.__commentarySlotId;
  return slot === null || slot === undefined ? null : String(slot);
}

// What the step guard has reported in this document, so that a step failing on every tick is
// told once, and at most this many different failures in all.
const GUARD_REPORTED = new Set();
const GUARD_REPORT_LIMIT = 20;

// Runs one DOM step; its failure ends only that step. The bookmaker's page is outside the
// program, so a step that fails waits for the next tick; the failure is told once in the page's
// console ("[iso] step failed: " with the step's name and the error).
export function guarded(step) {
  try {
    step();
  } catch (error) {
    reportSwallowed(step, error);
  }
}

function reportSwallowed(step, error) {
  try {
    const what = (error && error.name ? error.name + ': ' : '') + String(error && error.message !== undefined ? error.message : error);
    const line = '[iso] step failed: ' + (step && step.name ? step.name : 'anonymous step') + ': ' + what.replace(/\s+/g, ' ');
    if (GUARD_REPORTED.has(line) || GUARD_REPORTED.size >= GUARD_REPORT_LIMIT) return;
    GUARD_REPORTED.add(line);
    console.error(line);
  } catch (ignored) {
    // Reporting must not fail the step's caller.
  }
}

// The elements that draw nothing of their own, which the card leaves as they are wherever they are.
export const UNTOUCHED_TAGS = Object.freeze(['HTML', 'HEAD', 'SCRIPT', 'STYLE', 'META', 'TITLE', 'LINK']);

// The element of the page with this id (never the card's own parts, which are held by reference:
// card-nodes.js).
export function byId(id) {
  return document.getElementById(id);
}

// Where the script's style elements go: the head, or the root element before there is one.
export function styleHost() {
  return document.head || document.documentElement;
}

// How many style sheets the page has, leaving out the card's own (the odds bar's among them), known
// by identity as the card's hidden parts know them: the card adds its sheets as its parts come into
// use, and those change nothing that the page's sheets draw.
export function pageStyleSheetCount() {
  let count = 0;
  for (const sheet of document.styleSheets) if (!isCardNode(sheet.ownerNode)) count += 1;
  return count;
}

export function setTextIfChanged(node, text) {
  if (node && node.textContent !== text) node.textContent = text;
}

// Sets a style property with priority important, only when it differs.
export function setImportant(el, property, value) {
  if (el.style.getPropertyValue(property) !== value || el.style.getPropertyPriority(property) !== 'important') {
    el.style.setProperty(property, value, 'important');
  }
}

// Removes a style property when it is set.
export function clearProperty(el, property) {
  if (el.style.getPropertyValue(property) !== '') el.style.removeProperty(property);
}

// Inline declarations from [property, value] pairs, each with priority important.
export function importantStyle(pairs) {
  return pairs.map(([property, value]) => property + ':' + value + ' !important;').join('');
}

// A new element of the card's own, unnamed, with inline style text (the card's named parts are made
// by ownPartOrNew, card-nodes.js).
export function createElement(tag, cssText) {
  const el = cardMade(document.createElement(tag));
  if (cssText) el.style.cssText = cssText;
  return el;
}

// ---- scoreboard parts of the bookmaker's page

export const CLOCK_SELECTOR = "span[data-push='clock']";

// The row of the card that holds a part, looked in first: a search of the whole card would go
// through every commentary row before it reaches the rows below the list.
const PART_HOLDERS = new Map([['.topScore', '__iso_teamrow'], ['.teamNameWrapperA', '__iso_teamrow'],
  ['.teamNameWrapperB', '__iso_teamrow'], [CLOCK_SELECTOR, '__iso_scorerow']]);

// The first element inside the card that one of the selectors finds, tried in order.
export function inCardPart(card, selectors) {
  for (const selector of selectors) {
    const holder = PART_HOLDERS.has(selector) ? ownPart(PART_HOLDERS.get(selector)) : null;
    const inHolder = holder && holder.parentElement === card ? holder.querySelector(selector) : null;
    if (inHolder) return inHolder;
  }
  for (const selector of selectors) {
    const inCard = card.querySelector(selector);
    if (inCard) return inCard;
  }
  return null;
}

// A part of the card, looked up first inside the card (where it was moved) and then in the page.
export function cardPart(selectors) {
  const card = ownPart('__iso_card');
  if (card) {
    const inCard = inCardPart(card, selectors);
    if (inCard) return inCard;
  }
  for (const selector of selectors) {
    const el = document.querySelector(selector);
    if (el) return el;
  }
  return null;
}

export function commentaryContainer() {
  return cardPart(['#box_commentaries', '.commentary-content']);
}

// The list of the commentary container: its first list, else a list that the page put right
// after an empty container.
export function commentaryList(container) {
  if (!container) return null;
  const inside = container.querySelector('ul');
  if (inside) return inside;
  const next = container.nextElementSibling;
  return next && next.tagName === 'UL' ? next : null;
}

export function clockElement() {
  return cardPart([CLOCK_SELECTOR]);
}

export function scoreElement() {
  return cardPart(['.topScore']);
}

export function trimmedText(el) {
  return el ? String(el.textContent || '').trim() : '';
}

// The team names as the page writes them, trimmed.
export function teamNames() {
  return { home: trimmedText(cardPart(['.teamNameWrapperA'])), away: trimmedText(cardPart(['.teamNameWrapperB'])) };
}

// Elements of a row: time, text and icon.
export function rowTimeElement(row) {
  return row.querySelector('.time') || row.querySelector("[class*='time']");
}

export function rowTextElement(row) {
  return row.querySelector('.comment_data') || row.querySelector("[class*='data']");
}

export function rowIconElement(row) {
  return row.querySelector(".comment_icon, .event_icon, [class*='icon']");
}

// Writes one settings key, when the program gave this page its API.
export function saveCache(key, value) {
  if (!pageApi()) return;
  fire('set_app_cache', { payload: { [key]: value } });
}

// The attribute of the card's settings popover while it is open.
export const POPOVER_OPEN_ATTRIBUTE = 'data-open';

// Whether the card's settings popover is open.
export function popOpen() {
  const pop = ownPart('__iso_pop');
  return pop !== null && pop.hasAttribute(POPOVER_OPEN_ATTRIBUTE);
}

// Sets or takes away an attribute that switches a rule of the card's, when it changes.
export function setSwitch(el, attribute, on) {
  if (el.hasAttribute(attribute) !== on) el.toggleAttribute(attribute, on);
}
