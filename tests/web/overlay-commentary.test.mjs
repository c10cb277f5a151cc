// The overlay page as a game's commentary window: deliveries taken from the
// poll and from announcements (shaped as the game window's scraper sends them
// from the demo's game page), the rows, header, statistics, background and
// sounds, the added time and its prediction window, the section order, the
// window height, the scale popover, the match-data and momentum buttons and
// popping the odds out and back. The odds come from the demo's feed.
import { afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { GAME_WINDOW_SCRIPTS, bundleScript } from '../../tools/bundle.mjs';
import { COUNT_FEED_UPDATES, PAUSED_CLOCK_START, sharePanelEnv } from './panel-harness.mjs';

const SCREENSHOTS = path.join(path.dirname(fileURLToPath(import.meta.url)), 'screenshots');

describe('overlay page in commentary mode', () => {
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
    o_h: '1.50', o_d: '3.90', o_a: '6.00', o_h_w: '', o_d_w: '', o_a_w: '', ht_h: '2.10', ht_d: '2.00', ht_a: '5.00',
    mg_val: JSON.stringify({ '2.5': { under: '1.80' }, '3.5': { under: '1.30' } }), hg_val: '', sc: '1-0', susp_on: false,
    rt: '', var: false, var_active: false,
  };

  // Icon styles as the demo's game page writes them (SVG, or the PNG variants with "_sw").
  const icon = (file, quote = '"') => `background-image: url(${quote}${env.demo.baseUrl}/fixture-assets/icons/${file}${quote});`;
  const row = (file, time, comment) => ({ iconStyle: icon(file), time, comment });
  const delivery = (fields) => ({
    teams: [game.home, game.away], score: '1 - 0', clock: '2nd Half - 67:12', commentaries: [], stats: [], gameId: game.id,
    ...fields,
  });

  // Opens the page as the commentary window of `game`: its start-up globals,
  // the stand-in bridge, and sound plays counted by their source.
  // `clock`: as the harness's (true or 'paused'); `script`: more of the page's start-up script.
  async function openCommentary({ settings = {}, answers = {}, globals = {}, viewport = { width: 340, height: 620 },
    clock = false, script = '' } = {}) {
    const identity = { __OVERLAY_GAME_ID: game.id, __OVERLAY_SLOT_ID: 2, __OVERLAY_GAME_URL: `${game.page}?locale=pt-pt`,
      __OVERLAY_HT: game.home, __OVERLAY_AT: game.away, ...globals };
    const pageScript = `Object.assign(window, ${JSON.stringify(identity)});
      window.__plays = [];
      HTMLMediaElement.prototype.play = function () { window.__plays.push(this.volume); return Promise.resolve(); };
      ${script}`;
    const overlay = await env.openPanel({ navigate: false, settings, answers, pageScript, viewport, clock });
    await overlay.page.goto(`${env.baseUrl}/commentary-overlay.html`);
    return overlay;
  }

  const waitFor = (page, check, arg, what) =>
    page.waitForFunction(check, arg, { timeout: 60000 }).catch(() => { throw new Error(`timed out: ${what}`); });
  const rowsOf = (page) => page.$$eval('#commentList .comment-row', (rows) => rows.map((r) => ({
    icon: r.querySelector('img')?.getAttribute('src') ?? null,
    time: r.querySelector('.comment-time').textContent,
    text: r.querySelector('.comment-text').textContent,
    size: r.querySelector('.comment-text').style.fontSize,
    box: r.querySelector('.comment-icon').style.width,
  })));
  const background = (page) => page.evaluate(() => getComputedStyle(document.getElementById('overlayBg')).backgroundColor);
  const header = (page) => page.evaluate(() => ['teamsLine', 'scoreText', 'clockText', 'addedTime']
    .map((id) => document.getElementById(id).textContent));

  async function clickBarButton(page, selector) {
    const box = await page.locator(selector).boundingBox();
    await page.mouse.move(box.x + box.width / 2 - 3, box.y + box.height / 2);
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  }

  test('deliveries from the poll and the announcement: header, rows, statistics, background and one sound per new event', async () => {
    const first = delivery({
      commentaries: [
        row('msg_goal_sw.png', "67'", 'GOAL! <b>Home</b> scores'),
        row('msg_corner.svg', "65'", 'Corner for Away'),
        { iconStyle: '', time: "60'", comment: 'Possession' },
        { iconStyle: "background-image: url('https://x.test/a\"b.png')", time: "59'", comment: 'Odd icon' },
      ],
      stats: [{ label: 'Corners', home: '3', away: '1' }, { label: ' Shots ', home: '7', away: '' }, { label: '', home: '1', away: '2' }],
    });
    let latest = first;
    const overlay = await openCommentary({
      settings: { overlay_latest_scale: 1.5, overlay_commentary_size: 14, overlay_icon_size: 20, icon_type: 'png',
        sound_selections: { msg_goal: 'event 3', msg_shotontarget: 'event 4' }, master_volume: 0.4,
        event_colors: { msg_shotontarget: '#0495e3' } },
      // the core answers the latest delivery it holds for the game
      answers: { get_latest_commentary: (args) => (args.gameId === game.id ? latest : null) },
    });
    const { page } = overlay;
    assert.equal(await page.title(), 'Quillomar Commentary');
    await waitFor(page, () => document.querySelectorAll('#commentList .comment-row').length === 4, undefined, 'rows');
    assert.deepEqual(await rowsOf(page), [
      { icon: '/Images/Icons/msg_goal_sw.png', time: "67'", text: 'GOAL! <b>Home</b> scores', size: '21px', box: '30px' },
      { icon: '/Images/Icons/msg_corner.png', time: "65'", text: 'Corner for Away', size: '14px', box: '20px' },
      { icon: null, time: "60'", text: 'Possession', size: '14px', box: '20px' },
      { icon: null, time: "59'", text: 'Odd icon', size: '14px', box: '20px' },
    ]);
    assert.equal(await page.$('#commentList b'), null, 'a comment never becomes markup');
    assert.deepEqual(await header(page), [`${game.home} vs ${game.away}`, '1 - 0', '2nd Half - 67:12', ' 2T 0:00']);
    assert.equal(await page.isVisible('#placeholder'), false);
    assert.equal(await background(page), 'rgba(51, 255, 255, 0.5)', 'the goal colour, from a PNG-iconed row');
    assert.deepEqual(await page.$$eval('#statsPanel .stats-row', (rows) => rows.map((r) => r.textContent)),
      ['Corners3 | 1', 'Shots7 | —', 'Stat 31 | 2']);
    // the poll brings the same delivery every 1.5 s: one goal sound only
    await page.waitForFunction(() => window.__plays.length >= 1);
    await overlay.waitForCalls(() => overlay.calls('get_latest_commentary').length >= 3, 'three polls');
    await overlay.settle();
    assert.deepEqual(await page.evaluate(() => window.__plays), [0.4]);

    // the announcement of a newer delivery: a shot off the woodwork sounds and colours as a shot on target
    latest = delivery({ commentaries: [row('msg_shotwoodwork_sw.png', "68'", 'Off the bar'), ...first.commentaries] });
    await overlay.deliver(`commentary-items-${game.id}`, latest);
    assert.equal(await background(page), 'rgba(4, 149, 227, 0.5)');
    await waitFor(page, () => window.__plays.length >= 2, undefined, 'the second sound');
    const polled = overlay.calls('get_latest_commentary').length;
    await overlay.waitForCalls(() => overlay.calls('get_latest_commentary').length >= polled + 2, 'two more polls');
    await overlay.settle();
    assert.deepEqual(await page.evaluate(() => window.__plays), [0.4, 0.4]);
    assert.equal((await rowsOf(page))[0].text, 'Off the bar');
    assert.equal(await page.isVisible('#statsPanel'), false, 'no statistics in the delivery: the panel hides');

    // an empty list after comments: list and background stay
    latest = delivery({ clock: '2nd Half - 69:00', commentaries: [] });
    await overlay.deliver(`commentary-items-${game.id}`, latest);
    assert.equal((await rowsOf(page)).length, 5);
    assert.equal(await background(page), 'rgba(4, 149, 227, 0.5)');
    assert.equal((await header(page))[2], '2nd Half - 69:00');
    // another game's announcement is not this page's
    await overlay.deliver('commentary-items-999999', delivery({ commentaries: [row('msg_redcard.svg', '1', 'x')] }));
    assert.equal((await rowsOf(page)).length, 5);
    mkdirSync(SCREENSHOTS, { recursive: true });
    await page.screenshot({ path: path.join(SCREENSHOTS, 'overlay-commentary-rows.png') });
    assert.deepEqual(overlay.errors, []);
  });

  test('the list and header are updated in place: a repeated delivery writes nothing, a new comment adds one row', async () => {
    const rows = [row('msg_corner.svg', "68'30", 'Corner'), row('msg_goalkick.svg', "66'00", 'Goal kick'),
      row('msg_throwin.svg', "65'10", 'Throw-in')];
    const first = delivery({ clock: '2nd Half - 70:30', commentaries: rows, stats: [{ label: 'Corners', home: '3', away: '1' }] });
    await env.control('odds', { game: game.id, set: ODDS });
    const overlay = await openCommentary({ settings: { overlay_latest_scale: 1.5 }, answers: { get_latest_commentary: null },
      script: COUNT_FEED_UPDATES });
    const { page } = overlay;
    await overlay.deliver(`commentary-items-${game.id}`, first);
    await waitFor(page, () => document.querySelectorAll('#commentList .comment-row').length === 3, undefined, 'rows');
    await waitFor(page, () => document.getElementById('oddsLine').querySelectorAll('span').length > 0, undefined, 'odds rows');
    // every change below the panel from now on, and the nodes drawn now
    await page.evaluate(() => {
      window.__changes = [];
      new MutationObserver((records) => {
        for (const r of records) window.__changes.push(r.type + ' ' + (r.target.id || r.target.className || r.target.nodeName));
      }).observe(document.getElementById('panel'), { subtree: true, childList: true, characterData: true, attributes: true });
      window.__drawn = Array.from(document.querySelectorAll('#commentList .comment-row'));
      window.__addedTimeText = document.getElementById('addedTime').firstChild;
    });
    const changes = () => page.evaluate(() => window.__changes.splice(0));
    for (let i = 0; i < 3; i++) await overlay.deliver(`commentary-items-${game.id}`, structuredClone(first));
    // the same odds records meanwhile, and a poll, rewrite nothing either
    const seen = await page.evaluate(() => window.__feedUpdates);
    await waitFor(page, (n) => window.__feedUpdates >= n, seen + 3, 'three more records of the feed');
    await overlay.waitForCall('get_latest_commentary', undefined, { n: overlay.calls('get_latest_commentary').length + 1 });
    await overlay.settle();
    assert.deepEqual(await changes(), [], 'the same delivery again changes no node, no text and no attribute');
    assert.equal(await page.evaluate(() => document.getElementById('addedTime').firstChild === window.__addedTimeText), true);

    // a new comment on top: one row added, the others are the same nodes; the newest-row scale moves to it
    const second = delivery({ ...first, commentaries: [row('msg_foul.svg', "70'00", 'Foul'), ...rows] });
    await overlay.deliver(`commentary-items-${game.id}`, second);
    const kept = await page.evaluate(() => {
      const now = Array.from(document.querySelectorAll('#commentList .comment-row'));
      return { count: now.length, same: window.__drawn.map((node, i) => now[i + 1] === node) };
    });
    assert.deepEqual(kept, { count: 4, same: [true, true, true] });
    assert.deepEqual((await changes()).filter((c) => c.startsWith('childList commentList')), ['childList commentList']);
    assert.deepEqual((await rowsOf(page)).map((r) => [r.time, r.size]),
      [["70'00", '19.5px'], ["68'30", '13px'], ["66'00", '13px'], ["65'10", '13px']]);

    // the oldest row gone and a row changed: only those rows change
    const third = delivery({ ...first, commentaries: [second.commentaries[0], rows[0], row('msg_goalkick.svg', "66'00", 'Goal kick taken')] });
    await overlay.deliver(`commentary-items-${game.id}`, third);
    assert.deepEqual((await rowsOf(page)).map((r) => r.text), ['Foul', 'Corner', 'Goal kick taken']);
    assert.equal(await page.evaluate(() => document.querySelectorAll('#commentList .comment-row')[1] === window.__drawn[0]), true);
    assert.deepEqual(overlay.errors, []);
  });

  test('the poll asks the core only in a period without an announcement', async () => {
    const comments = [row('msg_corner.svg', "68'30", 'Corner')];
    const overlay = await openCommentary({ answers: { get_latest_commentary: delivery({ commentaries: comments }) }, clock: 'paused' });
    const { page } = overlay;
    await overlay.waitForCall('get_latest_commentary');  // the first, once the settings are in
    const polls = () => overlay.calls('get_latest_commentary').length;
    // an announcement in each of three poll periods: no poll asks
    for (const clock of ['2nd Half - 70:00', '2nd Half - 70:01', '2nd Half - 70:02']) {
      await overlay.deliver(`commentary-items-${game.id}`, delivery({ clock, commentaries: comments }));
      await page.clock.runFor(1500);
    }
    await overlay.settle();
    assert.equal(polls(), 1);
    assert.equal((await header(page))[2], '2nd Half - 70:02', 'the announcements were drawn');
    // the announcements stop: every period asks again
    await page.clock.runFor(1500);
    await overlay.waitForCall('get_latest_commentary', undefined, { n: 2 });
    await page.clock.runFor(1500);
    await overlay.waitForCall('get_latest_commentary', undefined, { n: 3 });
    await overlay.settle();
    assert.equal(polls(), 3);
    assert.equal((await header(page))[2], '2nd Half - 67:12', "the core's delivery is drawn");
    assert.deepEqual(overlay.errors, []);
  });

  test('before and without comments: the placeholder texts, the empty-list colour and the identity\'s teams', async () => {
    const overlay = await openCommentary();
    const { page } = overlay;
    assert.equal(await page.textContent('#placeholder'), 'Waiting for commentary…');
    assert.deepEqual(await header(page), [`${game.home} vs ${game.away}`, '- - -', '', '']);
    await overlay.deliver(`commentary-items-${game.id}`, { teams: [], score: '', clock: '', commentaries: [], stats: [] });
    assert.equal(await page.textContent('#placeholder'), 'No commentary yet.');
    assert.equal(await page.isVisible('#placeholder'), true);
    assert.equal(await background(page), 'rgb(0, 20, 44)');
    assert.deepEqual(await header(page), [`${game.home} vs ${game.away}`, '- - -', '', ''], 'no header fields: header unchanged');
  });

  test('added time: the announced stoppage in green; the prediction in gold opens the prediction window', async () => {
    const rows = [
      row('msg_throwin.svg', "70'10", 'Throw-in'), row('msg_corner.svg', "68'30", 'Corner'), row('msg_goalkick.svg', "66'00", 'Goal kick'),
    ];
    const d = delivery({ clock: '2nd Half - 70:30', commentaries: rows });
    const overlay = await openCommentary({
      settings: { overlay_added_time_gap_seconds: 60, overlay_clock_show_half: true },
      answers: { get_latest_commentary: d, open_prediction_details_window: () => { throw 'no window'; } },
    });
    const { page } = overlay;
    const messages = [];
    page.on('console', (m) => messages.push(m.text()));
    await waitFor(page, () => document.getElementById('addedTime').textContent !== '', undefined, 'added time');
    // gaps of 100 s and 150 s above 60 s: 4:10
    assert.deepEqual((await header(page)).slice(2), ['2ª parte', ' 2T 4:10']);
    assert.equal(await page.evaluate(() => document.getElementById('addedTime').style.color), 'rgb(236, 198, 113)');
    await page.click('#addedTime');
    const sent = await overlay.waitForCall('open_prediction_details_window');
    assert.equal(sent.payload.gameId, game.id);
    assert.equal(sent.payload.totalLabel, '2T 4:10');
    assert.deepEqual(sent.payload.lines.map((l) => l.seconds), [100, 150]);
    assert.deepEqual(sent.payload.rawPayload, d);
    await overlay.waitForCalls(() => messages.some((m) => m.startsWith('open_prediction_details_window failed:') && m.includes('no window')),
      'the failure on the console');

    // a clock with too few time stamps: "2T 0:00", sent with no lines
    const bare = delivery({ clock: '2nd Half - 70:30', commentaries: [row('msg_corner.svg', "68'30", 'Corner')] });
    overlay.setAnswer('get_latest_commentary', bare);
    await waitFor(page, () => document.getElementById('addedTime').textContent === ' 2T 4:10', undefined, 'the kept label');
    await env.control('odds', { game: game.id, set: { ...ODDS, rt: '3' } });
    await waitFor(page, () => document.getElementById('addedTime').textContent === ' +3', undefined, 'stoppage');
    assert.equal(await page.evaluate(() => document.getElementById('addedTime').style.color), 'rgb(0, 200, 83)');
    await page.click('#addedTime');
    await overlay.settle();
    assert.equal(overlay.calls('open_prediction_details_window').length, 1, 'a click on the stoppage does nothing');
  });

  test('a press on the prediction opens the prediction window when a delivery moves the prediction before the release', async () => {
    const rows = [
      row('msg_throwin.svg', "70'10", 'Throw-in'), row('msg_corner.svg', "68'30", 'Corner'), row('msg_goalkick.svg', "66'00", 'Goal kick'),
    ];
    const shortList = delivery({ clock: '2nd Half - 70:30', commentaries: rows });
    // a comment taller than the list's viewport: the list grows to show it whole, and the
    // prediction below the list moves down
    const tallText = 'A long spell of possession in midfield, passed from side to side and back again. '.repeat(12);
    const tallList = delivery({ clock: '2nd Half - 70:31', commentaries: [row('msg_foul.svg', "70'20", tallText), ...rows] });
    const overlay = await openCommentary({ answers: { get_latest_commentary: null }, clock: 'paused' });
    const { page } = overlay;
    const centre = async (selector) => {
      const box = await page.locator(selector).boundingBox();
      return { x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) };
    };
    const onPrediction = (at) => page.evaluate(({ x, y }) => document.getElementById('addedTime').contains(document.elementFromPoint(x, y)), at);
    const opened = () => overlay.calls('open_prediction_details_window').length;

    // where the button goes down, whether a delivery moves the prediction while it is held, where it comes up
    const cases = [
      { name: 'let go where it went down, the prediction moved away meanwhile', press: 'prediction', move: true, release: 'pressed', opens: true },
      { name: 'let go where it went down, nothing moved', press: 'prediction', move: false, release: 'pressed', opens: true },
      { name: 'let go on the prediction in its new place', press: 'prediction', move: true, release: 'prediction', opens: true },
      { name: 'moved off the prediction onto the score and let go', press: 'prediction', move: false, release: 'score', opens: false },
      { name: 'went down beside the prediction, let go on it once it moved there', press: 'below', move: true, release: 'pressed', opens: false },
    ];
    for (const c of cases) {
      await overlay.deliver(`commentary-items-${game.id}`, shortList);
      await waitFor(page, () => document.getElementById('addedTime').classList.contains('clickable'), undefined, 'the gold prediction');
      const was = await centre('#addedTime');
      // "below": the place the prediction will move to, under the comment that moves it
      let pressAt = was;
      if (c.press === 'below') {
        await overlay.deliver(`commentary-items-${game.id}`, tallList);
        pressAt = await centre('#addedTime');
        await overlay.deliver(`commentary-items-${game.id}`, shortList);
        assert.equal(await onPrediction(pressAt), false, `${c.name}: the press is beside the prediction`);
      }
      const count = opened();
      await page.mouse.move(pressAt.x, pressAt.y);
      await page.mouse.down();
      if (c.move) {
        await overlay.deliver(`commentary-items-${game.id}`, tallList);
        assert.notDeepEqual(await centre('#addedTime'), was, `${c.name}: the delivery moved the prediction`);
      }
      const releaseAt = { pressed: pressAt, prediction: await centre('#addedTime'), score: await centre('#scoreText') }[c.release];
      await page.mouse.move(releaseAt.x, releaseAt.y);
      await page.mouse.up();
      if (c.opens) {
        await overlay.waitForCall('open_prediction_details_window', undefined, { n: count + 1 })
          .catch((error) => { throw new Error(`${c.name}: ${error.message}`); });
      } else {
        await overlay.settle();
      }
      assert.equal(opened(), count + (c.opens ? 1 : 0), c.name);
    }
    assert.deepEqual(overlay.errors, []);
  });

  test('a second-half clock with too few times and no earlier label sends "2T 0:00" and no lines', async () => {
    const d = delivery({ clock: '2nd Half - 70:30', commentaries: [row('msg_corner.svg', "68'30", 'Corner')] });
    const overlay = await openCommentary({ answers: { get_latest_commentary: d } });
    const { page } = overlay;
    await waitFor(page, () => document.getElementById('addedTime').textContent === ' 2T 0:00', undefined, 'label');
    await page.click('#addedTime');
    assert.deepEqual(await overlay.waitForCall('open_prediction_details_window'),
      { payload: { gameId: game.id, totalLabel: '2T 0:00', lines: [], rawPayload: d } });
  });

  test('section order, the list viewport ending on a whole row and the window height below the lowest section or the body', async () => {
    await env.control('odds', { game: game.id, set: ODDS });
    const overlay = await openCommentary({
      settings: { overlay_section_order: 'odds,comments', overlay_lines: 4, overlay_commentary_size: 10,
        overlay_icon_size: 12, overlay_comment_spacing: -18 },
      answers: { get_latest_commentary: delivery({ commentaries: [row('msg_goal.svg', "1'", 'a'), row('msg_goal.svg', "2'", 'b')],
        stats: [{ label: 'Corners', home: '1', away: '0' }] }) },
    });
    const { page } = overlay;
    await waitFor(page, () => document.querySelectorAll('#oddsLine span').length >= 1, undefined, 'odds rows');
    const orders = await page.evaluate(() => Object.fromEntries(['oddsBlock', 'placeholder', 'commentList', 'scoreSection',
      'clockSection', 'teamSection', 'statsPanel'].map((id) => [id, document.getElementById(id).style.order])));
    assert.deepEqual(orders, { oddsBlock: '0', placeholder: '1', commentList: '1', scoreSection: '2', clockSection: '3',
      teamSection: '4', statsPanel: '5' });
    // the viewport of 4 lines of 18 px, cut back to end on the last row that ends within it
    const list = await page.evaluate(() => {
      const node = document.getElementById('commentList');
      const top = node.getBoundingClientRect().top;
      return { height: node.getBoundingClientRect().height,
        bottoms: [...node.children].map((row) => row.getBoundingClientRect().bottom - top) };
    });
    assert.equal(list.bottoms.length, 2);
    assert.ok(list.height <= 4 * 18, `list height ${list.height}`);
    assert.ok(Math.abs(list.height - Math.max(...list.bottoms.filter((b) => b <= 4 * 18))) < 0.5,
      `list height ${list.height} ends on a row: ${list.bottoms}`);
    // the odds show with the statistics below them: the window ends 20 px below the statistics
    const expected = await page.evaluate(() => Math.round(document.getElementById('statsPanel').getBoundingClientRect().bottom + 20));
    assert.ok(await page.evaluate(() => document.getElementById('statsPanel').getBoundingClientRect().top
      > document.getElementById('oddsSection').getBoundingClientRect().bottom), 'the statistics lie below the odds');
    await overlay.waitForCall('set_commentary_overlay_size', (a) => a.height === expected && a.gameId === game.id && a.width === 0);

    // a stored order led by an unknown key: the statistics go above all
    overlay.setAnswer('get_app_cache', { overlay_section_order: 'foo,stats' });
    await overlay.deliver('overlay-settings-changed');
    await waitFor(page, () => document.getElementById('statsPanel').style.order === '1', undefined, 'new order');
    assert.equal(await page.evaluate(() => document.getElementById('commentList').style.order), '2');

    // the odds turned off: the window follows the whole body
    const n = overlay.calls('set_commentary_overlay_size').length;
    await page.mouse.click(100, 200, { button: 'right' });
    await page.click('#ctxMenu >> text=Hide Odds');
    assert.equal(await page.isVisible('#oddsBlock'), false);
    const bodyFit = await page.evaluate(() => Math.round(document.body.getBoundingClientRect().height + 20));
    // a request made after the change (an earlier one may have asked for the same height)
    await overlay.waitForCalls(() => overlay.calls('set_commentary_overlay_size').slice(n).some((a) => a.height === bodyFit),
      'the window fitted to the body');
    assert.deepEqual(overlay.calls('set_app_cache').at(-1), { payload: { commentary_show_odds_by_slot: { 2: false } } });
  });

  test('pop-out and dock: the odds window opens and closes, a redock docks without saving; the close button closes the game', async () => {
    await env.control('odds', { game: game.id, set: ODDS });
    const overlay = await openCommentary({ answers: { set_app_cache: null }, script: COUNT_FEED_UPDATES });
    const { page } = overlay;
    await waitFor(page, () => document.querySelectorAll('#oddsLine span').length >= 1, undefined, 'odds rows');
    await clickBarButton(page, '#popoutBtn');
    assert.deepEqual(await overlay.waitForCall('open_odds_window'), {
      gameId: game.id, slotId: 2, gameUrl: `${game.page}?locale=pt-pt`, ht: game.home, at: game.away, posX: 0, posY: 0, width: 0, height: 0,
    });
    assert.deepEqual(await overlay.waitForCall('set_app_cache'), { payload: { odds_detached: true } });
    assert.equal(await page.isVisible('#oddsBlock'), false);
    // popped out, the odds stay hidden through feed updates
    const seen = await page.evaluate(() => window.__feedUpdates);
    await waitFor(page, (n) => window.__feedUpdates >= n, seen + 3, 'three more records of the feed');
    assert.equal(await page.isVisible('#oddsBlock'), false);
    await clickBarButton(page, '#popoutBtn');
    assert.deepEqual(await overlay.waitForCall('close_odds_window'), { gameId: game.id });
    assert.deepEqual(await overlay.waitForCall('set_app_cache', undefined, { n: 2 }), { payload: { odds_detached: false } });
    await waitFor(page, () => !document.getElementById('oddsBlock').hidden, undefined, 'docked');

    // popped out again, then the odds window's own close button: docked, no second save
    await clickBarButton(page, '#popoutBtn');
    await overlay.waitForCall('open_odds_window', undefined, { n: 2 });
    await overlay.deliver(`odds-redock-${game.id}`);
    await waitFor(page, () => !document.getElementById('oddsBlock').hidden, undefined, 'redocked');
    await overlay.settle();
    assert.equal(overlay.calls('set_app_cache').length, 3);
    assert.equal(overlay.calls('close_odds_window').length, 1);
    // the window's close button closes the whole game
    await clickBarButton(page, '#closeBtn');
    assert.deepEqual(await overlay.waitForCall('close_game_window'), { gameId: game.id });
  });

  test('a stored pop-out is restored once, without saving; later settings loads leave it', async () => {
    const overlay = await openCommentary({ settings: { odds_detached: true }, answers: { set_app_cache: null } });
    await overlay.waitForCall('open_odds_window');
    await overlay.deliver(`odds-redock-${game.id}`);
    await overlay.deliver('overlay-settings-changed');
    await overlay.waitForCall('get_app_cache', undefined, { n: 2 });
    await overlay.settle();
    assert.equal(overlay.calls('open_odds_window').length, 1);
    assert.equal(overlay.calls('set_app_cache').length, 0);
  });

  test('scale popover: every slider applies at once, one save for a run of moves, the window re-fitted after closing', async () => {
    // The page's time stands still but where the test moves it; its saves are noted inside the page
    // the moment they are made.
    const overlay = await openCommentary({
      answers: { get_latest_commentary: delivery({ commentaries: [row('msg_goal.svg', "1'", 'a'), row('msg_goal.svg', "2'", 'b')] }) },
      clock: 'paused',
      script: 'window.__saves = []; window.__tarvikLocalAnswers = { set_app_cache: (args) => { window.__saves.push(args); return null; } };',
    });
    const { page } = overlay;
    const saves = () => page.evaluate(() => window.__saves);
    await waitFor(page, () => document.querySelectorAll('#commentList .comment-row').length === 2, undefined, 'rows');
    await clickBarButton(page, 'button[title="Scale settings"]');
    assert.equal(await page.evaluate(() => document.getElementById('overlay-drag-bar').firstElementChild.title), 'Scale settings');
    const popover = page.locator('.popover');
    assert.deepEqual(await popover.locator('label').allTextContents(), ['Commentary text 13', 'Last commentary 1.00x',
      'Team names 12', 'Score 16', 'Clock 14', 'Added time / prediction 11']);
    // four moves, 200 ms apart in the page's time: each one puts the save off again
    const fits = overlay.calls('set_commentary_overlay_size').length;
    await page.evaluate(() => {
      const sliders = document.querySelectorAll('.popover input[type=range]');
      for (const [i, value] of [[0, '20'], [1, '1.25']]) {
        sliders[i].value = value;
        sliders[i].dispatchEvent(new Event('input', { bubbles: true }));
      }
    });
    for (const [i, value] of [[3, '22'], [5, '15']]) {
      await page.clock.runFor(200);
      await page.evaluate(([at, to]) => {
        const slider = document.querySelectorAll('.popover input[type=range]')[at];
        slider.value = to;
        slider.dispatchEvent(new Event('input', { bubbles: true }));
      }, [i, value]);
    }
    assert.deepEqual(await saves(), [], 'no save while the moves follow each other');
    assert.deepEqual(await rowsOf(page).then((rows) => rows.map((r) => r.size)), ['25px', '20px']);
    assert.equal(await page.evaluate(() => document.getElementById('scoreText').style.fontSize), '22px');
    assert.equal(await page.evaluate(() => document.querySelector('#commentList .comment-time').style.fontSize), '18.75px');
    assert.equal(await popover.locator('label').nth(1).textContent(), 'Last commentary 1.25x');
    await page.clock.runFor(249);
    assert.deepEqual(await saves(), []);
    await page.clock.runFor(1);
    const saved = [{ payload: { overlay_commentary_size: 20, overlay_latest_scale: 1.25, overlay_score_size: 22, overlay_time_size: 15 } }];
    assert.deepEqual(await saves(), saved, 'one save 250 ms after the last move');
    // five seconds with the popover open, polls and all: no further save, no height fitting
    await page.clock.runFor(5000);
    await overlay.settle();
    assert.deepEqual(await saves(), saved);
    assert.equal(overlay.calls('set_commentary_overlay_size').length, fits, 'no height fitting while the popover is open');
    // the height is fitted again 60 ms after the popover closes (then measured 50 ms later)
    await page.mouse.click(20, 400);
    await page.clock.runFor(110);
    await overlay.waitForCall('set_commentary_overlay_size', undefined, { n: fits + 1 });
  });

  test('match-data and momentum buttons: shown for a match id, open their windows, close no popover', async () => {
    const overlay = await openCommentary({ answers: { get_game_pi_id: (args) => (args.gameId === game.id ? 4242 : null) } });
    const { page } = overlay;
    await page.waitForSelector('#statsButtons', { state: 'visible' });
    await clickBarButton(page, 'button[title="Scale settings"]');
    await page.click('#matchDataBtn');
    assert.deepEqual(await overlay.waitForCall('open_general_statistics_window'), { matchId: 4242 });
    await page.click('#momentumBtn');
    assert.deepEqual(await overlay.waitForCall('open_momentum_dashboard'), { matchId: 4242, gameId: game.id });
    assert.equal(await page.isVisible('.popover'), true, 'the popover stays open');
    assert.deepEqual(await page.$$eval('#statsButtons img', (imgs) => imgs.map((i) => [i.getAttribute('src'), i.naturalWidth > 0])),
      [['/Images/dashboard.png', true], ['/Images/bar-chart.png', true]]);
    await page.mouse.click(20, 400);
    await page.screenshot({ path: path.join(SCREENSHOTS, 'overlay-commentary-buttons.png') });

    const none = await openCommentary({ answers: { get_game_pi_id: null } });
    await none.waitForCall('get_game_pi_id');
    await none.settle();
    assert.equal(await none.page.isVisible('#statsButtons'), false);
  });

  // What the game window's scraper delivers from a game's page on the demo service: the page with
  // its page script off (so that its rows stay as they are read), the scraper in its top frame with
  // a stand-in bridge that keeps the deliveries, on a clock that moves only when this runs it. Also
  // answers the page's own rows and statistics as its markup writes them.
  const scraper = bundleScript(GAME_WINDOW_SCRIPTS.find((s) => s.name === 'commentary-scrape.js'));
  async function scrapeGamePage(gameRow) {
    const context = await env.browser.newContext();
    try {
      await context.route('**/*', (route) => (new URL(route.request().url()).hostname === '127.0.0.1' ? route.continue() : route.abort()));
      const page = await context.newPage();
      await page.clock.pauseAt(PAUSED_CLOCK_START);
      await page.addInitScript(`if (window.top === window) {
        window.__pushed = [];
        window.tarvik = { invoke(name, args) {
          if (name === 'push_commentary') window.__pushed.push(JSON.parse(JSON.stringify(args.payload)));
          return Promise.resolve(null);
        } };
        window.__ISOLATE_SCRAPER = true; window.__commentaryGameId = ${gameRow.id}; window.__commentarySlotId = 2; ${scraper}
      }`);
      await page.goto(`${env.demo.baseUrl}${gameRow.page}?static=1&frames=0`);
      for (let step = 0; step < 20 && (await page.evaluate(() => window.__pushed.length)) === 0; step++) await page.clock.runFor(200);
      const [delivered] = await page.evaluate(() => window.__pushed);
      assert.ok(delivered, `a delivery from the page of ${gameRow.home} v ${gameRow.away}`);
      const shown = await page.evaluate(() => ({
        // every row of the fixture is its time element, its icon, then its text (in an element or not)
        rows: [...document.querySelectorAll('#box_commentaries li')].map((li) => ({
          time: (li.querySelector('.time, [class*="time"]')?.textContent ?? '').trim(),
          text: li.lastChild.textContent.trim(),
          bare: li.querySelector('.comment_data, .event_data, [class*="data"]') === null,
        })),
        stats: [...document.querySelectorAll('#stats_wrapper [data-stat]')].map((cell) => ({
          stat: cell.getAttribute('data-stat'),
          keys: [cell.getAttribute('data-stat'), cell.getAttribute('data-translate-title')].filter(Boolean),
          values: `${cell.querySelector('span.home')?.textContent ?? '—'} | ${cell.querySelector('span.away')?.textContent ?? '—'}`,
        })),
      }));
      return { delivered, shown };
    } finally {
      await context.close();
    }
  }

  test('the game with unusual markup: each row shows its time once and its text, each statistic a label', async () => {
    const state = await env.control('state');
    const quirk = state.games.find((g) => g.home === 'Quirk Athletic' && g.away === 'Variant Rovers');
    assert.ok(quirk, 'the demo has the game with unusual markup');
    const { delivered, shown } = await scrapeGamePage(quirk);
    assert.ok(shown.rows.some((r) => r.bare && r.time !== ''), 'the page has a timed row whose text has no element of its own');

    const overlay = await openCommentary({
      globals: { __OVERLAY_GAME_ID: quirk.id, __OVERLAY_GAME_URL: quirk.page, __OVERLAY_HT: quirk.home, __OVERLAY_AT: quirk.away },
      answers: { get_latest_commentary: (args) => (args.gameId === quirk.id ? delivered : null) },
      clock: 'paused', viewport: { width: 340, height: 900 },
    });
    const { page } = overlay;
    await overlay.waitForCall('get_latest_commentary');
    await overlay.settle();
    assert.deepEqual((await rowsOf(page)).map(({ time, text }) => ({ time, text })),
      shown.rows.map(({ time, text }) => ({ time, text })), 'each row: the time once, the text as the page writes it');

    // The statistics under the labels the program gives its statistics, else the page's own name for
    // them; never under a key of the page. The row the page names and fills with nothing is left out.
    const LABELS = new Map([
      ['possession', 'Possession %'], ['attacks', 'Attacks'], ['dangerousAttacks', 'Dangerous attacks'],
      ['shotsOnTarget', 'Shots on target'], ['shotsOffTarget', 'Shots off target'], ['shotsBlocked', 'Blocked Shots'],
      ['corners', 'Corners'], ['freeKicks', 'Free kicks'], ['throwIns', 'Throw-ins'], ['goalKicks', 'Goal kicks'],
      ['penalties', 'Penalties'], ['yellowCards', 'Yellow Cards'], ['redCards', 'Red Cards'], ['substitutions', 'Substitutions'],
    ]);
    assert.ok(shown.stats.some((s) => s.stat === 'expectedGoals'), 'the page has a statistic without name or values');
    const statsRows = await page.$$eval('#statsPanel .stats-row', (rows) => rows.map((r) => [r.children[0].textContent, r.children[1].textContent]));
    assert.deepEqual(statsRows, shown.stats.filter((s) => LABELS.has(s.stat)).map((s) => [LABELS.get(s.stat), s.values]));
    const keys = new Set(shown.stats.flatMap((s) => s.keys));
    assert.deepEqual(statsRows.filter(([label]) => keys.has(label)), [], 'no statistic under a key of the page');
    mkdirSync(SCREENSHOTS, { recursive: true });
    await page.screenshot({ path: path.join(SCREENSHOTS, 'overlay-commentary-unusual-markup.png') });
    assert.deepEqual(overlay.errors, []);
  });

  test('odds mode takes the deliveries too: their clock brings the half-time rows, their newest event the colour', async () => {
    await env.control('odds', { game: game.id, set: ODDS });
    const overlay = await openCommentary({ globals: { __ODDS_ONLY: true }, viewport: { width: 300, height: 150 } });
    const { page } = overlay;
    await waitFor(page, () => document.querySelectorAll('#oddsLine span').length === 2, undefined, 'full-time rows');
    await overlay.deliver(`commentary-items-${game.id}`, delivery({ clock: '1st Half - 30:00', commentaries: [row('msg_goal.svg', "29'", 'Goal')] }));
    await waitFor(page, () => document.querySelectorAll('#oddsLine span').length === 4, undefined, 'half-time rows');
    assert.equal(await background(page), 'rgba(51, 255, 255, 0.5)');
    assert.deepEqual(await page.evaluate(() => ['teamSection', 'commentList', 'statsPanel', 'placeholder']
      .map((id) => document.getElementById(id).hidden)), [true, true, true, true]);
    assert.equal(overlay.calls('set_commentary_overlay_size').length, 0, 'odds mode never fits its height');
  });
});
