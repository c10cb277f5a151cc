// The live-statistics window: the counts of one game's events per side for the last 5, 10, 15 and
// 30 minutes and the whole match, as the game window last sent them. Every text from the payload
// is set as text, never as markup.
import { logFailure } from '../../lib/diagnostics.mjs';
import {
  STATS_WAITING_TEXT, STAT_WINDOWS, statsHeader, statsPanelRows, statsPayloadReady, statsSubLine,
} from '../../lib/live-stats.mjs';
import { writeTextIfChanged } from '../../lib/quiet-writes.mjs';

let statsData = null;
let selectedWindow = 'all';

function element(tag, className, text) {
  const el = document.createElement(tag);
  if (className) el.className = className;
  if (text !== undefined) el.textContent = text;
  return el;
}

function waitingLine() {
  return element('div', 'waiting', STATS_WAITING_TEXT);
}

// The parts of the drawn panel, built once and then updated in place: a redraw
// on every payload writes only what changed, and the window buttons stay the
// same nodes, so that a click on one is never lost to a redraw between press
// and release.
let drawn = null;

function buildPanel() {
  const header = element('div', 'header');
  const home = element('span', 'home');
  const score = element('span', 'score');
  const away = element('span', 'away');
  header.append(home, score, away);
  const bar = element('div', 'windows');
  const buttons = STAT_WINDOWS.map((entry) => {
    const value = String(entry.value);
    const button = element('button', '', entry.label);
    button.type = 'button';
    button.dataset.window = value;
    button.addEventListener('click', () => {
      selectedWindow = value;
      drawStats();
    });
    bar.appendChild(button);
    return button;
  });
  return { header, home, score, away, subline: element('div', 'subline'), bar, buttons, rows: element('div', 'rows') };
}

function buildStatRow() {
  const item = element('div', 'row');
  const icon = element('span', 'icon');
  const text = element('span', 'text');
  const label = element('div', 'label');
  label.append(icon, text);
  const homeBar = element('div', 'home');
  const awayBar = element('div', 'away');
  const bar = element('div', 'bar');
  bar.append(homeBar, awayBar);
  const home = element('span', 'count home');
  const away = element('span', 'count away');
  item.append(home, label, away, bar);
  return { item, icon, text, homeBar, awayBar, home, away, shown: Object.create(null) };
}

// Writes a style property of a row's part unless it was last written with the same value.
function rowStyle(row, part, property, value) {
  const memo = part + '.' + property;
  if (row.shown[memo] === value) return;
  row.shown[memo] = value;
  row[part].style[property] = value;
}

function drawStatRow(row, stat) {
  if (row.item.dataset.stat !== stat.stat) row.item.dataset.stat = stat.stat;
  // Only a checked data URL reaches the style (statIconUrl).
  rowStyle(row, 'icon', 'backgroundImage', stat.iconUrl ? 'url("' + stat.iconUrl + '")' : '');
  writeTextIfChanged(row.text, stat.label);
  writeTextIfChanged(row.home, String(stat.home));
  writeTextIfChanged(row.away, String(stat.away));
  rowStyle(row, 'homeBar', 'width', stat.bar.home + '%');
  rowStyle(row, 'awayBar', 'width', stat.bar.away + '%');
}

let statRows = [];

function drawStats() {
  const root = document.getElementById('root');
  if (!statsPayloadReady(statsData)) {
    drawn = null;
    statRows = [];
    root.replaceChildren(waitingLine());
    return;
  }
  if (drawn === null) {
    drawn = buildPanel();
    root.replaceChildren(drawn.header, drawn.subline, drawn.bar, drawn.rows);
  }
  const header = statsHeader(statsData);
  writeTextIfChanged(drawn.home, header.home);
  writeTextIfChanged(drawn.score, header.score);
  writeTextIfChanged(drawn.away, header.away);
  writeTextIfChanged(drawn.subline, statsSubLine(selectedWindow));
  for (const button of drawn.buttons) {
    const active = button.dataset.window === selectedWindow;
    if (button.classList.contains('active') !== active) button.classList.toggle('active', active);
  }
  const stats = statsPanelRows(statsData, selectedWindow);
  while (statRows.length > stats.length) statRows.pop().item.remove();
  stats.forEach((stat, i) => {
    if (!statRows[i]) {
      statRows[i] = buildStatRow();
      drawn.rows.appendChild(statRows[i].item);
    }
    drawStatRow(statRows[i], stat);
  });
}

function bridge() {
  const api = window.tarvik;
  return api && typeof api.invoke === 'function' ? api : null;
}

// Asks the program for the last payload; a null answer or a failure changes nothing.
async function refreshLiveStats() {
  const api = bridge();
  if (!api) return;
  try {
    const answer = await api.invoke('get_live_stats_data', {});
    if (answer !== null && answer !== undefined) {
      statsData = answer;
      drawStats();
    }
  } catch {
    // the page keeps what it shows
  }
}

// Polls a few times after load, for a payload that was sent before the page could listen.
const STATS_POLL_MS = 500;
const STATS_POLL_CALLS = 7;

function startStatsPanel() {
  window.__refreshLiveStats = refreshLiveStats;
  const api = bridge();
  if (api && api.event) {
    api.event.listen('live-stats-data', (event) => {
      if (event && event.payload) {
        statsData = event.payload;
        drawStats();
      }
    }).catch(logFailure('stats', 'listening to the statistics'));
  }
  refreshLiveStats();
  let calls = 0;
  const timer = setInterval(() => {
    if (statsData !== null || calls >= STATS_POLL_CALLS) {
      clearInterval(timer);
      return;
    }
    calls += 1;
    refreshLiveStats();
  }, STATS_POLL_MS);
}

startStatsPanel();
