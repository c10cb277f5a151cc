// Leagues and favourites in Chromium: the league selection by country, the
// star, the favourites tab, and what each writes to the settings.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { gameRow, rowTexts, sharePanelEnv } from './panel-harness.mjs';

describe('games panel: leagues and favourites', () => {
  let env;
  sharePanelEnv((started) => { env = started; });

  const GAMES = [
    gameRow({ id: 7, ht: 'Arsenal', league: 'William Hill Premier League', flag: 'england', g_id: '/betting/arsenal' }),
    gameRow({ id: 8, ht: 'Celtic', league: 'Premiership', flag: 'scotland' }),
    gameRow({ id: 9, ht: 'Juventus', league: 'Serie A', flag: 'italy' }),
    gameRow({ id: 10, ht: 'Done', league: 'Serie A', flag: 'italy', has_finished: true }),
    gameRow({ id: 11, ht: 'Nowhere', league: 'Friendly', flag: null }),
  ];
  let games = GAMES;
  const answers = { fetch_games: () => ({ games, total: games.length, limit: 1000, offset: 0 }) };
  const homes = async (page, list = 'gamesList') => (await rowTexts(page, list)).map((r) => r.split('|')[2].split(' ')[0]);

  async function open(opts = {}) {
    games = GAMES;
    const panel = await env.openPanel({ answers, ...opts });
    // the first poll's list is shown (rows, or the message that none pass): the summary counts its games
    await panel.page.waitForFunction(() => document.getElementById('gamesSummary').textContent !== '');
    return panel;
  }

  test('leagues by country; a click hides a league from the games tab but not from a search, and is saved whole', async () => {
    const panel = await open({ settings: { selected_leagues: { Elsewhere: false } } });
    const { page } = panel;
    await page.click('.tab[data-tab=leagues]');
    const folders = await page.$$eval('#leaguesList .folder-head', (h) => h.map((x) => x.innerText.replace(/\s+/g, ' ').trim()));
    assert.deepEqual(folders, ['▼ England (1 league)', '▼ Italy (1 league)', '▼ Scotland (1 league)', '▼ — Unknown (1 league)']);
    const selected = await page.$$eval('#leaguesList .league-row', (r) => r.map((x) => `${x.innerText.trim()}:${x.classList.contains('selected')}`));
    assert.deepEqual(selected, ['Premier League:false', 'Serie A:false', 'Premiership:false', 'Friendly:false'],
      'a saved selection hides the leagues that are new to it');
    await page.click('#leaguesList .league-row >> text=Premier League');
    const payload = (await panel.waitForCall('set_app_cache')).payload;
    assert.deepEqual(payload, { selected_leagues: { Elsewhere: false, 'Premier League': true, Premiership: false, 'Serie A': false, Friendly: false } });
    await page.click('.tab[data-tab=games]');
    assert.deepEqual(await homes(page), ['Arsenal']);
    await page.fill('#searchInput', 'juv');
    assert.deepEqual(await homes(page), ['Juventus'], 'a search looks past the league selection');
    await page.fill('#searchInput', '');
    await page.click('.tab[data-tab=leagues]');
    await page.click('#selectAllBtn');
    assert.deepEqual((await panel.waitForCall('set_app_cache', undefined, { n: 2 })).payload.selected_leagues,
      { Elsewhere: false, 'Premier League': true, Premiership: true, 'Serie A': true, Friendly: true });
    await page.click('#deselectAllBtn');
    await page.click('.tab[data-tab=games]');
    assert.equal(await page.textContent('#gamesList'), 'No games match your filters');
    assert.equal(await page.textContent('#gamesSummary'), '0 / 5');
  });

  test('without a saved selection every league is shown; with no games the tab says so', async () => {
    const panel = await open();
    const { page } = panel;
    assert.deepEqual(await homes(page), ['Nowhere', 'Arsenal', 'Celtic', 'Juventus']);
    games = [];
    await page.click('.tab[data-tab=leagues]');
    await panel.waitForCall('fetch_games', undefined, { n: 2 });
    await page.waitForFunction(() => document.getElementById('leaguesList').textContent === 'Load games first.');
    await page.click('.tab[data-tab=games]');
    assert.equal(await page.textContent('#gamesList'), 'No games available');
  });

  test('the star saves the favourites whole; the favourites tab lists them, without finished games', async () => {
    const panel = await open({ settings: { favorite_games: [10, 9, 99] } });
    const { page } = panel;
    const star = (home) => page.locator('#gamesList .row', { hasText: home }).locator('.star');
    assert.equal(await star('Juventus').getAttribute('title'), 'Remove from favorites');
    assert.equal(await star('Arsenal').getAttribute('title'), 'Add to favorites');
    await star('Arsenal').click();
    assert.deepEqual((await panel.waitForCall('set_app_cache')).payload, { favorite_games: [10, 9, 99, 7] });
    await star('Juventus').click();
    assert.deepEqual((await panel.waitForCall('set_app_cache', undefined, { n: 2 })).payload, { favorite_games: [10, 99, 7] });
    assert.deepEqual(panel.calls('open_game'), [], 'a star does not open the game');
    await page.click('.tab[data-tab=favorites]');
    assert.equal(await page.textContent('#favSummary'), '1 favorite games');
    assert.deepEqual(await homes(page, 'favList'), ['Arsenal'], 'the finished favourite is not listed but stays saved');
    await page.fill('#favSearchInput', 'zzz');
    assert.equal(await page.textContent('#favList'), 'No favorite games. Click the star on any game to add it.');
    await page.fill('#favSearchInput', 'premier');
    await page.click('#favViewToggle');
    assert.deepEqual(await page.$$eval('#favList .folder-head .name', (n) => n.map((x) => x.textContent)), ['Premier League']);
    assert.equal(await page.evaluate(() => localStorage.getItem('folderViewFav')), '1');
    await page.locator('#favList .row').click();
    assert.equal((await panel.waitForCall('open_game')).gameId, 7, 'a favourite row opens its game');
  });
});
