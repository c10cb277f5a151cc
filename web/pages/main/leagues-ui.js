// The leagues tab (league selection by country), the favourite star of the
// rows and the favourites tab. Both choices are settings.
import { logFailure } from '../../lib/diagnostics.mjs';
import {
  filteredFavorites, isLeagueShown, leagueCountText, leagueSelectionPayload, leaguesByCountry, setAllLeagues,
  toggleFavoriteId, toggleLeague,
} from '../../lib/leagues.mjs';
import { sortGames } from '../../lib/ordering.mjs';
import { favSummaryText } from '../../lib/texts.mjs';
import { flagImg } from './game-row.js';
import { listViewOf, setListGames, setListMessage, setViewIcon } from './list-view.js';
import {
  byId, callCommand, collapsedFavFolders, el, hasBridge, page, requestRender, setFavoriteGames, setFolderViewFav,
  setSelectedLeagues, tr, writeStorage,
} from './state.js';

const renderGames = () => requestRender('games');

// Country folders the user has closed in the leagues tab; the polls rebuild
// the tab without opening them again, showing the tab opens them all.
export const collapsedCountries = new Set();

function saveLeagueSelection() {
  if (hasBridge()) callCommand('set_app_cache', { payload: { selected_leagues: leagueSelectionPayload(page.selectedLeagues) } }).catch(logFailure('panel', 'saving the league selection'));
}

export function renderLeagues() {
  const list = byId('leaguesList');
  const countries = leaguesByCountry(page.allGames);
  if (countries.length === 0) {
    list.replaceChildren(el('div', { className: 'message', text: 'Load games first.' }));
    return;
  }
  const fragment = document.createDocumentFragment();
  for (const country of countries) {
    const open = !collapsedCountries.has(country.country);
    const arrow = el('span', { className: 'arrow', text: open ? '▼' : '▶' });
    const body = el('div', { className: 'folder-body' });
    body.hidden = !open;
    const head = el('div', { className: 'folder-head' },
      arrow,
      flagImg(country.flag),
      el('span', { className: 'name', text: country.country }),
      el('span', { className: 'count', text: '(' + leagueCountText(country.leagues.length) + ')' }));
    head.addEventListener('click', () => {
      body.hidden = !body.hidden;
      arrow.textContent = body.hidden ? '▶' : '▼';
      if (body.hidden) collapsedCountries.add(country.country);
      else collapsedCountries.delete(country.country);
    });
    for (const league of country.leagues) {
      const row = el('div', { className: 'league-row' }, el('span', { className: 'box' }), el('span', { className: 'lname', text: league }));
      row.classList.toggle('selected', isLeagueShown(page.selectedLeagues, league));
      row.addEventListener('click', () => {
        setSelectedLeagues(toggleLeague(page.selectedLeagues, league));
        row.classList.toggle('selected', isLeagueShown(page.selectedLeagues, league));
        saveLeagueSelection();
        renderGames();
      });
      body.append(row);
    }
    fragment.append(head, body);
  }
  list.replaceChildren(fragment);
}

function selectAllLeagues(value) {
  setSelectedLeagues(setAllLeagues(page.selectedLeagues, leaguesByCountry(page.allGames), value));
  saveLeagueSelection();
  renderLeagues();
  renderGames();
}

export function toggleFavorite(game) {
  setFavoriteGames(toggleFavoriteId(page.favoriteGames, game.id));
  if (hasBridge()) callCommand('set_app_cache', { payload: { favorite_games: page.favoriteGames.slice() } }).catch(logFailure('panel', 'saving the favourites'));
  renderGames();
  renderFavorites();
}

// The favourites tab's list and summary; drawn at once, or with
// `inNextFrame` in the next animation frame.
export function renderFavorites(inNextFrame = false) {
  const shown = sortGames(filteredFavorites(page.allGames, page.favoriteGames, byId('favSearchInput').value, Date.now()));
  const view = listViewOf(byId('favList'));
  view.summary = byId('favSummary');
  view.summaryDue = favSummaryText(shown.length, page.appLanguage);
  if (shown.length === 0) {
    setListMessage(view, tr('noFavGames'), !inNextFrame);
    return;
  }
  setListGames(view, shown, page.folderViewFav, collapsedFavFolders, !inNextFrame);
}

export function setupLeaguesAndFavorites() {
  byId('selectAllBtn').addEventListener('click', () => selectAllLeagues(true));
  byId('deselectAllBtn').addEventListener('click', () => selectAllLeagues(false));
  byId('favSearchInput').addEventListener('input', () => renderFavorites());
  byId('favViewToggle').addEventListener('click', () => {
    setFolderViewFav(!page.folderViewFav);
    collapsedFavFolders.clear();
    setViewIcon(byId('favViewToggle'), page.folderViewFav);
    writeStorage('folderViewFav', page.folderViewFav ? '1' : '0');
    renderFavorites();
  });
  setViewIcon(byId('favViewToggle'), page.folderViewFav);
}
