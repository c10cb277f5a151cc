// The commentary scraper on the demo service's scoreboard fixture in Chromium: the top frame
// delivers by the command bridge (a stand-in that records calls), the inner frames through a
// stand-in of their world's message handler (in WebKitGTK it lives in the inner frames' private
// script world; the real-window test frames_delivery shows that). Covers the page layouts, the
// lazily filled commentary tab, sparse statistics rows, frames with and without a scoreboard, that
// no delivery goes over the network, and a second run of the script in one document. Real time:
// the scraper's own timers run as written.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startDemoService } from '../../demo/service.mjs';
import { GAME_WINDOW_SCRIPTS, bundleScript } from '../../tools/bundle.mjs';
import { START_TIME, haveBrowser, until } from './inject-harness.mjs';

const GAME = 1001;
const SLOT = 4;
const scraper = bundleScript(GAME_WINDOW_SCRIPTS.find((s) => s.name === 'commentary-scrape.js'));

let demo;
let browser;

// A recording command bridge in the top frame, and a record of the intervals its scripts start.
const STAND_IN = `if (window.top === window) {
  window.__calls = [];
  window.__intervals = [];
  const realSetInterval = window.setInterval;
  window.setInterval = function (fn, ms) { window.__intervals.push(ms); return realSetInterval.apply(window, arguments); };
  window.tarvik = { invoke(name, args) { window.__calls.push({ name, args: JSON.parse(JSON.stringify(args)) }); return Promise.resolve(null); } };
}`;

// The top frame's copy, as the program's private world gets it.
function topFrameScript(gameId) {
  return `if (window.top === window) {
    window.__ISOLATE_SCRAPER=true; window.__commentaryGameId=${gameId}; window.__commentarySlotId=${SLOT}; ${scraper}
  }`;
}

// The inner frames' copy: no command bridge; the message handler of its world (a stand-in that
// records what it is given) instead.
function framesScript(gameId) {
  return `window.__frameMessages = [];
    window.webkit = { messageHandlers: { tarvikFrames: { postMessage(text) { window.__frameMessages.push(text); } } } };
    window.__ISOLATE_SCRAPER=true; window.__commentaryFramesOnly=true; `
    + `window.__commentaryGameId=${gameId}; window.__commentarySlotId=${SLOT}; ${scraper}`;
}

async function fixtureUrl(query) {
  const state = await (await fetch(`${demo.baseUrl}/__control/state`)).json();
  const row = state.games.find((g) => g.id === GAME);
  const where = row.g_id ?? row.page;
  const base = where.startsWith('http') ? where : demo.baseUrl + where;
  return base + (query ? (base.includes('?') ? '&' : '?') + query : '');
}

async function openPage(query, { twice = false } = {}) {
  const context = await browser.newContext({ viewport: { width: 900, height: 900 } });
  await context.route('**/*', (route) => {
    const u = new URL(route.request().url());
    return u.hostname === '127.0.0.1' ? route.continue() : route.abort();
  });
  const requests = [];
  context.on('request', (request) => requests.push({ url: request.url(), body: request.postData() || '' }));
  const page = await context.newPage();
  await page.addInitScript(STAND_IN);
  await page.addInitScript(topFrameScript(GAME));
  if (twice) await page.addInitScript(topFrameScript(GAME));
  await page.addInitScript(framesScript(GAME));
  await page.goto(await fixtureUrl(query));
  const deliveries = () => page.evaluate(() => window.__calls.filter((c) => c.name === 'push_commentary').map((c) => c.args.payload));
  // What the inner frames handed to their handler, per frame, parsed.
  const frameMessages = async () => {
    const frames = page.frames().filter((f) => f !== page.mainFrame());
    return Promise.all(frames.map(async (f) => (await f.evaluate(() => window.__frameMessages || [])).map((t) => JSON.parse(t))));
  };
  return { page, context, deliveries, frameMessages, requests };
}

// A page of the given body with the top frame's scraper, on a fake clock that stands at START_TIME
// from the page's first script on and moves only when the test runs it: the scraper's pace counts
// the page's time, never how long the test's steps take.
async function openFakeClockPage(body) {
  const context = await browser.newContext();
  await context.route('**/*', (route) => route.fulfill({ contentType: 'text/html', body }));
  const page = await context.newPage();
  await page.clock.pauseAt(START_TIME);
  await page.addInitScript(STAND_IN);
  await page.addInitScript(topFrameScript(GAME));
  await page.goto('http://127.0.0.1:9/page');
  const deliveries = () => page.evaluate(() => window.__calls.filter((c) => c.name === 'push_commentary').map((c) => c.args.payload));
  return { page, context, deliveries };
}

describe('commentary scraper', { skip: !haveBrowser && 'no chromium' }, () => {
  before(async () => {
    demo = await startDemoService({ port: 0, speed: 0 });
    const { chromium } = await import('playwright-core');
    browser = await chromium.launch({
      executablePath: '/usr/bin/chromium',
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--no-first-run'],
    });
  });
  after(async () => {
    await browser?.close();
    await demo?.close();
  });

  test('the top frame delivers by command, the scoreboard frame through its handler, the other frame not at all', async () => {
    const gw = await openPage('xframe=scoreboard&tab=open');
    try {
      await until(async () => (await gw.deliveries()).length >= 1, 'a delivery by command');
      const [first] = await gw.deliveries();
      assert.deepEqual(Object.keys(first), ['teams', 'score', 'clock', 'commentaries', 'stats', 'gameId']);
      assert.equal(first.gameId, GAME);
      assert.equal(first.teams.length, 2);
      assert.ok(first.teams.every((t) => t.length > 0 && t === t.trim()));
      assert.match(first.score, /\d+\s*-\s*\d+/);
      assert.notEqual(first.clock, '');
      assert.ok(first.commentaries.length > 0, 'rows');
      assert.ok(first.commentaries.every((r) => typeof r.iconStyle === 'string' && typeof r.time === 'string' && r.comment.length > 0));
      assert.ok(first.commentaries.some((r) => r.iconStyle.includes('url(')));
      assert.ok(first.stats.length > 0 && first.stats.every((s) => s.label !== ''));
      assert.equal(await gw.page.title(), 'Quillomar - Live Match Feed');

      const fromFrames = async () => (await gw.frameMessages()).flat();
      await until(async () => (await fromFrames()).length >= 1, 'a delivery from the scoreboard frame');
      const [message] = await fromFrames();
      assert.deepEqual(Object.keys(message), ['frame', 'payload']);
      assert.equal(typeof message.frame, 'string');
      assert.equal(message.payload.gameId, GAME);
      assert.deepEqual(message.payload.teams, first.teams);
      assert.ok(message.payload.commentaries.length > 0);
      // Only the cross-origin frame has a scoreboard; the bet slip frame delivers nothing.
      await until(async () => (await fromFrames()).length >= 3, 'the frame keeps delivering');
      const perFrame = await gw.frameMessages();
      assert.equal(perFrame.length, 2);
      assert.deepEqual(perFrame.map((m) => m.length > 0).sort(), [false, true]);
      for (const frame of gw.page.frames().filter((f) => f !== gw.page.mainFrame())) {
        assert.notEqual(await frame.title(), 'Quillomar - Live Match Feed');
      }
      const sent = perFrame.flat();
      assert.ok(sent.every((m) => m.payload.teams.length === 2 && m.frame === message.frame), 'one frame, never empty');
      // No delivery went over the network: nothing for the page's resource entries, observers or
      // service workers to see.
      assert.deepEqual(gw.requests.filter((r) => /"gameId"|commentary\/\d|:17889/.test(r.url + r.body)), []);
      for (const frame of gw.page.frames()) {
        const entries = await frame.evaluate(() => performance.getEntriesByType('resource').map((e) => e.name));
        assert.deepEqual(entries.filter((name) => /:17889|commentary\/\d/.test(name)), []);
      }
    } finally {
      await gw.context.close();
    }
  });

  test('page forms', async () => {
    const cases = [
      ['layout=sibling&tab=open&frames=0', (d) => assert.ok(d.commentaries.length > 0, 'rows of the list after the box')],
      ['layout=content&tab=open&frames=0', (d) => assert.deepEqual(d.commentaries, [], 'no list without the box')],
      ['text=none&tab=open&frames=0', async (d, page) => {
        assert.ok(d.commentaries.length > 0);
        assert.ok(d.commentaries.some((row) => row.time !== ''), 'timed rows');
        // each row's markup is its time, its icon, then its text without an element of its own
        const texts = await page.$$eval('#box_commentaries li', (items) => items.map((li) => li.lastChild.textContent.trim()));
        assert.deepEqual(d.commentaries.map((row) => row.comment), texts, 'the item text apart from its time');
      }],
      ['stats=sparse&frames=0', async (d, page) => {
        const keys = await page.$$eval('#stats_wrapper [data-stat]', (cells) => cells.flatMap((cell) =>
          [cell.getAttribute('data-stat'), cell.getAttribute('data-translate-title')]).filter(Boolean));
        assert.ok(keys.includes('expectedGoals') && keys.includes('stats.attacks') && keys.includes('yellowCards'));
        assert.deepEqual(d.stats.filter((s) => keys.includes(s.label)), [], 'no row under a key of the page');
        const labelled = Object.fromEntries(d.stats.map((s) => [s.label, [s.home, s.away]]));
        // a row named by its data-stat only: the program's label, else the text the page shows in it
        assert.ok(labelled['Shots on target'] && labelled['Shots on target'][0] !== '', 'the label of a stat the program counts');
        assert.ok(labelled['Yellow Cards'] && labelled['Attacks'], 'the texts the page shows for its other stats');
        assert.equal(d.stats.length, keys.filter((k) => !k.includes('.')).length - 1, 'the row without name or values is left out');
      }],
      ['stats=none&frames=0', (d) => assert.deepEqual(d.stats, [])],
      // a page that keeps its newest row last: delivered newest first, the page's rows from its end
      ['newest=last&tab=open&frames=0', async (d, page) => {
        const times = await page.$$eval('#box_commentaries li .time', (cells) => cells.map((cell) => cell.textContent.trim()));
        assert.ok(times.length > 2);
        assert.deepEqual(d.commentaries.map((row) => row.time), [...times].reverse(), 'newest first');
      }],
      ['tab=open&frames=0', async (d, page) => {
        const times = await page.$$eval('#box_commentaries li .time', (cells) => cells.map((cell) => cell.textContent.trim()));
        assert.deepEqual(d.commentaries.map((row) => row.time), times, 'a list kept newest first, in its own order');
      }],
    ];
    for (const [query, check] of cases) {
      const gw = await openPage(query);
      try {
        await until(async () => (await gw.deliveries()).length >= 1, `a delivery (${query})`);
        await check((await gw.deliveries())[0], gw.page);
      } finally {
        await gw.context.close();
      }
    }
  });

  test('no scoreboard: no delivery and no click', async () => {
    const gw = await openPage('layout=none&frames=0');
    try {
      await until(async () => await gw.page.evaluate(() => window.__commentaryPollTries) > 5, 'the scraper still polling');
      assert.deepEqual(await gw.deliveries(), []);
      assert.notEqual(await gw.page.title(), 'Quillomar - Live Match Feed');
    } finally {
      await gw.context.close();
    }
  });

  test('a lazily filled commentary tab is read once the scraper opened it', async () => {
    const gw = await openPage('tab=lazy&frames=0&static=0');
    try {
      await until(async () => (await gw.deliveries()).some((d) => d.commentaries.length > 0), 'rows after the tab was opened');
      const deliveries = await gw.deliveries();
      assert.deepEqual(deliveries[0].commentaries, [], 'the first delivery came before the rows');
      assert.equal(await gw.page.evaluate(() => document.querySelector('a._commentary').__clicked), true);
      // A change of the list is delivered at once by the observer.
      const before = (await gw.deliveries()).length;
      await gw.page.evaluate(() => {
        const li = document.createElement('li');
        li.innerHTML = '<span class="time">70:00</span><span class="comment_data">Scraper probe row</span>';
        document.querySelector('#box_commentaries ul').prepend(li);
      });
      await until(async () => (await gw.deliveries()).slice(before).some((d) => d.commentaries[0]?.comment === 'Scraper probe row'),
        'the change delivered', 1000);
    } finally {
      await gw.context.close();
    }
  });

  // A page that changes its list ten times a second and clicks its commentary tab as often costs
  // one delivery per pace (500 ms) for the changes, besides the 1.5 s sender; the last one
  // carries the latest list.
  test('changes and tab clicks are delivered at the pace, the latest state winning', async () => {
    const { page, context, deliveries } = await openFakeClockPage(
      `<div class="teamNameWrapperA">Home</div><div class="teamNameWrapperB">Away</div>
        <a class="_commentary" href="#c">Commentary</a>
        <div id="box_commentaries"><ul><li><span class="time">1'</span><span class="comment_data">row 0</span></li></ul></div>`);
    try {
      await page.clock.runFor(1000);
      const settled = (await deliveries()).length;
      assert.ok(settled >= 1, 'the scoreboard was found');
      // Two seconds of a change and a tab click every 100 ms.
      for (let step = 1; step <= 20; step++) {
        await page.evaluate((n) => {
          const li = document.createElement('li');
          li.innerHTML = `<span class="time">${n}'</span><span class="comment_data">row ${n}</span>`;
          document.querySelector('#box_commentaries ul').prepend(li);
          document.querySelector('a._commentary').click();
        }, step);
        await page.clock.runFor(100);
      }
      await page.clock.runFor(600);
      const storm = (await deliveries()).slice(settled);
      // 2.6 s: at most six paced deliveries of changes and two of the 1.5 s sender.
      assert.ok(storm.length >= 4 && storm.length <= 8, `${storm.length} deliveries in 2.6 s`);
      assert.equal(storm.at(-1).commentaries.length, 21);
      assert.equal(storm.at(-1).commentaries[0].comment, 'row 20');
      assert.deepEqual(await page.evaluate(() => window.__intervals.filter((ms) => ms === 1500)), [1500]);
    } finally {
      await context.close();
    }
  });

  // A page that changes its list once a pace, a little after the 1.5 s sender went out: each change
  // is delivered as it comes, not held back for the rest of a pace that the sender started.
  test('a list that changes once a pace is delivered at each change, also right after the 1.5 s sender', async () => {
    const { page, context, deliveries } = await openFakeClockPage(
      `<div class="teamNameWrapperA">Home</div><div class="teamNameWrapperB">Away</div>
        <div id="box_commentaries"><ul><li><span class="time">1'</span><span class="comment_data">row 0</span></li></ul></div>`);
    try {
      // The sender goes out 1.5 s and 3 s after the start (and so on); the changes come 200 ms after
      // the first one and then every 500 ms, over two more.
      await page.clock.runFor(1700);
      assert.ok((await deliveries()).length >= 2, 'the scoreboard was found and the sender went out');
      for (let step = 1; step <= 8; step++) {
        await page.evaluate((n) => { document.querySelector('.comment_data').textContent = `row ${n}`; }, step);
        await page.clock.runFor(20);
        const newest = (await deliveries()).at(-1).commentaries[0].comment;
        assert.equal(newest, `row ${step}`, `change ${step}, ${1700 + (step - 1) * 500} ms after the start, delivered within 20 ms`);
        await page.clock.runFor(480);
      }
    } finally {
      await context.close();
    }
  });

  // A list whose text alone is beyond what the program takes is not read: nothing is delivered
  // until it is short again.
  test('a list longer than any delivery the program takes is not delivered', async () => {
    const { page, context, deliveries } = await openFakeClockPage(
      `<div class="teamNameWrapperA">Home</div><div class="teamNameWrapperB">Away</div>
        <div id="box_commentaries"><ul><li><span class="comment_data">${'x'.repeat(1024 * 1024 + 1)}</span></li></ul></div>`);
    try {
      await page.clock.runFor(5000);
      assert.deepEqual(await deliveries(), []);
      await page.evaluate(() => { document.querySelector('.comment_data').textContent = 'short again'; });
      await page.clock.runFor(600);
      const comments = (await deliveries()).map((d) => d.commentaries[0].comment);
      assert.ok(comments.length >= 1 && comments.every((c) => c === 'short again'), comments.join());
    } finally {
      await context.close();
    }
  });

  test('a second run of the script in one document stops at once', async () => {
    const gw = await openPage('frames=0', { twice: true });
    try {
      await until(async () => (await gw.deliveries()).length >= 1, 'a delivery');
      assert.deepEqual(await gw.page.evaluate(() => window.__intervals.filter((ms) => ms === 1500)), [1500]);
    } finally {
      await gw.context.close();
    }
  });
});
