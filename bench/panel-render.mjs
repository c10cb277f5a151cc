#!/usr/bin/env node
// Benchmark: the games panel's work per poll and per live delta of the odds
// feed, in Debian's Chromium, for lists of 100 and 1000 games. It is not a
// test: it asserts nothing, it prints figures.
//
//   node bench/panel-render.mjs [rounds] [events per round]
//
// For each list size and each case it prints, over the rounds:
// - script: the page's own script time per event (the handler of the answer
//   or of the feed message, and the drawing it asks for in the next
//   animation frame), from a sampling profile, averaged per round; min and
//   median of the rounds;
// - main thread: per event, the wall time of the handler (from the answer to
//   the next task), of the page's animation-frame work that follows it, and
//   of the style and layout that work leaves due (a layout read right after
//   it); min and median of every event, measured without the profiler. When
//   the browser draws a frame between the handler and the next task, the
//   handler's time holds that frame's style, layout and paint.
// Each figure is also given as a share of one frame at 60 Hz (16.7 ms), the
// budget a change must fit in for the list to keep moving smoothly.
//
// The answer to a poll is made in the page from JSON text prepared before
// the measurement, so the figures hold the page's own parse of the answer (as
// the program's bridge hands it over) and nothing of the test bridge. The
// page polls every 0.7 s instead of 3 s to keep the run short.
import { startPanelEnv } from '../tests/web/panel-harness.mjs';

const ROUNDS = Math.max(3, Number(process.argv[2]) || 5);
const EVENTS = Math.max(2, Number(process.argv[3]) || 5);
const SIZES = [100, 1000];
const FRAME_MS = 1000 / 60;

// Runs in the page before its scripts.
const pageScript = (games) => `(() => {
  const now = () => performance.now();
  const records = [];
  window.__benchRecords = records;
  // the page's animation-frame work, summed
  let frameMs = 0;
  const nativeFrame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => nativeFrame((t) => {
    const s = now();
    try { callback(t); } finally { frameMs += now() - s; }
  });
  const nativeInterval = window.setInterval.bind(window);
  window.setInterval = (fn, ms, ...rest) => nativeInterval(fn, ms === 3000 ? 700 : ms, ...rest);
  // after the handler's microtasks: the handler is done; the page's frame
  // work for it runs before this callback, in the same frame
  const afterScript = (start, kind, framesBefore) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      const handler = now() - start;
      nativeFrame(() => {
        const s = now();
        void document.body.offsetHeight;
        records.push({ kind, handler, frame: frameMs - framesBefore, layout: now() - s });
        if (kind === 'poll') setTimeout(() => { next = list(round); }, 0);
      });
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
    for (let i = 0; i < ${games}; i++) {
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
    return JSON.stringify({ games, total: ${games}, limit: 1000, offset: 0 });
  };
  let round = 0;
  let next = list(0);
  window.__benchHold = false;
  window.__tarvikLocalAnswers = {
    fetch_games: () => {
      if (window.__benchHold) return new Promise(() => {});
      const text = next;
      const start = now();
      const framesBefore = frameMs;
      const answer = JSON.parse(text);
      afterScript(start, 'poll', framesBefore);
      round += 1;
      return answer;
    },
  };
  // the feed's messages, timed around the socket's own handler
  const NativeSocket = window.WebSocket;
  window.WebSocket = class extends NativeSocket {
    set onmessage(handler) {
      super.onmessage = (event) => {
        // the bench's own deltas, not the demo feed's small ones of its replayed match
        const big = typeof event.data === 'string' && event.data.length > ${games} * 40 && event.data.includes('panel_update');
        const start = now();
        const framesBefore = frameMs;
        handler.call(this, event);
        if (big) afterScript(start, 'delta', framesBefore);
      };
    }
    get onmessage() { return super.onmessage; }
  };
})();`;

const sorted = (xs) => xs.slice().sort((a, b) => a - b);
const median = (xs) => sorted(xs)[Math.floor(xs.length / 2)];
const min = (xs) => sorted(xs)[0];

// Script time spent inside any of the page's functions `names` (with
// everything they call), from a sampling profile.
function inclusiveMs(profile, names) {
  const parent = new Map();
  for (const node of profile.nodes) for (const child of node.children ?? []) parent.set(child, node.id);
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const inside = new Map();
  const isInside = (id) => {
    if (inside.has(id)) return inside.get(id);
    const node = byId.get(id);
    const v = names.includes(node.callFrame.functionName) || (parent.has(id) && isInside(parent.get(id)));
    inside.set(id, v);
    return v;
  };
  let us = 0;
  profile.samples.forEach((id, i) => {
    if (isInside(id)) us += profile.timeDeltas[i + 1] ?? 0;
  });
  return us / 1000;
}

const ms = (v) => `${v.toFixed(1)} ms (${(v / FRAME_MS).toFixed(2)} frame)`;

function report(what, rounds) {
  const scripts = rounds.map((r) => r.scriptMs);
  const events = rounds.flatMap((r) => r.records);
  const main = events.map((e) => e.handler + e.frame + e.layout);
  process.stdout.write(`[bench] ${what}\n`
    + `          script       min ${ms(min(scripts))}, median ${ms(median(scripts))}  [${scripts.length} rounds]\n`
    + `          main thread  min ${ms(min(main))}, median ${ms(median(main))}  [${events.length} events: handler `
    + `${median(events.map((e) => e.handler)).toFixed(1)} + frame ${median(events.map((e) => e.frame)).toFixed(1)} `
    + `+ layout ${median(events.map((e) => e.layout)).toFixed(1)} ms, medians]\n`);
}

// Waits for `count` records of a kind, driving each with `drive` when given.
async function records(page, kind, count, drive) {
  await page.evaluate(() => { window.__benchRecords.length = 0; });
  if (drive) for (let i = 0; i < count; i++) await drive(i);
  await page.waitForFunction(([k, n]) => window.__benchRecords.filter((r) => r.kind === k).length >= n, [kind, count], { polling: 50, timeout: (count + 2) * 5000 });
  return (await page.evaluate((k) => window.__benchRecords.filter((r) => r.kind === k), kind)).slice(0, count);
}

// Rounds of events, after one event that is not counted. Each round runs its
// events twice: under the profiler for the script time, then without it for
// the wall times (sampling slows the page down).
async function measured(page, cdp, kind, names, drive = null) {
  await records(page, kind, 1, drive);
  const rounds = [];
  for (let r = 0; r < ROUNDS; r++) {
    await cdp.send('Profiler.start');
    const profiled = await records(page, kind, EVENTS, drive);
    const { profile } = await cdp.send('Profiler.stop');
    const recs = await records(page, kind, EVENTS, drive);
    rounds.push({ records: recs, scriptMs: inclusiveMs(profile, names) / profiled.length });
  }
  return rounds;
}

const POLL = ['loadGames', 'drawListsInFrame'];
const DELTA = ['onPanelUpdate', 'drawListsInFrame'];

const env = await startPanelEnv({ demo: true });
try {
  for (const games of SIZES) {
    const panel = await env.openPanel({ pageScript: pageScript(games) });
    const { page } = panel;
    await page.waitForFunction(() => document.querySelectorAll('#gamesList .row').length >= 10);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 100 });

    report(`${games} games, one poll with a tenth of them changed, flat list`, await measured(page, cdp, 'poll', POLL));
    await page.evaluate(() => { window.__benchAllChange = true; });
    report(`${games} games, one poll with all of them changed, flat list`, await measured(page, cdp, 'poll', POLL));
    await page.click('#viewToggle');
    report(`${games} games, one poll with all of them changed, league folders`, await measured(page, cdp, 'poll', POLL));
    await page.click('#viewToggle');

    // live deltas through the demo service's feed, every game changed; the polls are held
    await page.evaluate(() => { window.__benchHold = true; });
    await page.locator('#gamesList .row').first().click();
    await panel.waitForCall('dbg_log', (a) => a.msg.startsWith('[odds] main socket CONNECTED'));
    let sent = 0;
    const emit = async () => {
      sent += 1;
      const rows = Array.from({ length: games }, (_, k) => ({ id: 100000 + k, score_home: 10 + sent, score_away: k % 5, live: true, live_clock: '50:00', o_h: 2 + sent / 100 }));
      const seen = await page.evaluate(() => window.__benchRecords.length);
      await env.control('feed', { action: 'emit', event: 'panel_update', payload: { games: rows } });
      await page.waitForFunction((n) => window.__benchRecords.length > n, seen, { polling: 20 });
    };
    report(`${games} games, one live delta of every game from the feed, merged and drawn`, await measured(page, cdp, 'delta', DELTA, emit));
    await env.closePanels();
  }
} finally {
  await env.close();
}
