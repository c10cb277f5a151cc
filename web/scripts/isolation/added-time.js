// The added-time label beside the clock: the stoppage time announced by the odds feed (green),
// else a prediction from the pauses between the events of the current half (gold). A click opens
// the prediction-details window with the raw material of the prediction.
import {
  ADDED_GAP_DEFAULT_SECONDS, addedTimeLabelView, predictAddedTime, predictionGameId, predictionRawPayload,
  predictionTimedCandidates, predictionTotalLabel,
} from '../../lib/added-time.mjs';
import { ownPart, ownPartOrNew } from '../card-nodes.js';
import { cachedRowFacts } from './row-facts.js';
import { answerOn } from './hand.js';
import { newestLast } from './list-order.js';
import {
  canCommandWindow, clockElement, currentGameId, fire, setImportant, setTextIfChanged, trimmedText,
} from './page.js';
import { commentaryRows, rowChangeReader, rowInList, rowsInLayout } from './rows.js';

let lastPrediction = null;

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

// A row's timed candidate as a list of none or one, kept with the row's reading.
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
  const rows = commentaryRows().map((row) => predictionRowOf(cachedRowFacts(row)));
  return newestLast() ? rows.reverse() : rows;
}

// The timed candidates of every row, kept by row and brought up to date from the rows that the
// list's changes added, rewrote or took away. The list of them is made again only when a row's
// time as a candidate came, went or moved: the prediction reads only the candidates' times, and a
// page that rewrites the text of its newest row does not change them.
const candidateChanges = rowChangeReader();
const CANDIDATES_BY_ROW = new Map();
let candidates = [];

function currentCandidates() {
  const changes = candidateChanges.take();
  let moved = changes.all;
  if (changes.all) CANDIDATES_BY_ROW.clear();
  for (const row of changes.all ? rowsInLayout() : changes.rows) {
    const [found] = rowInList(row) ? keptTimedCandidate(predictionRowOf(cachedRowFacts(row))) : [];
    const held = CANDIDATES_BY_ROW.get(row);
    if (!found) {
      if (held) CANDIDATES_BY_ROW.delete(row);
      moved ||= held !== undefined;
      continue;
    }
    moved ||= !held || held.seconds !== found.seconds;
    CANDIDATES_BY_ROW.set(row, found);
  }
  if (moved) candidates = [...CANDIDATES_BY_ROW.values()];
  return candidates;
}

// A fresh prediction ("1T 2:05"), or null outside a half; the last one carries over while a
// half has too few events. Made again only when the clock, the threshold, the last prediction or
// the candidates changed.
let heldPrediction = null;

function pagePrediction() {
  const threshold = window.__addedGap === undefined ? ADDED_GAP_DEFAULT_SECONDS : window.__addedGap;
  const clock = trimmedText(clockElement());
  const kept = currentCandidates();
  const inputs = [clock, threshold, lastPrediction, kept];
  if (!heldPrediction || !heldPrediction.inputs.every((v, i) => v === inputs[i])) {
    heldPrediction = { inputs, result: predictAddedTime({ clock, rows: [], threshold, lastLabel: lastPrediction, variant: 'card',
      candidates: kept }) };
  }
  lastPrediction = heldPrediction.result.lastLabel;
  return heldPrediction.result.label;
}

export function applyAddedTime() {
  const clockRow = ownPart('__iso_scorerow');
  if (!clockRow) return;
  const label = ownPartOrNew('__iso_added', 'span', (made) => {
    made.title = 'Added-time prediction — click for details';
    answerOn(made, 'click', openPredictionDetails);
  });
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
