// Window sizes asked for by the card: the height fitted to the card, the width widened for long
// comments (given up once the user changes the width by hand), and the height lent to the
// settings popover while it is open.
import {
  autoHeightStep, autoWidthTarget, neededWindowHeight, popoverWindowHeight, widthChangeOrigin, windowWidthOrDefault,
} from '../../lib/card-size.mjs';
import { cachedRowFacts } from './events.js';
import {
  byId, canCommandWindow, cardState, commentaryContainer, commentaryList, fire, popOpen, rowTextElement, rowTimeElement,
  widthInputsChanged, windowLabel,
} from './page.js';
import { commentaryRows, listMemo, ownListWrites, rowChangeReader, rowInList } from './rows.js';

let popoverRestoreHeight = null;

// The comment list's unwrapped width: the widest row while nothing wraps. A row's width follows
// from what it shows and how the card lays it out: its facts (shared by rows of the same markup,
// also when the page draws its whole list again as new elements), the layout of team-sensitive
// mode, and the fonts the list is drawn in. Widths are kept with the facts for those, so a row is
// measured only when no row of the same content was measured under the same layout and fonts,
// and made not to wrap for it only when its text wraps: a row making the list lay out its rows
// again, for the measurement and after it. The window's size, the fonts loading and the settings
// measure every row again (widthInputsVersion of the card's state).
// Facts of a row -> {state, width}, the state being what the width was measured under.
let widthsByFacts = new WeakMap();
// The container's own room around its rows (its padding, the list's indent), read when rows are
// measured.
let listGutter = 0;

// The fonts the rows are drawn in, as the browser resolved them for the newest row's time and
// text; a change (a setting, the web font arriving) makes the kept widths useless.
function listFontKey(row) {
  const font = (el) => {
    if (!el) return '';
    const style = getComputedStyle(el);
    return style.font + '/' + style.letterSpacing + '/' + style.wordSpacing;
  };
  return font(row) + '|' + font(rowTimeElement(row)) + '|' + font(rowTextElement(row));
}

// Sets white-space nowrap on the elements for one read of the layout, then gives them their own
// white-space back.
function withoutWrapping(elements, read) {
  const saved = elements.map((el) => [el, el.style.getPropertyValue('white-space'), el.style.getPropertyPriority('white-space')]);
  for (const el of elements) el.style.setProperty('white-space', 'nowrap', 'important');
  try {
    return read();
  } finally {
    for (const [el, value, priority] of saved) {
      if (value) el.style.setProperty('white-space', value, priority);
      else el.style.removeProperty('white-space');
    }
  }
}

// The width of each row of the list as last measured or taken from its facts, the widest of them,
// and the state they were measured under: a row is looked at again only when the list's changes
// added or rewrote it, every row when the state changed.
const widthChanges = rowChangeReader();
const ROW_WIDTHS = new Map();
let widestRow = 0;
let widthsState = null;

function unwrappedListWidth(container) {
  const rows = commentaryRows(container);
  const changes = widthChanges.take();
  if (rows.length === 0) {
    ROW_WIDTHS.clear();
    widestRow = 0;
    return 0;
  }
  const state = cardState.widthInputsVersion + '\n' + cardState.teamLayout + '\n' + listFontKey(rows[0]);
  const every = changes.all || state !== widthsState;
  widthsState = state;
  if (every) {
    ROW_WIDTHS.clear();
    widestRow = 0;
  }
  // A row that held the widest width and changed or went makes the widest be looked for again.
  let widestGone = false;
  const looked = [];
  const unmeasured = [];
  for (const row of every ? rows : changes.rows) {
    const before = ROW_WIDTHS.get(row);
    if (before !== undefined && before >= widestRow) widestGone = true;
    ROW_WIDTHS.delete(row);
    if (!every && !rowInList(row)) continue;
    looked.push(row);
    const facts = cachedRowFacts(row);
    const held = widthsByFacts.get(facts);
    if (held && held.state === state) ROW_WIDTHS.set(row, held.width);
    else unmeasured.push([row, facts]);
  }
  if (unmeasured.length > 0) measureRows(container, rows, unmeasured, state);
  if (widestGone) {
    widestRow = 0;
    for (const width of ROW_WIDTHS.values()) widestRow = Math.max(widestRow, width);
  } else {
    for (const row of looked) widestRow = Math.max(widestRow, ROW_WIDTHS.get(row) || 0);
  }
  return widestRow === 0 ? 0 : widestRow + listGutter;
}

// Measures the rows' widths and keeps them with the rows and their facts. Everything is read before
// anything is changed, while the list is laid out: the room around the rows, and the rows whose
// text already shows on one line, whose width is what they show now.
function measureRows(container, rows, unmeasured, state) {
  listGutter = Math.max(0, container.clientWidth - rows[0].offsetWidth);
  const keep = (row, facts, width) => {
    widthsByFacts.set(facts, { state, width });
    ROW_WIDTHS.set(row, width);
  };
  const wrapped = [];
  for (const [row, facts] of unmeasured) {
    if (textOnOneLine(row)) keep(row, facts, row.scrollWidth);
    else wrapped.push([row, facts]);
  }
  if (wrapped.length === 0) return;
  // Many rows at once: the whole list in one layout; a few: only those rows.
  const targets = wrapped.length > rows.length / 4 ? [container] : wrapped.map(([row]) => row);
  ownListWrites(() => withoutWrapping(targets, () => {
    for (const [row, facts] of wrapped) keep(row, facts, row.scrollWidth);
  }));
}

// True when a row's text element shows its text on one line: no piece of it starts below the
// first. Without a text element the row counts as wrapped (it is measured unwrapped).
function textOnOneLine(row) {
  const textEl = rowTextElement(row);
  if (!textEl) return false;
  const range = document.createRange();
  range.selectNodeContents(textEl);
  const pieces = range.getClientRects();
  if (pieces.length === 0) return false;
  const firstBottom = pieces[0].bottom;
  for (const piece of pieces) if (piece.top >= firstBottom) return false;
  return true;
}

function setWindowSize(width, height) {
  fire('set_overlay_window_size', { label: windowLabel(), width, height });
}

export function applyAutoHeight() {
  if (window.__isoAutoHeight !== true || popOpen() || !canCommandWindow()) return;
  const card = byId('__iso_card');
  if (!card) return;
  const cardHeight = card.getBoundingClientRect().height;
  if (!(cardHeight > 0)) return;
  const pending = window.__isoShrinkPendingSince === null || window.__isoShrinkPendingSince === undefined
    ? null : { since: window.__isoShrinkPendingSince, height: window.__isoShrinkPendingHeight };
  const step = autoHeightStep({ needed: neededWindowHeight(cardHeight), innerHeight: window.innerHeight, pending, now: Date.now() });
  window.__isoShrinkPendingSince = step.pending ? step.pending.since : null;
  window.__isoShrinkPendingHeight = step.pending ? step.pending.height : null;
  if (step.resize !== null) setWindowSize(windowWidthOrDefault(window.innerWidth), step.resize);
}

// The unwrapped width, worked out again only after the list, the settings, the window's size, the
// fonts or the layout of team-sensitive mode changed.
const unwrappedWidthMemo = listMemo();

export function applyAutoWidth() {
  if (window.__isoAutoWidth === false || window.__isoUserW || !canCommandWindow()) return;
  const container = commentaryContainer();
  if (!container || !(commentaryList(container) || container).querySelector('li')) return;
  const unwrapped = unwrappedWidthMemo([container, cardState.widthInputsVersion, cardState.teamLayout], () => unwrappedListWidth(container));
  const target = autoWidthTarget(unwrapped, window.innerWidth);
  if (target === null || !(window.innerHeight > 0)) return;
  window.__isoOwnW = target;
  window.__isoOwnT = Date.now();
  setWindowSize(target, window.innerHeight);
}

// A width change that the card did not ask for is the user's: the automatic width stops until
// the setting is switched on again.
export function watchHandResize() {
  if (window.__isoRz) return;
  window.__isoRz = true;
  window.__isoLastW = window.innerWidth || 0;
  window.addEventListener('resize', () => {
    const newWidth = window.innerWidth;
    const origin = widthChangeOrigin({ lastWidth: window.__isoLastW, newWidth, ownWidth: window.__isoOwnW,
      ownTime: window.__isoOwnT, now: Date.now() });
    window.__isoLastW = newWidth;
    if (origin === 'user') window.__isoUserW = true;
    widthInputsChanged();
  });
  if (document.fonts && typeof document.fonts.addEventListener === 'function') {
    document.fonts.addEventListener('loadingdone', widthInputsChanged);
  }
}

// Lends the open popover the height it needs; it cannot paint outside the window.
export function growForPop(pop) {
  if (!canCommandWindow()) return;
  const need = popoverWindowHeight({ popoverHeight: pop.scrollHeight, innerHeight: window.innerHeight,
    availableHeight: window.screen ? window.screen.availHeight : 0 });
  if (need === null) return;
  popoverRestoreHeight = window.innerHeight;
  setWindowSize(windowWidthOrDefault(window.innerWidth), need);
}

// Gives the borrowed height back and fits the card at once.
export function shrinkAfterPop() {
  const restore = popoverRestoreHeight;
  popoverRestoreHeight = null;
  if (restore !== null && canCommandWindow()) setWindowSize(windowWidthOrDefault(window.innerWidth), restore);
  applyAutoHeight();
}
