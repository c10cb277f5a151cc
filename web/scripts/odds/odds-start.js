// Polls the game's latest odds record (an outside page receives no events): at 800 ms, then every
// second. A poll does not wait for the one before; whichever answer arrives last is drawn. A
// failure that lasts leaves one line; the card keeps the odds it shows.
import { pollFailureLog } from '../../lib/diagnostics.mjs';
import { renderOdds } from './odds-bar.js';

const oddsReadFailure = pollFailureLog('iso', 'get_game_odds');

function pollOdds() {
  const api = window.tarvik;
  let answer;
  try {
    answer = Promise.resolve(api.invoke('get_game_odds', { gameId: window.__commentaryGameId }));
  } catch (error) {
    oddsReadFailure.failed(error);
    return;
  }
  answer.then((record) => {
    oddsReadFailure.recovered();
    if (record !== null && record !== undefined) renderOdds(record);
  }, oddsReadFailure.failed);
}

function startOdds() {
  const api = window.tarvik;
  if (!api || typeof api.invoke !== 'function') return;
  if (window.__commentaryGameId === null || window.__commentaryGameId === undefined) return;
  setInterval(pollOdds, 1000);
  setTimeout(pollOdds, 800);
}

startOdds();
