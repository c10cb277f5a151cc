// Start-up of the games panel: the drawing steps subscribed to the page's
// requests, the controls built, the stored settings restored, the session
// read, and the polling and the clock ticker started.
import { logFailure } from '../../lib/diagnostics.mjs';
import { leagueSelectionFromSettings } from '../../lib/leagues.mjs';
import { setupColourPopover } from './event-list.js';
import { setShowOnlyLive, setupFilters } from './filters-ui.js';
import { setupFrame, setupZoom } from './frame.js';
import { loadGames, openGame, renderGames, showListMessage } from './games-list.js';
import { renderFavorites, renderLeagues, setupLeaguesAndFavorites, toggleFavorite } from './leagues-ui.js';
import { setViewIcon, setupListViews, tickDrawnClocks } from './list-view.js';
import { readSettings, saveOverlaySettings, setupSettings } from './settings-ui.js';
import {
  CLOCK_TICK_MS, POLL_INTERVAL_MS, byId, callCommand, errorText, hasBridge, page, readStorage, restoreLeaguePrefs,
  setAllGames, setFolderView, setFolderViewFav, setToken, subscribe,
} from './state.js';
import { setupUpdateButton } from './update-button.js';

// What the stored settings give outside the settings tab (which reads them itself).
function restoreFromSettings(c) {
  if (typeof c.main_zoom === 'number' && Number.isFinite(c.main_zoom)) window.__mainZoom = c.main_zoom;
  const storedLeagues = c.selected_leagues && typeof c.selected_leagues === 'object' && !Array.isArray(c.selected_leagues);
  restoreLeaguePrefs(
    storedLeagues ? leagueSelectionFromSettings(c.selected_leagues) : page.selectedLeagues,
    Array.isArray(c.favorite_games) ? c.favorite_games.slice() : page.favoriteGames,
  );
}

function showNotLoggedIn() {
  byId('gamesSummary').textContent = 'Not logged in.';
  showListMessage(byId('gamesList'), 'Please log in from the login window.');
}

async function init() {
  setFolderView(readStorage('folderView') === '1');
  setFolderViewFav(readStorage('folderViewFav') === '1');
  setViewIcon(byId('viewToggle'), page.folderView);
  setViewIcon(byId('favViewToggle'), page.folderViewFav);

  if (hasBridge()) {
    // a failed read leaves the page as it was built; the tab reads again on the next announced change
    const cache = await readSettings();
    if (cache !== null) restoreFromSettings(cache);
  }
  if (!hasBridge()) {
    renderGames();
    return;
  }
  try {
    const session = await callCommand('get_session', {});
    setToken(session && typeof session.session_id === 'string' && session.session_id !== '' ? session.session_id : null);
    if (!page.token) {
      showNotLoggedIn();
      return;
    }
    setAllGames([]);
    setShowOnlyLive(false);
    byId('searchInput').value = '';
    renderGames();
    await loadGames();
    setInterval(() => {
      loadGames().catch(logFailure('panel', 'loading the games'));
    }, POLL_INTERVAL_MS);
    setInterval(tickDrawnClocks, CLOCK_TICK_MS);
  } catch (err) {
    byId('gamesSummary').textContent = 'Error loading games';
    showListMessage(byId('gamesList'), errorText(err, 'Failed to load.'));
  }
}

subscribe('games', renderGames);
subscribe('favorites', renderFavorites);
subscribe('leagues', renderLeagues);
subscribe('settings', saveOverlaySettings);
setupFrame();
setupZoom();
setupListViews({ openGame, toggleFavorite });
setupFilters();
setupLeaguesAndFavorites();
setupSettings();
setupColourPopover();
setupUpdateButton();
init();
