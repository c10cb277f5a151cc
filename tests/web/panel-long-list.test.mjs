// A long games list in Chromium: only the rows in view are in the page, and
// yet scrolling, polls, clicks, folders, searches, hidden odds and a new
// window size all behave as with the whole list.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { gameRow, sharePanelEnv } from './panel-harness.mjs';

const COUNT = 400;
const LEAGUES = ['Alpha League', 'Beta League', 'Gamma League', 'Delta League'];

// Game i kicks off i minutes after the first, so the list's order is the ids' order.
function longList(change = () => ({})) {
  const year = new Date().getUTCFullYear() + 1;
  return Array.from({ length: COUNT }, (_, i) => gameRow({
    id: i + 1, ht: `Home${i + 1}`, at: `Away${i + 1}`, league: LEAGUES[i % 4], gd: `${year}-03-14`,
    gt: `${String(10 + Math.floor(i / 60)).padStart(2, '0')}:${String(i % 60).padStart(2, '0')}`,
    g_id: `/betting/game-${i + 1}`, o_h: i % 3 === 0 ? 1.5 : null, o_d: i % 3 === 0 ? 3.2 : null, o_a: i % 3 === 0 ? 5 : null,
    ...change(i + 1),
  }));
}

// In the page: the home names of the rows that can be seen (below the
// sticky controls, above the view's bottom), and whether the view's
// bottom edge shows a row rather than empty space.
function seenRows(list) {
  const scroller = document.getElementById('panels');
  const box = scroller.getBoundingClientRect();
  const controls = scroller.querySelector('.panel:not([hidden]) .controls');
  const top = controls ? controls.getBoundingClientRect().bottom : box.top;
  const rows = Array.from(document.querySelectorAll(`#${list} .row`)).filter((row) => {
    const r = row.getBoundingClientRect();
    return r.height > 0 && r.bottom > top && r.top < box.bottom;
  });
  const at = document.elementFromPoint(box.left + box.width / 2, box.bottom - 4);
  return {
    homes: rows.map((row) => row.querySelector('.team.home').textContent),
    drawn: document.querySelectorAll(`#${list} .row`).length,
    bottomIsRow: Boolean(at && at.closest(`#${list} .row`)),
    atEnd: scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1,
  };
}
const seen = (page, list = 'gamesList') => page.evaluate(seenRows, list);

const scrollTo = (page, where) => page.evaluate((w) => {
  const scroller = document.getElementById('panels');
  scroller.scrollTop = w === 'end' ? scroller.scrollHeight : w;
}, where);

// Two frames: the scroll's drawing, and the measuring of rows drawn for the first time.
const settle = (page) => page.evaluate(() => new Promise((resolve) => {
  requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(resolve)));
}));

// The view once it shows at least `rows` rows: a busy machine may draw the rows that belong at a new
// scroll position a few frames later.
async function seenWithRows(page, rows) {
  const deadline = Date.now() + 60000;
  for (;;) {
    const view = await seen(page);
    if (view.homes.length >= rows) return view;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${rows} rows in view: ${JSON.stringify(view.homes)}`);
    await settle(page);
  }
}

describe('games panel: a long list', () => {
  let env;
  sharePanelEnv((started) => { env = started; });

  async function open(opts = {}) {
    let games = longList();
    const panel = await env.openPanel({ answers: { fetch_games: () => ({ games, total: games.length, limit: 1000, offset: 0 }) }, ...opts });
    panel.setGames = (list) => {
      games = list;
    };
    await panel.page.locator('#gamesList .row').first().waitFor();
    await settle(panel.page);
    return panel;
  }

  test('only the rows near the view are in the page; scrolling anywhere shows the rows that belong there', async () => {
    const { page } = await open();
    assert.equal(await page.textContent('#gamesSummary'), `${COUNT} / ${COUNT}`);
    let view = await seen(page);
    assert.ok(view.drawn < 80, `${view.drawn} rows in the page for ${COUNT} games`);
    assert.equal(view.homes[0], 'Home1');
    assert.equal(view.bottomIsRow, true, 'the view is filled');

    await scrollTo(page, 'end');
    await settle(page);
    view = await seen(page);
    assert.equal(view.atEnd, true);
    assert.equal(view.homes.at(-1), `Home${COUNT}`, 'the bottom of the list shows its last game');

    await scrollTo(page, 9000);
    await settle(page);
    view = await seen(page);
    const ids = view.homes.map((h) => Number(h.slice(4)));
    assert.ok(ids.length > 5 && ids.every((id, i) => i === 0 || id === ids[i - 1] + 1), `consecutive rows: ${ids.join(',')}`);
    assert.equal(view.bottomIsRow, true);

    // the rows move with the scroll and nothing jumps as rows come and go
    const rowTop = (home) => page.evaluate((h) => Array.from(document.querySelectorAll('#gamesList .row'))
      .find((r) => r.querySelector('.team.home').textContent === h)?.getBoundingClientRect().top ?? null, home);
    const mark = view.homes.at(-1);
    const before = await rowTop(mark);
    for (const step of [150, 300, 450]) {
      await scrollTo(page, 9000 + step);
      await settle(page);
      assert.equal(Math.round(await rowTop(mark)), Math.round(before - step), `scrolled by ${step}`);
    }
  });

  test('a poll updates the rows in view in place and keeps the scroll position', async () => {
    const panel = await open({ clock: true });
    const { page } = panel;
    await scrollTo(page, 6000);
    await settle(page);
    const before = await seenWithRows(page, 3);
    const first = Number(before.homes[2].slice(4));
    const scrollTop = await page.evaluate(() => document.getElementById('panels').scrollTop);
    await page.evaluate((id) => {
      window.__keptRow = Array.from(document.querySelectorAll('#gamesList .row')).find((r) => r.querySelector('.team.home').textContent === `Home${id}`);
    }, first);
    panel.setGames(longList((id) => (id === first ? { live: true, score_home: 4, score_away: 2, live_clock: '63:00' } : {})));
    await page.clock.runFor(3000);
    await page.waitForFunction(() => window.__keptRow.querySelector('.centre').textContent === '4 - 2', null, { timeout: 60000 });
    assert.equal(await page.evaluate(() => window.__keptRow.isConnected), true, 'the same row element, its cells rewritten');
    assert.equal(await page.evaluate(() => window.__keptRow.querySelector('.live-badge').textContent), "63'");
    assert.equal(await page.evaluate(() => document.getElementById('panels').scrollTop), scrollTop);
    assert.deepEqual((await seen(page)).homes, before.homes);
  });

  test('far down the list a star saves the favourite and a click opens the game', async () => {
    const panel = await open();
    const { page } = panel;
    await scrollTo(page, 'end');
    await settle(page);
    const last = page.locator('#gamesList .row', { hasText: `Home${COUNT}` });
    await last.locator('.star').click();
    assert.deepEqual((await panel.waitForCall('set_app_cache')).payload, { favorite_games: [COUNT] });
    assert.equal(await last.locator('.star').getAttribute('aria-pressed'), 'true');
    await page.locator('#gamesList .row', { hasText: `Home${COUNT - 1}` }).locator('.team.away').click();
    assert.equal((await panel.waitForCall('open_game')).gameId, COUNT - 1);
    assert.equal(panel.calls('open_game').length, 1, 'the star opened nothing');
  });

  test('a search narrows a list scrolled to its end, and clearing it shows rows again', async () => {
    const { page } = await open();
    await scrollTo(page, 'end');
    await settle(page);
    await page.fill('#searchInput', 'home37');
    await settle(page);
    let view = await seen(page);
    assert.deepEqual(view.homes, ['Home37', 'Home370', 'Home371', 'Home372', 'Home373', 'Home374', 'Home375', 'Home376', 'Home377', 'Home378', 'Home379']);
    await page.fill('#searchInput', '');
    await settle(page);
    view = await seen(page);
    assert.ok(view.homes.length > 5, 'rows where the view is');
    assert.equal(view.bottomIsRow, true);
  });

  test('league folders: closed folders stay closed across polls, and the end of the list is reachable', async () => {
    const panel = await open({ clock: true });
    const { page } = panel;
    await page.click('#viewToggle');
    await settle(page);
    assert.deepEqual(await page.$$eval('#gamesList .folder-head .name', (n) => n.map((x) => x.textContent)).then((names) => names.slice(0, 1)), ['Alpha League']);
    await page.click('#gamesList .folder-head >> nth=0');
    await settle(page);
    assert.equal(await page.locator('#gamesList .folder-body').first().isHidden(), true);
    assert.deepEqual(await page.$$eval('#gamesList .folder-head', (h) => h.map((x) => x.querySelector('.arrow').textContent + x.querySelector('.name').textContent)),
      ['▶Alpha League', '▼Beta League'], 'the next folder follows the closed one');
    await page.clock.runFor(3000);
    await settle(page);
    assert.equal(await page.locator('#gamesList .folder-body').first().isHidden(), true, 'still closed after a poll');
    await scrollTo(page, 'end');
    await settle(page);
    const view = await seen(page);
    assert.equal(view.homes.at(-1), `Home${COUNT - 1}`, 'the last game of the last folder (Gamma League)');
  });

  test('hidden odds and a new window size: the rows still fill the view to the end of the list', async () => {
    const { page } = await open({ storage: { hideOdds: '1' } });
    await scrollTo(page, 'end');
    await settle(page);
    let view = await seen(page);
    assert.equal(view.homes.at(-1), `Home${COUNT}`);
    await page.setViewportSize({ width: 900, height: 1400 });
    await scrollTo(page, 4000);
    await settle(page);
    view = await seen(page);
    assert.equal(view.bottomIsRow, true, 'a taller view is filled');
    await page.click('#filtersBtn');
    await page.uncheck('#filterHideOdds');
    await page.click('#gamesSummary');
    await scrollTo(page, 'end');
    await settle(page);
    view = await seen(page);
    assert.equal(view.homes.at(-1), `Home${COUNT}`, 'with the odds lines back');
    assert.equal(view.atEnd, true);
  });
});
