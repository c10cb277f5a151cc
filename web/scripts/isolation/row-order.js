// Where rows stand among the commentary rows, read from the rows themselves: which end of a run of
// rows holds the newest as their times tell, and the row that holds a row (a page may put a list
// inside a row, whose rows are part of that row's text).
import { newestLastByTimes } from '../../lib/commentary-time.mjs';
import { rowTimeElement, trimmedText } from './page.js';

// True when the rows' times tell that the newest row is the last, false when it is the first, null
// when they do not tell (newestLastByTimes).
export function newestLastByRowTimes(rows) {
  return newestLastByTimes(rows.length, (i) => trimmedText(rowTimeElement(rows[i])));
}

// The row that holds a node, not the node itself, or null.
export function rowAround(node) {
  const parent = node.parentElement;
  return parent ? parent.closest('li') : null;
}

// The list's own row that is or holds `row`: the outermost row between it and the list.
export function ownRowOf(row, list) {
  let own = row;
  for (let outer = rowAround(row); outer && list.contains(outer); outer = rowAround(outer)) own = outer;
  return own;
}
