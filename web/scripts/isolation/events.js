// Match events in the card: which event each commentary row is and whose, the window colour of
// the newest event (or of its team's half), the program's own event icons, and the rows laid out
// by side in team-sensitive mode.

const ISO_RADIUS = '8px';
// Event key -> colour; grows and changes with each settings read, never loses an entry.
let EVENT_COLORS = cardEventColourTable();
// Per element: the icon key read from an icon, the icon address applied, the text the card shows
// in place of the page's (team-sensitive mode), the rows laid out by side, observed containers.
const ICON_KEYS = new WeakMap();
const APPLIED_ICONS = new WeakMap();
const SHOWN_TEXTS = new WeakMap();
const LAID_OUT = new WeakSet();
const OBSERVED = new WeakSet();
const ICONS_BY_FORMAT = new Map();
const ICONS_ASKED = new Set();
let observerFramePending = false;

// The full text of a row's text element, kept in its data-ft attribute the first time it is
// asked for (team-sensitive mode may shorten what is shown). When the page rewrites the text
// (a goal gains its scorer), the attribute follows the page's new text.
function fullTextOf(textEl, store) {
  const current = textEl.textContent || '';
  const kept = textEl.getAttribute('data-ft');
  if (kept === null || kept === '') {
    if (store) textEl.setAttribute('data-ft', current);
    return current;
  }
  if (current !== kept && current !== SHOWN_TEXTS.get(textEl)) {
    textEl.setAttribute('data-ft', current);
    SHOWN_TEXTS.delete(textEl);
    return current;
  }
  return kept;
}

// The text that recognition reads: the text element's full text, else the whole row's text.
function rowText(row, store = false) {
  const textEl = rowTextElement(row);
  const text = textEl ? fullTextOf(textEl, store) : '';
  return text.trim() !== '' ? text : row.textContent || '';
}

// The event key of a row's icon: the file name of its address, cached on the icon element
// (once the program's icon is applied the element carries a data URL without a name).
function rowIconKey(row) {
  const icon = rowIconElement(row);
  if (!icon) return null;
  if (ICON_KEYS.has(icon)) return ICON_KEYS.get(icon);
  let url = cssUrlOf(icon.getAttribute('style'));
  if (!url) {
    const img = icon.tagName === 'IMG' ? icon : icon.querySelector('img');
    if (img) url = img.getAttribute('src');
  }
  if (!url) url = cssUrlOf(getComputedStyle(icon).backgroundImage);
  const key = iconKeyFromUrl(url);
  if (key) ICON_KEYS.set(icon, key);
  return key;
}

// A row as the pure rules read it: {time, text, iconKey}.
function rowFacts(row, store = false) {
  return { time: trimmedText(rowTimeElement(row)), text: rowText(row, store), iconKey: rowIconKey(row) };
}

// The side of a row ("home", "away" or ""), from the team names its text holds, else its icon.
function rowSide(row, names = teamNames()) {
  return sideOf(rowFacts(row, true), names.home.toLowerCase(), names.away.toLowerCase());
}

// The colour of a row's event, or null; values that are not colours never paint.
function rowEventColour(row) {
  return checkedColour(eventHexOf(rowFacts(row), EVENT_COLORS), null);
}

function applyTeamSides() {
  updateCardWidth();
  const rows = commentaryRows();
  if (!window.__teamSensitive) {
    for (const row of rows) {
      if (!LAID_OUT.has(row)) continue;
      // A row shortened by the mode gets its full text back, unless the page has rewritten it.
      const textEl = rowTextElement(row);
      if (textEl && SHOWN_TEXTS.has(textEl)) {
        if (textEl.textContent === SHOWN_TEXTS.get(textEl)) textEl.textContent = textEl.getAttribute('data-ft') || '';
        SHOWN_TEXTS.delete(textEl);
      }
      for (const property of ['padding-left', 'padding-right', 'justify-content', 'text-align']) clearProperty(row, property);
      LAID_OUT.delete(row);
    }
    return;
  }
  let box = null;
  if (rows.length > 0) box = rows[0].getBoundingClientRect();
  const paddings = teamSidePaddings(box, window.innerWidth / 2);
  const names = teamNames();
  for (const row of rows) {
    const side = rowSide(row, names);
    const textEl = rowTextElement(row);
    if (textEl) {
      const short = shortCommentText(fullTextOf(textEl, true));
      if (short !== '' && short !== textEl.textContent) {
        SHOWN_TEXTS.set(textEl, short);
        textEl.textContent = short;
      }
    }
    const align = teamSideAlignment(side, window.__commentOutward === true, paddings);
    setImportant(row, 'padding-left', align.paddingLeft);
    setImportant(row, 'padding-right', align.paddingRight);
    setImportant(row, 'justify-content', align.justifyContent);
    setImportant(row, 'text-align', align.textAlign);
    LAID_OUT.add(row);
  }
}

// The backdrop: the newest event's colour over the window colour, or its team's half of the
// window in team-sensitive mode.
function applyEventBg() {
  const body = document.body;
  if (!body) return;
  let backdrop = byId('__iso_bg');
  if (!backdrop) {
    backdrop = createElement('div', '__iso_bg', importantStyle([['position', 'fixed'], ['inset', '0'], ['z-index', '-1'],
      ['pointer-events', 'none'], ['border-radius', ISO_RADIUS], ['margin', '0'], ['padding', '0']]));
    body.insertBefore(backdrop, body.firstChild);
  }
  const newest = commentaryRows()[0] || null;
  const base = window.__isoBg || CARD_BASE_COLOUR;
  const alpha = window.__isoOpacity === undefined || window.__isoOpacity === null ? 1 : window.__isoOpacity;
  const weight = window.__eventColorOpacity;
  const eventHex = newest ? rowEventColour(newest) : null;
  const background = window.__teamSensitive
    ? teamSplitBackground({ eventHex, side: newest ? rowSide(newest) : '', base, alpha, weight })
    : eventBackground({ eventHex, base, alpha, weight });
  setImportant(backdrop, 'background', background);
  // The root's background would reach the unclipped canvas and square the window's corners.
  setImportant(document.documentElement, 'background', 'transparent');
  setImportant(body, 'background', 'transparent');
  clearPageBackground(commentaryContainer());
}

// Asks the core for the event icons of the format once, and applies them.
function loadIcons(format) {
  const type = format === 'png' ? 'png' : 'svg';
  const held = ICONS_BY_FORMAT.get(type);
  if (held) {
    if (window.__iconType !== type) {
      window.__iconType = type;
      window.__eventIcons = held;
      guarded(applyIcons);
      guarded(applyStatIcons);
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
    guarded(applyStatIcons);
  }, () => {}).then(() => ICONS_ASKED.delete(type));
}

function iconUrlOf(key) {
  const icons = window.__eventIcons;
  const url = key && icons instanceof Map ? icons.get(key) : undefined;
  return typeof url === 'string' ? url : null;
}

// The program's icon in place of the page's, on every row with a known event.
function applyIcons() {
  for (const row of commentaryRows()) {
    const url = iconUrlOf(rowIconKey(row));
    if (!url) continue;
    const icon = rowIconElement(row);
    const img = icon.tagName === 'IMG' ? icon : icon.querySelector('img');
    if (img) {
      if (img.getAttribute('src') !== url) img.setAttribute('src', url);
      continue;
    }
    if (APPLIED_ICONS.get(icon) === url) continue;
    APPLIED_ICONS.set(icon, url);
    icon.style.setProperty('background-image', 'url("' + url + '")', 'important');
    icon.style.setProperty('background-size', 'contain', 'important');
    icon.style.setProperty('background-repeat', 'no-repeat', 'important');
    icon.style.setProperty('background-position', 'center', 'important');
  }
}

// Every change of the commentary list is handled once, in the next animation frame.
function attachIconObserver() {
  const container = commentaryContainer();
  if (!container || OBSERVED.has(container)) return;
  OBSERVED.add(container);
  new MutationObserver(() => {
    if (observerFramePending) return;
    observerFramePending = true;
    requestAnimationFrame(() => {
      observerFramePending = false;
      guarded(applyEventBg);
      guarded(applyIcons);
      guarded(applyStatIcons);
      guarded(applyTeamSides);
      guarded(checkSound);
      guarded(applyAddedTime);
    });
  }).observe(container, { childList: true, subtree: true });
}
