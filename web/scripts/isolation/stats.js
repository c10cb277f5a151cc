// Live statistics counted from the commentary list: a grid of icons with home and away counts in
// place of the page's own statistics cells, shown with the statistics button, and the payload of
// the separate live-statistics window (opened with a right-click on that button).
import { commentSeconds } from '../../lib/commentary-time.mjs';
import {
  STAT_WINDOWS, buildStatsPayload, countedStatOf, statWindowMinutes, statsGridCells, statsShownBySlot,
} from '../../lib/live-stats.mjs';
import { createStatTally } from '../../lib/stat-tally.mjs';
import { ownPart, ownPartOrNew } from '../card-nodes.js';
import { CARD_SWITCHES } from './card-style.js';
import { cachedRowFacts } from './row-facts.js';
import { answerOn } from './hand.js';
import { newestLast } from './list-order.js';
import {
  cardPart, createElement, currentGameId, fire, guarded, importantStyle, pageApi, requestRender, saveCache,
  scoreElement, setSwitch, setTextIfChanged, slotKey, teamNames, trimmedText,
} from './page.js';
import { commentaryRows, listMemo, rowChangeReader, rowInList, rowsInLayout } from './rows.js';
import { applyAutoHeight } from './window-size.js';

const statCountsMemo = listMemo();
// What the grid shows now, so that it is built again only when that changes.
let shownStatGrid = null;

// Whether and for whom a row counts, kept with the row's facts for the team names it was found
// with.
const COUNTED_BY_FACTS = new WeakMap();

function keptCountedStat(facts, home, away) {
  const held = COUNTED_BY_FACTS.get(facts);
  if (held && held.home === home && held.away === away) return held.counted;
  const counted = countedStatOf(facts, home, away);
  COUNTED_BY_FACTS.set(facts, { home, away, counted });
  return counted;
}

// The statistics of every row of the list as running totals: each change of the list changes
// them by the rows it added, rewrote or took away; new team names count every row again.
const tally = createStatTally();
const tallyChanges = rowChangeReader();
let tallyNames = null;

function tallyEntryOf(row, names) {
  const facts = cachedRowFacts(row);
  const counted = keptCountedStat(facts, names.home, names.away);
  return counted ? { stat: counted.stat, side: counted.side, seconds: commentSeconds(facts.time) } : null;
}

function currentTally(names) {
  const changes = tallyChanges.take();
  const namesKey = names.home + '\n' + names.away;
  if (changes.all || tallyNames !== namesKey) {
    tallyNames = namesKey;
    tally.clear();
    for (const row of rowsInLayout()) tally.set(row, tallyEntryOf(row, names));
  } else {
    for (const row of changes.rows) {
      if (rowInList(row)) tally.set(row, tallyEntryOf(row, names));
      else tally.remove(row);
    }
  }
  return tally;
}

// The time of the newest row that has one, or null: rows are looked at from the list's newest end.
function newestSeconds() {
  const rows = commentaryRows();
  const last = newestLast();
  for (let i = 0; i < rows.length; i++) {
    const seconds = commentSeconds(cachedRowFacts(rows[last ? rows.length - 1 - i : i]).time);
    if (seconds !== null) return seconds;
  }
  return null;
}

// Whether the grid shows the same statistics with the same icons as `cells`, whatever their counts.
function sameStats(shown, grid, cells) {
  return shown !== null && shown.grid === grid && grid.childElementCount === cells.length
    && shown.cells.length === cells.length
    && shown.cells.every((c, i) => c.stat === cells[i].stat && c.icon === cells[i].icon && c.iconUrl === cells[i].iconUrl);
}

// The statistics shown or hidden, by the card's rules as its root's attribute switches them.
export function applyStats() {
  const card = ownPart('__iso_card');
  if (card) setSwitch(card, CARD_SWITCHES.stats, window.__isoStats === true);
  requestRender('card width');
}

function buildLiveStatsPayload() {
  const names = teamNames();
  const windows = currentTally(names).allWindows(newestSeconds());
  return buildStatsPayload({ gameId: currentGameId(), home: names.home, away: names.away, score: trimmedText(scoreElement()),
    icons: window.__eventIcons, windows });
}

// A button of a time window of the statistics; its look is the card's style sheet's.
function statWindowButton(entry) {
  const button = createElement('button');
  button.type = 'button';
  button.textContent = entry.label;
  button.setAttribute('data-window', String(entry.value));
  answerOn(button, 'click', () => {
    window.__statWindow = entry.value;
    guarded(applyStatIcons);
  });
  return button;
}

function statCountCell(value) {
  const span = createElement('span', importantStyle([['color', '#ffffff'], ['font-weight', '700'],
    ['font-size', '12px'], ['min-width', '11px'], ['text-align', 'center'], ['display', 'inline-block']]));
  span.textContent = String(value);
  return span;
}

export function applyStatIcons() {
  const stats = cardPart(['#stats_wrapper']);
  if (!stats) return;
  const selected = window.__statWindow === undefined || window.__statWindow === null ? 'all' : window.__statWindow;
  const column = ownPartOrNew('__iso_ourstats', 'div', (made) => {
    made.style.cssText = importantStyle([['display', 'flex'], ['flex-direction', 'column'], ['gap', '6px'], ['width', '100%']]);
  });
  if (column.parentElement !== stats) stats.appendChild(column);
  const buttons = ownPartOrNew('__iso_statwin', 'div', (made) => {
    made.style.cssText = importantStyle([['display', 'flex'], ['flex-wrap', 'wrap'], ['gap', '4px']]);
    for (const entry of STAT_WINDOWS) made.appendChild(statWindowButton(entry));
  });
  if (buttons.parentElement !== column) column.appendChild(buttons);
  for (const button of buttons.children) {
    setSwitch(button, 'data-selected', button.getAttribute('data-window') === String(selected));
  }
  const grid = ownPartOrNew('__iso_statgrid', 'div', (made) => {
    made.style.cssText = importantStyle([['display', 'flex'], ['flex-wrap', 'wrap'], ['gap', '6px 12px']]);
  });
  if (grid.parentElement !== column) column.appendChild(grid);
  const names = teamNames();
  const counts = statCountsMemo([selected, names.home, names.away],
    () => currentTally(names).gridCounts(statWindowMinutes(selected), newestSeconds()));
  const cells = statsGridCells(counts, window.__statsHidden || {}, window.__eventIcons);
  if (sameStats(shownStatGrid, grid, cells)) {
    // Only counts changed, if anything: their texts change, and the engine styles no new elements.
    cells.forEach((cell, i) => {
      const [home, , away] = grid.children[i].children;
      setTextIfChanged(home, String(cell.home));
      setTextIfChanged(away, String(cell.away));
    });
  } else {
    grid.textContent = '';
    for (const cell of cells) {
      const item = createElement('div', importantStyle([['display', 'flex'], ['align-items', 'center'], ['gap', '5px']]));
      item.title = cell.stat;
      item.setAttribute('data-iso-stat', cell.stat);
      const icon = createElement('span', importantStyle([['display', 'inline-block'], ['width', '15px'], ['height', '15px'],
        ['background-size', 'contain'], ['background-repeat', 'no-repeat'], ['background-position', 'center']]));
      icon.style.setProperty('background-image', cell.iconUrl ? 'url("' + cell.iconUrl + '")' : 'none', 'important');
      item.appendChild(statCountCell(cell.home));
      item.appendChild(icon);
      item.appendChild(statCountCell(cell.away));
      grid.appendChild(item);
    }
  }
  shownStatGrid = { grid, cells };
  if (window.__statsPoppedOut && pageApi()) fire('update_live_stats_window', { payload: buildLiveStatsPayload() });
}

// The statistics button: shown or hidden, stored for this window's slot, and the height fitted.
export function toggleStats() {
  window.__isoStats = !(window.__isoStats === true);
  guarded(applyStats);
  const slot = slotKey();
  if (slot !== null) saveCache('commentary_show_stats_by_slot', statsShownBySlot(slot, window.__isoStats));
  guarded(applyAutoHeight);
}

// The stored state of this slot: applied, not written back.
export function loadStats(shown) {
  window.__isoStats = shown === true;
  applyStats();
}

export function openStatsWindow() {
  if (!pageApi()) return;
  window.__statsPoppedOut = true;
  fire('open_live_stats_window', { payload: buildLiveStatsPayload() });
}
