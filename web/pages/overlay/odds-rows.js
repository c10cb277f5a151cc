// The odds rows: one coloured line per market, built as text nodes.

let oddsRowsDrawn = false;

function oddsFontSize() {
  return identity.oddsOnly ? settings.oddsSize * settings.panelScale : settings.oddsSize;
}

// In commentary mode the whole block hides while the odds are off for the
// slot or popped out; after a redraw the list is re-measured and, with rows
// showing, the window re-fitted.
function updateOddsDisplay() {
  const commentary = !identity.oddsOnly;
  if (commentary && (!settings.showOdds || oddsPoppedOut)) {
    byId('oddsBlock').hidden = true;
    requestAnimationFrame(applyCommentaryViewportHeight);
    return [];
  }
  byId('oddsBlock').hidden = false;
  const section = byId('oddsSection');
  const line = byId('oddsLine');
  const rows = overlayOddsRows(oddsRecord, settings.prefs, settings.rowColours, deliveryText('clock'), deliveryText('score'));
  oddsRowsDrawn = true;
  line.textContent = '';
  line.className = '';
  line.style.fontSize = oddsFontSize() + 'px';
  line.style.fontWeight = '600';
  rows.forEach((row, i) => {
    if (i > 0) line.appendChild(document.createElement('br'));
    const span = document.createElement('span');
    span.textContent = row.text;
    span.style.color = overlayColour(row.colour);
    line.appendChild(span);
  });
  section.hidden = rows.length === 0;
  if (commentary) {
    requestAnimationFrame(() => {
      applyCommentaryViewportHeight();
      if (rows.length > 0 && oddsShownInCommentary()) requestOverlayHeight();
    });
  }
  return rows;
}

// Before the first redraw an empty, visible odds section says it waits.
function showOddsWaiting() {
  if (oddsRowsDrawn) return;
  const line = byId('oddsLine');
  line.textContent = 'Waiting for odds…';
  line.className = 'odds-waiting';
}
