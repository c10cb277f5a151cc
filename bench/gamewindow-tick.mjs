#!/usr/bin/env node
// Benchmark: the game window card's script work on a scoreboard page with 500 commentary rows, in
// Debian's Chromium against the demo service. It prints the time of the card's 900 ms tick and of
// each batch of work that a change of the commentary list starts (one animation frame), while the
// page goes on adding a row every 2 s, in two modes: the page adds each row to its list in place,
// and the page draws its whole list again as new elements every 2 s (as sites whose renderer
// re-renders the list do). It is not a test: it asserts nothing.
//
//   node bench/gamewindow-tick.mjs [seconds] [rows] [mode]
//
// mode: "inplace" or "rerender" for one of the two; both when left out.
//
// The times are measured in the page around the card's own callbacks (its intervals and its
// animation frames), so they hold the script and any style and layout that the script forces
// while it runs; the browser's own rendering between tasks is not in them.
import { existsSync } from 'node:fs';
import { startDemoService } from '../demo/service.mjs';
import { GAME_WINDOW_SCRIPTS, assembleScript } from '../tools/assemble-scripts.mjs';
import { iconReply } from '../tests/web/icon-reply.mjs';

const SECONDS = Math.max(5, Number(process.argv[2]) || 20);
const ROWS = Math.max(1, Number(process.argv[3]) || 500);
const CHROMIUM = '/usr/bin/chromium';
const GAME = 1001;
const MODES = [
  ['inplace', 'rows added in place', ''],
  ['rerender', 'whole list drawn again every 2 s', '&relist=2000'],
].filter(([key]) => !process.argv[4] || process.argv[4] === key);

// Before the card's script: a minimal page API, and timers around the card's callbacks.
const PAGE_SCRIPT = (cache) => `(() => {
  if (window.top !== window) return;
  const icons = ${JSON.stringify(iconReply('svg'))};
  const cache = ${JSON.stringify(cache)};
  window.tarvik = { invoke(name, args) {
    if (name === 'get_app_cache') return Promise.resolve(JSON.parse(JSON.stringify(cache)));
    if (name === 'get_event_icons') return Promise.resolve(icons);
    return Promise.resolve(null);
  } };
  const records = { tick: [], frame: [] };
  window.__bench = records;
  const timed = (kind, fn) => function timedCallback(...args) {
    const start = performance.now();
    try { return fn.apply(this, args); } finally { records[kind].push(performance.now() - start); }
  };
  const setIntervalNative = window.setInterval;
  window.setInterval = (fn, ms, ...rest) => setIntervalNative(ms === 900 && typeof fn === 'function' ? timed('tick', fn) : fn, ms, ...rest);
  const rafNative = window.requestAnimationFrame;
  window.requestAnimationFrame = (fn) => rafNative(timed('frame', fn));
})();`;

function figures(list) {
  const sorted = [...list].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  if (sorted.length === 0) return 'none';
  return `n=${sorted.length} median ${at(0.5).toFixed(2)} ms, p90 ${at(0.9).toFixed(2)} ms, max ${sorted[sorted.length - 1].toFixed(2)} ms`;
}

async function run(browser, demo, pageUrl, name, cache) {
  const context = await browser.newContext({ viewport: { width: 360, height: 640 } });
  await context.route('**/*', (route) => {
    const u = new URL(route.request().url());
    return u.protocol === 'data:' || u.hostname === '127.0.0.1' ? route.continue() : route.abort();
  });
  const page = await context.newPage();
  const scripts = Object.fromEntries(GAME_WINDOW_SCRIPTS.map((recipe) => [recipe.name, assembleScript(recipe)]));
  await page.addInitScript(PAGE_SCRIPT(cache));
  await page.addInitScript(`window.__ISOLATE_SCRAPER=true; window.__commentaryGameId=${GAME}; window.__commentarySlotId=0;\n`
    + scripts['isolation.js'] + '\n' + scripts['odds-inject.js']);
  await page.goto(pageUrl);
  // Settle: isolation, settings, icons, the first measurements.
  await page.waitForTimeout(4000);
  await page.evaluate(() => { window.__bench.tick.length = 0; window.__bench.frame.length = 0; });
  const rows = await page.evaluate(() => document.querySelectorAll('#__iso_card #box_commentaries li').length);
  const kinds = ['corner', 'danger', 'attack', 'throwin', 'freekick', 'shotofftarget'];
  const end = Date.now() + SECONDS * 1000;
  for (let i = 0; Date.now() < end; i++) {
    await fetch(`${demo.baseUrl}/__control/match`, {
      method: 'POST', headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ game: GAME, action: 'comment', kind: kinds[i % kinds.length], side: i % 2 ? 'home' : 'away' }),
    });
    await page.waitForTimeout(2000);
  }
  const got = await page.evaluate(() => window.__bench);
  console.log(`[bench] game window, ${name}, ${rows} rows in the card:`);
  console.log(`[bench]   900 ms tick: ${figures(got.tick)}`);
  console.log(`[bench]   list-change batch (animation frame): ${figures(got.frame)}`);
  await context.close();
}

if (!existsSync(CHROMIUM)) {
  console.log('[bench] game window tick: skipped, no chromium');
  process.exit(0);
}
const demo = await startDemoService({ port: 0, speed: 1 });
const { chromium } = await import('playwright-core');
const browser = await chromium.launch({
  executablePath: CHROMIUM,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run'],
});
try {
  const state = await (await fetch(`${demo.baseUrl}/__control/state`)).json();
  const gid = state.games.find((g) => g.id === GAME).g_id;
  for (const [, modeName, query] of MODES) {
    const pageUrl = `${demo.baseUrl}${gid}?rows=${ROWS}&poll=1000&frames=0${query}`;
    await run(browser, demo, pageUrl, `${modeName}, default settings`, {});
    await run(browser, demo, pageUrl, `${modeName}, team-sensitive mode and statistics shown`, {
      commentary_team_sensitive: true, commentary_show_stats_by_slot: { 0: true },
    });
  }
} finally {
  await browser.close();
  await demo.close();
}
