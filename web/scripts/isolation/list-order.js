// The order of the commentary list that the card reads: which end holds its newest row, and that
// row. The rows come from the list watch (rows.js), which hands the rows that the page adds to the
// intake from the end this module last found newest.
import { commentaryContainer, commentaryList } from './page.js';
import { newestLastByRowTimes, ownRowOf } from './row-order.js';
import { addedAtEnd, commentaryRows, orderAddedRowsBy, watchedVersion } from './rows.js';

// Which end of the list holds its newest row: the rows' times decide (newestLastByRowTimes); where
// they do not tell, the end where the page last put new rows; else the top. Read again after each
// change of the list.
let heldOrder = { rows: null, version: -1, last: false };

// Rows new to the list come into the card's layout newest first, by the order as it was last read
// (before the change that brought them).
orderAddedRowsBy((rows) => (heldOrder.last ? rows.reverse() : rows));

// True when the list keeps its newest row last (oldest first).
export function newestLast(container = commentaryContainer()) {
  const rows = commentaryRows(container);
  const version = watchedVersion();
  if (heldOrder.rows === rows && heldOrder.version === version) return heldOrder.last;
  const byTimes = newestLastByRowTimes(rows);
  const last = byTimes === null ? addedAtEnd() === 'last' : byTimes;
  heldOrder = { rows, version, last };
  return last;
}

// The list's newest row, or null for an empty list: the first row, or on a list kept newest last
// the last of the list's own rows (not a row of a list inside it).
export function newestRow(container = commentaryContainer()) {
  const rows = commentaryRows(container);
  if (rows.length === 0) return null;
  if (!newestLast(container)) return rows[0];
  return ownRowOf(rows[rows.length - 1], commentaryList(container) || container);
}
