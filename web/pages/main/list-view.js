// The games and favourites lists as drawn lists: only the rows in view (plus
// a margin) exist in the page; the space of the others is kept as padding, so
// the scroll bar and the scroll position behave as for the whole list.
// Rows are kept while they stay in view and are updated in place. Changes
// that arrive from polls and the feed are drawn together in the next
// animation frame; a user's action is drawn at once. Each drawing first reads
// what it needs of the layout (scroll position, view height, the heights of
// the rows drawn last time) and only then writes.
import { flagImageCandidates } from '../../lib/flags.mjs';
import { hasRowOdd, hasScoreValue } from '../../lib/game-rows.mjs';
import { itemHeight, listWindow } from '../../lib/list-window.mjs';
import { groupGamesByLeague } from '../../lib/ordering.mjs';
import { tickerClockText } from '../../lib/panel-clock.mjs';
import { gamesCountText } from '../../lib/texts.mjs';
import { fillFolderHead, fillGameRow, newFolderHead, newGameRow, putText } from './game-row.js';
import { byId, el, page, svgIcon } from './state.js';

const LIST_VIEW_ICON = ['M3 4h10', 'M3 8h10', 'M3 12h10'];
const FOLDER_VIEW_ICON = ['M2 4.5h4l1.5 1.5H14v6.5H2z'];
// What a click on a row does, handed over by setupListViews.
let rowActions = { openGame: () => {}, toggleFavorite: () => {} };

// The icon of a list's view toggle: flat or in folders.
export function setViewIcon(button, folders) {
  button.replaceChildren(svgIcon('icon', '0 0 16 16', folders ? FOLDER_VIEW_ICON : LIST_VIEW_ICON));
}

const LIST_MARGIN_PX = 400;
const ROW_HEIGHT_GUESS = 50;

// container -> view
const listViews = new Map();
let listFrame = null;
let listFrameAll = false;

export function listViewOf(container) {
  let view = listViews.get(container);
  if (view === undefined) {
    view = {
      container,
      panel: container.closest('.panel'),
      // what the list shows: {message} or {items}; items are {key, shape, kind: 'row'|'head', ...}
      content: { message: '' },
      source: null,
      seen: { viewTop: 0, viewHeight: 800 },
      summary: null,
      summaryDue: null,
      clockAt: 0,
      dirty: false,
      drawnMessage: null,
      rows: new Map(), // item key -> row, for the rows drawn now
      heads: new Map(), // league -> folder head drawn now
      bodies: new Map(), // league -> folder body element
      measured: new Map(), // item key -> {shape, height}
      byShape: new Map(), // shape -> height
    };
    container.addEventListener('click', (event) => onListClick(view, event));
    listViews.set(container, view);
  }
  return view;
}

// A list shows these games (flat or in league folders; `collapsed`: the
// leagues whose folders are closed); `now` draws it at once, else in the next
// frame. The ticking clocks count from now.
export function setListGames(view, games, inFolders, collapsed, now) {
  view.source = { games, inFolders, collapsed };
  view.clockAt = Date.now();
  setListContent(view, { items: gameListItems(games, inFolders, collapsed) }, now);
}

// A list shows a message instead of rows; drawn at once unless `now` is false.
export function setListMessage(view, text, now = true) {
  view.source = null;
  setListContent(view, { message: text }, now);
}

// A click on a folder head opens or closes the folder; the user's choice
// stays while polls rebuild the list.
function toggleListFolder(view, league) {
  if (!view.source) return;
  const { games, inFolders, collapsed } = view.source;
  if (collapsed.has(league)) collapsed.delete(league);
  else collapsed.add(league);
  setListContent(view, { items: gameListItems(games, inFolders, collapsed) }, true);
}

// Row heights depend on what is shown (hiding the odds): every list works
// its items out again.
export function reshapeLists() {
  for (const view of listViews.values()) {
    if (!view.source) continue;
    const { games, inFolders, collapsed } = view.source;
    setListContent(view, { items: gameListItems(games, inFolders, collapsed) }, true);
  }
}

// Sets what a list shows; `now` draws it at once, else in the next frame.
function setListContent(view, content, now) {
  view.content = content;
  // the heights of games that have left the list are forgotten, now and then
  if (content.items !== undefined && view.measured.size > 2 * content.items.length + 500) {
    const keep = new Set(content.items.map((item) => item.key));
    for (const key of view.measured.keys()) if (!keep.has(key)) view.measured.delete(key);
  }
  view.dirty = true;
  if (now) drawListsNow();
  else requestListFrame();
}

// `all`: every shown list is drawn again (after a scroll or a resize), not only the changed ones.
function requestListFrame(all = false) {
  listFrameAll = listFrameAll || all;
  if (listFrame === null) listFrame = requestAnimationFrame(drawListsInFrame);
}

function drawListsInFrame() {
  const all = listFrameAll;
  listFrame = null;
  listFrameAll = false;
  drawLists(all);
}

// Draws the changed lists at once (`all`: every shown list).
export function drawListsNow(all = false) {
  all = all || listFrameAll;
  if (listFrame !== null) {
    cancelAnimationFrame(listFrame);
    listFrame = null;
  }
  listFrameAll = false;
  drawLists(all);
}

// Draws every list that has changed (`all`: also every shown list that has
// not, as after a scroll or a resize). Reads first, then writes. A list in a
// hidden tab has no layout: it is drawn where it was last seen, and drawn
// again when its tab is shown.
function drawLists(all) {
  const scroller = byId('panels');
  const views = [];
  for (const view of listViews.values()) {
    if (view.dirty || (all && !view.panel.hidden)) views.push(view);
  }
  if (views.length === 0) return;
  let viewHeight = null;
  let scrollerTop = 0;
  for (const view of views) {
    if (view.content.items === undefined || view.panel.hidden) continue;
    if (viewHeight === null) {
      viewHeight = scroller.clientHeight;
      scrollerTop = scroller.getBoundingClientRect().top;
    }
    measureDrawnItems(view);
    // where the view's top is, below the list's top
    view.seen = { viewTop: scrollerTop - view.container.getBoundingClientRect().top, viewHeight };
  }
  const again = [];
  for (const view of views) {
    view.dirty = false;
    if (view.summaryDue !== null) {
      if (view.summary) view.summary.textContent = view.summaryDue;
      view.summaryDue = null;
    }
    if (view.content.items === undefined) drawMessage(view);
    else if (drawItems(view, view.seen.viewTop, view.seen.viewHeight) && !view.panel.hidden) again.push(view);
  }
  // rows drawn for the first time are measured in the next frame
  if (again.length > 0) {
    for (const view of again) view.dirty = true;
    requestListFrame();
  }
}

// The heights of the items drawn last time, as the layout has them now.
function measureDrawnItems(view) {
  const note = (key, shape, node) => {
    const height = node.getBoundingClientRect().height;
    if (height <= 0) return;
    view.measured.set(key, { shape, height });
    view.byShape.set(shape, height);
  };
  for (const [key, row] of view.rows) note(key, row.shape, row.el);
  for (const head of view.heads.values()) note(head.key, head.shape, head.el);
}

function drawMessage(view) {
  const text = view.content.message;
  view.rows.clear();
  view.heads.clear();
  if (view.drawnMessage === text) return;
  view.drawnMessage = text;
  view.container.style.paddingTop = '';
  view.container.style.paddingBottom = '';
  view.container.replaceChildren(el('div', { className: 'message', text }));
}

// Draws the items in view; answers true when an item was counted with a
// height it has not been measured at (the drawing is repeated once it has).
function drawItems(view, viewTop, viewHeight) {
  const { items } = view.content;
  const heights = new Array(items.length);
  for (let i = 0; i < items.length; i++) {
    const item = items[i];
    heights[i] = itemHeight(item.key, item.shape, view.measured, view.byShape, ROW_HEIGHT_GUESS);
  }
  const win = listWindow(heights, { viewTop, viewHeight, margin: LIST_MARGIN_PX });
  const favourites = new Set(page.favoriteGames);
  const context = page.selectedTimezone + '|' + page.appLanguage;
  const now = Date.now();
  const rows = new Map();
  const heads = new Map();
  const top = [];
  let unmeasured = false;
  let body = null;
  const closeBody = () => {
    if (body !== null) setChildren(body.el, body.children);
    body = null;
  };
  const openBody = (league, open) => {
    closeBody();
    let node = view.bodies.get(league);
    if (node === undefined) {
      node = el('div', { className: 'folder-body' });
      view.bodies.set(league, node);
    }
    node.hidden = !open;
    body = { league, el: node, children: [] };
    top.push(node);
  };
  for (let i = win.first; i < win.end; i++) {
    const item = items[i];
    const known = view.measured.get(item.key);
    if (known === undefined || known.shape !== item.shape) unmeasured = true;
    if (item.kind === 'head') {
      let head = view.heads.get(item.league);
      if (head === undefined || head.flag !== item.flag) head = newFolderHead(item.league, item.flag);
      head.key = item.key;
      head.shape = item.shape;
      fillFolderHead(head, item.open, item.countText);
      heads.set(item.league, head);
      closeBody();
      top.push(head.el);
      openBody(item.league, item.open);
      continue;
    }
    let row = view.rows.get(item.key);
    if (row === undefined || row.inFolder !== item.inFolder) row = newGameRow(item.inFolder);
    row.shape = item.shape;
    fillGameRow(row, item.game, favourites.has(item.game.id), context, view.clockAt, now);
    rows.set(item.key, row);
    if (item.inFolder) {
      if (body === null || body.league !== item.league) openBody(item.league, true);
      body.children.push(row.el);
    } else {
      top.push(row.el);
    }
  }
  closeBody();
  view.rows = rows;
  view.heads = heads;
  if (view.drawnMessage !== null) {
    view.drawnMessage = null;
    view.container.replaceChildren();
  }
  view.container.style.paddingTop = win.before + 'px';
  view.container.style.paddingBottom = win.after + 'px';
  setChildren(view.container, top);
  return unmeasured;
}

// Puts `children` into `parent` in order, touching the parent only when they differ.
function setChildren(parent, children) {
  const current = parent.children;
  let same = current.length === children.length;
  for (let i = 0; same && i < children.length; i++) same = current[i] === children[i];
  if (!same) parent.replaceChildren(...children);
}

// Clicks in a list: a folder head opens or closes its folder, a star
// toggles the favourite, anywhere else on a row opens the game.
function onListClick(view, event) {
  const target = event.target instanceof Element ? event.target : null;
  if (target === null) return;
  const headEl = target.closest('.folder-head');
  if (headEl !== null && headEl.__folderHead) {
    toggleListFolder(view, headEl.__folderHead.league);
    return;
  }
  const rowEl = target.closest('.row');
  const row = rowEl === null ? undefined : rowEl.__gameRow;
  if (row === undefined || row.game === null) return;
  if (target.closest('.star')) {
    event.stopPropagation();
    rowActions.toggleFavorite(row.game);
    return;
  }
  rowActions.openGame(row.game);
}

// The items of a game list, flat or in league folders (the rows of a closed
// folder left out). A row's shape names what decides its height.
function gameListItems(games, inFolders, collapsed) {
  const oddsShown = !document.body.classList.contains('hide-odds');
  const shapeOf = (game, inFolder) => {
    const odds = oddsShown && (hasRowOdd(game.o_h) || hasRowOdd(game.o_d) || hasRowOdd(game.o_a));
    const ht = hasScoreValue(game.ht_score_home) && hasScoreValue(game.ht_score_away);
    const flag = !inFolder && hasFlagImage(game.flag);
    return (inFolder ? 'f' : 'r') + (odds ? 'o' : '') + (ht ? 'h' : '') + (flag ? 'i' : '');
  };
  const items = [];
  if (!inFolders) {
    for (const game of games) items.push({ kind: 'row', key: String(game.id), shape: shapeOf(game, false), game, inFolder: false });
    return items;
  }
  for (const group of groupGamesByLeague(games)) {
    const open = !collapsed.has(group.league);
    items.push({
      kind: 'head', key: 'league:' + group.league, shape: 'head', league: group.league, flag: group.games[0].flag, open,
      countText: '(' + gamesCountText(group.games.length, page.appLanguage) + ')',
    });
    if (!open) continue;
    for (const game of group.games) {
      items.push({ kind: 'row', key: String(game.id), shape: shapeOf(game, true), game, inFolder: true, league: group.league });
    }
  }
  return items;
}

// Whether a flag text has an image (else the cell shows "—"), by flag text.
const flagImageKnown = new Map();
function hasFlagImage(flag) {
  let known = flagImageKnown.get(flag);
  if (known === undefined) {
    known = flagImageCandidates(flag).length > 0;
    if (flagImageKnown.size >= 1000) flagImageKnown.clear();
    flagImageKnown.set(flag, known);
  }
  return known;
}

// Ticking clocks of the rows drawn now advance from their readings.
export function tickDrawnClocks() {
  const now = Date.now();
  for (const view of listViews.values()) {
    for (const row of view.rows.values()) {
      if (row.tick !== null) putText(row.clock, tickerClockText(row.tick, view.clockAt, now), false);
    }
  }
}

// `actions`: openGame(game) and toggleFavorite(game), what a click on a row does.
export function setupListViews(actions) {
  rowActions = actions;
  const redraw = () => requestListFrame(true);
  byId('panels').addEventListener('scroll', redraw, { passive: true });
  // a new size or zoom: more or fewer rows fit, and the drawn ones are measured again
  window.addEventListener('resize', redraw);
}
