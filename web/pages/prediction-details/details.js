// The prediction details window: the predicted added time and the pauses it counts, recomputed
// from the raw material of the request whenever that gives a result. A right-click strikes a pause
// out of the sum; the next drawing brings it back. Line texts come from the bookmaker's
// commentary and are set as text, never as markup.
import { logFailure } from '../../lib/diagnostics.mjs';
import {
  ADDED_GAP_DEFAULT_SECONDS, DETAILS_EMPTY_LABEL, DETAILS_NO_DATA_TEXT, DETAILS_NO_EVENTS_TEXT, addedTimeGap,
  detailsFromEvent, detailsLineColour, detailsLineText, detailsToDraw, detailsView, labelForRemainingLines,
} from '../../lib/added-time.mjs';

let gapThreshold = ADDED_GAP_DEFAULT_SECONDS;
// What is drawn: the half prefix of its label and the working copy of its lines.
let drawnPrefix = '2T ';
let drawnLines = [];

function detailsBridge() {
  const api = window.tarvik;
  return api && typeof api.invoke === 'function' ? api : null;
}

function setHeader(text) {
  document.getElementById('header').textContent = text;
}

function showNote(text) {
  const item = document.createElement('li');
  item.className = 'note';
  item.textContent = text;
  document.getElementById('lines').replaceChildren(item);
}

function showLines() {
  const list = document.getElementById('lines');
  if (drawnLines.length === 0) {
    showNote(DETAILS_NO_EVENTS_TEXT);
    return;
  }
  list.replaceChildren(...drawnLines.map((line, index) => {
    const item = document.createElement('li');
    item.textContent = detailsLineText(line);
    item.style.color = detailsLineColour(index);
    item.addEventListener('contextmenu', (event) => {
      event.preventDefault();
      strikeOut(index);
    });
    return item;
  }));
}

function renderDetails(details) {
  if (!details) return;
  const view = detailsView(details);
  drawnPrefix = view.prefix;
  drawnLines = view.lines;
  setHeader(view.label);
  showLines();
}

// Removes one pause from the working copy and sums the rest under the same half.
function strikeOut(index) {
  if (index < 0 || index >= drawnLines.length) return;
  const remaining = drawnLines.filter((_, i) => i !== index);
  const label = labelForRemainingLines(drawnPrefix, remaining);
  if (label === null) {
    drawnLines = [];
    setHeader(DETAILS_EMPTY_LABEL);
    showNote(DETAILS_NO_EVENTS_TEXT);
    return;
  }
  renderDetails({ totalLabel: label, lines: remaining });
}

// Draws an answer of get_prediction_details_data; answers whether something was drawn.
function tryRenderFromData(answer) {
  const details = detailsToDraw(answer, gapThreshold);
  if (!details) return false;
  renderDetails(details);
  return true;
}

function showNoData() {
  setHeader(DETAILS_EMPTY_LABEL);
  showNote(DETAILS_NO_DATA_TEXT);
}

async function refreshPredictionDetails() {
  const api = detailsBridge();
  if (!api) return;
  let answer;
  try {
    answer = await api.invoke('get_prediction_details_data', {});
  } catch (error) {
    // what the window shows stays
    logFailure('prediction', 'get_prediction_details_data')(error);
    return;
  }
  if (!tryRenderFromData(answer)) showNoData();
}

// Asks for the stored request until one draws, at most 15 times, 200 ms after each answer.
const DETAILS_FETCH_CALLS = 15;
const DETAILS_FETCH_START_MS = 100;
const DETAILS_FETCH_GAP_MS = 200;

async function fetchLoop(calls) {
  const api = detailsBridge();
  if (!api) return;
  const made = calls + 1;
  let failed = false;
  let drawn = false;
  try {
    drawn = tryRenderFromData(await api.invoke('get_prediction_details_data', {}));
  } catch {
    failed = true;
  }
  if (drawn) return;
  if (made < DETAILS_FETCH_CALLS) {
    setTimeout(() => fetchLoop(made), DETAILS_FETCH_GAP_MS);
  } else if (failed) {
    setHeader(DETAILS_EMPTY_LABEL);
    document.getElementById('lines').replaceChildren();
  } else {
    showNoData();
  }
}

function startDetails() {
  window.__refreshPredictionDetails = refreshPredictionDetails;
  const api = detailsBridge();
  if (api && api.event) {
    api.event.listen('prediction-details-data', (event) => {
      renderDetails(detailsFromEvent(event ? event.payload : null, gapThreshold));
    }).catch(logFailure('prediction', 'listening to prediction-details-data'));
  }
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') refreshPredictionDetails();
  });
  setTimeout(() => fetchLoop(0), DETAILS_FETCH_START_MS);
}

// The gap threshold is read once, then the page starts, also after a failed read.
async function initDetails() {
  const api = detailsBridge();
  if (api) {
    try {
      const cache = await api.invoke('get_app_cache', {});
      const gap = cache && typeof cache === 'object' ? cache.overlay_added_time_gap_seconds : undefined;
      if (typeof gap === 'number') gapThreshold = addedTimeGap(gap);
    } catch {
      // the default threshold stays
    }
  }
  startDetails();
}

initDetails();
