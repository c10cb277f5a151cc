// A long commentary list taken into the card a slice of rows at a time. Moving a list into the
// card gives its rows the card's style and layout: for a list of thousands of rows that is seconds
// of the web process in one task, which the page's other game windows share. So when the card takes
// in a list of more than 500 rows, the rows wait out of layout (display: none, by a rule of the
// card's own for rows marked as waiting) and are let in 250 at a time, in list order, each slice
// laid out in a task of its own, with the event loop free between slices. Rows the page adds later
// come in at once; once every row is in, the list is laid out as if it had come in whole. The rule
// stays: taking it away would make the engine style the whole document again.
import { ensureStyleElement, guarded, setTextIfChanged } from './page.js';

const ROW_WAIT_ATTRIBUTE = 'data-iso-wait';
// A list of up to this many rows comes in whole; a longer one this many rows a task.
const INTAKE_WHOLE_ROWS = 500;
const INTAKE_SLICE_ROWS = 250;
const WAIT_RULE = '#__iso_card li[' + ROW_WAIT_ATTRIBUTE + ']{display:none !important;}';

// The rows still waiting, in the order they are let in, from `next` on.
let waiting = [];
let next = 0;
let sliceTimer = null;
// Called after each slice with the rows it let in.
const LISTENERS = new Set();

// Holds the rows under `root` back from layout when there are more than a list of ordinary length
// holds; called before the card moves `root` into itself.
export function takeInSlices(root) {
  const rows = root.getElementsByTagName('li');
  if (rows.length <= INTAKE_WHOLE_ROWS) return;
  const style = ensureStyleElement('__iso_intake');
  if (!style) return;
  setTextIfChanged(style, WAIT_RULE);
  for (const row of rows) {
    if (row.hasAttribute(ROW_WAIT_ATTRIBUTE)) continue;
    row.setAttribute(ROW_WAIT_ATTRIBUTE, '');
    waiting.push(row);
  }
  scheduleSlice();
}

// Whether a row is still waiting to be let into the card's layout.
export function rowWaiting(row) {
  return row.hasAttribute(ROW_WAIT_ATTRIBUTE);
}

// `listener(rows)` is called after each slice with the rows it let in.
export function whenRowsTaken(listener) {
  LISTENERS.add(listener);
}

function scheduleSlice() {
  if (sliceTimer === null) sliceTimer = setTimeout(letSliceIn, 0);
}

function letSliceIn() {
  const end = Math.min(waiting.length, next + INTAKE_SLICE_ROWS);
  const taken = waiting.slice(next, end);
  for (const row of taken) row.removeAttribute(ROW_WAIT_ATTRIBUTE);
  next = end;
  if (next < waiting.length) {
    sliceTimer = setTimeout(letSliceIn, 0);
  } else {
    sliceTimer = null;
    waiting = [];
    next = 0;
    // A row that the page copied from a waiting one carries the mark too.
    for (const row of document.querySelectorAll('li[' + ROW_WAIT_ATTRIBUTE + ']')) {
      row.removeAttribute(ROW_WAIT_ATTRIBUTE);
    }
  }
  // The slice's layout in this task rather than in the next paint, which could gather the layout of
  // several slices into one.
  if (document.body) void document.body.offsetHeight;
  for (const listener of LISTENERS) guarded(() => listener(taken));
}
