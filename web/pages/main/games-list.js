// The games list: polling, the rows (flat or in league folders), the live
// clocks that advance between polls, and opening a game.

const pollGate = createPollGate();
// League folders the user has closed; they stay closed while the list is
// rebuilt by the polls, and open again when the view is switched.
const collapsedGameFolders = new Set();
const collapsedFavFolders = new Set();

async function loadGames() {
  if (!hasBridge() || !token) return;
  const ticket = pollGate.begin(Date.now());
  if (ticket === null) return;
  let answer;
  try {
    answer = await callCommand('fetch_games', { serverBaseUrl: DEFAULT_SERVER, token });
  } catch (err) {
    if (pollGate.settle(ticket)) showGamesError(err);
    return;
  }
  if (!pollGate.settle(ticket)) return;
  allGames = answer && Array.isArray(answer.games) ? answer.games : [];
  selectedLeagues = addNewLeagues(selectedLeagues, allGames, hadLeaguePrefsAtStartup);
  renderGames();
  if (activeTab === 'leagues') renderLeagues();
}

function showGamesError(err) {
  byId('gamesSummary').textContent = 'Error loading games';
  showListMessage(byId('gamesList'), errorText(err, 'Failed to load.'));
}

// The flag cell: the flag's own image, then the other-competitions image,
// then "—".
function flagImg(flag) {
  const cell = el('span', { className: 'flag' });
  const candidates = flagImageCandidates(flag);
  if (candidates.length === 0) {
    cell.textContent = FLAG_MISSING_TEXT;
    return cell;
  }
  const img = el('img', { title: flag, attrs: { alt: flag, width: 28, height: 30, loading: 'lazy', decoding: 'async' } });
  let next = 1;
  img.addEventListener('error', () => {
    if (next < candidates.length) {
      img.src = candidates[next];
      next += 1;
    } else {
      img.hidden = true;
      cell.append(FLAG_MISSING_TEXT);
    }
  });
  img.src = candidates[0];
  cell.append(img);
  return cell;
}

function buildMatchCell(game) {
  const centre = el('div', { className: 'centre' });
  const centreText = matchCentreText(game);
  centre.append(el('span', { className: centreText === 'vs' ? 'vs' : 'score', text: centreText }));
  const ht = halfTimeScoreText(game);
  if (ht !== null) centre.append(el('span', { className: 'ht', text: ht }));
  const home = teamNameText(game.ht);
  const away = teamNameText(game.at);
  const [oh, od, oa] = rowOddsTexts(game);
  return el('div', { className: 'match' },
    el('div', { className: 'team home', text: home, title: home }),
    centre,
    el('div', { className: 'team away', text: away, title: away }),
    el('div', { className: 'odd home', text: oh }),
    el('div', { className: 'odd draw', text: od }),
    el('div', { className: 'odd away', text: oa }));
}

function buildLiveClock(game) {
  const cell = el('div', { className: 'live-cell' });
  const badge = liveBadge(game, tr('live'));
  if (badge === null || badge.text === '') return cell;
  const text = el('span', { className: 'clock', text: badge.text });
  const node = el('span', { className: 'live-badge' + (badge.ticking ? ' ticking' : '') }, el('span', { className: 'dot' }), text);
  if (badge.ticking) {
    text.dataset.base = String(badge.baseSeconds);
    text.dataset.rendered = String(Date.now());
  }
  cell.append(node);
  return cell;
}

function buildKickoff(game) {
  const { date, time } = formatGameTimeInTimezone(game.gd, game.gt, selectedTimezone);
  return el('div', { className: 'kickoff' }, el('b', { text: date }), ' ', el('span', { text: time }));
}

function buildGameRow(game, inFolder) {
  const row = el('div', { className: inFolder ? 'row in-folder' : 'row' });
  if (!inFolder) {
    row.append(flagImg(game.flag));
    const league = cleanLeague(game.league);
    row.append(el('div', { className: 'league', text: league, title: league }));
  }
  const liveCell = buildLiveClock(game);
  // the ticking clock, for a kept row's fresh reading
  row.liveClock = liveCell.querySelector('.clock[data-base]');
  row.append(buildMatchCell(game), liveCell, starBtn(game), buildKickoff(game));
  row.addEventListener('click', (event) => {
    if (event.target.closest('.star')) return;
    openGame(game);
  });
  return row;
}

// What every row of a list depends on beyond its game: a change rebuilds them all.
function rowContextKey(inFolders) {
  return [selectedTimezone, appLanguage, inFolders].join('|');
}

// Rows kept between renders, per list: a poll usually changes a few games of
// hundreds, and rebuilding every row each 3 s costs the page far more than
// the few that changed. `rows`: game id -> {key, row}; `ids`: the ids of the
// rows now in the list, in order.
const keptRows = new Map();

function keptRowsOf(container, context) {
  let kept = keptRows.get(container);
  if (!kept || kept.context !== context) {
    kept = { context, rows: new Map(), ids: [] };
    keptRows.set(container, kept);
  }
  return kept;
}

// A kept row takes the latest reading of its ticking clock.
function refreshLiveClock(row, game) {
  const node = row.liveClock;
  if (!node) return;
  const badge = liveBadge(game, tr('live'));
  if (badge === null || !badge.ticking) return;
  node.dataset.base = String(badge.baseSeconds);
  node.dataset.rendered = String(Date.now());
  if (node.textContent !== badge.text) node.textContent = badge.text;
}

// The row of a game: the kept one when nothing it shows has changed.
function rowFor(kept, next, game, inFolder) {
  const id = String(game.id);
  const key = gameRowKey(game, favoriteGames.includes(game.id));
  const old = kept.rows.get(id);
  if (next.has(id)) return buildGameRow(game, inFolder);
  let row;
  if (old && old.key === key) {
    row = old.row;
    refreshLiveClock(row, game);
  } else {
    row = buildGameRow(game, inFolder);
  }
  next.set(id, { key, row });
  return row;
}

// The rows of a list, flat or grouped in league folders.
function fillGameList(container, games, inFolders, collapsed) {
  const kept = keptRowsOf(container, rowContextKey(inFolders));
  const next = new Map();
  if (!inFolders) {
    const rows = games.map((game) => rowFor(kept, next, game, false));
    const ids = games.map((game) => String(game.id));
    const sameOrder = ids.length === kept.ids.length && ids.every((id, i) => id === kept.ids[i])
      && container.children.length === rows.length;
    if (sameOrder) {
      rows.forEach((row, i) => {
        const current = container.children[i];
        if (current !== row) current.replaceWith(row);
      });
    } else {
      container.replaceChildren(...rows);
    }
    kept.rows = next;
    kept.ids = ids;
    return;
  }
  const fragment = document.createDocumentFragment();
  for (const group of groupGamesByLeague(games)) {
    const open = !collapsed.has(group.league);
    const arrow = el('span', { className: 'arrow', text: open ? '▼' : '▶' });
    const body = el('div', { className: 'folder-body' });
    body.hidden = !open;
    const head = el('div', { className: 'folder-head' },
      arrow,
      flagImg(group.games[0].flag),
      el('span', { className: 'name', text: cleanLeague(group.league) }),
      el('span', { className: 'count', text: '(' + gamesCountText(group.games.length, appLanguage) + ')' }));
    head.addEventListener('click', () => {
      body.hidden = !body.hidden;
      arrow.textContent = body.hidden ? '▶' : '▼';
      if (body.hidden) collapsed.add(group.league);
      else collapsed.delete(group.league);
    });
    for (const game of group.games) body.append(rowFor(kept, next, game, true));
    fragment.append(head, body);
  }
  container.replaceChildren(fragment);
  kept.rows = next;
  kept.ids = [];
}

// A list that shows a message instead of rows keeps none.
function showListMessage(container, text) {
  keptRows.delete(container);
  container.replaceChildren(el('div', { className: 'message', text }));
}

function visibleGames() {
  return sortGames(filteredGames(allGames, {
    search: byId('searchInput').value,
    selectedLeagues,
    filters: getFilterState(),
  }, Date.now()));
}

function renderGames() {
  const summary = byId('gamesSummary');
  const list = byId('gamesList');
  if (allGames.length === 0) {
    summary.textContent = '';
    showListMessage(list, tr('noGames'));
    return;
  }
  const shown = visibleGames();
  summary.textContent = gamesSummaryText(shown.length, allGames.length);
  if (shown.length === 0) {
    showListMessage(list, tr('noGamesFilter'));
    return;
  }
  fillGameList(list, shown, folderView, collapsedGameFolders);
}

// Advances every ticking badge from its reading, at most 20 s past it.
function tickLiveClocks() {
  const now = Date.now();
  for (const node of document.querySelectorAll('.live-badge .clock[data-base]')) {
    const base = Number(node.dataset.base);
    const rendered = Number(node.dataset.rendered);
    if (!Number.isFinite(base) || !Number.isFinite(rendered)) continue;
    const text = tickerClockText(base, rendered, now);
    if (node.textContent !== text) node.textContent = text;
  }
}

function openGame(game) {
  const gameUrl = game ? game.g_id : null;
  if (gameUrl === null || gameUrl === undefined || gameUrl === '') return;
  if (!hasBridge() || !token) return;
  callCommand('open_game', {
    serverBaseUrl: DEFAULT_SERVER,
    token,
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
