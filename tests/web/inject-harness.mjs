// Helper of the game-window page tests: the demo service's scoreboard fixture in Debian's
// Chromium, with the game window's scripts injected at document start in the order the program
// uses (the initialization prefix, isolation.js, odds-inject.js), a stand-in for the program's
// page API that answers the commands the scripts send and records every call, a recorder in place
// of audio playback, and Playwright's fake clock.
//
// Every test fails whose game windows saw a page error (also one thrown in a timer callback) or a
// failure that the scripts' step guard swallowed ("[iso] step failed: ..." in the console), unless
// the window was opened with `allowErrors: true`; `gw.errors` lists both kinds.
import { afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { startDemoService } from '../../demo/service.mjs';
import { GAME_WINDOW_SCRIPTS, bundleScript } from '../../tools/bundle.mjs';
import { surfaceTimerErrors } from './timer-errors.mjs';

const CHROMIUM = '/usr/bin/chromium';
export const haveBrowser = existsSync(CHROMIUM);
export const START_TIME = Date.UTC(2026, 2, 14, 15, 0, 0);
// Enough of the fake clock for the card's reads of the layout that a tick asks for: they run in a
// task right after the next paint (an animation frame is 16 ms of the fake clock).
export const AFTER_PAINT_MS = 50;

let shared = null;

// The windows opened by the running test whose errors fail it.
let checkedWindows = [];
// How the scripts' step guard reports a failure it swallowed.
export const GUARD_REPORT = '[iso] step failed: ';

afterEach(() => {
  const windows = checkedWindows;
  checkedWindows = [];
  for (const errors of windows) assert.deepEqual(errors, [], 'errors in the game window\'s page');
});

// One demo service (match clocks frozen) and one browser for all the tests of the process.
function sharedEnvironment() {
  shared ??= (async () => {
    const demo = await startDemoService({ port: 0, speed: 0 });
    const { chromium } = await import('playwright-core');
    const browser = await chromium.launch({
      executablePath: CHROMIUM,
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
        '--disable-sync', '--no-first-run'],
    });
    const scripts = Object.fromEntries(GAME_WINDOW_SCRIPTS.map((script) => [script.name, bundleScript(script)]));
    return { demo, browser, scripts };
  })();
  return shared;
}

export async function closeSharedEnvironment() {
  if (!shared) return;
  const env = await shared;
  shared = null;
  await env.browser.close();
  await env.demo.close();
}

export { iconReply } from './icon-reply.mjs';
import { iconReply } from './icon-reply.mjs';

// A stand-in sound whose bytes name it, so that a test can tell which sound played.
export function soundData(name) {
  return 'data:audio/mpeg;base64,' + Buffer.from('sound:' + name).toString('base64');
}

// The page API stand-in and the audio recorder, installed in the top frame before the scripts.
function standInScript(config) {
  return `(${function install(cfg) {
    if (window.top !== window) return;
    const state = { calls: [], played: [], cache: cfg.cache, odds: cfg.odds, icons: cfg.icons, sounds: cfg.sounds,
      failing: cfg.failing };
    window.__standIn = state;
    const copy = (value) => (value === undefined ? null : JSON.parse(JSON.stringify(value)));
    const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
    const answer = (name, args) => {
      switch (name) {
        case 'get_app_cache': return state.cache;
        case 'set_app_cache':
          // The store merges the per-slot statistics map by key and replaces every other key.
          if (isObject(state.cache) && isObject(args.payload)) {
            for (const [key, value] of Object.entries(args.payload)) {
              state.cache[key] = key === 'commentary_show_stats_by_slot' && isObject(state.cache[key])
                ? { ...state.cache[key], ...value } : value;
            }
          }
          return null;
        case 'get_event_icons': return (state.icons || {})[args.iconType === 'png' ? 'png' : 'svg'] || {};
        case 'get_event_sounds': {
          const out = {};
          for (const n of args.names || []) if (state.sounds && Object.prototype.hasOwnProperty.call(state.sounds, n)) out[n] = state.sounds[n];
          return out;
        }
        case 'get_game_odds': return state.odds;
        default: return null;
      }
    };
    window.tarvik = Object.freeze({
      invoke(name, args) {
        state.calls.push({ name, args: copy(args), at: Date.now() });
        if (state.failing.includes(name)) return Promise.reject('refused');
        return Promise.resolve(copy(answer(name, args || {})));
      },
      window: Object.freeze({
        close() { state.calls.push({ name: 'window.close', args: null, at: Date.now() }); return Promise.resolve(null); },
        startDragging() { state.calls.push({ name: 'window.startDragging', args: null, at: Date.now() }); return Promise.resolve(null); },
      }),
    });
    HTMLMediaElement.prototype.play = function play() {
      state.played.push({ src: this.src, volume: this.volume, at: Date.now() });
      return Promise.resolve();
    };
  }})(${JSON.stringify(config)});`;
}

function audioOnlyScript() {
  return `(${function install() {
    if (window.top !== window) return;
    window.__standIn = { calls: [], played: [] };
    HTMLMediaElement.prototype.play = function play() {
      window.__standIn.played.push({ src: this.src, volume: this.volume, at: Date.now() });
      return Promise.resolve();
    };
  }})();`;
}

// Opens a game window on a fixture page. Options:
//   game        the demo game id whose page loads (default 1001)
//   query       page options ("static=1": no page script, so that only the test changes the page)
//   bridge      false: no page API at all (the scripts must work without it)
//   cache       the settings record that get_app_cache answers (null: the store has none)
//   odds        the odds record that get_game_odds answers
//   failing     command names whose calls are refused
//   gameId, slotId   what the initialization prefix sets (null leaves the global out)
//   scraper     true: the commentary scraper runs too, before the card's scripts, as in the program
//   card        false: none of the game window's scripts run (the page as it is without them)
//   viewport    the window's inner size
//   allowErrors true: page errors and the step guard's reports do not fail the test
export async function openGameWindow(options = {}) {
  const env = await sharedEnvironment();
  const {
    game = 1001, query = 'static=1', bridge = true, cache = {}, odds = null, failing = [], gameId = game, slotId = 3,
    viewport = { width: 360, height: 640 }, icons = { svg: iconReply('svg'), png: iconReply('png') },
    sounds = {}, pageUrl = null, scraper = false, card = true, allowErrors = false,
  } = options;
  const context = await env.browser.newContext({ viewport, screen: { width: 1920, height: 1080 } });
  await context.route('**/*', (route) => {
    const u = new URL(route.request().url());
    if (u.protocol === 'data:' || u.protocol === 'blob:' || ['127.0.0.1', 'localhost', '[::1]'].includes(u.hostname)) {
      return route.continue();
    }
    return route.abort();
  });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error' && message.text().startsWith(GUARD_REPORT)) errors.push(message.text());
  });
  if (!allowErrors) checkedWindows.push(errors);
  // The clock stands at the start from the page's first script on and moves only when a test runs
  // it: no page timer runs on real time.
  await page.clock.pauseAt(START_TIME);
  await surfaceTimerErrors(page);
  await page.addInitScript(bridge ? standInScript({ cache, odds, icons, sounds, failing }) : audioOnlyScript());
  const prefix = 'window.__ISOLATE_SCRAPER=true; '
    + (gameId === null ? '' : `window.__commentaryGameId=${gameId}; `)
    + (slotId === null ? '' : `window.__commentarySlotId=${slotId}; `);
  if (card) {
    await page.addInitScript(prefix + '\n' + (scraper ? env.scripts['commentary-scrape.js'] + '\n' : '')
      + env.scripts['isolation.js'] + '\n' + env.scripts['odds-inject.js']);
  }

  const url = pageUrl ?? await fixtureUrl(env, game, query);
  await page.goto(url);

  const gw = {
    page,
    context,
    errors,
    demo: env.demo,
    // Moves the fake clock on, firing every timer due, then lets the page settle.
    async run(ms) {
      await page.clock.runFor(ms);
      await page.evaluate(() => new Promise((resolve) => queueMicrotask(resolve)));
    },
    async calls(name) {
      const all = await page.evaluate(() => window.__standIn.calls);
      return name ? all.filter((c) => c.name === name) : all;
    },
    async clearCalls() {
      await page.evaluate(() => { window.__standIn.calls.length = 0; });
    },
    async setAnswer(field, value) {
      await page.evaluate(([f, v]) => { window.__standIn[f] = v; }, [field, value]);
    },
    async cache() {
      return page.evaluate(() => window.__standIn.cache);
    },
    // The sounds played so far: the stand-in name carried in each sound's bytes, and the volume.
    async played() {
      return page.evaluate(() => Promise.all(window.__standIn.played.map(async (p) => ({
        sound: (await (await fetch(p.src)).text()).replace(/^sound:/, ''),
        volume: p.volume,
      }))));
    },
    // The page's memory after two forced full collections (script objects and DOM nodes): the DOM
    // nodes and the script listeners of the window's renderer, the script heap's used bytes and those
    // of the engine's own heap (the DOM).
    async collectedMemory() {
      const session = await context.newCDPSession(page);
      try {
        for (let i = 0; i < 2; i++) await session.send('HeapProfiler.collectGarbage');
        const { nodes, jsEventListeners } = await session.send('Memory.getDOMCounters');
        const { usedSize, embedderHeapUsedSize } = await session.send('Runtime.getHeapUsage');
        return { nodes, listeners: jsEventListeners, scriptBytes: usedSize, domBytes: embedderHeapUsedSize };
      } finally {
        await session.detach();
      }
    },
    async close() {
      await context.close();
    },
  };
  return gw;
}

async function fixtureUrl(env, game, query) {
  const state = await (await fetch(`${env.demo.baseUrl}/__control/state`)).json();
  const row = state.games.find((g) => g.id === game);
  const where = row ? row.g_id ?? row.page : null;
  const base = where ? (where.startsWith('http') ? where : env.demo.baseUrl + where) : null;
  if (!base) throw new Error(`no fixture page for game ${game}`);
  return base + (query ? (base.includes('?') ? '&' : '?') + query : '');
}

// Control API of the demo service.
export async function demoControl(gw, controlPath, body) {
  const r = await fetch(`${gw.demo.baseUrl}/__control/${controlPath}`, {
    method: body === undefined ? 'GET' : 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return r.json();
}

// A new commentary row on top of the page's list (at its end with `last`, as a page that keeps its
// newest row last), written as the page writes its rows: a time element, an icon element naming the
// event's icon file, a text element. Text goes in as text.
export async function addRow(gw, { time = '', icon = null, text = '', id = null }, { last = false } = {}) {
  await gw.page.evaluate(({ time, icon, text, id, last }) => {
    const box = document.getElementById('box_commentaries') || document.querySelector('.commentary-content');
    const list = box.querySelector('ul');
    const li = document.createElement('li');
    li.className = 'commentary-item';
    if (id) li.setAttribute('data-id', id);
    const t = document.createElement('span');
    t.className = 'time';
    t.textContent = time;
    const i = document.createElement('span');
    i.className = 'comment_icon';
    if (icon) i.setAttribute('style', `background-image: url("/fixture-assets/icons/${icon}.svg");`);
    const d = document.createElement('span');
    d.className = 'comment_data';
    d.textContent = text;
    li.append(t, i, d);
    list.insertBefore(li, last ? null : list.firstElementChild);
  }, { time, icon, text, id, last });
}

// Rewrites the text of the newest row in place, as the page does when a goal gains its scorer.
export async function rewriteNewestRow(gw, text) {
  await gw.page.evaluate((t) => {
    const box = document.getElementById('box_commentaries') || document.querySelector('.commentary-content');
    box.querySelector('li .comment_data').textContent = t;
  }, text);
}

// Replaces the page's whole commentary list with these rows (newest first).
export async function setRows(gw, rows) {
  await gw.page.evaluate(() => {
    const box = document.getElementById('box_commentaries') || document.querySelector('.commentary-content');
    box.querySelector('ul').textContent = '';
  });
  for (const row of [...rows].reverse()) await addRow(gw, row);
}

// Run in the page: the rows the card's commentary scroll area shows where it stands: how many show
// at all, how many of them show whole, the place in the list of the first whole one and how far its
// top lies below the area's top, and how many rows the list holds.
export function shownRows() {
  const box = document.querySelector('#__iso_card #box_commentaries');
  const area = box.getBoundingClientRect();
  const top = area.top + box.clientTop;
  const bottom = top + box.clientHeight;
  const rows = [...box.querySelector('ul').children].map((li) => li.getBoundingClientRect()).filter((r) => r.height > 0);
  const shown = rows.filter((r) => r.bottom > top + 0.5 && r.top < bottom - 0.5);
  const whole = shown.filter((r) => r.top >= top - 0.5 && r.bottom <= bottom + 0.5);
  return { shown: shown.length, whole: whole.length, firstWhole: rows.indexOf(whole[0]),
    firstTop: whole.length > 0 ? whole[0].top - top : null, rows: rows.length };
}

// Waits (in real time) until the check answers true; for changes that travel through the network.
export async function until(check, what, ms = 60000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

// Resizes the window as the user or the program would, and waits until the page has seen the
// resize event (the browser delivers it with its next rendering step, not at once).
export async function resizeWindow(gw, width, height) {
  await gw.page.setViewportSize({ width, height });
  await until(() => gw.page.evaluate(([w, h]) => window.innerWidth === w && window.innerHeight === h
    && (window.__isoLastW === undefined || window.__isoLastW === w), [width, height]), `the resize to ${width} x ${height}`);
}
