// Page-test harness: runs a page of public/ in Debian's Chromium with a stand-in for the program's
// page API `window.tarvik` and a double of the service, and nothing else reachable.
//
//   const env = await startEnvironment();            // once per test file: browser and file server
//   const app = await env.open({ answers, clock });  // once per test: fresh context and page
//   await app.page.click('#loginBtn');
//   app.bridge.callsOf('login'); app.service.requests; await app.screenshot('name');
//   await app.restart({ answers, service });        // the same page again, for the next case of a table
//   await app.close(); await env.close();
//
// The stand-in bridge records every command call and answers it from the test's table:
//   answers: { name: { value } | { error } | (args, context) => ({ value } | { error }) (may be async) }
// A command with no entry is refused with the program's own "Command <name> not found" text.
// The service double answers requests to SERVICE_BASE_URL from `service` handlers:
//   service: { 'POST /api/path': (request, count) => ({ json, status } | { body, status, contentType }
//                                                      | { abort: true } | { hang: true }) }
// Every request that leaves loopback and is not the service double's is aborted.
import { chromium } from 'playwright-core';
import http from 'node:http';
import path from 'node:path';
import { mkdirSync, readFile } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { PAGES, bundlePage } from '../../tools/bundle.mjs';
import { surfaceTimerErrors } from './timer-errors.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const PROJECT_ROOT = path.resolve(here, '..', '..');
export const PUBLIC_DIR = path.join(PROJECT_ROOT, 'public');
export const SCREENSHOT_DIR = path.join(here, 'screenshots');

// The built-in service address that the stand-in app-config.js hands the pages; served only by the
// service double, never reached.
export const SERVICE_BASE_URL = 'https://service.tarvik.test';

export const CHROMIUM_PATH = '/usr/bin/chromium';
export const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run',
];

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
  '.mp3': 'audio/mpeg',
  '.txt': 'text/plain; charset=utf-8',
};

export function appConfigScript(serviceBaseUrl) {
  return `window.TARVIK_BUILD = Object.freeze({ serviceBaseUrl: ${JSON.stringify(serviceBaseUrl)} });\n`;
}

// Serves public/, the pages the build bundles (the sign-in page also at /) and a stand-in /app-config.js over http on loopback.
export function startFileServer({ root = PUBLIC_DIR, serviceBaseUrl = SERVICE_BASE_URL } = {}) {
  const bundled = new Map(PAGES.map((page) => ['/' + page.output, page]));
  const texts = new Map();
  const server = http.createServer((req, res) => {
    const { pathname: asked } = new URL(req.url, 'http://127.0.0.1');
    const pathname = asked === '/' ? '/index.html' : asked;
    if (pathname === '/app-config.js') {
      res.writeHead(200, { 'Content-Type': CONTENT_TYPES['.js'] });
      res.end(appConfigScript(serviceBaseUrl));
      return;
    }
    if (bundled.has(pathname)) {
      if (!texts.has(pathname)) texts.set(pathname, bundlePage(bundled.get(pathname)));
      res.writeHead(200, { 'Content-Type': CONTENT_TYPES['.html'] });
      res.end(texts.get(pathname));
      return;
    }
    const file = path.join(root, decodeURIComponent(pathname));
    if (!file.startsWith(root + path.sep)) {
      res.writeHead(403);
      res.end();
      return;
    }
    readFile(file, (error, body) => {
      if (error) {
        res.writeHead(404, { 'Content-Type': 'text/plain' });
        res.end('not found');
        return;
      }
      res.writeHead(200, { 'Content-Type': CONTENT_TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream' });
      res.end(body);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({ url: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((done) => server.close(done)) });
    });
  });
}

export function isLoopbackUrl(url) {
  let host;
  try {
    host = new URL(url).hostname;
  } catch (_) {
    return false;
  }
  return host === 'localhost' || host === '[::1]' || /^127(\.\d{1,3}){3}$/.test(host);
}

// Waits until `condition` answers a truthy value (which it then answers), checking every few
// milliseconds; fails with `what` after `timeoutMs`. Independent of any faked page clock.
export async function waitUntil(condition, what = 'condition', timeoutMs = 60000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

// The stand-in `window.tarvik`, installed before the page's scripts in the top frame only, shaped
// like the program's: invoke rejects with the error text, the window object carries the label.
function installStandInBridge({ label }) {
  if (window.top !== window) return;
  const send = (kind, name, args) =>
    window.__tarvikStandIn(kind, name, args === undefined || args === null ? {} : args).then((answer) => {
      if (answer.ok) return answer.value;
      throw answer.error;
    });
  const listeners = new Map();
  const deliver = (event, payload) => {
    for (const handler of Array.from(listeners.get(event) || [])) {
      try {
        handler({ event, payload });
      } catch (error) {
        console.error(error);
      }
    }
  };
  Object.defineProperty(window, '__tarvikDeliver', { value: deliver });
  const win = (operation) => (args) => send('window', operation, args);
  const api = Object.freeze({
    invoke: (name, args) => send('command', String(name), args),
    event: Object.freeze({
      async listen(event, handler) {
        await send('event', 'listen', { event: String(event) });
        if (!listeners.has(event)) listeners.set(event, new Set());
        listeners.get(event).add(handler);
        return () => listeners.get(event).delete(handler);
      },
      emit: (event, payload) => send('event', 'emit', { event, payload: payload === undefined ? null : payload }),
      emitTo: (target, event, payload) => send('event', 'emit_to', { target, event, payload: payload === undefined ? null : payload }),
    }),
    window: Object.freeze({
      label,
      minimize: win('minimize'),
      toggleMaximize: win('toggle_maximize'),
      isMaximized: win('is_maximized'),
      close: win('close'),
      startDragging: win('start_dragging'),
      setSize: (width, height) => send('window', 'set_size', { width, height }),
      innerSize: win('inner_size'),
      outerSize: win('outer_size'),
      outerPosition: win('outer_position'),
      scaleFactor: win('scale_factor'),
      setZoom: (zoom) => send('window', 'set_zoom', { zoom }),
    }),
    app: Object.freeze({
      version: () => send('app', 'version'),
      name: () => send('app', 'name'),
    }),
  });
  Object.defineProperty(window, 'tarvik', { value: api, writable: false, configurable: false, enumerable: false });
}

// An answer for `set_overlay_window_size` that does what the program does for the page's own
// window: its inner size becomes max(width, 120) x max(height, 60).
export async function resizeOwnWindow(args, { page, label }) {
  if (args.label === label) {
    await page.setViewportSize({ width: Math.max(Math.round(args.width), 120), height: Math.max(Math.round(args.height), 60) });
  }
  return { value: null };
}

class StandInBridge {
  constructor(page, label, answers) {
    this.page = page;
    this.label = label;
    this.answers = { ...answers };
    this.calls = [];
  }

  async handle(kind, name, args) {
    const key = kind === 'command' ? name : `${kind}.${name}`;
    const record = { name: key, args, answered: false };
    this.calls.push(record);
    try {
      const answer = this.answers[key];
      if (!answer) return kind === 'command' ? { ok: false, error: `Command ${name} not found` } : { ok: true, value: null };
      if (typeof answer !== 'function') return this.settle(answer);
      // `count` is this call's number among the calls of the same name, from 1.
      return this.settle(await answer(args, { page: this.page, label: this.label, count: this.callsOf(key).length }));
    } finally {
      record.answered = true;
    }
  }

  // Waits until the page has received the answers of the first `count` calls of `name` and has
  // run what it does on them before its next task.
  async waitForAnswers(name, count = 1) {
    await waitUntil(() => {
      const calls = this.calls.filter((call) => call.name === name);
      return calls.length >= count && calls.slice(0, count).every((call) => call.answered);
    }, `answers to ${count} call(s) of ${name}`);
    await this.page.evaluate(() => 0);
  }

  settle(answer) {
    if (answer && Object.prototype.hasOwnProperty.call(answer, 'error')) return { ok: false, error: answer.error };
    return { ok: true, value: answer && answer.value !== undefined ? answer.value : null };
  }

  answer(name, answer) {
    this.answers[name] = answer;
  }

  callsOf(name) {
    return this.calls.filter((call) => call.name === name).map((call) => call.args);
  }

  waitForCalls(name, count = 1) {
    return waitUntil(() => this.callsOf(name).length >= count && this.callsOf(name), `${count} call(s) of ${name}`);
  }

  // Delivers an event to the page's listeners, as the program does.
  emit(event, payload = null) {
    return this.page.evaluate(([e, p]) => window.__tarvikDeliver(e, p), [event, payload]);
  }
}

class ServiceDouble {
  constructor(handlers) {
    this.handlers = { ...handlers };
    this.requests = [];
  }

  on(route, handler) {
    this.handlers[route] = handler;
  }

  async handle(route) {
    const request = route.request();
    const url = new URL(request.url());
    const bodyText = request.postData() || '';
    let json;
    try {
      json = JSON.parse(bodyText);
    } catch (_) {
      json = undefined;
    }
    const entry = { method: request.method(), path: url.pathname, query: url.search, headers: request.headers(), bodyText, json };
    this.requests.push(entry);
    const handler = this.handlers[`${entry.method} ${entry.path}`];
    if (!handler) {
      await route.abort('failed');
      return;
    }
    const count = this.requestsTo(entry.path).length;
    const reply = typeof handler === 'function' ? await handler(entry, count) : handler;
    if (reply.hang) return;
    if (reply.abort) {
      await route.abort('failed');
      return;
    }
    const headers = { 'access-control-allow-origin': '*', ...(reply.headers || {}) };
    if (Object.prototype.hasOwnProperty.call(reply, 'json')) {
      await route.fulfill({ status: reply.status || 200, contentType: 'application/json', headers, body: JSON.stringify(reply.json) });
    } else {
      await route.fulfill({ status: reply.status || 200, contentType: reply.contentType || 'text/plain', headers, body: reply.body || '' });
    }
  }

  requestsTo(pathname) {
    return this.requests.filter((request) => request.path === pathname);
  }

  waitForRequests(pathname, count = 1) {
    return waitUntil(() => this.requestsTo(pathname).length >= count && this.requestsTo(pathname), `${count} request(s) to ${pathname}`);
  }
}

export async function startEnvironment({ serviceBaseUrl = SERVICE_BASE_URL } = {}) {
  // Playwright gives every launch a fresh temporary profile directory.
  const browser = await chromium.launch({ executablePath: CHROMIUM_PATH, args: CHROMIUM_ARGS, headless: true });
  const files = await startFileServer({ serviceBaseUrl });

  async function open({
    pagePath = '/index.html',
    bridge = true,
    label = 'login',
    answers = {},
    service = {},
    viewport = { width: 524, height: 600 },
    clock = false,
    clockTime = new Date('2025-03-01T12:00:00Z'),
  } = {}) {
    const context = await browser.newContext({ viewport, serviceWorkers: 'block' });
    const blocked = [];
    await context.route('**/*', (route) => {
      const url = route.request().url();
      if (isLoopbackUrl(url)) return route.continue();
      blocked.push(url);
      return route.abort('blockedbyclient');
    });
    // WebSockets do not pass through context.route: only loopback ones may connect.
    await context.routeWebSocket((url) => !isLoopbackUrl(url.href), (ws) => {
      blocked.push(ws.url());
      return ws.close({ code: 1008, reason: 'blocked in page tests' });
    });
    const serviceDouble = new ServiceDouble(service);
    await context.route(`${serviceBaseUrl}/**`, (route) => serviceDouble.handle(route));
    const page = await context.newPage();
    const consoleErrors = [];
    page.on('pageerror', (error) => consoleErrors.push(String(error)));
    const standIn = new StandInBridge(page, label, answers);
    if (bridge) {
      await page.exposeFunction('__tarvikStandIn', (kind, name, args) => standIn.handle(kind, name, args));
      await page.addInitScript(installStandInBridge, { label });
    }
    // `clock`: true installs the fake clock at `clockTime`, running on from there; 'paused' has it
    // stand at `clockTime` from the page's first script on, moved only by page.clock.runFor and the
    // like, so that no page timer runs on real time.
    if (clock === 'paused') await page.clock.pauseAt(clockTime);
    else if (clock) await page.clock.install({ time: clockTime });
    if (clock) await surfaceTimerErrors(page);
    await page.goto(files.url + pagePath);
    return {
      // Loads the page again in the same browser page (a new page costs about a second) with new
      // tables and empty records. Storage of the origin, the clock and the init scripts stay.
      // The page before is unloaded first: a script of it that was still running could otherwise
      // call on with the next tables, land among the next load's calls, or write the origin's
      // storage after the test has set it for the next load.
      async restart({ answers: nextAnswers = {}, service: nextService = {} } = {}) {
        await page.goto('about:blank');
        standIn.answers = { ...nextAnswers };
        standIn.calls.length = 0;
        serviceDouble.handlers = { ...nextService };
        serviceDouble.requests.length = 0;
        blocked.length = 0;
        consoleErrors.length = 0;
        await page.setViewportSize(viewport);
        await page.goto(files.url + pagePath);
      },
      page,
      context,
      bridge: standIn,
      service: serviceDouble,
      blocked,
      pageErrors: consoleErrors,
      async screenshot(name) {
        mkdirSync(SCREENSHOT_DIR, { recursive: true });
        const file = path.join(SCREENSHOT_DIR, `${name}.png`);
        await page.screenshot({ path: file });
        return file;
      },
      close: () => context.close(),
    };
  }

  return {
    browser,
    baseUrl: files.url,
    open,
    async close() {
      await browser.close();
      await files.close();
    },
  };
}
