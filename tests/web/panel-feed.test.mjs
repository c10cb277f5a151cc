// The panel's odds connection against the demo service's real Socket.IO
// feed: subscriptions, re-subscription after a drop, the keep-alive, the
// relay of odds records, the merge of live deltas and a feed that misbehaves.
import { beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { deferred, gameRow, rowTexts, sharePanelEnv } from './panel-harness.mjs';

describe('games panel: the odds connection', () => {
  let env;
  sharePanelEnv((started) => { env = started; }, { demo: true });
  // The feed log outlives a reset: each test reads only its own entries.
  let testStart = 0;
  beforeEach(async () => {
    await env.control('reset', { keepSessions: true });
    testStart = Date.now();
  });

  // Two games of our own in the demo's list: one keyed by a text that reads as
  // a number, one by a page path.
  const GAMES = [
    gameRow({ id: 501, ht: 'Numeric Gid', g_id: '123', live: true, score_home: 0, score_away: 0 }),
    gameRow({ id: 502, ht: 'Path Gid', g_id: '/betting/en-gb/football/OB_EV502/path-gid', live: true, score_home: 1, score_away: 1 }),
  ];

  async function feedLog() {
    return (await env.control('feed')).log.filter((e) => e.t >= testStart);
  }

  // Waits until the feed log holds an entry that passes `check`.
  async function untilLog(check, what, ms = 60000) {
    const end = Date.now() + ms;
    for (;;) {
      const log = await feedLog();
      if (check(log)) return log;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
      await new Promise((r) => setTimeout(r, 50));
    }
  }

  // The events one connection sent, in order: "subscribe_game:<g_id>", "subscribe_panel", "heartbeat".
  function sentBy(log, id) {
    return log.filter((e) => e.kind === 'event' && e.id === id)
      .map((e) => (e.event === 'subscribe_game' ? `subscribe_game:${e.payload.g_id}` : e.event));
  }

  async function openWithOwnGames(opts = {}) {
    await env.control('games', { rows: GAMES });
    const panel = await env.openPanel(opts);
    await panel.page.locator('#gamesList .row').nth(1).waitFor();
    return panel;
  }

  const clickGame = (panel, name) => panel.page.locator('#gamesList').getByText(name).click();

  test('games opened before the connection is up are subscribed on connect, in the order they were opened', async () => {
    const config = deferred();
    const panel = await openWithOwnGames({ answers: { get_websocket_config: () => config.promise } });
    await clickGame(panel, 'Path Gid');
    await clickGame(panel, 'Numeric Gid');
    await panel.waitForCall('open_game', undefined, { n: 2 });
    assert.equal(panel.calls('get_websocket_config').length, 1, 'one connection attempt while the settings are fetched');
    config.resolve({ server_url: 'https://elsewhere.invalid', token: panel.token });
    const log = await untilLog((l) => l.some((e) => e.event === 'subscribe_panel'), 'subscribe_panel');
    const connect = log.find((e) => e.kind === 'connect');
    assert.equal(connect.clientType, 'overlay');
    assert.deepEqual(sentBy(log, connect.id).slice(0, 3), [
      'subscribe_game:/betting/en-gb/football/OB_EV502/path-gid', 'subscribe_game:123', 'subscribe_panel',
    ]);
    assert.equal((await env.control('feed')).connections.length, 1, 'one connection for the page');
    await panel.waitForCall('dbg_log', (a) => a.msg === `[odds] main socket CONNECTED to ${env.demo.baseUrl}`);
  });

  test('after a drop the connection comes back and subscribes everything again; the keep-alive renews every 25 s', async () => {
    const panel = await openWithOwnGames({ clock: true });
    const { page } = panel;
    await clickGame(panel, 'Numeric Gid');
    const first = (await untilLog((l) => l.some((e) => e.event === 'subscribe_panel'), 'first subscriptions')).find((e) => e.kind === 'connect');
    await clickGame(panel, 'Path Gid');
    await untilLog((l) => sentBy(l, first.id).includes('subscribe_game:/betting/en-gb/football/OB_EV502/path-gid'), 'a game opened while connected');

    await page.clock.fastForward(25000);
    // The keep-alive and the subscriptions it renews are four messages; all of them must have arrived.
    let log = await untilLog((l) => sentBy(l, first.id).slice(3).length >= 4, 'the keep-alive and the renewed subscriptions');
    assert.deepEqual(sentBy(log, first.id).slice(3), [
      'heartbeat', 'subscribe_game:123', 'subscribe_game:/betting/en-gb/football/OB_EV502/path-gid', 'subscribe_panel',
    ]);

    await env.control('feed', { action: 'drop' });
    const since = Date.now();
    await page.clock.fastForward(5000);
    log = await untilLog((l) => l.some((e) => e.kind === 'connect' && e.id !== first.id && e.t >= since)
      && l.some((e) => e.event === 'subscribe_panel' && e.id !== first.id), 'reconnection');
    const second = log.find((e) => e.kind === 'connect' && e.id !== first.id);
    assert.deepEqual(sentBy(log, second.id).slice(0, 3), [
      'subscribe_game:123', 'subscribe_game:/betting/en-gb/football/OB_EV502/path-gid', 'subscribe_panel',
    ]);
    assert.deepEqual(panel.errors, []);
  });

  test('odds records of followed games are relayed as they are, a numeric g_id matching its text', async () => {
    const panel = await openWithOwnGames();
    await clickGame(panel, 'Numeric Gid');
    await clickGame(panel, 'Path Gid');
    await untilLog((l) => l.filter((e) => e.event === 'subscribe_game').length >= 2 && l.some((e) => e.event === 'subscribe_panel'), 'subscriptions');
    const numeric = { g_id: 123, o_h: '1.50', o_d: 'Suspended', o_a: '4,20', susp_on: true, mg_val: '{"2.5":{"over":"1.9"}}' };
    const path = { g_id: '/betting/en-gb/football/OB_EV502/path-gid', o_h: 2.1, var_active: 'true' };
    await env.control('feed', { action: 'emit', event: 'data_update', payload: { data: [numeric, { g_id: '999', o_h: '9' }, null, 'x', path] } });
    await panel.waitForCall('set_game_odds', (a) => a.gameId === 502);
    const relayed = panel.calls('set_game_odds');
    assert.deepEqual(relayed, [{ gameId: 501, odds: numeric }, { gameId: 502, odds: path }]);
    await panel.waitForCall('dbg_log', (a) => a.msg.startsWith('[odds] MATCH gid=123 -> gameId=501 keys=g_id,o_h,o_d,o_a,susp_on,mg_val'));
  });

  test('live deltas are merged into the list once type-checked, and the next poll replaces them', async () => {
    const panel = await openWithOwnGames({ settings: { favorite_games: [501] } });
    const { page } = panel;
    await clickGame(panel, 'Numeric Gid');
    await untilLog((l) => l.some((e) => e.event === 'subscribe_panel'), 'subscribe_panel');
    // the next poll waits until the deltas have been looked at
    const poll = deferred();
    const serviceList = panel.calls('fetch_games').length;
    panel.setAnswer('fetch_games', () => poll.promise);
    await panel.waitForCall('fetch_games', undefined, { n: serviceList + 1 });
    await env.control('feed', {
      action: 'emit',
      event: 'panel_update',
      payload: {
        games: [
          { id: 501, score_home: 3, score_away: 1, live_clock: '<b>77:09</b>', o_h: '1,85', o_d: 3.4, ht_score_home: 'x', live_clock_seconds: 4000 },
          { id: '502', score_home: null, has_finished: 'yes' },
          { id: 999, score_home: 9 }, null, 'garbage',
        ],
      },
    });
    await page.waitForFunction(() => document.querySelector('#gamesList').innerText.includes('3 - 1'));
    const rows = await rowTexts(page);
    const numeric = rows.find((r) => r.includes('Numeric Gid')).split('|');
    assert.equal(numeric[2], 'Numeric Gid 3 - 1 Away FC 3.40', 'comma odds show nothing, a number shows two decimals');
    const pathRow = rows.find((r) => r.includes('Path Gid')).split('|');
    assert.equal(pathRow[2], 'Path Gid vs Away FC', 'a null score clears it; a text for has_finished is ignored');
    await page.click('.tab[data-tab=favorites]');
    assert.match((await rowTexts(page, 'favList'))[0], /Numeric Gid 3 - 1/, 'the favourites list is rebuilt too');
    await page.click('.tab[data-tab=games]');
    // the poll's answer brings the service's list back
    poll.resolve({ games: GAMES, total: 2, limit: 1000, offset: 0 });
    await page.waitForFunction(() => !document.querySelector('#gamesList').innerText.includes('3 - 1'));
    assert.match((await rowTexts(page)).find((r) => r.includes('Path Gid')), /Path Gid 1 - 1/);
    assert.deepEqual(panel.errors, []);
  });

  test('a feed that sends garbage, or refuses, leaves the page working', async () => {
    const panel = await openWithOwnGames();
    const { page } = panel;
    await clickGame(panel, 'Numeric Gid');
    await untilLog((l) => l.some((e) => e.event === 'subscribe_panel'), 'subscribe_panel');
    await env.control('feed', { garbage: 'payloads', intervalMs: 50 });
    // the garbage holds one record for a followed game among the junk; it is relayed as it came
    await panel.waitForCall('set_game_odds', (a) => a.gameId === 501 && typeof a.odds.o_h === 'object');
    await env.control('feed', { garbage: 'frames' });
    await env.control('feed', { garbage: false, refuse: 'auth', action: 'drop' });
    await panel.waitForCall('dbg_log', (a) => a.msg === '[odds] main socket connect_error: refused', { ms: 15000 });
    assert.deepEqual(panel.errors, []);
    await page.locator('#searchInput').fill('path');
    assert.equal((await rowTexts(page)).length, 1, 'the list still answers the search');
  });

  test('no feed token: no connection, and the next opened game tries again', async () => {
    const panel = await openWithOwnGames({ answers: { get_websocket_config: () => ({ server_url: env.demo.baseUrl, token: null }) } });
    await clickGame(panel, 'Numeric Gid');
    await panel.waitForCall('dbg_log', (a) => a.msg === `[odds] connecting to ${env.demo.baseUrl} token=no`);
    assert.deepEqual((await env.control('feed')).connections, []);
    panel.setAnswer('get_websocket_config', () => ({ server_url: env.demo.baseUrl, token: panel.token }));
    await clickGame(panel, 'Path Gid');
    const log = await untilLog((l) => l.some((e) => e.event === 'subscribe_panel'), 'subscribe_panel');
    const connect = log.find((e) => e.kind === 'connect');
    assert.deepEqual(sentBy(log, connect.id).slice(0, 2), ['subscribe_game:123', 'subscribe_game:/betting/en-gb/football/OB_EV502/path-gid'],
      'the game opened while there was no connection is kept');
    await panel.waitForCall('dbg_log', (a) => a.msg === '[odds] ensureOddsSocket: io=function invoke=true');
  });
});
