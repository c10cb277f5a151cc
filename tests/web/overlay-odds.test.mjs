// The overlay page in odds mode (the page of a game's detached odds window)
// against the demo service's real Socket.IO feed: its own connection for its
// one game, the odds rows with their colours, suspension and sounds, the
// panel tint and its settings popover, the drag bar, closing and the menu.
import { afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { waitUntil } from './harness.mjs';
import { COUNT_FEED_UPDATES, sharePanelEnv } from './panel-harness.mjs';

describe('overlay page in odds mode', () => {
  let env;
  let game;
  sharePanelEnv((started) => { env = started; }, { demo: true });
  before(async () => {
    await env.control('feed', { intervalMs: 100 });
    const state = await env.control('state');
    game = state.games.find((g) => g.page && g.page.startsWith('/') && g.phase !== 'FT');
    assert.ok(game, 'the demo has a game with a page');
  });
  afterEach(async () => {
    await env.control('odds', { game: game.id, clear: true });
  });

  const ODDS = {
    o_h: '1.50', o_d: '3.90', o_a: '6.00', o_h_w: '1.55', o_d_w: 'Suspended', o_a_w: '5.50', ht_h: '', ht_d: '', ht_a: '',
    mg_val: JSON.stringify({ '2.5': { under: '1.80', over: '2.0' }, '3.5': { under: '1.30' }, '4.5': { under: '1.10' } }),
    hg_val: '', sc: '2-1', susp_on: false, rt: '', var: false, var_active: false,
  };

  // Opens the page as the odds window of `game` would show it: the start-up
  // globals of the window, a stand-in bridge, and sound plays counted.
  // `clock`: as the harness's (true or 'paused'); `script`: more of the page's start-up script.
  async function openOdds({ settings = {}, answers = {}, globals = {}, viewport = { width: 300, height: 150 }, clock = false,
    script = '' } = {}) {
    const identity = { __OVERLAY_GAME_ID: game.id, __OVERLAY_SLOT_ID: 2, __OVERLAY_GAME_URL: `${game.page}?locale=pt-pt`,
      __OVERLAY_HT: game.home, __OVERLAY_AT: game.away, __ODDS_ONLY: true, ...globals };
    const pageScript = `Object.assign(window, ${JSON.stringify(identity)});
      window.__plays = [];
      HTMLMediaElement.prototype.play = function () { window.__plays.push(this.volume); return Promise.resolve(); };
      ${script}`;
    const overlay = await env.openPanel({ navigate: false, settings, answers, pageScript, viewport, clock });
    await overlay.page.goto(`${env.baseUrl}/commentary-overlay.html`);
    return overlay;
  }

  // The bar's buttons show only while the pointer moves over the bar: move onto one, then click.
  async function clickBarButton(page, selector) {
    const box = await page.locator(selector).boundingBox();
    const x = box.x + box.width / 2;
    const y = box.y + box.height / 2;
    await page.mouse.move(x - 3, y);
    await page.mouse.move(x, y);
    await page.mouse.click(x, y);
  }

  // A call on the page's own window (these carry no arguments).
  const windowCall = (overlay, name) =>
    overlay.waitForCalls(() => overlay.allCalls.some((c) => c.kind === 'window' && c.name === name), `window ${name}`);

  const oddsTexts = (page) => page.$$eval('#oddsLine span', (spans) => spans.map((s) => s.textContent));
  const waitForTexts = (page, check, what) =>
    page.waitForFunction(check, undefined, { timeout: 60000 }).catch(() => { throw new Error(`timed out: ${what}`); });

  test('shows the game\'s rows from its own feed connection, in the settings\' colours and size', async () => {
    await env.control('odds', { game: game.id, set: ODDS });
    const overlay = await openOdds({ settings: {
      overlay_odds_match_color: 'ff0000', overlay_odds_wh_color: 'red', overlay_odds_size: 10, odds_panel_scale: 1.5,
      odds_follow_colors: false, odds_static_color: '#abc', odds_panel_opacity: 0.5,
      commentary_odds_preferences: { under_count: 2 },
    } });
    const { page } = overlay;
    assert.equal(await page.title(), 'Quillomar Odds');
    assert.equal(await page.evaluate(() => document.body.classList.contains('odds-only')), true);
    await waitForTexts(page, () => document.querySelectorAll('#oddsLine span').length === 3, 'three odds rows');
    assert.deepEqual(await oddsTexts(page), ['1.50 | 3.90 | 6.00', 'Suspended', 'FT U: U3.5 - 1.30 | U4.5 - 1.10']);
    const look = await page.evaluate(() => ({
      colours: Array.from(document.querySelectorAll('#oddsLine span'), (s) => s.style.color),
      size: document.getElementById('oddsLine').style.fontSize,
      panel: getComputedStyle(document.getElementById('panel')).backgroundColor,
      header: ['teamSection', 'scoreSection', 'clockSection', 'commentList', 'popoutBtn'].map((id) => document.getElementById(id).hidden),
    }));
    assert.deepEqual(look.colours, ['rgb(255, 0, 0)', 'rgb(176, 176, 184)', 'rgb(176, 176, 184)']);
    assert.equal(look.size, '15px');
    assert.equal(look.panel, 'rgba(170, 187, 204, 0.5)');
    assert.deepEqual(look.header, [true, true, true, true, true]);

    // one connection, subscribed with the game's feed key (the language parameter dropped)
    const feed = await env.control('feed');
    const mine = feed.log.filter((e) => e.kind === 'event' && e.event === 'subscribe_game' && e.payload.g_id === game.page);
    assert.ok(mine.length >= 1, 'subscribed with the feed key');
    assert.equal(overlay.calls('get_websocket_config').length, 1);
    await overlay.waitForCall('trigger_overlay_redraw', (a) => a.gameId === game.id);
  });

  test('suspension: the goals row says so, the suspension sound plays once, texts stay text', async () => {
    await env.control('odds', { game: game.id, set: { ...ODDS, susp_on: true, o_h: '<b>1.5</b>' } });
    const { page } = await openOdds({ settings: { sound_selections: { suspended: 'event 2' }, master_volume: 0.25 },
      script: COUNT_FEED_UPDATES });
    await waitForTexts(page, () => document.querySelectorAll('#oddsLine span').length === 3, 'rows');
    assert.deepEqual(await oddsTexts(page), ['<b>1.5</b> | 3.90 | 6.00', 'Suspended', 'FT U: Suspended']);
    assert.equal(await page.$('#oddsLine b'), null, 'a price never becomes markup');
    // the feed repeats the suspended record every 100 ms: one play for all of them
    await page.waitForFunction(() => window.__plays.length >= 1);
    const seen = await page.evaluate(() => window.__feedUpdates);
    await waitForTexts(page, `window.__feedUpdates >= ${seen + 10}`, 'ten more records of the feed');
    assert.deepEqual(await page.evaluate(() => window.__plays), [0.25]);
  });

  test('no token: no connection and no odds, ever', async () => {
    const before = (await env.control('feed')).log.length;
    // answered inside the page, so that what the page does on the answer is done before the next task
    const overlay = await openOdds({ script: `window.__tarvikLocalAnswers = { get_websocket_config: () => {
      window.__configAnswered = true;
      return { server_url: ${JSON.stringify(env.demo.baseUrl)}, token: null };
    } };
    window.__sockets = 0;
    window.WebSocket = class extends window.WebSocket { constructor(...a) { super(...a); window.__sockets += 1; } };` });
    const { page } = overlay;
    await waitForTexts(page, () => window.__configAnswered === true, 'the page asked for the feed\'s address');
    await overlay.settle();
    assert.equal(await page.evaluate(() => window.__sockets), 0, 'no socket opened');
    const log = (await env.control('feed')).log.slice(before);
    assert.equal(log.filter((e) => e.kind === 'connect').length, 0);
    assert.equal(await page.isVisible('#oddsSection'), false, 'the first redraw without a row hides the section');
  });

  // A page script that keeps the periods of the page's running intervals (window.__intervals()).
  const TRACK_INTERVALS = `(() => {
    const running = new Map();
    const set = window.setInterval;
    const clear = window.clearInterval;
    window.setInterval = (fn, ms, ...rest) => {
      const id = set(fn, ms, ...rest);
      running.set(id, ms);
      return id;
    };
    window.clearInterval = (id) => {
      running.delete(id);
      clear(id);
    };
    window.__intervals = () => Array.from(running.values()).sort((a, b) => a - b);
  })();`;

  test('drag bar: hover shows the buttons; minimise, close and the context menu act on this window and slot', async () => {
    await env.control('odds', { game: game.id, set: ODDS });
    const overlay = await openOdds({ answers: { set_app_cache: null, close_odds_window: null }, script: TRACK_INTERVALS });
    const { page } = overlay;
    assert.equal(await page.isVisible('#closeBtn'), false, 'buttons hidden until the bar is hovered');
    await waitForTexts(page, () => document.querySelectorAll('#oddsLine span').length > 0, 'the odds rows');
    await overlay.settle();
    const idle = await page.evaluate(() => window.__intervals());
    await page.mouse.move(150, 10);
    await page.waitForSelector('#closeBtn', { state: 'visible' });
    // the check that clears the bar runs only while it shows its buttons
    assert.deepEqual(await page.evaluate(() => window.__intervals()), [120, ...idle].sort((a, b) => a - b));
    await page.waitForSelector('#closeBtn', { state: 'hidden' });  // the pointer rests: the bar clears
    assert.deepEqual(await page.evaluate(() => window.__intervals()), idle);
    assert.ok(!idle.includes(120), `intervals while the bar is not hovered: ${idle}`);
    await clickBarButton(page, '#minimizeBtn');
    await windowCall(overlay, 'minimize');
    await page.mouse.move(100, 10);
    await page.mouse.down();
    await windowCall(overlay, 'startDragging');
    await page.mouse.up();
    await clickBarButton(page, '#closeBtn');
    assert.deepEqual(await overlay.waitForCall('close_odds_window'), { gameId: game.id });

    await page.mouse.click(295, 145, { button: 'right' });
    const menu = await page.evaluate(() => {
      const m = document.getElementById('ctxMenu');
      return { texts: Array.from(m.children, (c) => c.textContent), left: m.style.left, top: m.style.top };
    });
    assert.deepEqual(menu, { texts: ['Mute sounds', 'Hide Odds', 'Hide Stats', 'Close window'], left: '150px', top: '70px' });
    await page.click('#ctxMenu >> text=Hide Stats');
    assert.deepEqual(await overlay.waitForCall('set_app_cache'), { payload: { commentary_show_stats_by_slot: { 2: false } } });
    assert.equal(await page.isVisible('#ctxMenu'), false);
    await page.mouse.click(20, 80, { button: 'right' });
    await page.click('#ctxMenu >> text=Hide Odds');
    assert.deepEqual(await overlay.waitForCall('set_app_cache', undefined, { n: 2 }),
      { payload: { commentary_show_odds_by_slot: { 2: false } } });
    assert.equal(await page.locator('#oddsLine span').count(), 3, 'the odds rows do not depend on the flag in odds mode');
  });

  test('a refused save or close leaves one console line with the command and the reason', async () => {
    const overlay = await openOdds({
      answers: { set_app_cache: () => { throw 'disk full'; }, close_odds_window: () => { throw 'Window not found'; } },
    });
    const { page } = overlay;
    const lines = [];
    page.on('console', (m) => { if (m.text().startsWith('[overlay]')) lines.push([m.type(), m.text()]); });
    const cases = [
      [async () => {
        await page.mouse.click(20, 80, { button: 'right' });
        await page.click('#ctxMenu >> text=Hide Stats');
      }, 'set_app_cache', '[overlay] set_app_cache failed: disk full'],
      [() => clickBarButton(page, '#closeBtn'), 'close_odds_window', '[overlay] close_odds_window failed: Window not found'],
    ];
    for (const [act, command, line] of cases) {
      lines.length = 0;
      await act();
      await overlay.waitForCall(command);
      await waitUntil(() => lines.length > 0, `the console line of ${command}`);
      assert.deepEqual(lines, [['warning', line]], command);
    }
  });

  test('a feed that keeps refusing leaves one console line, and one more after a connection that came through', async () => {
    // The page's time stands still but where the test moves it, so each new try of the feed comes
    // when the test lets it; the page counts the connections it opened and those that ended.
    await env.control('feed', { refuse: 'http' });
    try {
      const overlay = await openOdds({ clock: 'paused', script: `window.__opened = 0; window.__ended = 0;
        window.WebSocket = class extends window.WebSocket {
          constructor(...args) {
            super(...args);
            window.__opened += 1;
            this.addEventListener('close', () => { window.__ended += 1; });
          }
        };` });
      const { page } = overlay;
      const lines = [];
      page.on('console', (m) => { if (m.text().startsWith('[overlay]')) lines.push([m.type(), m.text()]); });
      const counted = (name) => page.evaluate((key) => window[key], name);
      // Moves the clock a second at a time until the feed opens its next connection (its wait
      // between tries is at most 30 s), and no further: a connection still being made when the
      // clock passes its 20 s limit would fail as timed out instead of refused.
      const nextTry = async () => {
        const opened = await counted('__opened');
        for (let second = 0; second <= 30 && (await counted('__opened')) === opened; second++) await page.clock.runFor(1000);
        await waitUntil(async () => (await counted('__opened')) > opened, 'the feed tried again');
      };
      // Lets the feed fail `times` more times.
      const failMore = async (times) => {
        const target = (await counted('__ended')) + times;
        for (;;) {
          const opened = await counted('__opened');
          await waitUntil(async () => (await counted('__ended')) >= opened, 'the open connection ended');
          if ((await counted('__ended')) >= target) return;
          await nextTry();
        }
      };
      const line = ['warning', '[overlay] connecting to the odds feed failed: websocket error'];
      await failMore(4);
      assert.deepEqual(lines, [line], 'four refused connections, one line');

      const subscribed = async () => (await env.control('feed')).log
        .filter((e) => e.kind === 'event' && e.event === 'subscribe_game' && e.payload.g_id === game.page).length;
      const before = await subscribed();
      await env.control('feed', { refuse: false });
      await nextTry();
      await waitUntil(async () => (await subscribed()) > before, 'the page subscribed on its new connection');
      assert.deepEqual(lines, [line], 'a connection that comes through writes nothing');

      await env.control('feed', { refuse: 'http' });
      await env.control('feed', { action: 'drop' });
      await failMore(3);
      assert.deepEqual(lines, [line, line], 'refused again after the connection came through: one more line');
    } finally {
      await env.control('feed', { refuse: false });
    }
  });

  test('settings popover: applied at once, saved once after the last change, window grown and given back', async () => {
    // The page's time stands still but where the test moves it; its saves are noted inside the page
    // the moment they are made.
    const overlay = await openOdds({
      answers: { set_overlay_window_size: null },
      clock: 'paused',
      script: 'window.__saves = []; window.__tarvikLocalAnswers = { set_app_cache: (args) => { window.__saves.push(args); return null; } };',
    });
    const { page } = overlay;
    const saves = () => page.evaluate(() => window.__saves);
    await clickBarButton(page, 'button[title="Odds window settings"]');
    await page.clock.runFor(50);  // the next animation frame measures the popover
    const growth = await overlay.waitForCall('set_overlay_window_size');
    assert.equal(growth.label, `odds-${game.id}`);
    assert.equal(growth.width, 300);
    // tall enough for the whole popover with its margin, where the 150 px window cuts it at 142 px
    const whole = await page.evaluate(() => {
      const popover = document.querySelector('.popover:not([hidden])');
      return popover.getBoundingClientRect().top + popover.offsetHeight - popover.clientHeight + popover.scrollHeight;
    });
    assert.ok(whole > 142 && growth.height >= whole + 14, JSON.stringify({ growth, whole }));
    assert.equal(await page.isVisible('input[type=color]'), false, 'no static colour while following');
    const popover = page.locator('.popover');
    // three changes 200 ms apart: each one puts the save off again
    await popover.locator('input[type=range]').first().fill('1.3');
    await page.clock.runFor(200);
    await popover.locator('input[type=range]').nth(1).fill('0.4');
    await page.clock.runFor(200);
    await popover.locator('input[type=checkbox]').uncheck();
    assert.deepEqual(await saves(), [], 'no save while the changes follow each other');
    assert.equal(await page.isVisible('input[type=color]'), true);
    assert.deepEqual(await popover.locator('label').allTextContents(),
      ['Scale 1.30x', 'Background opacity 40%', 'Follow commentary color', 'Static color']);
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('panel')).backgroundColor), 'rgba(0, 20, 60, 0.4)');
    // saved 250 ms after the last change, once for the run of changes
    await page.clock.runFor(249);
    assert.deepEqual(await saves(), [], 'nothing saved before the delay has passed');
    await page.clock.runFor(1);
    const saved = [{ payload: { odds_panel_scale: 1.3, odds_panel_opacity: 0.4, odds_follow_colors: false, odds_static_color: '#00143c' } }];
    assert.deepEqual(await saves(), saved);
    await page.clock.runFor(5000);
    assert.deepEqual(await saves(), saved, 'one save for the run of changes');
    // the static colour's row made the popover taller: the window grew again to show all of it
    const regrowth = await overlay.waitForCall('set_overlay_window_size', undefined, { n: 2 });
    assert.ok(regrowth.width === 300 && regrowth.height > growth.height, JSON.stringify({ growth, regrowth }));
    await page.mouse.click(20, 120);
    const back = await overlay.waitForCall('set_overlay_window_size', undefined, { n: 3 });
    assert.deepEqual(back, { label: `odds-${game.id}`, width: 300, height: 150 });
  });
});
