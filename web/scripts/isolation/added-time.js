// The added-time label beside the clock: the stoppage time announced by the odds feed (green),
// else a prediction from the pauses between the events of the current half (gold). A click opens
// the prediction-details window with the raw material of the prediction.
import {
  ADDED_GAP_DEFAULT_SECONDS, addedTimeLabelView, predictAddedTime, predictionGameId, predictionRawPayload,
  predictionTimedCandidates, predictionTotalLabel,
} from '../../lib/added-time.mjs';
import { cachedRowFacts } from './events.js';
import {
  byId, canCommandWindow, clockElement, commentaryRows, createElement, currentGameId, fire, listMemo, setImportant,
  setTextIfChanged, trimmedText,
} from './page.js';

let lastPrediction = null;

const predictionRowsMemo = listMemo();
// The commentary rows as the prediction reads them: {time, comment}, newest first; one object per
// row's facts.
const PREDICTION_ROWS = new WeakMap();

function predictionRowOf(facts) {
  let row = PREDICTION_ROWS.get(facts);
  if (!row) {
    row = { time: facts.time, comment: facts.comment };
    PREDICTION_ROWS.set(facts, row);
  }
  return row;
}

// A row's timed candidate as a list of none or one, kept with the row: the rows are read again
// after every change of the list, most of them unchanged.
const TIMED_CANDIDATES = new WeakMap();

function keptTimedCandidate(row) {
  let held = TIMED_CANDIDATES.get(row);
  if (!held) {
    held = predictionTimedCandidates([row], 'card');
    TIMED_CANDIDATES.set(row, held);
  }
  return held;
}

function predictionRows() {
  return predictionRowsMemo([], () => commentaryRows().map((row) => predictionRowOf(cachedRowFacts(row))));
}

// A fresh prediction ("1T 2:05"), or null outside a half; the last one carries over while a
// half has too few events.
const predictionMemo = listMemo();
const predictionCandidatesMemo = listMemo();

function pagePrediction() {
  const threshold = window.__addedGap === undefined ? ADDED_GAP_DEFAULT_SECONDS : window.__addedGap;
  const clock = trimmedText(clockElement());
  const rows = predictionRows();
  // The rows' times are read once per change of the list; the clock moves every second.
  const candidates = predictionCandidatesMemo([], () => rows.flatMap(keptTimedCandidate));
  const result = predictionMemo([clock, threshold, lastPrediction], () => predictAddedTime({ clock, rows, threshold,
    lastLabel: lastPrediction, variant: 'card', candidates }));
  lastPrediction = result.lastLabel;
  return result.label;
}

export function applyAddedTime() {
  const clockRow = byId('__iso_scorerow');
  if (!clockRow) return;
  let label = byId('__iso_added');
  if (!label) {
    label = createElement('span', '__iso_added');
    // Normal priority for the size: the user's size setting overrides it.
    label.style.cssText = 'font-weight:600;font-size:13px;margin-left:auto !important;white-space:nowrap !important;'
      + 'cursor:pointer !important;';
    label.title = 'Added-time prediction — click for details';
    label.addEventListener('mousedown', (event) => event.stopPropagation());
    label.addEventListener('click', (event) => {
      event.stopPropagation();
      openPredictionDetails();
    });
  }
  if (label.parentElement !== clockRow || clockRow.lastElementChild !== label) clockRow.appendChild(label);
  const view = addedTimeLabelView(window.__oddsRt, pagePrediction());
  if (view === null) {
    setTextIfChanged(label, '');
    setImportant(label, 'display', 'none');
    return;
  }
  setTextIfChanged(label, view.text);
  setImportant(label, 'color', view.colour);
  setImportant(label, 'display', 'inline');
}

function openPredictionDetails() {
  if (!canCommandWindow()) return;
  const prediction = pagePrediction();
  fire('open_prediction_details_window', {
    payload: {
      gameId: predictionGameId(currentGameId()),
      totalLabel: predictionTotalLabel(window.__oddsRt, prediction),
      lines: [],
      rawPayload: predictionRawPayload(trimmedText(clockElement()), predictionRows()),
    },
  });
}
