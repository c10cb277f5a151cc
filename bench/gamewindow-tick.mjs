#!/usr/bin/env node
// Benchmark: the game window card's script work on a scoreboard page with long commentary lists
// (500 and 2,000 rows, the newest row first or last), in Debian's Chromium against the demo service.
// It prints the time of the card's 900 ms tick and of each batch of work that a change of the
// commentary list starts (one animation frame), while the page goes on adding a row every 2 s, in
// two modes: the page adds each row to its list in place, and the page draws its whole list again
// as new elements every 2 s (as sites whose renderer re-renders the list do); and the engine's own
// style and layout time per new row, all of it, also what it does between the card's callbacks.
// It is not a test: it asserts nothing.
//
//   node bench/gamewindow-tick.mjs [seconds] [rows,...] [mode] [order] [--steps] [--profile] [--row-css=DECLARATIONS]
//   node bench/gamewindow-tick.mjs [seconds] [rows,...] [mode] [order] --webkit [--view=PATH]
//
// rows: how many rows the list holds, one count or several separated by commas (500,2000 when
// left out). mode: "inplace" or "rerender" for one of the two; both when left out. order: "first"
// or "last" for where the page keeps its newest row; both when left out. --steps adds, for each
// run, the main-thread CPU time of each of the card's steps per call (from marks that this
// benchmark adds around the steps of its copy of the script); --profile adds where the card's
// callbacks spent their time by function (sampled, inclusive, per call). --row-css adds a rule of
// its own for the list's rows (its declarations made important), to weigh a way of laying the rows
// out against the card's, e.g. --row-css='content-visibility:auto;contain-intrinsic-size:auto 20px'.
//
// The times come from a trace of the page's main thread, taken around the card's own callbacks
// (its 900 ms interval and its animation frames): the wall-clock time of each call, and the main
// thread's CPU time in it, split into script, style recalculation and layout. The CPU time counts
// only while the thread runs, so it holds much better than the wall-clock time on a busy machine.
// Style and layout that the card's script forces are in the call; the browser's own rendering
// between tasks is not. The style and layout per new row is the main thread's CPU time in every
// style recalculation and layout of the traced time, whoever asked for it, divided by the rows the
// page added meanwhile.
//
// With --webkit the same cases run in WebKitGTK, the program's engine: the page in card_webkit_view
// (build/bench/card_webkit_view, or the one --view names) on a virtual display, with the card's style
// sheets at the user level as the program sets them (card-webkit-run.mjs). There the page itself
// times the card's calls, wall-clock; run it on cores of its own.
import { existsSync } from 'node:fs';
import { startDemoService } from '../demo/service.mjs';
import { GAME_WINDOW_SCRIPTS, bundleScript } from '../tools/bundle.mjs';
import { iconReply } from '../tests/web/icon-reply.mjs';
import { cardInWebKit, gameWindowSheet } from './card-webkit-run.mjs';
import { quantile } from './measures.mjs';

const args = process.argv.slice(2).filter((a) => !a.startsWith('--'));
const PROFILE = process.argv.includes('--profile');
const STEPS = process.argv.includes('--steps');
const ROW_CSS = (process.argv.find((a) => a.startsWith('--row-css=')) || '').slice('--row-css='.length);
const WEBKIT = process.argv.includes('--webkit');
const VIEW = (process.argv.find((a) => a.startsWith('--view=')) || '').slice('--view='.length) || 'build/bench/card_webkit_view';
const SECONDS = Math.max(5, Number(args[0]) || 20);
const ROW_COUNTS = String(args[1] || '500,2000').split(',').map((n) => Math.max(1, Number(n) || 500));
const ORDERS = ['first', 'last'].filter((order) => !args[3] || args[3] === order);
const CHROMIUM = '/usr/bin/chromium';
const GAME = 1001;
const MODES = [
  ['inplace', 'rows added in place', ''],
  ['rerender', 'whole list drawn again every 2 s', '&relist=2000'],
].filter(([key]) => !args[2] || args[2] === key);
// The names the trace and the profile know the card's callbacks by.
const KINDS = [['benchCardTick', '900 ms tick'], ['benchCardFrame', 'list-change batch (animation frame)'],
  ['benchCardAfterPaint', 'layout reads right after a paint'], ['benchCardSlice', 'slice of rows let in (a task of its own)']];
const TRACE_CATEGORIES = ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8.execute'];
const STYLE_EVENTS = new Set(['UpdateLayoutTree', 'RecalculateStyles', 'ScheduleStyleRecalculation']);
// The engine's own style and layout work, counted once each (a style recalculation inside another
// is part of it).
const ENGINE_STYLE = 'UpdateLayoutTree';
const ENGINE_LAYOUT = 'Layout';
const LAYOUT_EVENTS = new Set(['Layout']);
// The card runs each of its steps through one guard; with --steps the benchmark's copy of the script
// marks the start and the end of each step in the trace.
const GUARD = 'function guarded(step) {\n  try {\n    step();\n';
const MARKED_GUARD = 'function guarded(step) {\n  try {\n    console.timeStamp(\'>\' + step.name);\n'
  + '    try { step(); } finally { console.timeStamp(\'<\' + step.name); }\n';
// In WebKitGTK the page times the steps itself (card-webkit-run.mjs).
const TIMED_GUARD = 'function guarded(step) {\n  try {\n    const benchStarted = performance.now();\n'
  + '    try { step(); } finally { window.__benchStep(step.name, performance.now() - benchStarted); }\n';

// Before the card's script: a minimal page API, and named wrappers around the card's callbacks.
const PAGE_SCRIPT = (cache, rowCss) => `(() => {
  if (window.top !== window) return;
  const rowCss = ${JSON.stringify(rowCss)};
  if (rowCss) {
    document.addEventListener('DOMContentLoaded', () => {
      const style = document.createElement('style');
      style.textContent = '#box_commentaries li,.commentary-content li{' + rowCss.split(';').filter((d) => d.trim())
        .map((d) => d + ' !important').join(';') + '}';
      document.head.appendChild(style);
    });
  }
  const icons = ${JSON.stringify(iconReply('svg'))};
  const cache = ${JSON.stringify(cache)};
  window.tarvik = { invoke(name, args) {
    if (name === 'get_app_cache') return Promise.resolve(JSON.parse(JSON.stringify(cache)));
    if (name === 'get_event_icons') return Promise.resolve(icons);
    return Promise.resolve(null);
  } };
  const setIntervalNative = window.setInterval;
  window.setInterval = (fn, ms, ...rest) => {
    if (ms !== 900 || typeof fn !== 'function') return setIntervalNative(fn, ms, ...rest);
    return setIntervalNative(function benchCardTick() { return fn.apply(this, arguments); }, ms, ...rest);
  };
  // The card reads the layout in tasks of their own right after a paint (after-paint.js: a frame
  // callback that only sets a timer): those tasks are a kind of their own.
  const rafNative = window.requestAnimationFrame;
  window.requestAnimationFrame = (fn) => (fn.name === 'afterPaint' ? rafNative(fn)
    : rafNative(function benchCardFrame() { return fn.apply(this, arguments); }));
  const setTimeoutNative = window.setTimeout;
  // Each slice of rows that the card lets into its layout (row-intake.js) runs in a timer of its own.
  window.setTimeout = (fn, ...rest) => {
    if (typeof fn !== 'function') return setTimeoutNative(fn, ...rest);
    if (fn.name === 'afterPaintTask') return setTimeoutNative(function benchCardAfterPaint() { return fn.apply(this, arguments); }, ...rest);
    if (fn.name === 'letSliceIn') return setTimeoutNative(function benchCardSlice() { return fn.apply(this, arguments); }, ...rest);
    return setTimeoutNative(fn, ...rest);
  };
})();`;

function quantiles(list) {
  const sorted = [...list].sort((a, b) => a - b);
  return { n: sorted.length, median: quantile(sorted, 0.5), p90: quantile(sorted, 0.9), max: sorted[sorted.length - 1] };
}

const ms = (v) => v.toFixed(2);

// The card's calls found in a trace: per kind, {wall, cpu, script, style, layout} in ms each.
function callsInTrace(trace) {
  const all = JSON.parse(trace.toString('utf8')).traceEvents || [];
  const events = all.filter((e) => e.ph === 'X');
  const marks = all.filter((e) => e.name === 'TimeStamp' && e.args && e.args.data && /^[<>]/.test(e.args.data.message || ''))
    .sort((a, b) => a.ts - b.ts);
  const calls = Object.fromEntries(KINDS.map(([name]) => [name, []]));
  const byThread = new Map();
  for (const e of events) {
    const key = e.pid + '/' + e.tid;
    if (!byThread.has(key)) byThread.set(key, []);
    byThread.get(key).push(e);
  }
  for (const list of byThread.values()) {
    list.sort((a, b) => a.ts - b.ts);
    for (let i = 0; i < list.length; i++) {
      const e = list[i];
      const name = e.name === 'FunctionCall' && e.args && e.args.data ? e.args.data.functionName : '';
      if (!calls[name]) continue;
      const end = e.ts + e.dur;
      let style = 0;
      let layout = 0;
      for (let j = i + 1; j < list.length && list[j].ts < end; j++) {
        const inner = list[j];
        const cpu = (inner.tdur ?? inner.dur) / 1000;
        if (STYLE_EVENTS.has(inner.name)) style += cpu;
        else if (LAYOUT_EVENTS.has(inner.name)) layout += cpu;
      }
      const cpu = (e.tdur ?? e.dur) / 1000;
      calls[name].push({ wall: e.dur / 1000, cpu, style, layout, script: Math.max(0, cpu - style - layout),
        steps: stepTimes(marks, e, list.slice(i + 1).filter((inner) => inner.ts < end
        && (STYLE_EVENTS.has(inner.name) || LAYOUT_EVENTS.has(inner.name)))) });
    }
  }
  return calls;
}

// The main thread's CPU time in all style recalculation and layout of the trace, on the thread that
// ran the card's callbacks: {style, layout} in ms.
function engineRendering(trace) {
  const all = JSON.parse(trace.toString('utf8')).traceEvents || [];
  const card = all.find((e) => e.name === 'FunctionCall' && e.args && e.args.data
    && KINDS.some(([name]) => name === e.args.data.functionName));
  if (!card) return { style: 0, layout: 0 };
  const out = { style: 0, layout: 0 };
  const seen = { style: [], layout: [] };
  const events = all.filter((e) => e.ph === 'X' && e.pid === card.pid && e.tid === card.tid
    && (e.name === ENGINE_STYLE || e.name === ENGINE_LAYOUT)).sort((a, b) => a.ts - b.ts);
  for (const e of events) {
    const kind = e.name === ENGINE_STYLE ? 'style' : 'layout';
    const open = seen[kind].at(-1);
    if (open && e.ts < open.ts + open.dur) continue;
    seen[kind].push(e);
    out[kind] += (e.tdur ?? e.dur) / 1000;
  }
  return out;
}

// CPU time of each step marked inside a call, by step name (a step run twice counts twice), and
// of that the style and layout work that the step forced (under the name with " style+layout").
function stepTimes(marks, call, rendering) {
  const out = new Map();
  const forced = (from, to) => rendering.filter((r) => r.ts >= from && r.ts < to)
    .reduce((sum, r) => sum + (r.tdur ?? r.dur) / 1000, 0);
  const open = [];
  for (const m of marks) {
    if (m.pid !== call.pid || m.tid !== call.tid || m.ts < call.ts || m.ts > call.ts + call.dur) continue;
    const text = m.args.data.message;
    if (text[0] === '>') {
      open.push(m);
      continue;
    }
    const start = open.pop();
    if (!start) continue;
    const name = text.slice(1) || '(anonymous)';
    out.set(name, (out.get(name) || 0) + ((m.tts ?? m.ts) - (start.tts ?? start.ts)) / 1000);
    const rendered = forced(start.ts, m.ts);
    if (rendered > 0) out.set(name + ' style+layout', (out.get(name + ' style+layout') || 0) + rendered);
  }
  return out;
}

function printSteps(calls) {
  for (const [name, label] of KINDS) {
    const list = calls[name];
    if (list.length === 0) continue;
    const totals = new Map();
    for (const c of list) for (const [step, t] of c.steps) totals.set(step, (totals.get(step) || 0) + t);
    const top = [...totals].sort((a, b) => b[1] - a[1]).slice(0, 24);
    const median = (step) => quantiles(list.map((c) => c.steps.get(step) || 0)).median;
    console.log(`[bench]   steps of the ${label}, CPU ms per call (mean / median, inclusive of the steps they run):`);
    console.log('[bench]     ' + top.map(([step, t]) => `${step} ${ms(t / list.length)} / ${ms(median(step))}`).join(', '));
  }
}

function printCalls(calls) {
  for (const [name, label] of KINDS) {
    const list = calls[name];
    if (list.length === 0) {
      console.log(`[bench]   ${label}: none`);
      continue;
    }
    const wall = quantiles(list.map((c) => c.wall));
    const cpu = quantiles(list.map((c) => c.cpu));
    const part = (key) => ms(quantiles(list.map((c) => c[key])).median);
    const mean = ms(list.reduce((sum, c) => sum + c.cpu, 0) / list.length);
    console.log(`[bench]   ${label}: n=${wall.n}, wall median ${ms(wall.median)} ms, p90 ${ms(wall.p90)}, max ${ms(wall.max)};`
      + ` main-thread CPU median ${ms(cpu.median)} ms, mean ${mean}, p90 ${ms(cpu.p90)}, max ${ms(cpu.max)}`
      + ` (medians: script ${part('script')}, style ${part('style')}, layout ${part('layout')})`);
  }
}

// Inclusive sampled time per function inside the card's callbacks, in ms per call of each kind.
function printProfile(profile, calls) {
  const nodes = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
  const totals = Object.fromEntries(KINDS.map(([name]) => [name, new Map()]));
  for (let i = 0; i < profile.samples.length; i++) {
    const dt = (profile.timeDeltas[i + 1] ?? 0) / 1000;
    const stack = [];
    for (let id = profile.samples[i]; id !== undefined; id = parent.get(id)) stack.push(nodes.get(id).callFrame);
    const root = stack.find((f) => totals[f.functionName]);
    if (!root) continue;
    const seen = new Set();
    for (const f of stack) {
      const label = f.functionName || '(anonymous)';
      if (seen.has(label)) continue;
      seen.add(label);
      totals[root.functionName].set(label, (totals[root.functionName].get(label) || 0) + dt);
    }
  }
  for (const [name, label] of KINDS) {
    const count = calls[name].length;
    if (count === 0) continue;
    const top = [...totals[name]].filter(([fn]) => !['(root)', name, 'guarded'].includes(fn)).sort((a, b) => b[1] - a[1]).slice(0, 24);
    console.log(`[bench]   profile of the ${label}, sampled ms per call (inclusive):`);
    console.log('[bench]     ' + top.map(([fn, t]) => `${fn} ${ms(t / count)}`).join(', '));
  }
}

async function run(browser, demo, pageUrl, name, cache) {
  const context = await browser.newContext({ viewport: { width: 360, height: 640 } });
  await context.route('**/*', (route) => {
    const u = new URL(route.request().url());
    return u.protocol === 'data:' || u.hostname === '127.0.0.1' ? route.continue() : route.abort();
  });
  const page = await context.newPage();
  const scripts = Object.fromEntries(GAME_WINDOW_SCRIPTS.map((script) => [script.name, bundleScript(script)]));
  if (STEPS) {
    if (!scripts['isolation.js'].includes(GUARD)) throw new Error('the card script has no step guard to mark');
    scripts['isolation.js'] = scripts['isolation.js'].replace(GUARD, MARKED_GUARD);
  }
  await page.addInitScript(PAGE_SCRIPT(cache, ROW_CSS));
  await page.addInitScript(`window.__ISOLATE_SCRAPER=true; window.__commentaryGameId=${GAME}; window.__commentarySlotId=0;\n`
    + scripts['isolation.js'] + '\n' + scripts['odds-inject.js']);
  await page.goto(pageUrl);
  // Settle: isolation, settings, icons, the first measurements.
  await page.waitForTimeout(4000);
  const rows = await page.evaluate(() => document.querySelectorAll('#__iso_card #box_commentaries li').length);
  const cdp = PROFILE ? await context.newCDPSession(page) : null;
  if (cdp) {
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
    await cdp.send('Profiler.start');
  }
  await browser.startTracing(page, { categories: TRACE_CATEGORIES });
  const added = await addRows(demo);
  const trace = await browser.stopTracing();
  const calls = callsInTrace(trace);
  const engine = engineRendering(trace);
  console.log(`[bench] game window, ${name}, ${rows} rows in the card:`);
  printCalls(calls);
  console.log(`[bench]   engine style / layout per new row: ${ms(engine.style / added)} / ${ms(engine.layout / added)} ms`
    + ` (main-thread CPU, ${added} rows added, ${ms(engine.style)} / ${ms(engine.layout)} ms in all)`);
  if (STEPS) printSteps(calls);
  if (cdp) printProfile((await cdp.send('Profiler.stop')).profile, calls);
  await context.close();
}

// The rows the page adds while the card is timed: one every 2 s for SECONDS; answers their count.
async function addRows(demo) {
  const kinds = ['corner', 'danger', 'attack', 'throwin', 'freekick', 'shotofftarget'];
  const end = Date.now() + SECONDS * 1000;
  let added = 0;
  for (let i = 0; Date.now() < end; i++, added++) {
    await fetch(`${demo.baseUrl}/__control/match`, {
      method: 'POST', headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ game: GAME, action: 'comment', kind: kinds[i % kinds.length], side: i % 2 ? 'home' : 'away' }),
    });
    await new Promise((resolve) => setTimeout(resolve, 2000));
  }
  return added;
}

// One case in WebKitGTK: the wall-clock time of each of the card's calls, as the page took it.
async function runInWebKit(demo, pageUrl, name, cache) {
  const scripts = Object.fromEntries(GAME_WINDOW_SCRIPTS.map((script) => [script.name, bundleScript(script)]));
  if (STEPS) {
    if (!scripts['isolation.js'].includes(GUARD)) throw new Error('the card script has no step guard to time');
    scripts['isolation.js'] = scripts['isolation.js'].replace(GUARD, TIMED_GUARD);
  }
  const cardScript = `window.__ISOLATE_SCRAPER=true; window.__commentaryGameId=${GAME}; window.__commentarySlotId=0;\n`
    + scripts['isolation.js'] + '\n' + scripts['odds-inject.js'];
  let added = 0;
  const times = await cardInWebKit({ view: VIEW, url: pageUrl, cardScript, sheet: await gameWindowSheet(), cache,
    icons: iconReply('svg'), settleMs: 4000, measureMs: SECONDS * 1000, during: async () => { added = await addRows(demo); } });
  console.log(`[bench] game window in WebKitGTK, ${name}, ${times.rows} rows in the card (${added} rows added):`);
  for (const [key, label] of [['tick', '900 ms tick'], ['frame', 'list-change batch (animation frame)'],
    ['afterPaint', 'layout reads right after a paint'], ['slice', 'slice of rows let in (a task of its own)']]) {
    if (times[key].length === 0) continue;
    const q = quantiles(times[key]);
    const mean = times[key].reduce((sum, t) => sum + t, 0) / q.n;
    console.log(`[bench]   ${label}: n=${q.n}, wall mean ${ms(mean)} ms, median ${ms(q.median)}, p90 ${ms(q.p90)}, max ${ms(q.max)}`);
    if (!STEPS) continue;
    const top = Object.entries(times.steps[key]).sort((a, b) => b[1] - a[1]).slice(0, 16);
    console.log(`[bench]     steps, wall ms per call (mean, inclusive): ${top.map(([step, t]) => `${step} ${ms(t / q.n)}`).join(', ')}`);
  }
}

if (WEBKIT ? !existsSync(VIEW) : !existsSync(CHROMIUM)) {
  console.log(`[bench] game window tick: skipped, no ${WEBKIT ? VIEW : 'chromium'}`);
  process.exit(0);
}
const demo = await startDemoService({ port: 0, speed: 1 });
const { chromium } = await import('playwright-core');
const browser = WEBKIT ? null : await chromium.launch({
  executablePath: CHROMIUM,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run'],
});
const runCase = (pageUrl, name, cache) => (WEBKIT ? runInWebKit(demo, pageUrl, name, cache) : run(browser, demo, pageUrl, name, cache));
try {
  const state = await (await fetch(`${demo.baseUrl}/__control/state`)).json();
  const gid = state.games.find((g) => g.id === GAME).g_id;
  if (ROW_CSS) console.log(`[bench] the rows laid out with: ${ROW_CSS}`);
  for (const rowCount of ROW_COUNTS) {
    for (const order of ORDERS) {
      for (const [, modeName, query] of MODES) {
        const pageUrl = `${demo.baseUrl}${gid}?rows=${rowCount}&poll=1000&frames=0&newest=${order}${query}`;
        const what = `${modeName}, newest row ${order}`;
        await runCase(pageUrl, `${what}, default settings`, {});
        await runCase(pageUrl, `${what}, team-sensitive mode and statistics shown`, {
          commentary_team_sensitive: true, commentary_show_stats_by_slot: { 0: true },
        });
      }
    }
  }
} finally {
  if (browser) await browser.close();
  await demo.close();
}
