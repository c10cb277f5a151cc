// The game window's card in WebKitGTK, for the benchmarks of the card: the page in card_webkit_view
// (bench/card_webkit_view.c) on a virtual display of its own, with the card's scripts at document
// start and its style sheets at the user level of the view, as the program sets them: the sheets
// that the program loads with a game window as the view's first user sheet, and those that the card
// writes as it goes in their places after it (through the view's "cardSheet" message handler).
//
// The page times the card's own callbacks itself (wall-clock, in the page: WebKitGTK offers the
// benchmark no trace of its main thread) and posts the times to a server of the benchmark's.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import * as ownBundle from '../tools/bundle.mjs';

// The card's later sheets in the order the program ranks them after its whole sheet.
const LATER_SHEETS = ['decorations', 'icons', 'sides', 'latest', 'settings'];

// Before the card's script: the page API that the card calls (its settings, the event icons, its
// later sheets), and named timers around the card's callbacks: its 900 ms tick, its animation frames
// its layout reads right after a paint and the slices of rows it lets into its layout. From `settleMs` after the document starts, for
// `measureMs`, the page keeps the time of each call; it tells the benchmark when it starts and posts
// the times at the end.
function pageScript({ cache, icons, settleMs, measureMs, reportUrl }) {
  return `(() => {
  if (window.top !== window) return;
  const cache = ${JSON.stringify(cache)};
  const icons = ${JSON.stringify(icons)};
  const later = ${JSON.stringify(LATER_SHEETS)};
  window.__isoUserSheets = true;
  window.tarvik = { invoke(name, args) {
    if (name === 'get_app_cache') return Promise.resolve(JSON.parse(JSON.stringify(cache)));
    if (name === 'get_event_icons') return Promise.resolve(icons);
    if (name === 'iso_set_card_sheet' && later.includes(args.name)) {
      window.webkit.messageHandlers.cardSheet.postMessage(JSON.stringify({ slot: 1 + later.indexOf(args.name), text: args.text }));
    }
    return Promise.resolve(null);
  } };
  const times = { tick: [], frame: [], afterPaint: [], slice: [] };
  // Per kind of call, the time of each step of the card's (by name) in all: window.__benchStep is
  // called by the benchmark's copy of the card's step guard, where it times the steps.
  const steps = { tick: {}, frame: {}, afterPaint: {}, slice: {} };
  let recording = false;
  let running = null;
  window.__benchStep = (name, ms) => {
    if (!recording || !running) return;
    steps[running][name || '(anonymous)'] = (steps[running][name || '(anonymous)'] || 0) + ms;
  };
  const timed = (kind, fn) => function timedCall(...rest) {
    const started = performance.now();
    const outer = running;
    running = kind;
    try {
      return fn.apply(this, rest);
    } finally {
      running = outer;
      if (recording) times[kind].push(performance.now() - started);
    }
  };
  const setIntervalNative = window.setInterval.bind(window);
  const setTimeoutNative = window.setTimeout.bind(window);
  const rafNative = window.requestAnimationFrame.bind(window);
  window.setInterval = (fn, ms, ...rest) => setIntervalNative(ms === 900 && typeof fn === 'function' ? timed('tick', fn) : fn, ms, ...rest);
  const timerKinds = { afterPaintTask: 'afterPaint', letSliceIn: 'slice' };
  window.setTimeout = (fn, ...rest) => setTimeoutNative(typeof fn === 'function' && timerKinds[fn.name] ? timed(timerKinds[fn.name], fn) : fn, ...rest);
  window.requestAnimationFrame = (fn) => rafNative(fn.name === 'afterPaint' ? fn : timed('frame', fn));
  const post = (what, body) => fetch(${JSON.stringify(reportUrl)} + what, { method: 'POST', mode: 'no-cors', body });
  setTimeoutNative(() => {
    recording = true;
    post('start', String(document.querySelectorAll('#__iso_card #box_commentaries li').length));
    setTimeoutNative(() => {
      recording = false;
      post('report', JSON.stringify({ ...times, steps }));
    }, ${measureMs});
  }, ${settleMs});
})();`;
}

// A server that takes the page's messages (a POST to /<what>): wait(what, ms) answers the body of
// the next one. It answers any other request with the page that serve(html) gave it, at `url` + 'page'.
export async function messageServer() {
  const waiting = new Map();
  const arrived = new Map();
  let page = '';
  const server = http.createServer((req, res) => {
    if (req.method !== 'POST') {
      res.setHeader('Content-Type', 'text/html');
      res.end(page);
      return;
    }
    let body = '';
    req.on('data', (chunk) => { body += chunk; });
    req.on('end', () => {
      res.setHeader('Access-Control-Allow-Origin', '*');
      res.end('');
      const what = req.url.slice(1);
      const waiter = waiting.get(what);
      waiting.delete(what);
      if (waiter) waiter(body);
      else arrived.set(what, body);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    serve(html) {
      page = html;
    },
    wait(what, ms) {
      if (arrived.has(what)) {
        const body = arrived.get(what);
        arrived.delete(what);
        return Promise.resolve(body);
      }
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`no ${what} from the page in ${ms} ms`)), ms);
        waiting.set(what, (body) => {
          clearTimeout(timer);
          resolve(body);
        });
      });
    },
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// The text of the sheets that the program loads with a game window, one after the other: this
// checkout's, or those of the checkout whose tools/bundle.mjs `bundle` is.
export async function gameWindowSheet(bundle = ownBundle) {
  const texts = [];
  for (const style of bundle.GAME_WINDOW_STYLES) texts.push(await bundle.buildStyle(style));
  return texts.join('\n');
}

// Shows `url` with the card in a card_webkit_view, and calls `during()` once the page starts timing;
// answers the times of the card's calls, {rows, tick, frame, afterPaint, slice} (ms each), and `steps`: per
// kind of call, the time of each step in all (where the card's script times its steps).
export async function cardInWebKit({ view, url, cardScript, sheet, cache, icons, settleMs, measureMs, during }) {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'card-webkit-'));
  const messages = await messageServer();
  const scriptFile = path.join(dir, 'card.js');
  const sheetFile = path.join(dir, 'card.css');
  writeFileSync(scriptFile, pageScript({ cache, icons, settleMs, measureMs, reportUrl: messages.url }) + '\n' + cardScript);
  writeFileSync(sheetFile, sheet);
  const child = spawn('bash', ['tests/tools/with-display.sh', view, url, '--sheet', sheetFile, '--script', scriptFile],
    { detached: true, stdio: 'ignore' });
  try {
    const rows = Number(await messages.wait('start', settleMs + 60000));
    await during();
    const times = JSON.parse(await messages.wait('report', measureMs + 60000));
    return { rows, ...times };
  } finally {
    try {
      process.kill(-child.pid, 'SIGTERM');
    } catch {
      // It has ended already.
    }
    await messages.close();
    rmSync(dir, { recursive: true, force: true });
  }
}
