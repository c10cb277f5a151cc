// Window sizes asked for by the card: the height fitted to the card, the width widened for long
// comments (given up once the user changes the width by hand), and the height lent to the
// settings popover while it is open.

let popoverRestoreHeight = null;

// The comment list's unwrapped width: the widest row while nothing wraps. A row's width is decided
// by what it shows (its elements, their classes and texts, its own inline style) and by the
// fonts the list is drawn in, so widths are kept by that content: a row is measured only when no
// row with the same content has been measured under the same fonts, also when the page draws its
// whole list again as new elements. Each row element also keeps its width until its texts or
// nodes change, so that a list left in place is not read again at all. The window's size, the
// fonts loading and the settings measure every row again. Making the whole list not wrap lays
// out every row twice, which with hundreds of rows was most of a tick's work.
let widthInputsVersion = 0;
let rowWidths = new WeakMap();
// Widths by row content, under the fonts named by widthsFont; emptied when it grows past the limit.
let widthsByContent = new Map();
let widthsFont = '';
const WIDTHS_BY_CONTENT_LIMIT = 5000;
// The container's own room around its rows (its padding, the list's indent), read when rows are
// measured.
let listGutter = 0;
let rowWidthWatch = { container: null, observer: null, inputs: -1 };

function widthInputsChanged() {
  widthInputsVersion += 1;
}

// The rows whose texts or nodes the page or the card changed since the last look.
function changedRows(records, dirty) {
  for (const record of records) {
    const node = record.target.nodeType === Node.ELEMENT_NODE ? record.target : record.target.parentElement;
    const row = node ? node.closest('li') : null;
    if (row) dirty.add(row);
  }
}

function watchRowWidths(container) {
  if (rowWidthWatch.container === container && rowWidthWatch.inputs === widthInputsVersion) {
    const dirty = new Set();
    changedRows(rowWidthWatch.observer.takeRecords(), dirty);
    for (const row of dirty) rowWidths.delete(row);
    return;
  }
  if (rowWidthWatch.observer) rowWidthWatch.observer.disconnect();
  rowWidths = new WeakMap();
  if (rowWidthWatch.inputs !== widthInputsVersion) widthsByContent = new Map();
  const observer = new MutationObserver((records) => {
    const dirty = new Set();
    changedRows(records, dirty);
    for (const row of dirty) rowWidths.delete(row);
  });
  observer.observe(container, { childList: true, subtree: true, characterData: true });
  rowWidthWatch = { container, observer, inputs: widthInputsVersion };
}

// What decides a row's unwrapped width besides the fonts: the row's inline style (the paddings of
// team-sensitive mode) and classes, the tag and classes of each element in it, and its text.
function rowWidthKey(row) {
  let key = (row.getAttribute('style') || '') + '\u0001' + row.className;
  for (let el = row.firstElementChild; el; el = el.nextElementSibling) {
    key += '\u0002' + el.tagName + '.' + el.className + '.' + el.childElementCount;
  }
  return key + '\u0003' + row.textContent;
}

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

function unwrappedListWidth(container) {
  watchRowWidths(container);
  const rows = commentaryRows(container);
  if (rows.length === 0) return 0;
  const font = listFontKey(rows[0]);
  if (font !== widthsFont) {
    widthsByContent = new Map();
    widthsFont = font;
  }
  const unmeasured = [];
  for (const row of rows) {
    if (rowWidths.has(row)) continue;
    const key = rowWidthKey(row);
    const known = widthsByContent.get(key);
    if (known === undefined) unmeasured.push([row, key]);
    else rowWidths.set(row, known);
  }
  if (unmeasured.length > 0) {
    if (widthsByContent.size + unmeasured.length > WIDTHS_BY_CONTENT_LIMIT) widthsByContent = new Map();
    // Many rows at once: the whole list in one layout; a few: only those rows.
    const targets = unmeasured.length > rows.length / 4 ? [container] : unmeasured.map(([row]) => row);
    withoutWrapping(targets, () => {
      for (const [row, key] of unmeasured) {
        const width = row.scrollWidth;
        rowWidths.set(row, width);
        widthsByContent.set(key, width);
      }
      listGutter = Math.max(0, container.clientWidth - rows[0].offsetWidth);
    });
  }
  let widest = 0;
  for (const row of rows) widest = Math.max(widest, rowWidths.get(row) || 0);
  return widest === 0 ? 0 : widest + listGutter;
}

function setWindowSize(width, height) {
  fire('set_overlay_window_size', { label: windowLabel(), width, height });
}

function applyAutoHeight() {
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

function applyAutoWidth() {
  if (window.__isoAutoWidth === false || window.__isoUserW || !canCommandWindow()) return;
  const container = commentaryContainer();
  if (!container || !(commentaryList(container) || container).querySelector('li')) return;
  const unwrapped = unwrappedListWidth(container);
  const target = autoWidthTarget(unwrapped, window.innerWidth);
  if (target === null || !(window.innerHeight > 0)) return;
  window.__isoOwnW = target;
  window.__isoOwnT = Date.now();
  setWindowSize(target, window.innerHeight);
}

// A width change that the card did not ask for is the user's: the automatic width stops until
// the setting is switched on again.
function watchHandResize() {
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
function growForPop(pop) {
  if (!canCommandWindow()) return;
  const need = popoverWindowHeight({ popoverHeight: pop.scrollHeight, innerHeight: window.innerHeight,
    availableHeight: window.screen ? window.screen.availHeight : 0 });
  if (need === null) return;
  popoverRestoreHeight = window.innerHeight;
  setWindowSize(windowWidthOrDefault(window.innerWidth), need);
}

// Gives the borrowed height back and fits the card at once.
function shrinkAfterPop() {
  const restore = popoverRestoreHeight;
  popoverRestoreHeight = null;
  if (restore !== null && canCommandWindow()) setWindowSize(windowWidthOrDefault(window.innerWidth), restore);
  applyAutoHeight();
}
