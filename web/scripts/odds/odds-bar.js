// The odds bar of the card, redrawn from the latest odds record of the game: book and fair
// prices, goals lines, next-goal prices, VAR and suspension badges, a border round the window
// during a suspension and a short effect on every price that moved. It also publishes the
// announced stoppage time, the held suspension and the VAR flag for the card's label and sounds.
import { isFirstHalf } from '../../lib/commentary-time.mjs';
import { buildOddsBar } from '../../lib/odds.mjs';
import { cardMade } from '../card-nodes.js';

let previousPrices = new Map();
let lastSuspendedAt = 0;

const ODDS_STYLE_TEXT = [
  '.__odds_v{display:inline-block;position:relative;}',
  '.__odds_pop{animation:__odds_pop .85s ease-out;}',
  '@keyframes __odds_pop{0%{transform:scale(1);}28%{transform:scale(1.14);}100%{transform:scale(1);}}',
  '.__odds_glow{animation:__odds_glow .9s ease-out;}',
  '@keyframes __odds_glow{0%{filter:none;}22%{filter:brightness(2.3) drop-shadow(0 0 3px currentColor);}100%{filter:none;}}',
  '.__odds_shimmer{background-image:linear-gradient(100deg,currentColor 35%,#fff 50%,currentColor 65%);'
    + 'background-image:linear-gradient(100deg,color-mix(in srgb,currentColor 38%,transparent) 35%,currentColor 50%,'
    + 'color-mix(in srgb,currentColor 38%,transparent) 65%);background-size:300% 100%;background-position:-100% 0;'
    + '-webkit-background-clip:text;background-clip:text;-webkit-text-fill-color:transparent;'
    + 'animation:__odds_shimmer .9s ease-out;}',
  '@keyframes __odds_shimmer{0%{background-position:200% 0;}100%{background-position:-100% 0;}}',
  '.__odds_juice{opacity:.6;font-size:.8em;margin-left:2px;-webkit-text-fill-color:currentColor;}',
].join('\n');

function oddsStyleOnce() {
  if (document.getElementById('__odds_style')) return;
  const host = document.head || document.documentElement;
  if (!host) return;
  const style = cardMade(document.createElement('style'));
  style.id = '__odds_style';
  style.textContent = ODDS_STYLE_TEXT;
  host.appendChild(style);
}

// The bar, created on the first record; the card moves it under the team names.
function oddsBarElement() {
  let bar = document.getElementById('__odds_bar');
  if (!bar && document.body) {
    bar = cardMade(document.createElement('div'));
    bar.id = '__odds_bar';
    bar.style.cssText = "width:100%;margin-top:10px;background:transparent;color:#e8e8ed;font-weight:600;font-size:15px;"
      + "font-family:'Exo 2',sans-serif;padding:0;flex-direction:column;gap:5px;align-items:flex-start;";
    document.body.appendChild(bar);
  }
  return bar;
}

function oddsPriceSpan(cell) {
  const span = document.createElement('span');
  span.className = '__odds_v';
  span.textContent = cell.price;
  if (cell.fx) {
    span.classList.add(cell.fx);
    span.addEventListener('animationend', () => span.classList.remove(cell.fx), { once: true });
  }
  return span;
}

function drawOddsRow(bar, row) {
  const line = document.createElement('span');
  line.style.color = row.colour;
  if (row.label) line.appendChild(document.createTextNode(row.label));
  row.cells.forEach((cell, i) => {
    if (i > 0) line.appendChild(document.createTextNode(' | '));
    if (cell.label) line.appendChild(document.createTextNode(cell.label));
    line.appendChild(oddsPriceSpan(cell));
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
// the card never reflows.
function drawSuspensionBorder(border) {
  let frame = document.getElementById('__iso_susp_frame');
  if (!border) {
    if (frame) frame.remove();
    return;
  }
  if (!frame) {
    if (!document.body) return;
    frame = cardMade(document.createElement('div'));
    frame.id = '__iso_susp_frame';
    document.body.appendChild(frame);
  }
  frame.style.cssText = 'position:fixed !important;inset:0 !important;pointer-events:none !important;'
    + 'z-index:2147483646 !important;border-radius:8px !important;display:block !important;margin:0 !important;'
    + 'box-shadow:inset 0 0 0 ' + border.px + 'px ' + border.colour + ' !important;';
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
  oddsStyleOnce();
  const bar = oddsBarElement();
  if (!bar) return;
  bar.textContent = '';
  bar.style.display = 'flex';
  if (model.badge) {
    const badge = document.createElement('span');
    badge.style.color = model.badge.colour;
    badge.textContent = model.badge.text;
    bar.appendChild(badge);
  }
  for (const row of model.rows) drawOddsRow(bar, row);
  if (model.hidden) bar.style.display = 'none';
  previousPrices = model.next;
}
