// The match-data window's widget bar: eight buttons, each loading one widget page of the statistics
// site for the window's match into this window. The match id comes from the program (asked once at
// start) or from its "stats-match-id" event; without one a button only shows the note.
import { logFailure } from '../../lib/diagnostics.mjs';

const ERROR_COLOUR = '#fd2954';
const NOTE_COLOUR = '#8a9ba8';
const NO_MATCH_TEXT = 'No match ID. Open stats from the commentary overlay (Stats button) for a live game.';
const api = window.tarvik;
const invoke = api && typeof api.invoke === 'function' ? api.invoke : null;
const placeholder = document.getElementById('placeholder');
const buttons = Array.from(document.querySelectorAll('button[data-widget]'));
let matchId;

function setMatchId(id) {
  if (id !== undefined && id !== null) matchId = Number(id);
}

// Error texts come from outside the page: they are shown as text, never as markup.
function showError(text) {
  placeholder.textContent = text;
  placeholder.style.color = ERROR_COLOUR;
}

function errorText(error) {
  if (error && typeof error === 'object' && error.message) return String(error.message);
  if (error !== undefined && error !== null && String(error)) return String(error);
  return 'Unknown error';
}

async function doLoad(id, widget, button) {
  if (id === undefined || id === null) {
    showError(NO_MATCH_TEXT);
    return;
  }
  placeholder.style.color = NOTE_COLOUR;
  for (const other of buttons) other.classList.toggle('active', other === button);
  if (!invoke) return;
  try {
    await invoke('navigate_stats_widget', { matchId: Number(id), widget });
  } catch (error) {
    showError('Failed to open: ' + errorText(error));
  }
}

async function loadWidget(widget, button) {
  if (matchId !== undefined && matchId !== null) return doLoad(matchId, widget, button);
  if (!invoke) return doLoad(undefined, widget, button);
  let answer;
  try {
    answer = await invoke('get_stats_match_id');
  } catch (error) {
    logFailure('stats', 'get_stats_match_id')(error);  // the note below says there is no match
    return doLoad(undefined, widget, button);
  }
  setMatchId(answer);
  return doLoad(answer, widget, button);
}

for (const button of buttons) {
  button.addEventListener('click', () => {
    const widget = button.getAttribute('data-widget');
    if (widget) loadWidget(widget, button);
  });
}

if (api && api.event && typeof api.event.listen === 'function') {
  api.event.listen('stats-match-id', (event) => {
    if (event && event.payload !== null && event.payload !== undefined) setMatchId(event.payload.matchId);
  }).catch(logFailure('stats', 'listening to stats-match-id'));
}
if (invoke) invoke('get_stats_match_id').then(setMatchId, logFailure('stats', 'get_stats_match_id'));
