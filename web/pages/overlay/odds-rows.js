// The odds rows: one coloured line per market, built as text nodes.
import { overlayColour, overlayOddsRows } from '../../lib/overlay-odds.mjs';
import { writeTextIfChanged } from '../../lib/quiet-writes.mjs';
import { byId, deliveryText, identity, overlay, requestRender, setStyle } from './state.js';

let oddsRowsDrawn = false;

function oddsFontSize() {
  return identity.oddsOnly ? overlay.settings.oddsSize * overlay.settings.panelScale : overlay.settings.oddsSize;
}

// In commentary mode the whole block hides while the odds are off for the
// slot or popped out; after a redraw the list is re-measured and, with rows
// showing, the window re-fitted.
// Whether the commentary window shows odds rows now.
export function oddsShownInCommentary() {
  return overlay.settings.showOdds && !overlay.oddsPoppedOut && !byId('oddsBlock').hidden && !byId('oddsSection').hidden;
}

export function updateOddsDisplay() {
  const commentary = !identity.oddsOnly;
  if (commentary && (!overlay.settings.showOdds || overlay.oddsPoppedOut)) {
    byId('oddsBlock').hidden = true;
    requestAnimationFrame(() => requestRender('commentary viewport'));
    return [];
  }
  byId('oddsBlock').hidden = false;
  const section = byId('oddsSection');
  const line = byId('oddsLine');
  const rows = overlayOddsRows(overlay.oddsRecord, overlay.settings.prefs, overlay.settings.rowColours, deliveryText('clock'), deliveryText('score'));
  drawOddsRows(line, rows);
  section.hidden = rows.length === 0;
  if (commentary) {
    requestAnimationFrame(() => {
      requestRender('commentary viewport');
      if (rows.length > 0 && oddsShownInCommentary()) requestRender('overlay height');
    });
  }
  return rows;
}

// The rows as one coloured span per market with a line break between, updated
// in place: a redraw that changes nothing writes nothing.
function drawOddsRows(line, rows) {
  if (!oddsRowsDrawn) {
    line.textContent = '';
    line.className = '';
    setStyle(line, 'fontWeight', '600');
    oddsRowsDrawn = true;
  }
  setStyle(line, 'fontSize', oddsFontSize() + 'px');
  const spans = line.getElementsByTagName('span');
  while (spans.length > rows.length) {
    const last = spans[spans.length - 1];
    if (last.previousSibling) last.previousSibling.remove();  // its line break
    last.remove();
  }
  rows.forEach((row, i) => {
    let span = spans[i];
    if (!span) {
      if (i > 0) line.appendChild(document.createElement('br'));
      span = line.appendChild(document.createElement('span'));
    }
    writeTextIfChanged(span, row.text);
    setStyle(span, 'color', overlayColour(row.colour));
  });
}

// Before the first redraw an empty, visible odds section says it waits.
export function showOddsWaiting() {
  if (oddsRowsDrawn) return;
  const line = byId('oddsLine');
  line.textContent = 'Waiting for odds…';
  line.className = 'odds-waiting';
}
