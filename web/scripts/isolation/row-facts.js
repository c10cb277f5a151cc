// What the card reads from a commentary row: its time, its text as the page wrote it (also where
// team-sensitive mode shows it cut) and its event icon's key, read once per row element until
// something inside the row changes, and shared by the rows of the same markup.
import { cssUrlOf, iconKeyFromUrl } from '../../lib/event-recognition.mjs';
import { pageStyleSheetCount, rowIconElement, rowTextElement, rowTimeElement, trimmedText } from './page.js';
import { listVersion, ownListWrites, rowMemo } from './rows.js';

// The attribute that names a background icon's event; one rule per named event paints the
// program's icon over the page's (events.js).
export const ICON_ATTRIBUTE = 'data-iso-icon';
// Per text element: the text nodes that team-sensitive mode cut (text node -> {page: the page's
// text, shown: what the card shows}).
const TEXT_CUTS = new WeakMap();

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
export function fullTextOf(textEl, store) {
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
export function showTextUpTo(textEl, cut) {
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
export const ICON_READS = new WeakMap();

// The image element of an icon (the icon itself or one inside it), or null for a background icon.
export function iconImage(icon) {
  return icon.tagName === 'IMG' ? icon : icon.querySelector('img');
}

export function iconAttributesText(icon) {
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
