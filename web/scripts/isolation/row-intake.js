// Long runs of commentary rows taken into the card a slice of rows at a time. Moving a list into the
// card gives its rows the card's style and layout, and the card reads every new row (its event, its
// icon, its width): for thousands of rows that is seconds of the web process in one task, which the
// page's other game windows share. So when the card takes in a list of more than 500 rows, those
// rows wait out of layout (display: none, by a rule of the card's own for rows marked as waiting)
// and are let in 250 at a time, from the end of the list that holds its newest row (as the rows'
// times tell; else from the top), each slice laid out and read in a task of its own, with the event
// loop free between slices: the rows that show come first, and the line limit is set from them at
// once rather than after the last slice, which would lay the whole list out again. When the page
// puts more than 500 new rows into its list at once (a list drawn anew), the first 250 of them in
// the order given (the end of the list that shows) come in at once, so that the list never shows
// empty, and the others in slices. Fewer rows come in at once; once every row is in, the list is
// laid out and read as if it had come in whole. The rule is part of the card's style sheet
// (card-style.js): a rule added or taken away would make the engine style the whole document again.
import { guarded } from './page.js';
import { newestLastByRowTimes } from './row-order.js';

export const ROW_WAIT_ATTRIBUTE = 'data-iso-wait';
// Up to this many rows come in whole; more, this many rows a task.
const INTAKE_WHOLE_ROWS = 500;
const INTAKE_SLICE_ROWS = 250;

// The rows still waiting, in the order they are let in, from `next` on.
let waiting = [];
let next = 0;
const QUEUED = new WeakSet();
let sliceTimer = null;
// Called after each slice with the rows it let in.
const LISTENERS = new Set();

// Holds the rows under `root` back from layout when there are more than a list of ordinary length
// holds; called before the card moves `root` into itself.
export function takeInSlices(root) {
  const rows = [...root.getElementsByTagName('li')];
  if (rows.length <= INTAKE_WHOLE_ROWS) return;
  holdBack(newestLastByRowTimes(rows) ? rows.reverse() : rows);
}

// Rows that the page put into the list in one change, the end of the list that shows first: past
// the first slice of them, held back from layout when there are more than a list of ordinary length
// holds. A row that comes in at once may be a copy that the page made of a waiting row, which
// carries the mark.
export function takeAddedRows(rows) {
  const atOnce = rows.length > INTAKE_WHOLE_ROWS ? INTAKE_SLICE_ROWS : rows.length;
  for (let i = 0; i < atOnce; i += 1) if (rows[i].hasAttribute(ROW_WAIT_ATTRIBUTE)) rows[i].removeAttribute(ROW_WAIT_ATTRIBUTE);
  if (atOnce < rows.length) holdBack(rows.slice(atOnce));
}

// Whether a row is still waiting to be let into the card's layout.
export function rowWaiting(row) {
  return row.hasAttribute(ROW_WAIT_ATTRIBUTE);
}

// Whether rows are waiting to be let in.
export function intakeRunning() {
  return sliceTimer !== null;
}

// `listener(rows)` is called after each slice with the rows it let in.
export function whenRowsTaken(listener) {
  LISTENERS.add(listener);
}

function holdBack(rows) {
  for (const row of rows) if (!QUEUED.has(row)) queue(row);
  if (sliceTimer === null) sliceTimer = setTimeout(letSliceIn, 0);
}

function queue(row) {
  if (!row.hasAttribute(ROW_WAIT_ATTRIBUTE)) row.setAttribute(ROW_WAIT_ATTRIBUTE, '');
  QUEUED.add(row);
  waiting.push(row);
}

// Lets the next slice of rows in. A row that left the document while it waited is let in without
// counting towards the slice: the page drew its list anew again, and only the rows it shows cost
// layout.
function letSliceIn() {
  const taken = [];
  while (next < waiting.length && taken.length < INTAKE_SLICE_ROWS) {
    const row = waiting[next];
    next += 1;
    QUEUED.delete(row);
    row.removeAttribute(ROW_WAIT_ATTRIBUTE);
    if (row.isConnected) taken.push(row);
  }
  if (next < waiting.length) {
    sliceTimer = setTimeout(letSliceIn, 0);
  } else {
    sliceTimer = null;
    waiting = [];
    next = 0;
    // A row that the page copied from a waiting one and put in its list since carries the mark too.
    for (const row of document.querySelectorAll('li[' + ROW_WAIT_ATTRIBUTE + ']')) {
      row.removeAttribute(ROW_WAIT_ATTRIBUTE);
      taken.push(row);
    }
  }
  // The slice's layout in this task rather than in the next paint, which could gather the layout of
  // several slices into one; after the card has read the rows and written into them (their icons,
  // their sides), so that the engine styles and lays out the slice once.
  for (const listener of LISTENERS) guarded(() => listener(taken));
  if (document.body) void document.body.offsetHeight;
}
