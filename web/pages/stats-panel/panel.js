// The live-statistics window: the counts of one game's events per side for the last 5, 10, 15 and
// 30 minutes and the whole match, as the game window last sent them. Every text from the payload
// is set as text, never as markup.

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

function headerLine(data) {
  const header = statsHeader(data);
  const line = element('div', 'header');
  line.append(element('span', 'home', header.home), element('span', 'score', header.score),
    element('span', 'away', header.away));
  return line;
}

function windowButtons() {
  const bar = element('div', 'windows');
  for (const entry of STAT_WINDOWS) {
    const value = String(entry.value);
    const button = element('button', value === selectedWindow ? 'active' : '', entry.label);
    button.type = 'button';
    button.dataset.window = value;
    button.addEventListener('click', () => {
      selectedWindow = value;
      drawStats();
    });
    bar.appendChild(button);
  }
  return bar;
}

function statRow(row) {
  const item = element('div', 'row');
  item.dataset.stat = row.stat;
  const label = element('div', 'label');
  const icon = element('span', 'icon');
  // Only a checked data URL reaches the style (statIconUrl).
  if (row.iconUrl) icon.style.backgroundImage = 'url("' + row.iconUrl + '")';
  label.append(icon, element('span', 'text', row.label));
  const bar = element('div', 'bar');
  const home = element('div', 'home');
  home.style.width = row.bar.home + '%';
  const away = element('div', 'away');
  away.style.width = row.bar.away + '%';
  bar.append(home, away);
  item.append(element('span', 'count home', String(row.home)), label, element('span', 'count away', String(row.away)), bar);
  return item;
}

function drawStats() {
  const root = document.getElementById('root');
  if (!statsPayloadReady(statsData)) {
    root.replaceChildren(waitingLine());
    return;
  }
  const rows = element('div', 'rows');
  for (const row of statsPanelRows(statsData, selectedWindow)) rows.appendChild(statRow(row));
  root.replaceChildren(headerLine(statsData), element('div', 'subline', statsSubLine(selectedWindow)), windowButtons(), rows);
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
    }).catch(() => {});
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
