// Match statistics counted from the commentary list, per team, for the last
// 5, 10, 15 and 30 minutes of match time and for the whole match.
//
// Rows are plain data, newest first: { time, text, iconKey } (see
// event-recognition.mjs); team names are given as the page writes them.
import { commentSeconds } from './commentary-time.mjs';
import { commentKey, sideOf } from './event-recognition.mjs';
import { hasOwnEntry, isPlainObject, ownValue } from './own.mjs';

// The statistics shown, in order, with the event key whose icon stands for each.
export const OUR_STATS = Object.freeze([
  ['shotsOnTarget', 'msg_shotontarget'], ['shotsOffTarget', 'msg_shotofftarget'],
  ['shotsOnWoodwork', 'msg_shotwoodwork'], ['corners', 'msg_corner'], ['freeKicks', 'msg_freekick'],
  ['goalKicks', 'msg_goalkick'], ['throwIns', 'msg_throwin'], ['penalties', 'msg_penalty'],
  ['dangerousAttacks', 'msg_homedanger'],
].map(([stat, icon]) => Object.freeze({ stat, icon })));

// Event key -> stat key; other events are not counted.
export const COMMENT_TO_STAT = new Map([
  ['msg_shotontarget', 'shotsOnTarget'], ['msg_shotofftarget', 'shotsOffTarget'],
  ['msg_shotwoodwork', 'shotsOnWoodwork'], ['msg_corner', 'corners'], ['msg_freekick', 'freeKicks'],
  ['msg_dangerousfreekick', 'freeKicks'], ['msg_goalkick', 'goalKicks'], ['msg_throwin', 'throwIns'],
  ['msg_penalty', 'penalties'], ['msg_homedanger', 'dangerousAttacks'], ['msg_awaydanger', 'dangerousAttacks'],
]);

// The window buttons: label and value.
export const STAT_WINDOWS = Object.freeze([
  Object.freeze({ label: '5', value: 5 }), Object.freeze({ label: '10', value: 10 }),
  Object.freeze({ label: '15', value: 15 }), Object.freeze({ label: '30', value: 30 }),
  Object.freeze({ label: 'All', value: 'all' }),
]);

// The minutes of a selected window (5, 10, 15 or 30, as number or text), or
// null for "all" and anything else.
export function statWindowMinutes(selected) {
  const n = Number(selected);
  return n === 5 || n === 10 || n === 15 || n === 30 ? n : null;
}

// The time of the newest row that has one (rows are newest first), or null.
export function newestCommentSeconds(rows) {
  for (const row of rows ?? []) {
    const s = commentSeconds(row?.time);
    if (s !== null) return s;
  }
  return null;
}

// The stat key and side of a row, or null when it is not counted.
export function countedStatOf(row, home, away) {
  const stat = COMMENT_TO_STAT.get(commentKey(row) ?? '');
  if (stat === undefined) return null;
  const side = sideOf(row, home, away);
  return side === 'home' || side === 'away' ? { stat, side } : null;
}

// Add one to counts[stat][side].
export function addStatCount(counts, stat, side) {
  if (!hasOwnEntry(counts, stat)) counts[stat] = { home: 0, away: 0 };
  counts[stat][side] += 1;
}

// The card grid's counts for one window: rows before the cut-off (the newest
// time less the window) are skipped; rows without a time are never skipped,
// so they count in every window. `countedOf` answers as countedStatOf does; a
// caller that keeps each row's answer passes its own.
export function computeWindowStats(rows, selected, homeName, awayName, countedOf = countedStatOf) {
  const counts = {};
  const list = Array.isArray(rows) ? rows : [];
  const minutes = statWindowMinutes(selected);
  const newest = newestCommentSeconds(list);
  const cutoff = minutes === null || newest === null ? null : newest - minutes * 60;
  for (const row of list) {
    if (cutoff !== null) {
      const t = commentSeconds(row?.time);
      if (t !== null && t < cutoff) continue;
    }
    const counted = countedOf(row, homeName, awayName);
    if (counted) addStatCount(counts, counted.stat, counted.side);
  }
  return counts;
}

// Every window in one pass, for the live-statistics window. A row without a
// time counts only in "all"; with no newest time the four time windows stay
// empty. A row later than the newest time counts in every window.
export function computeAllWindows(rows, homeName, awayName) {
  const windows = { 5: {}, 10: {}, 15: {}, 30: {}, all: {} };
  const list = Array.isArray(rows) ? rows : [];
  const newest = newestCommentSeconds(list);
  for (const row of list) {
    const counted = countedStatOf(row, homeName, awayName);
    if (!counted) continue;
    addStatCount(windows.all, counted.stat, counted.side);
    const t = commentSeconds(row?.time);
    if (t === null || newest === null) continue;
    const delta = newest - t;
    for (const m of [5, 10, 15, 30]) {
      if (delta <= m * 60) addStatCount(windows[m], counted.stat, counted.side);
    }
  }
  return { 5: windows[5], 10: windows[10], 15: windows[15], 30: windows[30], all: windows.all };
}

// The cells of the card's grid: every stat that the user did not hide (the
// `commentary_stats_hidden` object), with its counts (0 and 0 without rows)
// and the data URL of its icon (null when the icon is not held).
export function statsGridCells(counts, hidden, icons) {
  return OUR_STATS.filter(({ stat }) => !ownValue(hidden, stat)).map(({ stat, icon }) => {
    const c = ownValue(counts, stat);
    const url = ownValue(icons, icon);
    return {
      stat,
      icon,
      iconUrl: typeof url === 'string' && url !== '' ? url : null,
      home: c ? c.home : 0,
      away: c ? c.away : 0,
    };
  });
}

// The payload of the live-statistics window: its window counts are counted from `rows`, unless
// the caller hands in `windows` that it keeps counted itself (as computeAllWindows counts them).
export function buildStatsPayload({ gameId, home, away, score, icons, rows, windows = null }) {
  const homeName = String(home ?? '').trim();
  const awayName = String(away ?? '').trim();
  const iconUrls = {};
  for (const { stat, icon } of OUR_STATS) {
    const url = ownValue(icons, icon);
    if (typeof url === 'string' && url !== '') iconUrls[stat] = url;
  }
  return {
    gameId,
    home: homeName,
    away: awayName,
    score: String(score ?? '').trim(),
    source: 'wh',
    icons: iconUrls,
    windows: windows ?? computeAllWindows(rows, homeName.toLowerCase(), awayName.toLowerCase()),
  };
}

// The settings write of the statistics button: {slot as decimal text: shown}.
export function statsShownBySlot(slotId, shown) {
  return { [String(slotId)]: Boolean(shown) };
}

// ---- the live-statistics window (stats-panel.html) ----

// Row labels of the statistics window, by stat key.
export const STAT_ROW_LABELS = Object.freeze(new Map([
  ['shotsOnTarget', 'Shots on target'], ['shotsOffTarget', 'Shots off target'],
  ['shotsOnWoodwork', 'Shots on woodwork'], ['corners', 'Corners'], ['freeKicks', 'Free kicks'],
  ['goalKicks', 'Goal kicks'], ['throwIns', 'Throw-ins'], ['penalties', 'Penalties'],
  ['dangerousAttacks', 'Dangerous attacks'],
]));

// The label of a statistics row of the bookmaker's page: the program's own label of the row's stat
// key (its data-stat), else the page's title of the row, else the text the page shows in the row
// beside its values; the empty text when the page names the row only by its keys (data-stat, a
// translation key), which are the page's internals and never a label.
export function scoreboardStatLabel(stat, title, shownText) {
  const own = STAT_ROW_LABELS.get(stat);
  if (own !== undefined) return own;
  const text = (value) => (typeof value === 'string' ? value.replace(/\s+/g, ' ').trim() : '');
  return text(title) || text(shownText);
}

export const STATS_WAITING_TEXT = 'À espera de dados…';

// An icon is used only as a base64 data URL of an SVG, PNG, GIF or JPEG picture, so that a value
// from the payload can never leave the CSS url() it is put in.
export const STAT_ICON_DATA_URL = /^data:image\/(svg\+xml|png|gif|jpeg);base64,[A-Za-z0-9+/]+={0,2}$/;

export function statIconUrl(icons, stat) {
  const url = ownValue(icons, stat);
  return typeof url === 'string' && STAT_ICON_DATA_URL.test(url) ? url : null;
}

// The two parts of a row's bar in whole percent: home = h / (h + a) x 100 rounded half up, away
// the rest; 50 / 50 when both are 0. Counted in integers, so that halves are exact.
export function statsBarSplit(home, away) {
  const total = home + away;
  if (!(total > 0)) return { home: 50, away: 50 };
  const homePart = Math.floor((200 * home + total) / (2 * total));
  return { home: homePart, away: 100 - homePart };
}

// The line under the header: "Todo o jogo" for the whole match, else "Últimos 15 min".
export function statsSubLine(selected) {
  return selected === 'all' ? 'Todo o jogo' : 'Últimos ' + selected + ' min';
}

// A count of the payload: a number of at least 0, else 0 (as a missing one).
export function statCountValue(value) {
  return typeof value === 'number' && Number.isFinite(value) && value >= 0 ? value : 0;
}

// Whether a payload has anything to draw (else the page shows the waiting line).
export function statsPayloadReady(data) {
  return isPlainObject(data) && isPlainObject(ownValue(data, 'windows'));
}

// A header text: the payload's text, or the fallback when it is empty or missing.
export function statsHeaderText(value, fallback) {
  return value === null || value === undefined || value === '' ? fallback : String(value);
}

// The header of the window: both team names (or "Home" / "Away") and the score (or nothing).
export function statsHeader(data) {
  const score = ownValue(data, 'score');
  return {
    home: statsHeaderText(ownValue(data, 'home'), 'Home'),
    score: score === null || score === undefined ? '' : String(score),
    away: statsHeaderText(ownValue(data, 'away'), 'Away'),
  };
}

// The nine rows for the selected window ("5", "10", "15", "30" or "all"): counts (missing: 0),
// bar parts, label and the checked icon URL.
export function statsPanelRows(data, selected) {
  const counts = ownValue(ownValue(data, 'windows'), String(selected));
  const icons = ownValue(data, 'icons');
  return OUR_STATS.map(({ stat }) => {
    const c = ownValue(counts, stat);
    const home = statCountValue(ownValue(c, 'home'));
    const away = statCountValue(ownValue(c, 'away'));
    return { stat, label: STAT_ROW_LABELS.get(stat), home, away, bar: statsBarSplit(home, away), iconUrl: statIconUrl(icons, stat) };
  });
}
