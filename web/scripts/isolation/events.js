// Match events in the card: which event each commentary row is and whose, the window colour of
// the newest event (or of its team's half), the program's own event icons, and the rows laid out
// by side in team-sensitive mode.
import { CARD_BASE_COLOUR, checkedColour, eventBackground, teamSplitBackground } from '../../lib/colours.mjs';
import { logFailure } from '../../lib/diagnostics.mjs';
import { mediaDataUrlMap } from '../../lib/event-media.mjs';
import { eventHexOf, shortCommentCut, sideOf, teamSideAlignment, teamSidePaddings } from '../../lib/event-recognition.mjs';
import { ownPartOrNew } from '../card-nodes.js';
import { setCardSheet } from './card-sheets.js';
import { takeOffDecorations } from './decorations.js';
import { putInBody } from './hidden-parts.js';
import { clearPageBackground } from './isolate.js';
import { newestRow } from './list-order.js';
import {
  cardState, command, commentaryContainer, guarded, pageApi, rowIconElement, rowTextElement, requestRender, setImportant,
  setTeamLayout, teamNames,
} from './page.js';
import {
  ICON_ATTRIBUTE, ICON_READS, cachedRowFacts, fullTextOf, iconAttributesText, iconImage, showTextUpTo,
} from './row-facts.js';
import { rowWaiting, whenRowsTaken } from './row-intake.js';
import { commentaryRows, ownListWrites, rowChangeReader, rowInList, rowsInLayout } from './rows.js';

// The attribute that names a row's side in team-sensitive mode ("home", "away" or "none"); the
// card's rules for the rows of each side follow the halves' paddings as last measured.
const SIDE_ATTRIBUTE = 'data-iso-side';
const SIDES = ['home', 'away', 'none'];
// Per element: the rows laid out by side, observed containers.
const LAID_OUT = new WeakSet();
const OBSERVED = new WeakSet();
const ICONS_BY_FORMAT = new Map();
const ICONS_ASKED = new Set();
let observerFramePending = false;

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
  writeIconRules(icons);
  applyIconsToRows(every ? rowsInLayout() : [...changes.rows].filter(rowInList));
}

// Background icons are named by their event (below), and the card's style sheet holds one rule per
// event of the program's icons, so that an icon's data URL is held once rather than in the style of
// every row. The rules are written once per set of icons, for every event whether or not the list
// shows it yet: an event that the list shows for the first time changes no sheet (a new text of a
// sheet has the engine style every row again, and in WebKitGTK, where the card's sheets are at the
// user level, the whole document: 50-80 ms with 2,000 rows).
let iconRulesOf;

function writeIconRules(icons) {
  if (icons === iconRulesOf) return;
  iconRulesOf = icons;
  const rules = icons instanceof Map ? [...icons].filter(([, url]) => typeof url === 'string') : [];
  setCardSheet('icons', rules.map(([key, url]) => '[' + ICON_ATTRIBUTE + '="' + CSS.escape(key) + '"]{'
    + 'background-image:url("' + url + '") !important;background-size:contain !important;'
    + 'background-repeat:no-repeat !important;background-position:center !important;}').join('\n'));
}

// Image icons get the program's icon as their address. Background icons keep the style the page
// gave them (the commentary scraper delivers it, and the page may write it again) and are named by
// their event instead.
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
