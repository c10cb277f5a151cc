#!/usr/bin/env node
// Benchmark: the games panel's work per poll in Debian's Chromium, for a list
// of 1000 games. It prints the main-thread time that one poll takes from the
// answer to the rebuilt list (reading the answer, filters, order, rows, and the
// browser's style and layout), and the same for one live delta of all 1000
// games arriving on the odds feed. It is not a test: it asserts nothing.
//
//   node bench/panel-render.mjs [rounds]
//
// The page is measured from inside: the games list is answered in the page
// from JSON text made before the measurement (so the figures hold the page's
// own parse of the answer, as the program's bridge hands it over, and nothing
// of the test bridge). The time runs from the answer until the next task after
// it: the page's script, and the browser's style and layout of the new list
// when it runs a rendering step in between; a layout read then adds whatever
// style and layout was still due. The feed's messages are timed the same way
// around the socket's own handler.
import { startPanelEnv } from '../tests/web/panel-harness.mjs';

const ROUNDS = Math.max(3, Number(process.argv[2]) || 12);
const GAMES = 1000;

// Runs in the page before its scripts.
const PAGE_SCRIPT = `(() => {
  const now = () => performance.now();
  const records = [];
  window.__benchRecords = records;
  // after the answer's microtasks: the script part is done; then the layout read
  const afterScript = (start, kind) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      const scriptDone = now();
      void document.body.offsetHeight;
      records.push({ kind, script: scriptDone - start, layout: now() - scriptDone });
    };
    channel.port2.postMessage(null);
  };
  const leagues = ['Premier League', 'LaLiga', 'Serie A', 'Bundesliga', 'Ligue 1', 'Primeira Liga', 'Eredivisie', 'MLS'];
  const flags = ['england', 'spain', 'italy', 'germany', 'france', 'portugal', 'netherlands', 'usa'];
  const year = new Date().getUTCFullYear();
  const day = new Date().toISOString().slice(0, 10);
  // each poll changes the scores, clocks and odds of one game in ten, as a live list does
  // between two polls; with __benchAllChange every game changes
  const list = (round) => {
    const games = [];
    for (let i = 0; i < ${GAMES}; i++) {
      const live = i % 3 !== 0;
      const moved = window.__benchAllChange || (i + round) % 10 === 0 ? round : 0;
      games.push({
        id: 100000 + i, ht: 'Home ' + i, at: 'Away ' + i, flag: flags[i % 8],
        gd: live ? day : (year + 1) + '-03-14', gt: live ? '00:01' : '15:00', league: leagues[i % 8], prio: 1,
        g_id: '/betting/en-gb/football/OB_EV' + i + '/game-' + i, live, has_finished: false,
        score_home: live ? (i + moved) % 4 : null, score_away: live ? i % 3 : null, ht_score_home: live ? 0 : null,
        ht_score_away: live ? 0 : null, live_clock: live ? '50:00' : null, live_clock_seconds: live ? 600 + ((i * 37) % 4800) + round * 3 : null,
        live_clock_ticking: live, live_clock_period: null, live_clock_age: 1.5, live_last_goal_at: null,
        o_h: 1.5 + (i % 20) / 10, o_d: 3.1, o_a: 4.2 + (moved % 5) / 10, open_h: 1.6, open_d: 3.2, open_a: 4, pi_id: 5000 + i,
      });
    }
    return JSON.stringify({ games, total: ${GAMES}, limit: 1000, offset: 0 });
  };
  let round = 0;
  let next = list(0);
  window.__benchHold = false;
  window.__tarvikLocalAnswers = {
    fetch_games: () => {
      if (window.__benchHold) return new Promise(() => {});
      const text = next;
      const start = now();
      const answer = JSON.parse(text);
      afterScript(start, 'poll');
      round += 1;
      setTimeout(() => { next = list(round); }, 500);
      return answer;
    },
  };
  // the feed's messages, timed around the socket's own handler
  const NativeSocket = window.WebSocket;
  window.WebSocket = class extends NativeSocket {
    set onmessage(handler) {
      super.onmessage = (event) => {
        const big = typeof event.data === 'string' && event.data.length > 20000;
        const start = now();
        handler.call(this, event);
        if (big) afterScript(start, 'delta');
      };
    }
    get onmessage() { return super.onmessage; }
  };
})();`;

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const p90 = (xs) => xs.slice().sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * 0.9))];

// Script time spent inside a page function (with everything it calls), from
// a sampling profile: the samples whose stack holds the function.
function inclusiveMs(profile, functionName) {
  const parent = new Map();
  for (const node of profile.nodes) for (const child of node.children ?? []) parent.set(child, node.id);
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const inside = new Map();
  const isInside = (id) => {
    if (inside.has(id)) return inside.get(id);
    const node = byId.get(id);
    const v = node.callFrame.functionName === functionName || (parent.has(id) && isInside(parent.get(id)));
    inside.set(id, v);
    return v;
  };
  let us = 0;
  profile.samples.forEach((id, i) => {
    if (isInside(id)) us += profile.timeDeltas[i + 1] ?? 0;
  });
  return us / 1000;
}

function report(what, samples, scriptMs) {
  const f = (key) => `${median(samples.map((s) => s[key])).toFixed(1)} ms (p90 ${p90(samples.map((s) => s[key])).toFixed(1)})`;
  process.stdout.write(`[bench] ${what}: script ${(scriptMs / samples.length).toFixed(1)} ms on average; `
    + `main thread ${f('script')} from the answer to the next task, then ${f('layout')} of layout still due  [${samples.length} runs]\n`);
}

// Runs `count` more records of a kind (after skipping `skip`) under the
// profiler; answers them with the script time spent in `functionName`.
async function measured(page, cdp, kind, skip, count, functionName, drive = null) {
  await page.evaluate(() => { window.__benchRecords.length = 0; });
  if (skip > 0) {
    if (drive) for (let i = 0; i < skip; i++) await drive(i);
    await page.waitForFunction(([k, n]) => window.__benchRecords.filter((r) => r.kind === k).length >= n, [kind, skip], { polling: 100, timeout: (skip + 2) * 5000 });
    await page.evaluate(() => { window.__benchRecords.length = 0; });
  }
  await cdp.send('Profiler.start');
  if (drive) for (let i = 0; i < count; i++) await drive(skip + i);
  await page.waitForFunction(([k, n]) => window.__benchRecords.filter((r) => r.kind === k).length >= n, [kind, count], { polling: 100, timeout: (count + 2) * 5000 });
  const { profile } = await cdp.send('Profiler.stop');
  const records = (await page.evaluate((k) => window.__benchRecords.filter((r) => r.kind === k), kind)).slice(0, count);
  return { records, scriptMs: inclusiveMs(profile, functionName) * (records.length / Math.max(count, 1)) };
}

const env = await startPanelEnv({ demo: true });
try {
  const panel = await env.openPanel({ pageScript: PAGE_SCRIPT });
  const { page } = panel;
  await page.waitForFunction(() => document.querySelectorAll('#gamesList .row').length >= 1000);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 100 });

  let m = await measured(page, cdp, 'poll', 1, ROUNDS, 'loadGames');
  report(`one poll, ${GAMES} games, a tenth of them changed, flat list`, m.records, m.scriptMs);
  await page.evaluate(() => { window.__benchAllChange = true; });
  m = await measured(page, cdp, 'poll', 2, ROUNDS, 'loadGames');
  report(`one poll, ${GAMES} games, all of them changed, flat list`, m.records, m.scriptMs);
  await page.click('#viewToggle');
  m = await measured(page, cdp, 'poll', 2, ROUNDS, 'loadGames');
  report(`one poll, ${GAMES} games, all of them changed, league folders`, m.records, m.scriptMs);
  await page.click('#viewToggle');

  // live deltas through the demo service's feed, every game changed; the polls are held
  await page.evaluate(() => { window.__benchHold = true; });
  await page.locator('#gamesList .row').first().click();
  await panel.waitForCall('dbg_log', (a) => a.msg.startsWith('[odds] main socket CONNECTED'));
  const emit = async (i) => {
    const games = Array.from({ length: GAMES }, (_, k) => ({ id: 100000 + k, score_home: 10 + i, score_away: k % 5, live: true, live_clock: '50:00', o_h: 2 + i / 100 }));
    const seen = await page.evaluate(() => window.__benchRecords.length);
    await env.control('feed', { action: 'emit', event: 'panel_update', payload: { games } });
    await page.waitForFunction((n) => window.__benchRecords.length > n, seen, { polling: 50 });
  };
  m = await measured(page, cdp, 'delta', 2, ROUNDS, 'onPanelUpdate', emit);
  report(`one live delta of ${GAMES} games from the feed, merged and rendered`, m.records, m.scriptMs);
} finally {
  await env.close();
}
