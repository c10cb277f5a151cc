// The commentary scraper: runs in every frame of a game window and delivers what the frame shows
// of the bookmaker's scoreboard (teams, score, clock, commentary rows, statistics rows) every
// 1.5 s and on changes of the commentary list, the changes at most once per CHANGE_PACE_MS: a page
// that changes its list or is clicked without pause costs the program one delivery per pace (besides
// the 1.5 s sender), the latest state, rather than one per change. A frame with the program's command bridge
// delivers by `push_commentary`; an inner frame posts to its window's message handler in the inner
// frames' private script world, which the page's own scripts can neither see nor call and which
// makes no network request. A frame delivers only once its poll has found a scoreboard, so frames
// that show none never replace a full delivery with empty lists; each delivery of an inner frame
// names its document, so that the program can tell the frames' deliveries apart.
import { newestLastByTimes } from '../../lib/commentary-time.mjs';
import { scoreboardStatLabel } from '../../lib/live-stats.mjs';
import { linkLeavesPage } from '../../lib/tab-link.mjs';

const FIRST_POLL_DELAY_MS = 400;
const POLL_INTERVAL_MS = 200;
const MAX_POLL_TRIES = 120;
const SEND_INTERVAL_MS = 1500;
const TAB_CLICK_DELAY_MS = 200;
const CHANGE_PACE_MS = 500;
// The program takes no delivery longer than 1 MiB; a list whose text alone is longer is not read
// at all (no real page has one, and reading it row by row would cost the page's process, which
// other game windows share, more than anything else the scraper does).
const LONGEST_LIST_TEXT = 1024 * 1024;
const TOP_FRAME_TITLE = 'Quillomar - Live Match Feed';

let scoreboardFound = false;
// This document's own name among the window's frames (not a secret: nothing outside this script
// world sees it).
const FRAME_ID = Math.random().toString(36).slice(2) + Date.now().toString(36);

function trimmedText(element) {
  return element ? (element.textContent || '').trim() : '';
}

function firstText(root, selector) {
  return trimmedText(root.querySelector(selector));
}

// The trimmed text of `element` apart from the text inside `part` (one of its descendants): what
// the page shows beside that part. A row whose text has no element of its own holds its time too,
// and a statistics row its values.
function textApartFrom(element, part) {
  if (!part || part === element || !element.contains(part)) return trimmedText(element);
  let text = '';
  const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
    if (!part.contains(node)) text += node.data;
  }
  return text.trim();
}

function commentaryList() {
  const box = document.getElementById('box_commentaries');
  if (!box) return null;
  const inside = box.querySelector('ul');
  if (inside) return inside;
  const next = box.nextElementSibling;
  return next && next.tagName === 'UL' ? next : null;
}

function listTooLong() {
  const list = commentaryList();
  return !!list && (list.textContent || '').length > LONGEST_LIST_TEXT;
}

// The rows newest first, as the program takes them: a list that the page keeps newest last (its
// rows' times run up the list) is delivered from its end.
function commentaryRows() {
  const list = commentaryList();
  if (!list) return [];
  const rows = Array.prototype.map.call(list.querySelectorAll('li'), (item) => {
    const icon = item.querySelector('.comment_icon, .event_icon, [class*="icon"]');
    const time = item.querySelector('.time, [class*="time"]');
    const data = item.querySelector('.comment_data, .event_data, [class*="data"]');
    return {
      iconStyle: (icon && icon.getAttribute('style')) || '',
      time: trimmedText(time),
      comment: data ? trimmedText(data) : textApartFrom(item, time),
    };
  });
  return newestLastByTimes(rows.length, (i) => rows[i].time) === true ? rows.reverse() : rows;
}

function statsRows() {
  const wrapper = document.getElementById('stats_wrapper');
  if (!wrapper) return [];
  const rows = [];
  for (const row of wrapper.querySelectorAll('[data-stat]')) {
    const values = row.querySelector('.stat-wrapper');
    const label = scoreboardStatLabel(row.getAttribute('data-stat'), row.getAttribute('title'), textApartFrom(row, values));
    const home = values ? firstText(values, 'span.home') : '';
    const away = values ? firstText(values, 'span.away') : '';
    // A row the page names only by its keys is left out: its key is no label to show.
    if (label) rows.push({ label, home, away });
  }
  return rows;
}

function buildPayload() {
  const payload = { teams: [], score: '', clock: '', commentaries: [], stats: [] };
  try {
    const home = document.querySelector('div.teamNameWrapperA');
    const away = document.querySelector('div.teamNameWrapperB');
    if (home) payload.teams.push(trimmedText(home));
    if (away) payload.teams.push(trimmedText(away));
    payload.score = firstText(document, 'div.topScore');
    payload.clock = firstText(document, "span[data-push='clock']");
    payload.commentaries = commentaryRows();
  } catch (error) {
    // the fields read so far are delivered
  }
  try {
    payload.stats = statsRows();
  } catch (error) {
    payload.stats = [];
  }
  if (window.__commentaryGameId !== undefined) payload.gameId = window.__commentaryGameId;
  return payload;
}

function commandBridge() {
  const api = window.tarvik;
  return api && typeof api.invoke === 'function' ? api : null;
}

function framesHandler() {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.tarvikFrames;
  return handler && typeof handler.postMessage === 'function' ? handler : null;
}

// When the last delivery of a change went out, and the one delivery of a change that waits for the
// pace. The 1.5 s sender does not count for the pace: a change that comes right after it would
// otherwise wait for the rest of the pace, and a page that changes its list once a pace would have
// every change held back as long, all the time.
let lastChangeSentAt = -Infinity;
let changeTimer = null;

function send() {
  if (!scoreboardFound) return;
  if (changeTimer !== null) {
    clearTimeout(changeTimer);
    changeTimer = null;
  }
  try {
    if (listTooLong()) return;
    if (window.top === window) document.title = TOP_FRAME_TITLE;
    const payload = buildPayload();
    const api = commandBridge();
    if (api) {
      Promise.resolve(api.invoke('push_commentary', { payload })).catch((error) => {
        console.log('[COMMENTARY] IPC error:', error);
      });
      return;
    }
    const handler = framesHandler();
    if (handler) handler.postMessage(JSON.stringify({ frame: FRAME_ID, payload }));
  } catch (error) {
    console.log('[COMMENTARY] send error:', error);
  }
}

// A change is delivered at once when the last delivery of a change is a pace old, else once when
// the pace ends; the delivery reads the page when it goes out, so it carries the latest of the
// changes meanwhile (a delivery of the 1.5 s sender meanwhile carries them too and takes the wait's place).
function sendChange() {
  if (changeTimer !== null) return;
  const wait = lastChangeSentAt + CHANGE_PACE_MS - Date.now();
  if (wait <= 0) {
    deliverChange();
    return;
  }
  changeTimer = setTimeout(() => {
    changeTimer = null;
    deliverChange();
  }, wait);
}

function deliverChange() {
  if (scoreboardFound) lastChangeSentAt = Date.now();
  send();
}

function attachObserver(element) {
  if (!element || element.__commentaryObserving) return;
  element.__commentaryObserving = true;
  sendChange();
  new MutationObserver(() => sendChange()).observe(element, { childList: true, characterData: true, attributes: true, subtree: true });
}

function setup() {
  const tab = document.querySelector('a._commentary');
  console.log('[COMMENTARY] Commentary tab found:', !!tab);
  if (tab && !tab.__clicked) {
    tab.__clicked = true;
    // A tab that is still a plain link (its handler not attached yet) would load another document,
    // which injects this script again and clicks again: a click that no page handler took and that
    // would leave the document is cancelled.
    const stay = (event) => {
      if (event.target !== tab || event.defaultPrevented) return;
      if (linkLeavesPage({ href: tab.getAttribute('href'), baseUrl: document.baseURI, pageUrl: location.href,
        target: tab.getAttribute('target') || '', download: tab.hasAttribute('download') })) event.preventDefault();
    };
    window.addEventListener('click', stay);
    try {
      tab.click();
    } finally {
      window.removeEventListener('click', stay);
    }
    console.log('[COMMENTARY] Clicked commentary tab');
  }
  const box = document.getElementById('box_commentaries');
  console.log('[COMMENTARY] box_commentaries found:', !!box);
  attachObserver(box);
}

function poll() {
  if (document.querySelector('div.teamNameWrapperA, div.teamNameWrapperB')) {
    scoreboardFound = true;
    setup();
    sendChange();
    return;
  }
  window.__commentaryPollTries = (window.__commentaryPollTries || 0) + 1;
  if (window.__commentaryPollTries < MAX_POLL_TRIES) setTimeout(poll, POLL_INTERVAL_MS);
}

// Clicks on the commentary tab that come while one waits are one click.
let clickTimer = null;

function onDocumentClick(event) {
  const target = event.target;
  if (!target || typeof target.closest !== 'function' || !target.closest('a._commentary')) return;
  if (clickTimer !== null) return;
  clickTimer = setTimeout(() => {
    clickTimer = null;
    attachObserver(document.getElementById('box_commentaries'));
    sendChange();
  }, TAB_CLICK_DELAY_MS);
}

function startScraper() {
  // The copy in the inner frames' script world leaves the top frame to the command road.
  if (window.__commentaryFramesOnly && window.top === window) return;
  if (window.__commentaryScrapeInit) return;
  window.__commentaryScrapeInit = true;
  console.log('[COMMENTARY] Script injected, gameId:', window.__commentaryGameId === undefined ? '?' : window.__commentaryGameId);
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', () => {
      console.log('[COMMENTARY] DOM ready, starting poll');
      setTimeout(poll, FIRST_POLL_DELAY_MS);
    }, { once: true });
  } else {
    console.log('[COMMENTARY] Already ready, starting poll');
    setTimeout(poll, FIRST_POLL_DELAY_MS);
  }
  document.addEventListener('click', onDocumentClick, true);
  setInterval(send, SEND_INTERVAL_MS);
}

startScraper();
