// The commentary rows as the card reads them: every row of the list, in list order, kept up to
// date from the list's mutation records rather than read again after each change, and the rows
// that changed since a part of the card last asked (added, rewritten or taken away), so that each
// part reads only those. A page may keep a list of thousands of rows that it changes ten times a
// second; the card's work per change follows what changed, not the list's length. Rows that the
// page adds go to the intake (row-intake.js), and come to the readers when it lets them into the
// card's layout. Which end of the list holds the newest row is list-order.js's to tell.
import { isCardNode } from '../card-nodes.js';
import { leaveOut } from './hidden-parts.js';
import { commentaryContainer, commentaryList, guarded } from './page.js';
import { intakeRunning, rowWaiting, takeAddedRows, whenRowsTaken } from './row-intake.js';
import { rowAround } from './row-order.js';

// Changes of the commentary list: a counter that moves whenever the page or the card adds, removes
// or rewrites rows, their texts or the attributes that what is read from a row depends on (classes,
// inline styles, image addresses: an icon that the page gives another event), so that the work
// over the rows is done again only after such a change. A new container starts a new count. Each
// row also gets a new stamp when something inside it changes, so that what was read from a row is
// read again only from the rows that changed. The card's own writes into the list are left out
// (ownListWrites).
//
// rows: the list's rows in order, or null when they are to be read again from the list (a change
// that the records do not place cheaply: rows added in the middle, a list drawn anew, a list of its
// own inside a row).
// addedAt: the end of the list where the page last put new rows ('first' or 'last'), or null.
let listWatch = { container: null, list: null, observer: null, version: 0, rows: null, addedAt: null };
const ROW_STAMPS = new WeakMap();
let rowStampCount = 0;
// The readers of row changes (rowChangeReader): each holds the rows changed since it last read.
const READERS = new Set();
// A reader that has not read for this many changed rows reads the whole list the next time instead.
const PENDING_LIMIT = 4096;

// A row of the list that waits to come into the card's layout is passed on to the readers when the
// intake lets it in (below), so that a list drawn anew is read a slice at a time too.
function stampRow(row) {
  ROW_STAMPS.set(row, ++rowStampCount);
  if (rowWaiting(row) && listWatch.container && listWatch.container.contains(row)) return;
  noteRow(row);
}

function noteRow(row) {
  for (const reader of READERS) reader.note(row);
}

// The order in which the rows that the page adds go to the intake: the end of the list that shows
// first. The list's order (list-order.js), which reads the rows from here, sets it; list order
// until then.
let showingEndFirst = (rows) => rows;

// `order(rows)` answers the rows new to the list, given in list order, in the order they are to
// come into the card's layout; it may reorder the array it is given.
export function orderAddedRowsBy(order) {
  showingEndFirst = order;
}

// The rows that a slice of the intake let in are new to the readers, and what the list memos hold
// is worked out again. This listener is added before any part of the card adds its own (this module
// is loaded before them), so that the readers know the rows when those run.
whenRowsTaken((rows) => {
  const container = listWatch.container;
  if (!container) return;
  listWatch.version += 1;
  for (const row of rows) if (container.contains(row)) noteRow(row);
});

function allRowsChanged() {
  for (const reader of READERS) reader.reset();
}

// Calls `each` with every row that holds a node, from the innermost out to the list's own row (a
// row of a list inside a row is held by that row too, whose text the change is part of). Only rows
// inside the watched container count.
function rowsHolding(node, each) {
  const container = listWatch.container;
  const start = node.nodeType === Node.ELEMENT_NODE && node.matches('li') ? node : rowAround(node);
  for (let row = start; row && container && container.contains(row); row = rowAround(row)) each(row);
}

// Calls `each` with every row of a node added to or taken from the list: the node itself when it is
// a row, and the rows inside it.
function rowsIn(node, each) {
  if (node.nodeType !== Node.ELEMENT_NODE) return;
  if (node.tagName === 'LI') each(node);
  // A static list, and only for a node that holds a row: a live collection per node would stay
  // registered with the document until collected.
  if (node.querySelector('li')) for (const row of node.querySelectorAll('li')) each(row);
}

// An element that the page puts into the commentary container beside its list, or into the list
// beside its rows, draws nothing and takes no input (hidden-parts.js); a list with rows of its own is
// the page's list drawn anew. Inside a row the page draws what it likes, held in place by the card.
function leaveOutStrays(addedNodes, container) {
  const list = commentaryList(container);
  for (const node of addedNodes) {
    const parent = node.parentNode;
    if (parent === list && node.localName === 'li') continue;
    if (node.nodeType !== Node.ELEMENT_NODE || parent === null || isCardNode(node)) continue;
    if (list && list.contains(node)) {
      if (parent === list) leaveOut(node);
      continue;
    }
    if (!container.contains(node) || node.localName === 'li' || node.querySelector('li') !== null || (list && node.contains(list))) continue;
    leaveOut(node);
  }
}

function noteListChanges(records) {
  if (records.length === 0) return;
  listWatch.version += 1;
  const container = listWatch.container;
  // The nodes put into and taken from the list, and the nodes changed. A page that reverses a list
  // of 20,000 rows makes 40,000 records, all of the one list: each node and target is looked at once.
  const addedNodes = new Set();
  const removedNodes = new Set();
  const targets = new Set();
  for (let k = 0; k < records.length; k += 1) {
    const record = records[k];
    targets.add(record.target);
    if (record.type !== 'childList') continue;
    const putIn = record.addedNodes;
    for (let i = 0; i < putIn.length; i += 1) addedNodes.add(putIn[i]);
    const takenOut = record.removedNodes;
    for (let i = 0; i < takenOut.length; i += 1) removedNodes.add(takenOut[i]);
  }
  if (addedNodes.size > 0) guarded(() => leaveOutStrays(addedNodes, container));
  // A row taken out and put back in the list only moved: what is read from a row does not follow its
  // place, and a change inside it while it was out has a record of its own, which stamps it below
  // (the watch follows a removed node until its records are taken). The rows inside it moved with it
  // and are not looked for. So a page that sorts or reverses its list has its rows read again only
  // for their order.
  const movedRows = new Set();
  const added = new Set();
  const removed = new Set();
  const addRow = (row) => added.add(row);
  const removeRow = (row) => removed.add(row);
  for (const node of addedNodes) {
    if (node.nodeName === 'LI' && removedNodes.has(node) && container.contains(node)) movedRows.add(node);
    else rowsIn(node, addRow);
  }
  // A change that takes more elements out of the list than a reader keeps track of (a list drawn
  // anew) has every reader read the whole list again at once, rather than being told of each row
  // taken away: looking for 20,000 such rows cost tens of milliseconds in the page's own task.
  let takenOut = 0;
  for (const node of removedNodes) if (node.nodeType === Node.ELEMENT_NODE && !movedRows.has(node)) takenOut += 1;
  const drawnAnew = takenOut > PENDING_LIMIT;
  if (drawnAnew) allRowsChanged();
  else for (const node of removedNodes) if (!movedRows.has(node)) rowsIn(node, removeRow);
  // Rows inside a node that moved without being a row themselves moved too.
  const moved = (row) => movedRows.has(row) || (added.has(row) && removed.has(row) && container.contains(row));
  // The rows new to the list, held back from layout when many came at once, before any is stamped;
  // those at the end that shows first (orderAddedRowsBy).
  if (added.size > 0) {
    const fresh = [];
    for (const row of added) if (!removed.has(row) && container.contains(row)) fresh.push(row);
    takeAddedRows(showingEndFirst(fresh));
  }
  for (const target of targets) rowsHolding(target, stampRow);
  if (drawnAnew) {
    // The readers read every row anyway: the new rows only get their stamps, and the list is read again.
    for (const row of added) ROW_STAMPS.set(row, ++rowStampCount);
    listWatch.rows = null;
    return;
  }
  if (added.size === 0 && removed.size === 0 && movedRows.size === 0) return;
  for (const row of added) if (!moved(row)) stampRow(row);
  for (const row of removed) if (!added.has(row)) stampRow(row);
  if (listWatch.rows) listWatch.rows = movedRows.size > 0 ? null : placedRows(listWatch.rows, listWatch.list, added, removed);
}

// The rows after rows were added and taken away, when the change is one the records place without
// reading the list: rows taken from either end, and rows put before the first or after the last
// that are children of the list with no rows inside them. Null for any other change (a row moved,
// rows put in the middle or into another element), after which the list is read again.
function placedRows(rows, list, added, removed) {
  if (!list) return null;
  // A row's own rows are looked for with a static query: a live collection per added row would stay
  // registered with the document until collected.
  for (const row of added) if (removed.has(row) || row.parentElement !== list || row.querySelector('li') !== null) return null;
  let first = 0;
  let last = rows.length;
  while (first < last && removed.has(rows[first])) first += 1;
  while (last > first && removed.has(rows[last - 1])) last -= 1;
  if (first + (rows.length - last) !== removed.size) return null;
  const kept = first === 0 && last === rows.length ? rows : rows.slice(first, last);
  if (added.size === 0) return kept;
  const before = [];
  for (let el = list.firstElementChild; el && added.has(el); el = el.nextElementSibling) before.push(el);
  const after = [];
  if (before.length < added.size) {
    for (let el = list.lastElementChild; el && added.has(el); el = el.previousElementSibling) after.push(el);
    after.reverse();
  }
  if (before.length + after.length !== added.size) return null;
  if (kept.length > 0 && (before.length === 0) !== (after.length === 0)) listWatch.addedAt = before.length > 0 ? 'first' : 'last';
  // The rows put before the first must lie right before it, those after the last right after it.
  if (kept.length === 0) return before.length > 0 && after.length > 0 ? null : before.concat(after);
  if (before.length > 0 && before[before.length - 1].nextElementSibling !== kept[0]) return null;
  if (after.length > 0 && after[0].previousElementSibling !== kept[kept.length - 1]) return null;
  return before.concat(kept, after);
}

// The list's change counter; takes the changes that are waiting first. Watching starts with the
// first call for a container.
export function listVersion(container = commentaryContainer()) {
  if (listWatch.container !== container) {
    if (listWatch.observer) listWatch.observer.disconnect();
    const observer = container ? new MutationObserver(noteListChanges) : null;
    if (observer) {
      observer.observe(container, { childList: true, subtree: true, characterData: true, attributes: true,
        attributeFilter: ['class', 'style', 'src'] });
    }
    listWatch = { container, list: null, observer, version: listWatch.version + 1, rows: null, addedAt: null };
    allRowsChanged();
  } else if (listWatch.observer) {
    noteListChanges(listWatch.observer.takeRecords());
  }
  return listWatch.version;
}

// The list's change counter as it stands, without taking the changes that wait (listVersion does).
export function watchedVersion() {
  return listWatch.version;
}

// The end of the list where the page last put new rows ('first' or 'last'), or null.
export function addedAtEnd() {
  return listWatch.addedAt;
}

// Every row of the list, newest first on a page that writes its newest row on top. The answer is
// shared, so callers do not change it; it is read from the list only when the watch cannot follow
// the change from its records.
export function commentaryRows(container = commentaryContainer()) {
  const list = commentaryList(container) || container;
  if (!list) return [];
  // Changes are watched inside the container only: a list the page keeps beside it is read each time.
  if (!(list === container || container.contains(list))) return Array.from(list.getElementsByTagName('li'));
  listVersion(container);
  if (listWatch.list !== list || !listWatch.rows) {
    if (listWatch.list !== null && listWatch.list !== list) allRowsChanged();
    listWatch.list = list;
    listWatch.rows = Array.from(list.getElementsByTagName('li'));
  }
  return listWatch.rows;
}

// The rows of the list that are in the card's layout: what a reader reads when it reads every row.
// The rows still waiting come to the readers as changes when the intake lets them in.
export function rowsInLayout(container = commentaryContainer()) {
  const rows = commentaryRows(container);
  return intakeRunning() ? rows.filter((row) => !rowWaiting(row)) : rows;
}

// Whether a row is in the list the card reads now.
export function rowInList(row) {
  const list = listWatch.list;
  return list !== null && row.isConnected && list.contains(row);
}

// A reader of the rows that changed: take() answers {all: true} the first time, after the card
// turned to another list and when more rows changed than it is worth keeping track of; otherwise
// {all: false, rows}, the rows added, rewritten or taken away since the last take() (a row taken
// away is no longer rowInList).
export function rowChangeReader() {
  let all = true;
  let pending = new Set();
  const reader = {
    note(row) {
      if (all) return;
      pending.add(row);
      if (pending.size > PENDING_LIMIT) reader.reset();
    },
    reset() {
      all = true;
      pending = new Set();
    },
    take() {
      // The list is looked up first: a list that the page replaced makes every row count as changed.
      commentaryRows();
      const answer = all ? { all: true, rows: null } : { all: false, rows: pending };
      all = false;
      pending = new Set();
      return answer;
    },
  };
  READERS.add(reader);
  return reader;
}

// Changes that the card itself makes inside the list (its icons, the rows' sides and cut texts in
// team-sensitive mode, a measurement) leave what was read from the rows as it was: the changes the
// page made before are taken first, those of `write` are dropped, so that they do not make rows be
// read again.
export function ownListWrites(write) {
  listVersion();
  try {
    write();
  } finally {
    if (listWatch.observer) listWatch.observer.takeRecords();
  }
}

// The row's stamp: it moves whenever something inside the row changes.
export function rowStamp(row) {
  return ROW_STAMPS.get(row) || 0;
}

// A value read from one row, kept until something inside the row changes. Fresh only after
// listVersion() has taken the list's pending changes (the list memos below do that first).
export function rowMemo() {
  const held = new WeakMap();
  return (row, compute) => {
    const stamp = rowStamp(row);
    const kept = held.get(row);
    if (kept && kept.stamp === stamp) return kept.value;
    const value = compute();
    held.set(row, { stamp, value });
    return value;
  };
}

// A value computed from the commentary list, kept until the list or one of the other inputs
// (compared by identity) changes.
export function listMemo() {
  let held = null;
  return (inputs, compute) => {
    const key = [listVersion(), ...inputs];
    if (held && held.key.length === key.length && held.key.every((v, i) => v === key[i])) return held.value;
    const value = compute();
    held = { key, value };
    return value;
  };
}
