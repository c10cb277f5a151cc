// Page tests of the games panel: the bundled main.html and the embedded
// front end served over loopback http, Debian's Chromium driven by
// playwright-core, a stand-in for the program's page API that records every
// call and answers from a table, and (when asked for) the demo service with
// its real Socket.IO odds feed.
//
//   const env = await startPanelEnv({ demo: true });
//   const panel = await env.openPanel({ settings: {...}, storage: {...} });
//   ... panel.page, panel.calls('set_app_cache'), await panel.waitForCall('open_game') ...
//   const store = settingsStore({ overlay_lines: 7 });  // the settings file, its writes announced
//   const other = await env.openPanel({ store });
//   await env.close();
import http from 'node:http';
import { after, afterEach, before } from 'node:test';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PAGES, VENDOR_FILES, bundlePage } from '../../tools/bundle.mjs';
import { startDemoService } from '../../demo/service.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const PUBLIC = path.join(ROOT, 'public');
export const CHROMIUM = '/usr/bin/chromium';
// Where a paused page clock stands when the page starts.
export const PAUSED_CLOCK_START = new Date('2026-03-14T15:00:00Z');
export const CHROMIUM_ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run'];

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.png': 'image/png', '.svg': 'image/svg+xml',
  '.mp3': 'audio/mpeg', '.ttf': 'font/ttf', '.json': 'application/json', '.txt': 'text/plain; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.woff2': 'font/woff2',
};

// The games list as the core hands it to the page: the 28 keys of a row, odds
// as numbers (numeric text read, other text null), the match id as a number.
const GAME_KEYS = ['id', 'ht', 'at', 'flag', 'gd', 'gt', 'league', 'prio', 'g_id', 'live', 'has_finished', 'score_home',
  'score_away', 'ht_score_home', 'ht_score_away', 'live_clock', 'live_clock_seconds', 'live_clock_ticking',
  'live_clock_period', 'live_clock_age', 'live_last_goal_at', 'o_h', 'o_d', 'o_a', 'open_h', 'open_d', 'open_a', 'pi_id'];
const ODDS_KEYS = new Set(['o_h', 'o_d', 'o_a', 'open_h', 'open_d', 'open_a']);
export function coreGameRow(row) {
  const out = {};
  for (const key of GAME_KEYS) {
    let v = row[key] ?? null;
    if (ODDS_KEYS.has(key) && typeof v === 'string') {
      const t = v.trim();
      v = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(t) ? Number(t) : null;
    }
    if (typeof v === 'number' && !Number.isFinite(v)) v = null;
    if (key === 'pi_id' && typeof v === 'string') v = Number(v);
    out[key] = v;
  }
  return out;
}

function send(res, status, body, type) {
  res.writeHead(status, { 'Content-Type': type, 'Cache-Control': 'no-store' });
  res.end(body);
}

// The front end over loopback: the bundled pages, the carried libraries,
// a build configuration naming the demo service, and the files of public/.
function startFrontEnd(serviceBaseUrl) {
  const pages = new Map(PAGES.map((page) => ['/' + page.output, page]));
  const texts = new Map();
  const vendor = new Map(VENDOR_FILES.map(([from, to]) => ['/' + to, path.join(ROOT, from)]));
  const server = http.createServer((req, res) => {
    let pathname;
    try {
      pathname = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      return send(res, 400, 'bad path', 'text/plain');
    }
    if (pages.has(pathname)) {
      if (!texts.has(pathname)) texts.set(pathname, bundlePage(pages.get(pathname)));
      return send(res, 200, texts.get(pathname), TYPES['.html']);
    }
    if (pathname === '/app-config.js') {
      return send(res, 200, `window.TARVIK_BUILD = Object.freeze({ serviceBaseUrl: ${JSON.stringify(serviceBaseUrl)} });\n`, TYPES['.js']);
    }
    if (pathname === '/seed.html') return send(res, 200, '<!doctype html><title>seed</title>', TYPES['.html']);
    const file = vendor.get(pathname) ?? path.join(PUBLIC, path.normalize(pathname));
    if (!file.startsWith(PUBLIC) && !vendor.has(pathname)) return send(res, 404, 'not found', 'text/plain');
    if (!existsSync(file)) return send(res, 404, 'not found', 'text/plain');
    try {
      return send(res, 200, readFileSync(file), TYPES[path.extname(file).toLowerCase()] ?? 'application/octet-stream');
    } catch {
      return send(res, 404, 'not found', 'text/plain');
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The stand-in page API, installed before the page's scripts run. Every call
// goes to the test through one binding; an answer {ok: false, error} rejects
// with the error text, as the program's bridge does.
const PAGE_API_STANDIN = `(() => {
  const host = (message) => window.__tarvikHost(message).then((answer) => {
    if (answer && answer.ok) return answer.value;
    throw (answer ? answer.error : 'no answer');
  });
  const op = (operation) => (args) => host({ kind: 'window', name: operation, args: args === undefined ? null : args });
  // events the test delivers with panel.deliver(event, payload), as the program does
  const listeners = new Map();
  Object.defineProperty(window, '__tarvikDeliver', { value: (event, payload) => {
    for (const handler of Array.from(listeners.get(event) || [])) handler({ event, payload });
  } });
  Object.defineProperty(window, 'tarvik', {
    value: Object.freeze({
      invoke: (name, args) => {
        // commands a test answers inside the page itself (a benchmark's large answers)
        const local = window.__tarvikLocalAnswers;
        if (local && Object.prototype.hasOwnProperty.call(local, name)) return Promise.resolve().then(() => local[name](args));
        return host({ kind: 'invoke', name: String(name), args: args === undefined ? {} : args });
      },
      event: Object.freeze({
        listen: async (event, handler) => {
          if (!listeners.has(event)) listeners.set(event, new Set());
          listeners.get(event).add(handler);
          return () => listeners.get(event).delete(handler);
        },
        emit: (event, payload) => host({ kind: 'emit', name: String(event), args: payload === undefined ? null : payload }),
        emitTo: (target, event, payload) => host({ kind: 'emit', name: String(event), args: { target, payload } }),
      }),
      window: Object.freeze({
        label: 'main', minimize: op('minimize'), toggleMaximize: op('toggleMaximize'), close: op('close'),
        startDragging: op('startDragging'), setZoom: op('setZoom'),
      }),
    }),
  });
})();`;

/**
 * Starts the front end, Chromium and (with `demo`) the demo service.
 * Answers { browser, baseUrl, demo, control(path, body), login(), openPanel(opts), close() }.
 */
export async function startPanelEnv({ demo: withDemo = false, demoOptions = {} } = {}) {
  const { chromium } = await import('playwright-core');
  const demo = withDemo ? await startDemoService({ port: 0, ...demoOptions }) : null;
  const serviceBaseUrl = demo ? demo.baseUrl : 'http://127.0.0.1:9';
  const frontEnd = await startFrontEnd(serviceBaseUrl);
  const baseUrl = `http://127.0.0.1:${frontEnd.address().port}`;
  // a fresh temporary profile for every launch
  const browser = await chromium.launch({ executablePath: CHROMIUM, args: CHROMIUM_ARGS });

  const control = async (route, body) => {
    const r = await fetch(`${demo.baseUrl}/__control/${route}`, {
      method: body === undefined ? 'GET' : 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await r.json();
    if (!r.ok || json.ok === false) throw new Error(`control ${route}: ${json.error}`);
    return json;
  };
  const login = async () => {
    const r = await fetch(`${demo.baseUrl}/api/login`, {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ username: 'demo@tarvik.test', password: 'demo1234' }),
    });
    return (await r.json()).session_id;
  };

  const contexts = new Set();
  async function openPanel(opts = {}) {
    const context = await browser.newContext({ viewport: opts.viewport ?? { width: 1200, height: 800 } });
    contexts.add(context);
    const panel = await preparePanel({ context, baseUrl, demo, login, ...opts });
    if (opts.navigate !== false) await panel.goto();
    return panel;
  }

  return {
    browser, baseUrl, demo, control, login, openPanel,
    /** Closes every panel opened so far (their connections with them). */
    async closePanels() {
      for (const context of contexts) await context.close().catch(() => {});
      contexts.clear();
    },
    async close() {
      for (const context of contexts) await context.close().catch(() => {});
      await browser.close().catch(() => {});
      await new Promise((resolve) => frontEnd.close(resolve));
      frontEnd.closeAllConnections?.();
      if (demo) await demo.close();
    },
  };
}

// A stand-in for the settings file as the program keeps it. Each key of a write replaces the stored
// one, but for the two per-slot maps, which merge entry by entry; a null, an empty time zone and a
// language other than en, pt or es leave what is stored. After every write the program tells each
// window that listens with `overlay-settings-changed` and a null payload; a page's own announcement
// reaches every listening window too, the page's own included. `holdReads()` keeps the answers to
// `get_app_cache` back until the function it answers is called; each held read answers the record
// as it stands then. `reads` counts the reads asked for.
const PER_SLOT_MAPS = new Set(['commentary_show_odds_by_slot', 'commentary_show_stats_by_slot']);
export function settingsStore(initial = {}) {
  const record = structuredClone(initial);
  const listeners = new Set();
  let gate = null;
  const keeps = (key, value) => value === null || (key === 'selected_timezone' && value === '')
    || ((key === 'language' || key === 'commentary_language') && !['en', 'pt', 'es'].includes(value));
  const store = {
    record,
    reads: 0,
    heldReads: 0,
    /** Writes as the program does and announces the write; resolves once every window was told. */
    write(payload) {
      for (const [key, value] of Object.entries(payload)) {
        if (keeps(key, value)) continue;
        record[key] = PER_SLOT_MAPS.has(key) ? { ...record[key], ...value } : structuredClone(value);
      }
      return store.announce(null);
    },
    /** Tells every window that listens, as the program does; resolves once each was told. */
    announce: (payload) => Promise.all(Array.from(listeners, (tell) => tell(payload))),
    async read() {
      store.reads += 1;
      while (gate !== null) {
        store.heldReads += 1;
        try {
          await gate.promise;
        } finally {
          store.heldReads -= 1;
        }
      }
      return structuredClone(record);
    },
    holdReads() {
      if (gate === null) gate = deferred();
      const held = gate;
      return () => {
        if (gate === held) gate = null;
        held.resolve();
      };
    },
    listen(tell) {
      listeners.add(tell);
    },
  };
  return store;
}

// One panel in its own browser context. `answers`: command name -> value or
// function(args, calls) giving the answer (a thrown text is the command's
// error); `settings`: the get_app_cache answer; `storage`: local storage
// entries set before the page loads; `clock`: install Playwright's clock
// (true: its time runs from now; 'paused': it stands at PAUSED_CLOCK_START from
// the page's first script on and moves only by page.clock.runFor and the like);
// `pageScript`: a script run before the page's own, which may set
// window.__tarvikLocalAnswers (command name -> function) to answer inside the page; `store`: a
// settingsStore that answers `get_app_cache` and `set_app_cache` (in place of `settings`) and
// announces each write to the page after its answer, as it does the page's own announcements.
async function preparePanel({
  context, baseUrl, demo, login, answers = {}, settings = {}, storage = null, clock = false, token, pageScript = null, store = null,
}) {
  const calls = [];
  const errors = [];
  const waiters = new Set();
  const sessionToken = token !== undefined ? token : demo ? await login() : 'session-1';
  const table = new Map(Object.entries({
    get_app_cache: () => settings,
    get_session: () => ({ session_id: sessionToken, username: 'demo' }),
    get_websocket_config: () => ({ server_url: demo ? demo.baseUrl : baseUrl, token: sessionToken }),
    fetch_games: async (args) => {
      if (!demo) return { games: [], total: 0, limit: 1000, offset: 0 };
      const r = await fetch(`${args.serverBaseUrl}/api/all-games?limit=1000&offset=0`, {
        headers: { Accept: 'application/json', Authorization: `Bearer ${args.token}` },
      });
      const body = await r.json().catch(() => null);
      if (!r.ok) throw body && typeof body.error === 'string' ? body.error : 'Failed to fetch games';
      const games = body.map(coreGameRow);
      return { games, total: games.length, limit: 1000, offset: 0 };
    },
    ...(store ? { get_app_cache: () => store.read(), set_app_cache: (args) => { store.write(args.payload); } } : {}),
    ...answers,
  }));
  // Events delivered to the page after the answer of the call that caused them, as the program
  // posts them; settle() waits for them.
  const deliveries = new Set();
  let page = null;
  const tell = (event, payload) => {
    const delivery = new Promise((resolve) => setImmediate(resolve))
      .then(() => page.evaluate(([e, p]) => window.__tarvikDeliver(e, p), [event, payload]))
      .catch(() => {})
      .finally(() => {
        deliveries.delete(delivery);
        for (const w of waiters) w();
      });
    deliveries.add(delivery);
    return delivery;
  };
  if (store) store.listen((payload) => tell('overlay-settings-changed', payload));

  await context.route('**/*', (route) => {
    const host = new URL(route.request().url()).hostname;
    if (host === '127.0.0.1' || host === 'localhost' || host === '[::1]') return route.continue();
    return route.abort();
  });
  await context.exposeBinding('__tarvikHost', async (_source, message) => {
    const call = { kind: message.kind, name: message.name, args: message.args, at: Date.now(), answered: false };
    calls.push(call);
    for (const w of waiters) w();
    try {
      if (store && message.kind === 'emit' && message.name === 'overlay-settings-changed') store.announce(message.args);
      if (message.kind !== 'invoke') return { ok: true, value: null };
      const answer = table.has(message.name) ? table.get(message.name) : null;
      try {
        const value = typeof answer === 'function' ? await answer(message.args, calls) : answer;
        return { ok: true, value: value === undefined ? null : value };
      } catch (err) {
        return { ok: false, error: typeof err === 'string' ? err : String(err?.message ?? err) };
      }
    } finally {
      call.answered = true;
    }
  });
  await context.addInitScript(PAGE_API_STANDIN);
  if (pageScript) await context.addInitScript(pageScript);
  page = await context.newPage();
  page.on('pageerror', (err) => errors.push(err));
  if (clock === 'paused') await page.clock.pauseAt(PAUSED_CLOCK_START);
  else if (clock) await page.clock.install();
  if (storage) {
    await page.goto(`${baseUrl}/seed.html`);
    await page.evaluate((entries) => {
      for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
    }, storage);
  }

  const of = (name, kind = 'invoke') => calls.filter((c) => c.kind === kind && c.name === name).map((c) => c.args);
  // The deadline is generous: a loaded machine may be slow, and only a failing test waits that long.
  const waitFor = (check, what, ms = 60000) => new Promise((resolve, reject) => {
    const attempt = () => {
      const v = check();
      if (v) {
        waiters.delete(attempt);
        clearTimeout(timer);
        resolve(v);
      }
    };
    const timer = setTimeout(() => {
      waiters.delete(attempt);
      reject(new Error(`timed out waiting for ${what}`));
    }, ms);
    waiters.add(attempt);
    attempt();
  });

  return {
    page,
    context,
    calls: of,
    allCalls: calls,
    errors,
    token: sessionToken,
    setAnswer(name, answer) {
      table.set(name, answer);
    },
    goto: () => page.goto(`${baseUrl}/main.html`),
    /** Delivers an event to the page's listeners. */
    deliver: (event, payload = null) => page.evaluate(([e, p]) => window.__tarvikDeliver(e, p), [event, payload]),
    /** Resolves with the args of the `n`th call of `name` that passes `match`. */
    waitForCall(name, match = () => true, { kind = 'invoke', n = 1, ms } = {}) {
      return waitFor(() => {
        const found = of(name, kind).filter(match);
        return found.length >= n ? found[n - 1] : null;
      }, `${kind} ${name} #${n}`, ms);
    },
    /** Resolves once `check()` (on the recorded calls) is truthy; re-checked after every call. */
    waitForCalls: (check, what, ms) => waitFor(check, what, ms),
    /**
     * Resolves once every call made so far has been answered and the page has run what it does on
     * the answers before its next task: what the page does next, it does on its own time.
     */
    async settle() {
      // reads the store holds back are left waiting
      const busy = () => calls.filter((c) => !c.answered).length > (store ? store.heldReads : 0) || deliveries.size > 0;
      const deadline = Date.now() + 60000;
      for (;;) {
        await page.evaluate(() => 0);
        const made = calls.length;
        while (busy()) {
          if (Date.now() > deadline) throw new Error('timed out waiting for the answers of the calls made');
          await new Promise((resolve) => setTimeout(resolve, 10));
        }
        await page.evaluate(() => 0);
        if (calls.length === made && !busy()) return;
      }
    },
  };
}

// A games-list row as the core answers it, upcoming in a year unless the
// fields say otherwise.
/**
 * One environment for a whole test file (call it inside the file's describe): started before the
 * first test and handed to `use`, its panels closed after each test, closed itself after the last.
 * Hooks the file registers after this call run after these.
 */
export function sharePanelEnv(use, options = {}) {
  let env;
  before(async () => {
    env = await startPanelEnv(options);
    use(env);
  });
  after(async () => {
    await env?.close();
  });
  afterEach(async () => {
    await env.closePanels();
  });
}

export function gameRow(fields) {
  const nextYear = new Date().getUTCFullYear() + 1;
  return coreGameRow({
    ht: 'Home FC', at: 'Away FC', flag: 'england', gd: `${nextYear}-03-14`, gt: '15:00', league: 'Premier League', prio: 1,
    live: false, has_finished: false, ...fields,
  });
}

// The texts of the rows of a list, one string per row, cells joined by "|".
// The page keeps only the rows near the view, so a long list is read by
// scrolling it through from the top; the scroll position is put back after.
export async function rowTexts(page, listId = 'gamesList') {
  const frames = () => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const step = (at) => page.evaluate(([id, to]) => {
    const scroller = document.getElementById('panels');
    const before = scroller.scrollTop;
    if (to !== null) scroller.scrollTop = to;
    const read = () => Array.from(document.querySelectorAll(`#${id} .row`), (row) => ({
      top: Math.round(row.getBoundingClientRect().top + scroller.scrollTop),
      text: Array.from(row.children, (cell) => cell.innerText.replace(/\s+/g, ' ').trim()).join('|'),
    }));
    const shown = document.getElementById(id).getClientRects().length > 0;
    return { before, shown, rows: read(), top: scroller.scrollTop, view: scroller.clientHeight, end: scroller.scrollHeight };
  }, [listId, at]);
  const first = await step(null);
  // a list in a hidden tab has no layout: its rows in the page's order
  if (!first.shown) return first.rows.map((r) => r.text);
  const byTop = new Map(first.rows.map((r) => [r.top, r.text]));
  if (first.end > first.view) {
    let at = 0;
    for (;;) {
      await step(at);
      await frames();
      const seen = await step(null);
      for (const r of seen.rows) byTop.set(r.top, r.text);
      if (seen.top + seen.view >= seen.end - 1) break;
      at = seen.top + Math.max(100, Math.floor(seen.view / 2));
    }
    await step(first.before);
    await frames();
  }
  return Array.from(byTop.entries()).sort((a, b) => a[0] - b[0]).map(([, text]) => text);
}

// A promise with its resolve and reject at hand, for answers the test releases.
export function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

// A page script that counts the odds feed's `data_update` messages the page's WebSockets receive
// (window.__feedUpdates): a test waits for further updates instead of for a stretch of time.
export const COUNT_FEED_UPDATES = `window.__feedUpdates = 0;
  window.WebSocket = class extends window.WebSocket {
    constructor(...args) {
      super(...args);
      this.addEventListener('message', (event) => {
        if (typeof event.data === 'string' && event.data.includes('"data_update"')) window.__feedUpdates += 1;
      });
    }
  };`;
