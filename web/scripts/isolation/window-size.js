// Window sizes asked for by the card: the height fitted to the card, the width widened for long
// comments (given up once the user changes the width by hand), and the height lent to the
// settings popover while it is open.
import {
  autoHeightStep, autoWidthAtWidest, autoWidthTarget, neededWindowHeight, popoverWindowHeight, widthChangeOrigin,
  windowWidthOrDefault,
} from '../../lib/card-size.mjs';
import { ownPart } from '../card-nodes.js';
import { afterQuietPaint } from './after-paint.js';
import { cachedRowFacts } from './row-facts.js';
import { listenOn } from './listeners.js';
import {
  canCommandWindow, cardState, commentaryContainer, commentaryList, fire, guarded, popOpen, rowTextElement,
  rowTimeElement, widthInputsChanged, windowLabel,
} from './page.js';
import { rowWaiting, whenRowsTaken } from './row-intake.js';
import { commentaryRows, listMemo, ownListWrites, rowChangeReader, rowInList, rowsInLayout } from './rows.js';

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
// added or rewrote it, every row when the state changed. All of it is worked out in a pass of its
// own right after a paint (after-paint.js), never in the card's tick or in the frame that follows a
// change of the list: the fonts and the boxes it reads are then laid out already, also after the
// page drew its list anew. Rows whose width is not known yet wait in `unmeasured` (list order) and
// are measured a slice at a time: the first in the pass that found them, each other one in a pass
// of its own with the window widened after it, so that a long list never holds the web process for
// long; the window's width grows in steps while the slices run and ends where one measurement of
// every row would have put it. Once the widest row asks for the card's widest form, no other row
// can change the width, and the rest wait until they matter (the widest row changes or goes, or
// the state).
const widthChanges = rowChangeReader();
const ROW_WIDTHS = new Map();
let widestRow = 0;
let widthsState = null;
let unmeasured = new Map();
// The rows measured in the pass that found them (a list of ordinary length at once), and in each
// pass after it.
const MEASURE_FIRST_ROWS = 500;
const MEASURE_SLICE_ROWS = 250;
// Whether a pass waits for a paint, and whether it goes on measuring the slices of a pass before.
let widthPassPending = false;
let measuringOn = false;
// Moves after each slice, so that the memo of the unwrapped width lets the new widths through.
let measuredSlices = 0;

function widthState(rows) {
  return cardState.widthInputsVersion + '\n' + cardState.teamLayout + '\n' + listFontKey(rows[0]);
}

function currentUnwrappedWidth() {
  return widestRow === 0 ? 0 : widestRow + listGutter;
}

function unwrappedListWidth(container) {
  const rows = commentaryRows(container);
  const changes = widthChanges.take();
  if (rows.length === 0) {
    ROW_WIDTHS.clear();
    unmeasured = new Map();
    widestRow = 0;
    return 0;
  }
  const state = widthState(rows);
  const every = changes.all || state !== widthsState;
  widthsState = state;
  if (every) {
    ROW_WIDTHS.clear();
    unmeasured = new Map();
    widestRow = 0;
  }
  // A row that held the widest width and changed or went makes the widest be looked for again.
  let widestGone = false;
  for (const row of every ? rowsInLayout(container) : changes.rows) {
    const before = ROW_WIDTHS.get(row);
    if (before !== undefined && before >= widestRow) widestGone = true;
    ROW_WIDTHS.delete(row);
    unmeasured.delete(row);
    if (!every && !rowInList(row)) continue;
    const facts = cachedRowFacts(row);
    const held = widthsByFacts.get(facts);
    if (held && held.state === state) {
      ROW_WIDTHS.set(row, held.width);
      widestRow = Math.max(widestRow, held.width);
    } else {
      unmeasured.set(row, facts);
    }
  }
  if (widestGone) {
    widestRow = 0;
    for (const width of ROW_WIDTHS.values()) widestRow = Math.max(widestRow, width);
  }
  if (moreToMeasure() && measureSlice(container, rows, state, measuringOn ? MEASURE_SLICE_ROWS : MEASURE_FIRST_ROWS)
    && moreToMeasure()) {
    measureOn();
  }
  return currentUnwrappedWidth();
}

// Whether rows wait for their width while it can still change the window's.
function moreToMeasure() {
  return unmeasured.size > 0 && !autoWidthAtWidest(currentUnwrappedWidth());
}

// Measures the next slice of at most `most` rows waiting for their width, those that the card has
// let into its layout, in list order. False when it found fewer: the rest wait for the intake, which
// asks again after its slices.
function measureSlice(container, rows, state, most) {
  const slice = [];
  for (const [row, facts] of unmeasured) {
    if (slice.length >= most) break;
    if (!rowInList(row)) unmeasured.delete(row);
    else if (!rowWaiting(row)) slice.push([row, facts]);
  }
  if (slice.length === 0) return false;
  for (const [row] of slice) unmeasured.delete(row);
  measureRows(container, rows, slice, state);
  for (const [row] of slice) widestRow = Math.max(widestRow, ROW_WIDTHS.get(row) || 0);
  return slice.length === most;
}

// The next slice of rows is measured in a pass of its own.
function measureOn() {
  measuredSlices += 1;
  measuringOn = true;
  scheduleWidthPass();
}

whenRowsTaken(() => {
  if (moreToMeasure()) measureOn();
});

// Measures the rows' widths and keeps them with the rows and their facts. Everything is read before
// anything is changed: the room around the rows, and the rows whose text already shows on one
// line, whose width is what they show now. The others are made not to wrap, each row by itself: in
// the card's list (a column of flex items) only those rows are laid out again.
function measureRows(container, rows, batch, state) {
  const shown = rowWaiting(rows[0]) ? batch[0][0] : rows[0];
  listGutter = Math.max(0, container.clientWidth - shown.offsetWidth);
  const keep = (row, facts, width) => {
    widthsByFacts.set(facts, { state, width });
    ROW_WIDTHS.set(row, width);
  };
  const wrapped = [];
  for (const [row, facts] of batch) {
    if (textOnOneLine(row)) keep(row, facts, row.scrollWidth);
    else wrapped.push([row, facts]);
  }
  if (wrapped.length === 0) return;
  ownListWrites(() => withoutWrapping(wrapped.map(([row]) => row), () => {
    for (const [row, facts] of wrapped) keep(row, facts, row.scrollWidth);
  }));
}

// The one range that the measurements select a row's text with. The engine keeps every live range
// up to date with each change of the document until the range is collected, so a range per row
// would make each of the page's own changes of its list cost as much again per measured row; this
// one is collapsed onto the document's start after each use, so that it holds no row either.
let textRange = null;

function textPieces(textEl) {
  textRange ??= document.createRange();
  try {
    textRange.selectNodeContents(textEl);
    return textRange.getClientRects();
  } finally {
    textRange.setStart(document, 0);
    textRange.collapse(true);
  }
}

// True when a row's text element shows its text on one line: no piece of it starts below the
// first. Without a text element the row counts as wrapped (it is measured unwrapped).
function textOnOneLine(row) {
  const textEl = rowTextElement(row);
  if (!textEl) return false;
  const pieces = textPieces(textEl);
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
  const card = ownPart('__iso_card');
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

// The unwrapped width, worked out again only after the list (a new container too), the settings, the
// window's size, the fonts or the layout of team-sensitive mode changed, or a further slice of rows
// is to be measured.
const unwrappedWidthMemo = listMemo();

function autoWidthWanted() {
  return window.__isoAutoWidth !== false && !window.__isoUserW && canCommandWindow();
}

// While the automatic width is off (by the setting, or once the user set the width by hand), the
// widths of the rows measured last are let go, and the list's changes are not kept for them: the
// page may put that list away meanwhile. Switched on again, the widths of every row are read anew,
// most of them from their facts.
function forgetRowWidths() {
  if (ROW_WIDTHS.size === 0 && unmeasured.size === 0) return;
  ROW_WIDTHS.clear();
  unmeasured = new Map();
  widestRow = 0;
  widthChanges.reset();
}

// The automatic width, brought up to date right after the next paint.
export function applyAutoWidth() {
  if (!autoWidthWanted()) {
    forgetRowWidths();
    return;
  }
  scheduleWidthPass();
}

function scheduleWidthPass() {
  if (widthPassPending) return;
  widthPassPending = true;
  afterQuietPaint(widthPass);
}

function widthPass() {
  widthPassPending = false;
  const continuing = measuringOn;
  try {
    guarded(fitWidth);
  } finally {
    if (continuing) measuringOn = widthPassPending;
  }
}

function fitWidth() {
  if (!autoWidthWanted()) {
    forgetRowWidths();
    return;
  }
  const container = commentaryContainer();
  if (!container || !(commentaryList(container) || container).querySelector('li')) return;
  const unwrapped = unwrappedWidthMemo([cardState.widthInputsVersion, cardState.teamLayout, measuredSlices],
    () => unwrappedListWidth(container));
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
  listenOn('window', 'resize', () => {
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
