// The games list: polling, what the list shows (flat or in league folders),
// and opening a game. The rows themselves are drawn by the list view.
import { filteredGames } from '../../lib/filters.mjs';
import { addNewLeagues } from '../../lib/leagues.mjs';
import { sortGames } from '../../lib/ordering.mjs';
import { createPollGate } from '../../lib/poll-gate.mjs';
import { gamesSummaryText } from '../../lib/texts.mjs';
import { getFilterState } from './filters-ui.js';
import { listViewOf, setListGames, setListMessage } from './list-view.js';
import { trackOddsForGame } from './odds-relay.js';
import {
  DEFAULT_SERVER, byId, callCommand, collapsedGameFolders, errorText, hasBridge, page, requestRender, setAllGames,
  setSelectedLeagues, tr,
} from './state.js';

const pollGate = createPollGate();

export async function loadGames() {
  if (!hasBridge() || !page.token) return;
  const ticket = pollGate.begin(Date.now());
  if (ticket === null) return;
  let answer;
  try {
    answer = await callCommand('fetch_games', { serverBaseUrl: DEFAULT_SERVER, token: page.token });
  } catch (err) {
    if (pollGate.settle(ticket)) showGamesError(err);
    return;
  }
  if (!pollGate.settle(ticket)) return;
  setAllGames(answer && Array.isArray(answer.games) ? answer.games : []);
  setSelectedLeagues(addNewLeagues(page.selectedLeagues, page.allGames, page.hadLeaguePrefsAtStartup));
  renderGames(true);
  if (page.activeTab === 'leagues') requestRender('leagues');
}

// The games tab's list view, with its summary line.
function gamesListView() {
  const view = listViewOf(byId('gamesList'));
  view.summary = byId('gamesSummary');
  return view;
}

function showGamesError(err) {
  const view = gamesListView();
  view.summaryDue = 'Error loading games';
  setListMessage(view, errorText(err, 'Failed to load.'));
}

// A list that shows a message instead of rows.
export function showListMessage(container, text) {
  setListMessage(listViewOf(container), text);
}

function visibleGames() {
  return sortGames(filteredGames(page.allGames, {
    search: byId('searchInput').value,
    selectedLeagues: page.selectedLeagues,
    filters: getFilterState(),
  }, Date.now()));
}

// The games tab's list and summary from the games and the controls; drawn
// at once, or with `inNextFrame` in the next animation frame (polls and
// feed changes, which the user did not just ask for).
export function renderGames(inNextFrame = false) {
  const view = gamesListView();
  if (page.allGames.length === 0) {
    view.summaryDue = '';
    setListMessage(view, tr('noGames'), !inNextFrame);
    return;
  }
  const shown = visibleGames();
  view.summaryDue = gamesSummaryText(shown.length, page.allGames.length);
  if (shown.length === 0) {
    setListMessage(view, tr('noGamesFilter'), !inNextFrame);
    return;
  }
  setListGames(view, shown, page.folderView, collapsedGameFolders, !inNextFrame);
}

export function openGame(game) {
  const gameUrl = game ? game.g_id : null;
  if (gameUrl === null || gameUrl === undefined || gameUrl === '') return;
  if (!hasBridge() || !page.token) return;
  callCommand('open_game', {
    serverBaseUrl: DEFAULT_SERVER,
    token: page.token,
    gameUrl,
    gameId: game.id,
    ht: game.ht ? game.ht : null,
    at: game.at ? game.at : null,
    piId: game.pi_id === undefined ? null : game.pi_id,
  }).catch((err) => {
    byId('gamesSummary').textContent = 'Failed to open: ' + errorText(err, 'Unknown error');
  });
  trackOddsForGame(game);
}
