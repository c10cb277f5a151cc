// Live statistics counted from the commentary list: a grid of icons with home and away counts in
// place of the page's own statistics cells, shown with the statistics button, and the payload of
// the separate live-statistics window (opened with a right-click on that button).
import { commentSeconds } from '../../lib/commentary-time.mjs';
import {
  STAT_WINDOWS, buildStatsPayload, countedStatOf, statWindowMinutes, statsGridCells, statsShownBySlot,
} from '../../lib/live-stats.mjs';
import { createStatTally } from '../../lib/stat-tally.mjs';
import { cachedRowFacts } from './events.js';
import { newestLast } from './list-order.js';
import {
  byId, createElement, currentGameId, fire, guarded, importantStyle, pageApi, requestRender, saveCache, scoreElement,
  setImportant, slotKey, teamNames, trimmedText,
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

// Whether the grid's cells are the same as those shown, field by field.
function sameCells(shown, cells) {
  return shown.length === cells.length && shown.every((c, i) => c.stat === cells[i].stat && c.icon === cells[i].icon
    && c.iconUrl === cells[i].iconUrl && c.home === cells[i].home && c.away === cells[i].away);
}

export function applyStats() {
  const stats = byId('stats_wrapper');
  if (stats) setImportant(stats, 'display', window.__isoStats === true ? 'flex' : 'none');
  requestRender('card width');
}

function buildLiveStatsPayload() {
  const names = teamNames();
  const windows = currentTally(names).allWindows(newestSeconds());
  return buildStatsPayload({ gameId: currentGameId(), home: names.home, away: names.away, score: trimmedText(scoreElement()),
    icons: window.__eventIcons, windows });
}

function statWindowButton(entry) {
  const button = createElement('button');
  button.type = 'button';
  button.textContent = entry.label;
  button.setAttribute('data-window', String(entry.value));
  button.addEventListener('mousedown', (event) => event.stopPropagation());
  button.addEventListener('click', (event) => {
    event.stopPropagation();
    window.__statWindow = entry.value;
    guarded(applyStatIcons);
  });
  return button;
}

// Each button's style as last written, so that it is written only when the selection changes it
// (a write on every tick made the browser match the buttons' style again each time).
const STAT_BUTTON_STYLES = new WeakMap();

function styleStatWindowButton(button, selected) {
  if (STAT_BUTTON_STYLES.get(button) === selected) return;
  STAT_BUTTON_STYLES.set(button, selected);
  button.style.cssText = importantStyle([
    ['border-radius', '999px'], ['padding', '2px 7px'], ['margin', '0'], ['font-weight', '600'], ['font-size', '11px'],
    ['cursor', 'pointer'], ['line-height', '1.3'],
    ['border', selected ? '1px solid transparent' : '1px solid #2a2a38'],
    ['background', selected ? '#00d4aa40' : '#12121a'], ['color', selected ? '#e8e8ed' : '#9a9aab'],
  ]);
}

function statCountCell(value) {
  const span = createElement('span', null, importantStyle([['color', '#ffffff'], ['font-weight', '700'],
    ['font-size', '12px'], ['min-width', '11px'], ['text-align', 'center'], ['display', 'inline-block']]));
  span.textContent = String(value);
  return span;
}

export function applyStatIcons() {
  const stats = byId('stats_wrapper');
  if (!stats) return;
  for (const cell of stats.querySelectorAll('[data-stat]')) setImportant(cell, 'display', 'none');
  const selected = window.__statWindow === undefined || window.__statWindow === null ? 'all' : window.__statWindow;
  let column = byId('__iso_ourstats');
  if (!column || column.parentElement !== stats) {
    column = column || createElement('div', '__iso_ourstats', importantStyle([['display', 'flex'],
      ['flex-direction', 'column'], ['gap', '6px'], ['width', '100%']]));
    stats.appendChild(column);
  }
  let buttons = byId('__iso_statwin');
  if (!buttons) {
    buttons = createElement('div', '__iso_statwin', importantStyle([['display', 'flex'], ['flex-wrap', 'wrap'], ['gap', '4px']]));
    for (const entry of STAT_WINDOWS) buttons.appendChild(statWindowButton(entry));
    column.appendChild(buttons);
  }
  for (const button of buttons.children) {
    styleStatWindowButton(button, button.getAttribute('data-window') === String(selected));
  }
  let grid = byId('__iso_statgrid');
  if (!grid) {
    grid = createElement('div', '__iso_statgrid', importantStyle([['display', 'flex'], ['flex-wrap', 'wrap'],
      ['gap', '6px 12px']]));
    column.appendChild(grid);
  }
  const names = teamNames();
  const counts = statCountsMemo([selected, names.home, names.away],
    () => currentTally(names).gridCounts(statWindowMinutes(selected), newestSeconds()));
  const cells = statsGridCells(counts, window.__statsHidden || {}, window.__eventIcons);
  if (grid.childElementCount === cells.length && shownStatGrid && shownStatGrid.grid === grid && sameCells(shownStatGrid.cells, cells)) {
    if (window.__statsPoppedOut && pageApi()) fire('update_live_stats_window', { payload: buildLiveStatsPayload() });
    return;
  }
  shownStatGrid = { grid, cells };
  grid.textContent = '';
  for (const cell of cells) {
    const item = createElement('div', null, importantStyle([['display', 'flex'], ['align-items', 'center'], ['gap', '5px']]));
    item.title = cell.stat;
    item.setAttribute('data-iso-stat', cell.stat);
    const icon = createElement('span', null, importantStyle([['display', 'inline-block'], ['width', '15px'], ['height', '15px'],
      ['background-size', 'contain'], ['background-repeat', 'no-repeat'], ['background-position', 'center']]));
    icon.style.setProperty('background-image', cell.iconUrl ? 'url("' + cell.iconUrl + '")' : 'none', 'important');
    item.appendChild(statCountCell(cell.home));
    item.appendChild(icon);
    item.appendChild(statCountCell(cell.away));
    grid.appendChild(item);
  }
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
