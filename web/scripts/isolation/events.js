// Match events in the card: which event each commentary row is and whose, the window colour of
// the newest event (or of its team's half), the program's own event icons, and the rows laid out
// by side in team-sensitive mode.
import { CARD_BASE_COLOUR, checkedColour, eventBackground, teamSplitBackground } from '../../lib/colours.mjs';
import { logFailure } from '../../lib/diagnostics.mjs';
import { mediaDataUrlMap } from '../../lib/event-media.mjs';
import {
  cssUrlOf, eventHexOf, iconKeyFromUrl, shortCommentCut, sideOf, teamSideAlignment, teamSidePaddings,
} from '../../lib/event-recognition.mjs';
import { ownPartOrNew } from '../card-nodes.js';
import { setCardSheet } from './card-sheets.js';
import { takeOffDecorations } from './decorations.js';
import { putInBody } from './hidden-parts.js';
import { clearPageBackground } from './isolate.js';
import { newestRow } from './list-order.js';
import { rowWaiting, whenRowsTaken } from './row-intake.js';
import {
  cardState, command, commentaryContainer, guarded, pageApi, pageStyleSheetCount, rowIconElement, rowTextElement, requestRender,
  rowTimeElement, setImportant, setTeamLayout, teamNames, trimmedText,
} from './page.js';
import { commentaryRows, listVersion, ownListWrites, rowChangeReader, rowInList, rowMemo, rowsInLayout } from './rows.js';

// The attribute that names a row's side in team-sensitive mode ("home", "away" or "none"); the
// card's rules for the rows of each side follow the halves' paddings as last measured.
const SIDE_ATTRIBUTE = 'data-iso-side';
const SIDES = ['home', 'away', 'none'];
// Per element: the text nodes that team-sensitive mode cut (text node -> {page: the page's text,
// shown: what the card shows}), the rows laid out by side, observed containers.
const TEXT_CUTS = new WeakMap();
const LAID_OUT = new WeakSet();
const OBSERVED = new WeakSet();
const ICONS_BY_FORMAT = new Map();
const ICONS_ASKED = new Set();
// The attribute that names a background icon's event; one rule per named event paints the
// program's icon over the page's.
const ICON_ATTRIBUTE = 'data-iso-icon';
// Event key -> the program's icon address, for every event the list has shown.
const SHOWN_ICONS = new Map();
let observerFramePending = false;

// The text nodes of an element, in document order.
function textNodesOf(el) {
  const out = [];
  const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) out.push(node);
  return out;
}

// The text of a text element as the page wrote it: where team-sensitive mode cut a text node and
// the node still shows the cut, the page's own text of it.
function pageTextOf(textEl) {
  const cuts = TEXT_CUTS.get(textEl);
  if (!cuts) return textEl.textContent || '';
  let text = '';
  for (const node of textNodesOf(textEl)) {
    const cut = cuts.get(node);
    text += cut && node.nodeValue === cut.shown ? cut.page : node.nodeValue;
  }
  return text;
}

// The full text of a row's text element, kept in its data-ft attribute the first time it is
// asked for (team-sensitive mode may shorten what is shown). When the page rewrites the text
// (a goal gains its scorer), the attribute follows the page's new text.
function fullTextOf(textEl, store) {
  const current = pageTextOf(textEl);
  const kept = textEl.getAttribute('data-ft');
  if (kept === null || kept === '') {
    if (store) textEl.setAttribute('data-ft', current);
    return current;
  }
  if (current !== kept) {
    textEl.setAttribute('data-ft', current);
    return current;
  }
  return kept;
}

// Shows a text element's text up to `cut` (an index into the page's text; null shows all of it)
// by changing only the text nodes that reach past it, so that the page's own markup of the row
// stays and its later writes into that markup still land. Nodes cut earlier whose cut is no
// longer wanted get the page's text back.
function showTextUpTo(textEl, cut) {
  let cuts = TEXT_CUTS.get(textEl);
  if (!cuts && cut === null) return;
  if (!cuts) {
    cuts = new Map();
    TEXT_CUTS.set(textEl, cuts);
  }
  let offset = 0;
  const nodes = textNodesOf(textEl);
  // Nodes that the page has taken out of the element are forgotten.
  for (const node of cuts.keys()) if (!nodes.includes(node)) cuts.delete(node);
  for (const node of nodes) {
    const held = cuts.get(node);
    const page = held && node.nodeValue === held.shown ? held.page : node.nodeValue;
    const start = offset;
    offset += page.length;
    const shown = cut === null || offset <= cut ? page : start >= cut ? '' : page.slice(0, cut - start);
    if (shown === page) {
      if (held) {
        if (node.nodeValue !== page) node.nodeValue = page;
        cuts.delete(node);
      }
      continue;
    }
    cuts.set(node, { page, shown });
    if (node.nodeValue !== shown) node.nodeValue = shown;
  }
  if (cuts.size === 0) TEXT_CUTS.delete(textEl);
}

// Icon element -> {attributes, rowClass, key}: the event key read from the icon (null for none), the
// attributes it was read from, and for an icon that the page's style sheet paints (it has no
// address of its own) the row's classes, which the sheet's rule may go by. An icon is read again
// only when the page changes them (reading the computed style of hundreds of rows costs a style
// pass each time).
const ICON_READS = new WeakMap();

// The image element of an icon (the icon itself or one inside it), or null for a background icon.
function iconImage(icon) {
  return icon.tagName === 'IMG' ? icon : icon.querySelector('img');
}

function iconAttributesText(icon) {
  const img = iconImage(icon);
  return [icon.getAttribute('class'), icon.getAttribute('style'), img ? img.getAttribute('src') : null].join('\n');
}

// Keys of icons that carry no address of their own (the page's style sheet gives them their
// picture), by what decides which rule gives it: the row's classes and the icon's tag and classes.
// A list that the page draws anew is then read without a style pass. Emptied when the number of
// the page's style sheets changes.
let iconKeysByClass = new Map();
let iconKeysSheets = -1;

// The event key of a row's icon: the file name of its address.
function rowIconKey(row) {
  const icon = rowIconElement(row);
  if (!icon) return null;
  const attributes = iconAttributesText(icon);
  const rowClass = row.getAttribute('class');
  const read = ICON_READS.get(icon);
  if (read && read.attributes === attributes && (read.rowClass === null || read.rowClass === rowClass)) return read.key;
  let url = cssUrlOf(icon.getAttribute('style'));
  if (!url) {
    const img = iconImage(icon);
    if (img) url = img.getAttribute('src');
  }
  const key = url ? iconKeyFromUrl(url) : styledIconKey(row, icon);
  ICON_READS.set(icon, { attributes, rowClass: url ? null : rowClass, key });
  return key;
}

// How many style sheets the page has, counted once per change of the list: a sheet that the page
// adds may paint its icons anew.
let sheetCount = { version: -1, count: 0 };

function pageSheetCount() {
  const version = listVersion();
  if (sheetCount.version !== version) sheetCount = { version, count: pageStyleSheetCount() };
  return sheetCount.count;
}

// The key of an icon drawn by the page's style sheet, read from its computed style once per row
// and icon classes. An icon that the card has painted shows the program's picture, whose address
// names no event: its own picture is read with the card's mark taken off for the read.
function styledIconKey(row, icon) {
  const sheets = pageSheetCount();
  if (sheets !== iconKeysSheets) {
    iconKeysByClass = new Map();
    iconKeysSheets = sheets;
  }
  const classes = (row.getAttribute('class') || '') + '\n' + icon.tagName + '\n' + (icon.getAttribute('class') || '');
  if (iconKeysByClass.has(classes)) return iconKeysByClass.get(classes);
  const painted = icon.getAttribute(ICON_ATTRIBUTE);
  let key = null;
  const read = () => {
    key = iconKeyFromUrl(cssUrlOf(getComputedStyle(icon).backgroundImage));
  };
  if (painted === null) {
    read();
  } else {
    ownListWrites(() => {
      icon.removeAttribute(ICON_ATTRIBUTE);
      try {
        read();
      } finally {
        icon.setAttribute(ICON_ATTRIBUTE, painted);
      }
    });
  }
  iconKeysByClass.set(classes, key);
  return key;
}

// A row as the pure rules read it: {time, text, iconKey}, where the text is the text element's
// full text, else the whole row's text; and the text that the added-time prediction reads (the
// text element's full text, trimmed).
function rowFacts(row) {
  const textEl = rowTextElement(row);
  const full = textEl ? fullTextOf(textEl, false) : '';
  return { time: trimmedText(rowTimeElement(row)), text: full.trim() !== '' ? full : row.textContent || '',
    iconKey: rowIconKey(row), comment: full.trim() };
}

// What the rows are, read once per row element until something inside the row changes. A row
// element seen for the first time takes the facts of a row with the same markup read before, so
// that a list that the page draws anew as new elements is not read again row by row: the facts
// follow from the markup alone (and from the document's style sheets, for icons that the sheets
// paint). The facts are shared: callers do not change them.
const rowFactsMemo = rowMemo();
const ROWS_SEEN = new WeakSet();
let factsByMarkup = new Map();
let factsSheets = -1;
const FACTS_BY_MARKUP_LIMIT = 5000;

export function cachedRowFacts(row) {
  return rowFactsMemo(row, () => {
    if (ROWS_SEEN.has(row)) return rowFacts(row);
    ROWS_SEEN.add(row);
    const sheets = pageSheetCount();
    if (sheets !== factsSheets || factsByMarkup.size >= FACTS_BY_MARKUP_LIMIT) {
      factsByMarkup = new Map();
      factsSheets = sheets;
    }
    const markup = row.outerHTML;
    let facts = factsByMarkup.get(markup);
    if (!facts) {
      facts = rowFacts(row);
      factsByMarkup.set(markup, facts);
    }
    return facts;
  });
}

// The side of a row ("home", "away" or ""), from the team names its text holds, else its icon;
// kept with the row's facts for the names it was found with.
const SIDES_BY_FACTS = new WeakMap();

export function rowSide(row, names = teamNames()) {
  const facts = cachedRowFacts(row);
  const home = names.home.toLowerCase();
  const away = names.away.toLowerCase();
  const held = SIDES_BY_FACTS.get(facts);
  if (held && held.home === home && held.away === away) return held.side;
  const side = sideOf(facts, home, away);
  SIDES_BY_FACTS.set(facts, { home, away, side });
  return side;
}

// The colour of a row's event, or null; values that are not colours never paint.
function rowEventColour(row) {
  return checkedColour(eventHexOf(cachedRowFacts(row), cardState.eventColours), null);
}

// The rows that the mode laid out by side, and the layout they were given ("off" once the mode
// was switched off and they got their own alignment back).
const sidesChanges = rowChangeReader();
let sidesLayout = 'off';
// The halves' paddings as last measured; null before the first measurement.
let heldPaddings = null;

// The rows laid out by side: all of them when the mode, the halves' paddings, the alignment or the
// team names changed, else only the rows that the list's changes added or rewrote. The paddings
// come from the first row's box, measured on the card's tick when the window's size, the settings
// or the fonts changed since (what the box follows); a change of the list, handled before the next
// paint, takes the paddings measured last, since reading a box there would lay out a list that the
// page has just drawn anew before its rows are laid out by side, and again after.
export function applyTeamSides() {
  layOutTeamSides(true);
}

function applyTeamSidesInFrame() {
  layOutTeamSides(false);
}

function layOutTeamSides(measure) {
  requestRender('card width');
  const changes = sidesChanges.take();
  if (!window.__teamSensitive) {
    setTeamLayout('off');
    if (sidesLayout === 'off') return;
    sidesLayout = 'off';
    setCardSheet('sides', '');
    ownListWrites(() => {
      for (const row of commentaryRows()) {
        if (!LAID_OUT.has(row)) continue;
        // A row shortened by the mode gets the page's text back where the page has not rewritten it.
        const textEl = rowTextElement(row);
        if (textEl) showTextUpTo(textEl, null);
        row.removeAttribute(SIDE_ATTRIBUTE);
        LAID_OUT.delete(row);
      }
    });
    return;
  }
  const rows = commentaryRows();
  const measuredUnder = cardState.widthInputsVersion + '\n' + window.innerWidth;
  // A first row still waiting to come into the card's layout has no box yet: the fall-back paddings
  // serve until it has one, and are not held.
  let paddings = heldPaddings;
  if (rows[0] && rowWaiting(rows[0])) {
    if (paddings === null) paddings = teamSidePaddings(null, window.innerWidth / 2);
  } else if (heldPaddings === null || (measure && heldPaddings.under !== measuredUnder)) {
    heldPaddings = { under: measuredUnder,
      ...teamSidePaddings(rows[0] ? rows[0].getBoundingClientRect() : null, window.innerWidth / 2) };
    paddings = heldPaddings;
  }
  const names = teamNames();
  const outward = window.__commentOutward === true;
  const layout = [paddings.home, paddings.away, outward, names.home, names.away].join('\n');
  setTeamLayout(layout);
  const every = changes.all || layout !== sidesLayout;
  sidesLayout = layout;
  setCardSheet('sides', sidesRules(outward, paddings));
  const changed = every ? rowsInLayout() : [...changes.rows].filter(rowInList);
  if (changed.length === 0) return;
  ownListWrites(() => {
    for (const row of changed) {
      const side = rowSide(row, names);
      const textEl = rowTextElement(row);
      if (textEl) showTextUpTo(textEl, shortCommentCut(fullTextOf(textEl, true)));
      const value = side || 'none';
      if (row.getAttribute(SIDE_ATTRIBUTE) !== value) row.setAttribute(SIDE_ATTRIBUTE, value);
      LAID_OUT.add(row);
    }
  });
}

// The rules that lay the rows of each side out.
function sidesRules(outward, paddings) {
  return SIDES.map((side) => {
    const align = teamSideAlignment(side === 'none' ? '' : side, outward, paddings);
    const selector = ['#box_commentaries', '.commentary-content'].map((c) => c + ' li[' + SIDE_ATTRIBUTE + '="' + side + '"]');
    return selector.join(',') + '{padding-left:' + align.paddingLeft + ' !important;padding-right:' + align.paddingRight
      + ' !important;justify-content:' + align.justifyContent + ' !important;text-align:' + align.textAlign + ' !important;}';
  }).join('\n');
}

// The backdrop: the newest event's colour over the window colour, or its team's half of the
// window in team-sensitive mode.
export function applyEventBg() {
  const body = document.body;
  if (!body) return;
  const backdrop = ownPartOrNew('__iso_bg', 'div');
  if (backdrop.parentNode !== body) putInBody(backdrop, body.firstChild);
  const newest = newestRow();
  const base = window.__isoBg || CARD_BASE_COLOUR;
  const alpha = window.__isoOpacity === undefined || window.__isoOpacity === null ? 1 : window.__isoOpacity;
  const weight = window.__eventColorOpacity;
  const eventHex = newest ? rowEventColour(newest) : null;
  const background = window.__teamSensitive
    ? teamSplitBackground({ eventHex, side: newest ? rowSide(newest) : '', base, alpha, weight, composited: window.__screenComposited !== false })
    : eventBackground({ eventHex, base, alpha, weight, composited: window.__screenComposited !== false });
  setImportant(backdrop, 'background', background);
  clearPageBackground(commentaryContainer());
}

// Asks the core for the event icons of the format once, and applies them.
export function loadIcons(format) {
  const type = format === 'png' ? 'png' : 'svg';
  const held = ICONS_BY_FORMAT.get(type);
  if (held) {
    if (window.__iconType !== type) {
      window.__iconType = type;
      window.__eventIcons = held;
      guarded(applyIcons);
      guarded(() => requestRender('stat icons'));
    }
    return;
  }
  if (!pageApi() || ICONS_ASKED.has(type)) return;
  ICONS_ASKED.add(type);
  command('get_event_icons', { iconType: type }).then((reply) => {
    const icons = mediaDataUrlMap(reply, 'image');
    if (!icons || icons.size === 0) return;
    ICONS_BY_FORMAT.set(type, icons);
    window.__iconType = type;
    window.__eventIcons = icons;
    guarded(applyIcons);
    guarded(() => requestRender('stat icons'));
  }, logFailure('iso', 'get_event_icons')).then(() => ICONS_ASKED.delete(type));
}

function iconUrlOf(key) {
  const icons = window.__eventIcons;
  const url = key && icons instanceof Map ? icons.get(key) : undefined;
  return typeof url === 'string' ? url : null;
}

// The program's icon in place of the page's, on every row with a known event: on every row when
// the icons changed, else on the rows that the list's changes added or rewrote.
const iconChanges = rowChangeReader();
let iconsApplied = null;

export function applyIcons() {
  const icons = window.__eventIcons;
  const changes = iconChanges.take();
  const every = changes.all || icons !== iconsApplied;
  iconsApplied = icons;
  applyIconsToRows(every ? rowsInLayout() : [...changes.rows].filter(rowInList));
}

// Image icons get the program's icon as their address. Background icons keep the style the page
// gave them (the commentary scraper delivers it, and the page may write it again) and are named by
// their event instead: the card's style sheet holds one rule per event the list has shown, so that
// an icon's data URL is held once rather than in the style of every row.
function applyIconsToRows(rows) {
  // Every icon is read before any is changed: a read of an icon's computed style after a change
  // costs a style pass, which for a list drawn anew (hundreds of icons read) made one pass per row.
  const read = [];
  for (const row of rows) {
    const icon = rowIconElement(row);
    if (icon) read.push([icon, cachedRowFacts(row).iconKey]);
  }
  if (read.length === 0) return;
  ownListWrites(() => paintIcons(read));
  const rules = [...SHOWN_ICONS].map(([key, url]) => '[' + ICON_ATTRIBUTE + '="' + CSS.escape(key) + '"]{'
    + 'background-image:url("' + url + '") !important;background-size:contain !important;'
    + 'background-repeat:no-repeat !important;background-position:center !important;}');
  setCardSheet('icons', rules.join('\n'));
}

// Gives each [icon, event key] the program's icon of the event.
function paintIcons(read) {
  for (const [icon, key] of read) {
    const url = iconUrlOf(key);
    const img = iconImage(icon);
    if (img) {
      if (!url || img.getAttribute('src') === url) continue;
      img.setAttribute('src', url);
      // The data URL names no event: the key read from the page's address stays with the icon.
      ICON_READS.set(icon, { attributes: iconAttributesText(icon), rowClass: null, key });
    } else if (url) {
      SHOWN_ICONS.set(key, url);
      if (icon.getAttribute(ICON_ATTRIBUTE) !== key) icon.setAttribute(ICON_ATTRIBUTE, key);
    } else if (icon.hasAttribute(ICON_ATTRIBUTE)) {
      // The page gave the icon another event, one without an icon of the program's.
      icon.removeAttribute(ICON_ATTRIBUTE);
    }
  }
}

// What the card shows from the rows, brought up to date with the rows that changed.
function followListChange() {
  guarded(takeOffDecorations);
  guarded(applyEventBg);
  guarded(applyIcons);
  guarded(() => requestRender('stat icons'));
  guarded(applyTeamSidesInFrame);
  guarded(() => requestRender('sounds'));
  guarded(() => requestRender('added time'));
}

// Every change of the commentary list is handled once, in the next animation frame.
export function attachIconObserver() {
  const container = commentaryContainer();
  if (!container || OBSERVED.has(container)) return;
  OBSERVED.add(container);
  new MutationObserver(() => {
    if (observerFramePending) return;
    observerFramePending = true;
    requestAnimationFrame(() => {
      observerFramePending = false;
      followListChange();
    });
  }).observe(container, { childList: true, subtree: true });
}

// Rows that the intake let into the card's layout are read in the slice's own task: they are new
// to every part of the card, and the slice's rows are few.
whenRowsTaken(followListChange);
