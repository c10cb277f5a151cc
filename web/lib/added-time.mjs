// The added-time prediction: the pauses between neighbouring commentary rows
// of the half being played that are longer than a threshold are taken to be
// lost time, and their sum is the prediction.
//
// Rows are handed in as { time, comment } texts, newest first. Two variants:
//   "card"  - the game window's card: its own first-half markers ("Ainda"),
//             shortened skip phrases tested on the raw row line;
//   "page"  - the prediction details page and the overlay page: "Ainda não",
//             full skip phrases tested on the line with apostrophes replaced.
import {
  CARD_FIRST_HALF_MARKERS, PAGE_FIRST_HALF_MARKERS, clockHalf, clockRunningTime, parseTimeToSeconds,
} from './commentary-time.mjs';
import { clampNumber, isFiniteNumber } from './own.mjs';

export const ADDED_GAP_DEFAULT_SECONDS = 55;

export const CARD_SKIP_PHRASES = Object.freeze([
  'Substitution', 'Cambio', 'Posesi', 'Substitui', 'Controlo de Meio', 'Cartão amarelo', 'Tarjeta amarilla',
  'Yellow Card', 'Possession', 'Full Time', '90. +', '45. +', 'Half Time', 'Descanso', 'Intervalo',
]);

export const PAGE_SKIP_PHRASES = Object.freeze([
  'Substitution', 'Cambio', 'Posesión en el centro del campo', 'Substituição', 'Controlo de Meio Campo',
  'Cartão amarelo', 'Tarjeta amarilla', 'Yellow Card', 'Possession', 'Full Time', '90. +', '45. +',
  'Half Time', 'Descanso', 'Intervalo',
]);

// End of the first half and the limits of the windows in which a half's
// prediction is computed, in match seconds (strictly inside).
export const FIRST_HALF_END_SECONDS = 2700;
export const FIRST_HALF_WINDOW = Object.freeze([300, 2640]);
export const SECOND_HALF_WINDOW = Object.freeze([2820, 5340]);

// The gap threshold from the settings: a number clamped to 10..120, else 55.
export function addedTimeGap(value) {
  return isFiniteNumber(value) ? clampNumber(value, 10, 120) : ADDED_GAP_DEFAULT_SECONDS;
}

// The line that the page variant tests for skip phrases: every pair of
// apostrophes becomes a space, then every remaining apostrophe a "." (so the
// time 45' +2' tests as "45. +2.").
export function apostropheTestText(text) {
  return text.split("''").join(' ').split("'").join('.');
}

// Text of a row field: a trimmed text, or "" for anything else.
export function predictionFieldText(value) {
  return typeof value === 'string' ? value.trim() : '';
}

// The candidate rows: rows whose time has an apostrophe (or U+2019) and whose
// test line holds no skip phrase. Each keeps {time, text: time + " " + comment}.
export function predictionCandidates(rows, variant = 'card') {
  const out = [];
  if (!Array.isArray(rows)) return out;
  const card = variant === 'card';
  const phrases = card ? CARD_SKIP_PHRASES : PAGE_SKIP_PHRASES;
  for (const row of rows) {
    const t = predictionFieldText(row?.time);
    const d = predictionFieldText(row?.comment);
    if (!t.includes("'") && !t.includes('\u2019')) continue;
    const testLine = card ? t + ' ' + d : apostropheTestText(t) + ' ' + apostropheTestText(d);
    if (phrases.some((p) => testLine.includes(p))) continue;
    out.push({ time: t, text: t + ' ' + d });
  }
  return out;
}

// The candidate rows whose time reads as seconds, each {time, text, seconds}.
// They depend only on the rows, so a caller that asks again while the clock
// runs may keep them and hand them to predictionHalfPoints or predictAddedTime.
export function predictionTimedCandidates(rows, variant = 'card') {
  return predictionCandidates(rows, variant)
    .map((r) => ({ ...r, seconds: parseTimeToSeconds(r.time) }))
    .filter((r) => r.seconds !== null);
}

// The points of the half being played, as { half, points } where points are
// {time, text, seconds}; points is null outside the computing windows. In the
// first half the moment of the check is a point of its own: the clock's
// minutes and seconds, read as such (23:45 is 23 min 45 s, 1425 s).
export function predictionHalfPoints(clock, rows, variant = 'card', timedCandidates = null) {
  const clockText = typeof clock === 'string' ? clock.trim() : '';
  const half = clockHalf(clockText, variant === 'card' ? CARD_FIRST_HALF_MARKERS : PAGE_FIRST_HALF_MARKERS);
  if (half === 0) return { half, points: null };
  const running = clockRunningTime(clockText);
  if (running === null) return { half, points: null };
  const candidates = timedCandidates ?? predictionTimedCandidates(rows, variant);
  if (half === 1 && running.total > FIRST_HALF_WINDOW[0] && running.total < FIRST_HALF_WINDOW[1]) {
    const time = running.minuteText + "'" + running.secondText;
    const reference = { time, text: time + "'' Last check time", seconds: running.total };
    return { half, points: [reference, ...candidates.filter((r) => r.seconds <= FIRST_HALF_END_SECONDS)] };
  }
  if (half === 2 && running.total > SECOND_HALF_WINDOW[0] && running.total < SECOND_HALF_WINDOW[1]) {
    return { half, points: candidates.filter((r) => r.seconds > FIRST_HALF_END_SECONDS) };
  }
  return { half, points: null };
}

// "1T " or "2T ", whole minutes, ":" and two-digit seconds (205 s in the
// second half: "2T 3:25").
export function halfLabel(half, totalSeconds) {
  const s = Math.max(0, Math.floor(totalSeconds));
  return half + 'T ' + Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
}

// Sort the points latest first (stable) and add up every gap between
// neighbours that is strictly larger than the threshold. Answers
// {total, lines}: lines are {text: earlier row " // " later row, with "GOAL"
// written "Goal", seconds}, latest pause first.
export function sumPredictionGaps(points, threshold) {
  const sorted = points.slice().sort((a, b) => b.seconds - a.seconds);
  let total = 0;
  const lines = [];
  for (let i = 0; i + 1 < sorted.length; i++) {
    const later = sorted[i];
    const earlier = sorted[i + 1];
    const gap = later.seconds - earlier.seconds;
    if (gap > threshold) {
      total += gap;
      lines.push({ text: (earlier.text + ' // ' + later.text).split('GOAL').join('Goal'), seconds: gap });
    }
  }
  return { total, lines };
}

// The label form. Answers { label, lastLabel }: label is the prediction to
// show (null outside a first or second half), lastLabel what the caller keeps
// for its next call. With fewer than two points the last label is shown
// again, or "1T 0:00" / "2T 0:00" when there is none yet.
export function predictAddedTime({ clock, rows, threshold = ADDED_GAP_DEFAULT_SECONDS, lastLabel = null, variant = 'card',
  candidates = null } = {}) {
  const { half, points } = predictionHalfPoints(clock, rows, variant, candidates);
  if (half === 0) return { label: null, lastLabel };
  if (points === null || points.length < 2) return { label: lastLabel ?? halfLabel(half, 0), lastLabel };
  const { total } = sumPredictionGaps(points, threshold);
  const label = halfLabel(half, total);
  return { label, lastLabel: label };
}

// The details form from a raw payload {clock, commentaries: [{time, comment}]}:
// {totalLabel, lines} or null when no pause counts. With `withTotals` the
// answer also holds totalMinutes and totalSeconds (the overlay page's form).
export function getPredictionDetails(payload, threshold = ADDED_GAP_DEFAULT_SECONDS, { withTotals = false } = {}) {
  if (payload === null || typeof payload !== 'object') return null;
  const clock = typeof payload.clock === 'string' ? payload.clock : '';
  const rows = Array.isArray(payload.commentaries) ? payload.commentaries : [];
  const { half, points } = predictionHalfPoints(clock, rows, 'page');
  if (half === 0 || points === null || points.length < 2) return null;
  const { total, lines } = sumPredictionGaps(points, threshold);
  if (lines.length === 0) return null;
  const out = { totalLabel: halfLabel(half, total), lines };
  if (withTotals) {
    out.totalMinutes = Math.floor(total / 60);
    out.totalSeconds = total % 60;
  }
  return out;
}

// A label without its half prefix (the leading digit, "T" and white space).
export function dropHalfPrefix(label) {
  return typeof label === 'string' ? label.replace(/^\dT\s*/, '') : '';
}

export const ANNOUNCED_TIME_COLOUR = '#00c853';
export const PREDICTED_TIME_COLOUR = '#ecc671';

// What the added-time label beside the clock shows: the announced stoppage
// (the odds record's rt) in green when there is one, else the prediction
// without its half prefix in gold; null (label hidden) when neither exists.
export function addedTimeLabelView(announced, prediction) {
  const rt = announced === null || announced === undefined ? '' : String(announced).trim();
  if (rt !== '') return { text: '+' + rt, colour: ANNOUNCED_TIME_COLOUR };
  if (typeof prediction === 'string' && prediction !== '') {
    return { text: '+' + dropHalfPrefix(prediction), colour: PREDICTED_TIME_COLOUR };
  }
  return null;
}

// The total label sent to the prediction details window.
export function predictionTotalLabel(announced, prediction) {
  const rt = announced === null || announced === undefined ? '' : String(announced).trim();
  return ('+' + (rt !== '' ? rt : dropHalfPrefix(prediction ?? ''))).trim();
}

// The game id sent with the details request: a whole number, 0 when it does not read as one.
export function predictionGameId(value) {
  const n = typeof value === 'number' ? Math.trunc(value) : parseInt(String(value ?? ''), 10);
  return Number.isFinite(n) ? n : 0;
}

// The raw material sent to the details window: the trimmed clock and every
// row as trimmed {time, comment} texts, in list order.
export function predictionRawPayload(clock, rows) {
  return {
    clock: predictionFieldText(clock),
    commentaries: (Array.isArray(rows) ? rows : []).map((r) => ({
      time: predictionFieldText(r?.time),
      comment: predictionFieldText(r?.comment),
    })),
  };
}

// The half prefix that the details page keeps for relabelling after a line is
// struck out: "1T " for a label beginning with 1T and white space, else "2T ".
export function detailsHalfPrefix(label) {
  return /^1T\s/i.test(String(label ?? '')) ? '1T ' : '2T ';
}

// The details page's label after striking out lines: the prefix and the sum
// of the remaining lines' seconds; null when no line remains.
export function labelForRemainingLines(prefix, lines) {
  if (!Array.isArray(lines) || lines.length === 0) return null;
  const total = lines.reduce((sum, l) => sum + (isFiniteNumber(l?.seconds) ? l.seconds : 0), 0);
  return prefix + Math.floor(total / 60) + ':' + String(total % 60).padStart(2, '0');
}

// ---- the prediction details page (prediction-details.html) ----

export const DETAILS_NO_DATA_TEXT = 'No prediction data. Click the predicted added time (yellow) on the overlay when a prediction is shown.';
export const DETAILS_NO_EVENTS_TEXT = 'No events';
export const DETAILS_EMPTY_LABEL = '—';
export const DETAILS_ODD_LINE_COLOUR = '#ffca18';
export const DETAILS_EVEN_LINE_COLOUR = '#ffffff';

// What the page draws for a details object: the label (`totalLabel`, else `total_label`, trimmed;
// "—" when empty), the half prefix kept for striking out, and a working copy of the lines
// ({text, seconds}; a missing text reads "", a missing seconds 0).
export function detailsView(details) {
  const given = details?.totalLabel ?? details?.total_label;
  const label = String(given ?? '').trim() || DETAILS_EMPTY_LABEL;
  const lines = Array.isArray(details?.lines)
    ? details.lines.map((line) => ({ text: line?.text ?? '', seconds: line?.seconds ?? 0 }))
    : [];
  return { label, prefix: detailsHalfPrefix(label), lines };
}

// One list item: "<text> = <seconds>".
export function detailsLineText(line) {
  return String(line.text) + ' = ' + String(line.seconds);
}

// The colour of the item at `index` (0-based): the first, third, ... yellow, the others white.
export function detailsLineColour(index) {
  return index % 2 === 0 ? DETAILS_ODD_LINE_COLOUR : DETAILS_EVEN_LINE_COLOUR;
}

// What an answer of get_prediction_details_data draws, or null for nothing: the details form
// recomputed from its raw material (`rawPayload`, else `raw_payload`) when that gives one, else
// the answer itself when it has a label or lines.
export function detailsToDraw(answer, threshold) {
  if (answer === null || typeof answer !== 'object') return null;
  const raw = answer.rawPayload ?? answer.raw_payload;
  if (raw !== null && typeof raw === 'object') {
    const details = getPredictionDetails(raw, threshold);
    if (details) return details;
  }
  const label = answer.totalLabel ?? answer.total_label;
  const hasLabel = label !== null && label !== undefined && String(label) !== '';
  const hasLines = Array.isArray(answer.lines) && answer.lines.length > 0;
  return hasLabel || hasLines ? answer : null;
}

// What an event's payload draws: the details form of a truthy `rawPayload` when it gives one, else
// the payload itself; null for a payload that is not an object.
export function detailsFromEvent(payload, threshold) {
  if (payload === null || typeof payload !== 'object') return null;
  if (payload.rawPayload) {
    const details = getPredictionDetails(payload.rawPayload, threshold);
    if (details) return details;
  }
  return payload;
}
