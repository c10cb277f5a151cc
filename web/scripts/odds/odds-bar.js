// The odds bar of the card, redrawn from the latest odds record of the game: book and fair
// prices, goals lines, next-goal prices, VAR and suspension badges, a border round the window
// during a suspension and a short effect on every price that moved. It also publishes the
// announced stoppage time, the held suspension and the VAR flag for the card's label and sounds.
import { isFirstHalf } from '../../lib/commentary-time.mjs';
import { buildOddsBar } from '../../lib/odds.mjs';
import { ownPart, ownPartOrNew } from '../card-nodes.js';
import { ODDS_EFFECT_MS, ODDS_FIRST_STATE } from './odds-style.js';

let previousPrices = new Map();
let lastSuspendedAt = 0;

// The bar, made on the first record and put into the body; the card moves it under the team names.
// Its look is the card's style sheet's (odds-style.js).
function oddsBarElement() {
  if (!document.body) return ownPart('__odds_bar');
  const bar = ownPartOrNew('__odds_bar', 'div');
  if (!bar.isConnected) document.body.appendChild(bar);
  return bar;
}

// A price; one that moved gets its effect's first state (started once the bar is drawn).
function oddsPriceSpan(cell, moved) {
  const span = document.createElement('span');
  span.className = '__odds_v';
  span.textContent = cell.price;
  if (cell.fx && ODDS_EFFECT_MS[cell.fx]) {
    span.classList.add(cell.fx, ODDS_FIRST_STATE);
    moved.push([span, cell.fx]);
  }
  return span;
}

// Each moved price leaves its first state in one style pass: the engine runs the transition from it
// to the price as it stands, and a shimmer's own state is taken off once its transition is over.
function startEffects(moved) {
  if (moved.length === 0) return;
  for (const [span] of moved) void getComputedStyle(span).transform;
  for (const [span, fx] of moved) {
    span.classList.remove(ODDS_FIRST_STATE);
    if (fx === '__odds_shimmer') setTimeout(() => span.classList.remove(fx), ODDS_EFFECT_MS[fx]);
  }
}

function drawOddsRow(bar, row, moved) {
  const line = document.createElement('span');
  line.style.setProperty('color', row.colour, 'important');
  if (row.label) line.appendChild(document.createTextNode(row.label));
  row.cells.forEach((cell, i) => {
    if (i > 0) line.appendChild(document.createTextNode(' | '));
    if (cell.label) line.appendChild(document.createTextNode(cell.label));
    line.appendChild(oddsPriceSpan(cell, moved));
    if (cell.juice) {
      const juice = document.createElement('span');
      juice.className = '__odds_juice';
      juice.textContent = cell.juice;
      line.appendChild(juice);
    }
  });
  bar.appendChild(line);
}

// The border round the window while the market is (held) suspended: an inset shadow, so that
// the card never reflows. Its place is the card's style sheet's.
function drawSuspensionBorder(border) {
  let frame = ownPart('__iso_susp_frame');
  if (!border) {
    if (frame) frame.remove();
    return;
  }
  if (!document.body) return;
  frame = ownPartOrNew('__iso_susp_frame', 'div');
  if (frame.parentNode !== document.body) document.body.appendChild(frame);
  frame.style.setProperty('box-shadow', 'inset 0 0 0 ' + border.px + 'px ' + border.colour, 'important');
}

function oddsClockText() {
  const clock = document.querySelector("span[data-push='clock']");
  return clock ? String(clock.textContent || '').trim() : '';
}

function oddsPageScore() {
  const score = document.querySelector('.topScore');
  return score ? String(score.textContent || '').trim() : '';
}

export function renderOdds(record) {
  const model = buildOddsBar({
    record, prefs: window.__oddsPrefs ?? null, colours: window.__oddsColors ?? null, prev: previousPrices,
    firstHalf: isFirstHalf(oddsClockText()), score: oddsPageScore(), now: Date.now(), lastSuspTs: lastSuspendedAt,
  });
  window.__oddsRt = model.rt;
  lastSuspendedAt = model.lastSuspTs;
  window.__oddsSuspended = model.suspended;
  try {
    drawSuspensionBorder(model.border);
  } catch (error) {
    // A border that cannot be drawn is left out; the prices still show.
  }
  window.__oddsVar = model.varOn;
  const bar = oddsBarElement();
  if (!bar) return;
  bar.textContent = '';
  bar.style.setProperty('display', model.hidden ? 'none' : 'flex', 'important');
  if (model.badge) {
    const badge = document.createElement('span');
    badge.style.setProperty('color', model.badge.colour, 'important');
    badge.textContent = model.badge.text;
    bar.appendChild(badge);
  }
  const moved = [];
  for (const row of model.rows) drawOddsRow(bar, row, moved);
  startEffects(moved);
  previousPrices = model.next;
}
