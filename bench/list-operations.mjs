#!/usr/bin/env node
// Benchmark: what the page's own changes of a long commentary list cost with the game window's card
// and without it, in Debian's Chromium and in WebKitGTK (bare_webkit_window under Xvfb). The page is
// the demo's scoreboard fixture with its commentary shown and its list replaced by short rows (2,000
// and 20,000), short enough that the card measures each for the window's width. Once the card has
// taken the list in and measured it, the page reverses its list, sorts it by a key, replaces it with
// copies of its rows and adds a new row on top, five times each with half a second between: the time of the operation
// with the card's list observers that run right after it, that and the style and layout it causes
// (read at once), the longest gap of a 10 ms timer in the second after it (the card's work on the
// change, and the page's rendering), and with the card the longest of its own callbacks from the
// operation on to the end of that second or, when the card lets new rows in a slice at a time, to
// the last slice (a timer, an animation frame or a mutation observer of the card's: its own tasks,
// and its share of the page's task; the style and layout that the engine does for a frame after a
// callback are not in it, those that the card forces in one are). The next operation starts once
// the card has let every row in. Times are wall-clock, taken in the page. It is not a test: it
// asserts nothing.
//
//   node bench/list-operations.mjs [rows,...] [chromium|webkit] [path to bare_webkit_window]
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import http from 'node:http';
import { startDemoService } from '../demo/service.mjs';
import { GAME_WINDOW_SCRIPTS, bundleScript } from '../tools/bundle.mjs';

const args = process.argv.slice(2);
const ROW_COUNTS = String(args[0] || '2000,20000').split(',').map((n) => Math.max(1, Number(n) || 2000));
const ENGINES = ['chromium', 'webkit'].filter((engine) => !args[1] || args[1] === engine);
const BARE_WINDOW = args[2] || 'build/bench/bare_webkit_window';
const CHROMIUM = '/usr/bin/chromium';
const GAME = 1001;
const RUNS = 5;
// How long a run may take in all, per thousand rows.
const DEADLINE_MS_PER_THOUSAND = 60000;

// A minimal page API for the card, and what it starts with in the program.
const STAND_IN = `window.tarvik = { invoke(name) {
  return Promise.resolve(name === 'get_app_cache' ? {} : name === 'get_event_icons' ? {} : null);
} };
window.__ISOLATE_SCRAPER = true; window.__commentaryGameId = ${GAME}; window.__commentarySlotId = 0;`;

// Put before the card's script: times every callback that the card's timers, animation frames and
// mutation observers run, keeping the longest in window.__cardLongest. The benchmark's own waits use
// the timer as it was (window.__benchTimeout).
const CALLBACK_TIMES = `(${function timeCallbacks() {
  window.__cardLongest = 0;
  window.__benchTimeout = window.setTimeout.bind(window);
  const timed = (fn) => (typeof fn !== 'function' ? fn : function timedCallback(...args) {
    const started = performance.now();
    try {
      return fn.apply(this, args);
    } finally {
      window.__cardLongest = Math.max(window.__cardLongest, performance.now() - started);
    }
  });
  for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame']) {
    const own = window[name].bind(window);
    window[name] = (fn, ...rest) => own(timed(fn), ...rest);
  }
  const OwnObserver = window.MutationObserver;
  window.MutationObserver = class extends OwnObserver {
    constructor(callback) {
      super(timed(callback));
    }
  };
}})();`;

// Runs in the page after its load: waits until the card (if any) has every row in and has measured
// them, then times the operations and posts the figures.
const MEASURE = `(${function measure(card) {
  const list = () => document.querySelector('#box_commentaries ul');
  const wait = (ms) => new Promise((resolve) => (window.__benchTimeout || setTimeout)(resolve, ms));
  let byKey = false;
  const operations = {
    reverse() {
      for (const row of [...list().children].reverse()) list().appendChild(row);
    },
    sort() {
      byKey = !byKey;
      const key = byKey ? 'key' : 'n';
      for (const row of [...list().children].sort((a, b) => a.dataset[key] - b.dataset[key])) list().appendChild(row);
    },
    replace() {
      list().replaceChildren(...[...list().children].map((row) => row.cloneNode(true)));
    },
    // A new row on top, as the page adds its newest comment.
    add() {
      const row = list().firstElementChild.cloneNode(true);
      row.querySelector('.comment_data').textContent = 'A new comment ' + performance.now().toFixed(0);
      list().insertBefore(row, list().firstElementChild);
    },
  };
  // The longest gap of a 10 ms timer over `ms`.
  const longestGap = async (ms) => {
    let longest = 0;
    let last = performance.now();
    const end = last + ms;
    while (performance.now() < end) {
      await wait(10);
      const now = performance.now();
      longest = Math.max(longest, now - last - 10);
      last = now;
    }
    return longest;
  };
  (async () => {
    const started = performance.now();
    if (card) {
      while (!document.querySelector('#__iso_card li') || document.querySelector('li[data-iso-wait]')) await wait(100);
    }
    const intake = performance.now() - started;
    const startGap = await longestGap(3000);
    const figures = { intake, startGap, startLongest: window.__cardLongest || 0, operations: {} };
    for (const [name, operation] of Object.entries(operations)) {
      const runs = [];
      for (let run = 0; run < RUNS; run++) {
        await wait(500);
        window.__cardLongest = 0;
        const t0 = performance.now();
        operation();
        await null;
        const t1 = performance.now();
        void document.body.offsetHeight;
        const t2 = performance.now();
        const gapAfter = await longestGap(1000);
        while (document.querySelector('li[data-iso-wait]')) await wait(50);
        runs.push({ operation: t1 - t0, laidOut: t2 - t0, gapAfter, cardLongest: window.__cardLongest || 0 });
      }
      figures.operations[name] = runs;
    }
    await fetch('/report', { method: 'POST', body: JSON.stringify(figures) });
  })();
}.toString().replace('RUNS', String(RUNS))})`;

function rowsHtml(count) {
  let html = '';
  for (let n = 0; n < count; n++) {
    html += `<li class="commentary-item" data-n="${n}" data-key="${(n * 7919) % count}"><span class="time">${n}'</span>`
      + `<span class="comment_icon"></span><span class="comment_data">${n % 2 ? 'Row' : 'Comment'} ${n}</span></li>`;
  }
  return html;
}

// Serves the fixture page with its list replaced and the scripts put first into its head, and takes
// the page's report.
async function startPageServer(demo) {
  const state = await (await fetch(`${demo.baseUrl}/__control/state`)).json();
  const where = state.games.find((g) => g.id === GAME).g_id;
  const fixture = await (await fetch(`${demo.baseUrl}${where}?static=1&tab=open`)).text();
  const card = bundleScript(GAME_WINDOW_SCRIPTS.find((s) => s.name === 'isolation.js'));
  let waiting = null;
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    if (url.pathname === '/report') {
      let body = '';
      req.on('data', (chunk) => { body += chunk; });
      req.on('end', () => {
        res.end('');
        if (waiting) waiting(JSON.parse(body));
      });
      return;
    }
    if (url.pathname === '/card.js') {
      res.setHeader('Content-Type', 'text/javascript');
      res.end(card);
      return;
    }
    if (url.pathname !== '/page') {
      res.statusCode = 404;
      res.end('');
      return;
    }
    const withCard = url.searchParams.get('card') === '1';
    const rows = Number(url.searchParams.get('rows'));
    const scripts = `<script>${STAND_IN}</script>${withCard ? `<script>${CALLBACK_TIMES}</script><script src="/card.js"></script>` : ''}`
      + `<script>addEventListener('load', () => ${MEASURE}(${withCard}));</script>`;
    const page = fixture.replace(/<head>/, '<head>' + scripts)
      .replace(/(<ul class="commentaries">)[\s\S]*?(<\/ul>)/, (_, open, close) => open + rowsHtml(rows) + close);
    res.setHeader('Content-Type', 'text/html');
    res.end(page);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: (rows, card) => `http://127.0.0.1:${server.address().port}/page?rows=${rows}&card=${card ? 1 : 0}`,
    report(deadlineMs) {
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error('no report from the page')), deadlineMs);
        waiting = (figures) => {
          clearTimeout(timer);
          waiting = null;
          resolve(figures);
        };
      });
    },
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

async function inChromium(server, rows, card) {
  const { chromium } = await import('playwright-core');
  const browser = await chromium.launch({ executablePath: CHROMIUM, args: ['--headless', '--no-sandbox', '--disable-gpu'] });
  try {
    const page = await browser.newPage({ viewport: { width: 360, height: 640 } });
    const report = server.report(DEADLINE_MS_PER_THOUSAND * Math.ceil(rows / 1000));
    await page.goto(server.url(rows, card));
    return await report;
  } finally {
    await browser.close();
  }
}

async function inWebKit(server, rows, card) {
  const report = server.report(DEADLINE_MS_PER_THOUSAND * Math.ceil(rows / 1000));
  const child = spawn('bash', ['tests/tools/with-display.sh', BARE_WINDOW, server.url(rows, card), '1'],
    { detached: true, stdio: 'ignore' });
  try {
    return await report;
  } finally {
    try {
      process.kill(-child.pid, 'SIGTERM');
    } catch {
      // It has ended already.
    }
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (v) => (v >= 100 ? v.toFixed(0) : v.toFixed(1));

function print(engine, rows, card, figures) {
  console.log(`[bench] ${engine}, ${rows} rows, ${card ? 'with the card' : 'without the card'}: `
    + `${card ? `rows in after ${ms(figures.intake)} ms, ` : ''}longest 10 ms timer gap in the 3 s after ${ms(figures.startGap)} ms`
    + `${card ? `, the card's longest callback from its start to then ${ms(figures.startLongest)} ms` : ''}`);
  for (const [name, runs] of Object.entries(figures.operations)) {
    const part = (key) => `${ms(median(runs.map((r) => r[key])))} (${runs.map((r) => ms(r[key])).join(', ')})`;
    console.log(`[bench]   ${name}: operation ${part('operation')} ms; laid out ${part('laidOut')} ms;`
      + ` longest gap in the second after ${part('gapAfter')} ms${card ? `; the card's longest callback ${part('cardLongest')} ms` : ''}`);
  }
}

const demo = await startDemoService({ port: 0, speed: 0 });
const server = await startPageServer(demo);
try {
  for (const engine of ENGINES) {
    if (engine === 'chromium' && !existsSync(CHROMIUM)) {
      console.log('[bench] chromium: skipped, not installed');
      continue;
    }
    if (engine === 'webkit' && !existsSync(BARE_WINDOW)) {
      console.log(`[bench] webkit: skipped, no ${BARE_WINDOW}`);
      continue;
    }
    for (const rows of ROW_COUNTS) {
      for (const card of [false, true]) {
        const figures = await (engine === 'chromium' ? inChromium : inWebKit)(server, rows, card);
        print(engine, rows, card, figures);
      }
    }
  }
} finally {
  await server.close();
  await demo.close();
}
