// The games tab in Chromium: start-up against the demo service, polling,
// rows, live clocks, kick-off times, opening a game and hostile texts.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { deferred, gameRow, rowTexts, sharePanelEnv } from './panel-harness.mjs';

describe('games panel: the games tab', () => {
  let env;
  sharePanelEnv((started) => { env = started; }, { demo: true });

  const listOf = (...rows) => () => ({ games: rows, total: rows.length, limit: 1000, offset: 0 });

  test('start-up reads the settings and the session, then lists the demo service games', async () => {
    const panel = await env.openPanel();
    const { page } = panel;
    await page.locator('#gamesList .row').first().waitFor();
    // (the update button's own check runs beside the start-up)
    const order = panel.allCalls.filter((c) => c.kind === 'invoke' && c.name !== 'update_check').slice(0, 3).map((c) => c.name);
    assert.deepEqual(order, ['get_app_cache', 'get_session', 'fetch_games']);
    assert.deepEqual(panel.calls('fetch_games')[0], { serverBaseUrl: env.demo.baseUrl, token: panel.token });
    const rows = await rowTexts(page);
    assert.ok(rows.some((r) => r.includes('Arsenal') && r.includes('Chelsea')), 'a live game is listed');
    assert.ok(!rows.some((r) => r.includes('Brighton')), 'a finished game is not');
    assert.ok(!rows.some((r) => r.includes('Torino')), 'a game that never started 50 minutes after kick-off is not');
    assert.ok(rows.some((r) => r.includes('Turkish Cup')), 'league names are cleaned');
    const summary = await page.textContent('#gamesSummary');
    assert.match(summary, new RegExp(`^${rows.length} / \\d+$`));
    assert.deepEqual(panel.errors, []);
  });

  test('without a session nothing is fetched', async () => {
    const panel = await env.openPanel({ token: null });
    await panel.page.waitForFunction(() => document.getElementById('gamesSummary').textContent === 'Not logged in.');
    assert.equal(await panel.page.textContent('#gamesList'), 'Please log in from the login window.');
    assert.deepEqual(panel.calls('fetch_games'), []);
  });

  test('polls never overlap, and an older answer never replaces a newer list', async () => {
    const answers = [];
    const panel = await env.openPanel({
      clock: true,
      answers: {
        fetch_games: () => {
          const d = deferred();
          answers.push(d);
          return d.promise;
        },
      },
    });
    const { page } = panel;
    await panel.waitForCall('fetch_games');
    answers[0].resolve(listOf(gameRow({ id: 1, ht: 'First list' }))());
    await page.locator('#gamesList').getByText('First list').waitFor();

    await page.clock.runFor(3000);
    await panel.waitForCall('fetch_games', undefined, { n: 2 });
    await page.clock.runFor(9000);
    assert.equal(panel.calls('fetch_games').length, 2, 'no poll starts while the second waits for its answer');

    answers[1].resolve(listOf(gameRow({ id: 2, ht: 'Second list' }))());
    await page.locator('#gamesList').getByText('Second list').waitFor();
    await page.clock.runFor(3000);
    await panel.waitForCall('fetch_games', undefined, { n: 3 });

    // the third poll hangs; after 30 s a fourth starts and answers first
    await page.clock.runFor(30000);
    await panel.waitForCall('fetch_games', undefined, { n: 4 });
    answers[3].resolve(listOf(gameRow({ id: 4, ht: 'Fourth list' }))());
    await page.locator('#gamesList').getByText('Fourth list').waitFor();
    answers[2].resolve(listOf(gameRow({ id: 3, ht: 'Third list' }))());
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
    await page.clock.runFor(10);
    assert.deepEqual((await rowTexts(page)).map((r) => r.split('|')[2].split(' ')[0]), ['Fourth']);
  });

  test('a failed poll shows its error and the next poll replaces it', async () => {
    let fail = true;
    const panel = await env.openPanel({
      clock: true,
      answers: {
        fetch_games: () => {
          if (fail) throw 'Session expired';
          return listOf(gameRow({ id: 1, ht: 'Back again' }))();
        },
      },
    });
    const { page } = panel;
    await page.waitForFunction(() => document.getElementById('gamesSummary').textContent === 'Error loading games');
    assert.equal(await page.textContent('#gamesList'), 'Session expired');
    fail = false;
    await page.clock.runFor(3000);
    await page.locator('#gamesList').getByText('Back again').waitFor();
  });

  test('live badges: clock readings advance between polls by at most 20 s', async () => {
    const panel = await env.openPanel({
      clock: true,
      answers: {
        fetch_games: listOf(
          gameRow({ id: 1, ht: 'Aged', live: true, live_clock_seconds: 2280, live_clock_age: 40, live_clock_ticking: true }),
          gameRow({ id: 2, ht: 'Near', live: true, live_clock_seconds: 2330, live_clock_age: -5, live_clock_ticking: true }),
          gameRow({ id: 3, ht: 'Break', live: true, live_clock_seconds: 2700, live_clock_ticking: false, live_clock_period: 'HALF_TIME' }),
          gameRow({ id: 4, ht: 'Text', live: true, live_clock: '77:09' }),
          gameRow({ id: 5, ht: 'Bare', live: true }),
          gameRow({ id: 6, ht: 'Later', live: false }),
        ),
      },
      // hold every later poll, so that only the ticker moves the badges
      settings: {},
    });
    const { page } = panel;
    await page.locator('#gamesList').getByText('Bare').waitFor();
    panel.setAnswer('fetch_games', () => new Promise(() => {}));
    const badges = async () => Object.fromEntries((await rowTexts(page)).map((r) => {
      const cells = r.split('|');
      return [cells[2].split(' ')[0], cells[3]];
    }));
    assert.deepEqual(await badges(), { Aged: "38'", Near: "38'", Break: 'HT', Text: "77'", Bare: 'Live', Later: '' });
    await page.clock.runFor(60000);
    assert.deepEqual(await badges(), { Aged: "38'", Near: "39'", Break: 'HT', Text: "77'", Bare: 'Live', Later: '' });
  });

  test('kick-off times follow the chosen zone, and a zone change saves and re-renders', async () => {
    const year = new Date().getUTCFullYear() + 1;
    const yy = String(year).slice(2);
    const panel = await env.openPanel({
      settings: { selected_timezone: 'Asia/Tokyo' },
      answers: { fetch_games: listOf(gameRow({ id: 1, ht: 'Tokyo', gd: `${year}-09-25`, gt: '19:45' }), gameRow({ id: 2, ht: 'Odd', gd: `25/09/${year}`, gt: '19:45:00' })) },
    });
    const { page } = panel;
    await page.locator('#gamesList').getByText('Tokyo').waitFor();
    const kickoffs = async () => (await rowTexts(page)).map((r) => r.split('|')[5]);
    assert.deepEqual(await kickoffs(), ['25/09 19:45', `26-09-${yy} 03:45`]);
    await page.click('.tab[data-tab=settings]');
    await page.selectOption('#settingTimezone', 'UTC');
    const payload = (await panel.waitForCall('set_app_cache', (a) => a.payload.selected_timezone === 'UTC')).payload;
    assert.equal(payload.selected_timezone, 'UTC');
    assert.deepEqual(await kickoffs(), ['25/09 19:45', `25-09-${yy} 18:45`]);
  });

  test('a click opens the game; a failure is shown; the star and a game without page do not open', async () => {
    const panel = await env.openPanel({
      answers: {
        fetch_games: listOf(
          gameRow({ id: 11, ht: 'Open Me', at: '', g_id: '/betting/en-gb/football/OB_EV11/open-me', pi_id: 77 }),
          gameRow({ id: 12, ht: 'No Page', g_id: null }),
        ),
        open_game: (args) => {
          if (args.gameId === 11 && args.ht === 'Open Me') throw 'No free slot available. Close a game window to open another.';
          return null;
        },
        get_websocket_config: () => ({ server_url: 'x', token: null }),
      },
    });
    const { page } = panel;
    await page.locator('#gamesList').getByText('Open Me').waitFor();
    await page.locator('#gamesList').getByText('No Page').click();
    await page.locator('#gamesList .row').first().locator('.star').click();
    await page.locator('#gamesList').getByText('Open Me').click();
    const args = await panel.waitForCall('open_game');
    assert.deepEqual(args, {
      serverBaseUrl: env.demo.baseUrl, token: panel.token, gameUrl: '/betting/en-gb/football/OB_EV11/open-me', gameId: 11,
      ht: 'Open Me', at: null, piId: 77,
    });
    await page.waitForFunction(() => document.getElementById('gamesSummary').textContent.startsWith('Failed to open: '));
    assert.equal(await page.textContent('#gamesSummary'), 'Failed to open: No free slot available. Close a game window to open another.');
    assert.equal(panel.calls('open_game').length, 1, 'neither the star nor the game without page opened anything');
    await panel.waitForCall('get_websocket_config');
  });

  test('names, leagues, flags and odds from the service are shown as text', async () => {
    const panel = await env.openPanel({
      answers: {
        fetch_games: listOf(
          gameRow({ id: 1, ht: '<img src=x onerror="window.__hit=1">', at: '"Quotes" & <b>bold</b>', league: '<script>window.__hit=2</script>',
            flag: 'x" onerror="window.__hit=3', live: true, score_home: 2, score_away: 1, o_h: 1.8, o_d: null, o_a: 3 }),
          gameRow({ id: 2, ht: 'Ünïcødé ☃ 𝔉𝔬𝔬', at: 'N', flag: 'United Kingdom', live: false, ht_score_home: 0, ht_score_away: 0 }),
          gameRow({ id: 3, ht: 'Missing', at: null, flag: null, gd: null, gt: null }),
        ),
      },
    });
    const { page } = panel;
    await page.locator('#gamesList').getByText('Missing').waitFor();
    assert.equal(await page.locator('#gamesList img:not(.flag img)').count(), 0, 'no element made from a name');
    assert.equal(await page.locator('#gamesList b:not(.kickoff b), #gamesList script').count(), 0);
    const rows = await rowTexts(page);
    assert.equal(rows[0].split('|')[2], '<img src=x onerror="window.__hit=1"> 2 - 1 "Quotes" & <b>bold</b> 1.80 3.00');
    assert.equal(rows[0].split('|')[1], '<script>window.__hit=2</script>');
    assert.equal(rows[1].split('|')[2], 'Ünïcødé ☃ 𝔉𝔬𝔬 vs HT 0-0 N');
    assert.equal(rows[2].split('|')[2], 'Missing vs N/A');
    assert.equal(rows[2].split('|')[0], '—', 'a game without flag shows the dash');
    // an unknown flag falls back to the other-competitions image
    await page.waitForFunction(() => document.querySelectorAll('#gamesList .row')[1].querySelector('.flag img').src.endsWith('/Images/Flags/other_competitions.png'));
    const hostileFlag = await page.locator('#gamesList .row').first().locator('.flag img').getAttribute('src');
    assert.match(hostileFlag, /^\/Images\/Flags\/(x%22%20onerror%3D%22window\.__hit%3D3\.png|other_competitions\.png)$/);
    assert.equal(await page.evaluate(() => window.__hit), undefined);
    assert.deepEqual(panel.errors, []);
  });
});
