// Real-window test: a game window's inner frame delivers its scraped commentary in WebKitGTK through
// the window's message handler of the inner frames' private script world, and the page's own
// scripts learn nothing they could deliver with. The top page shows no scoreboard; its
// cross-origin frame does, so the game's stored commentary can only have come from that frame.
// Page scripts of the frame's origin watch everything they can: a PerformanceObserver and the
// resource entries, a service worker that controls the frame and sees its requests, the message
// handlers the page world can reach and the DOM. The program's private top-frame script reads the
// game's latest commentary through the command bridge and logs it.
// Usage (on an Xvfb screen, tests/tools/with-display.sh): node frames_delivery.test.mjs <bridge_probe> <scripts-dir>
import { test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { endProgram, programHomeEnv, removeProgramFolder, spawnProgram } from './program_process.mjs';
import { waitFor } from './desktop_tools.mjs';

const [probe, scriptsDir] = process.argv.slice(2);
const GAME = 1001;

// What the page's own scripts in the frame see, reported every 500 ms while the test runs.
const FRAME_SPY = `<script>
  const observed = [];
  new PerformanceObserver((list) => { for (const e of list.getEntries()) observed.push(e.name); })
    .observe({ type: 'resource', buffered: true });
  let sw = 'none';
  let afterSw = false;
  navigator.serviceWorker.register('/sw.js', { scope: '/' }).then(() => navigator.serviceWorker.ready).then(() => {
    const controlled = () => { sw = 'controls'; fetch('/after-sw').then(() => { afterSw = true; }); };
    if (navigator.serviceWorker.controller) controlled();
    else navigator.serviceWorker.addEventListener('controllerchange', controlled, { once: true });
    sw = sw === 'none' ? 'ready' : sw;
  }, (e) => { sw = 'error ' + e; });
  // The document as the page would read it, without this spy's own script text.
  const domMentions = () => {
    const copy = document.documentElement.cloneNode(true);
    copy.querySelectorAll('script').forEach((script) => script.remove());
    return /tarvikFrames|__commentary|Quillomar/.test(copy.outerHTML);
  };
  let seq = 0;
  setInterval(() => {
    const handlers = window.webkit && window.webkit.messageHandlers;
    const report = {
      seq: seq++,
      observed,
      entries: performance.getEntriesByType('resource').map((e) => e.name),
      sw,
      afterSw,
      handler: typeof (handlers && handlers.tarvikFrames),
      globals: [typeof window.__commentaryGameId, typeof window.__commentaryScrapeInit].join(','),
      domMentions: domMentions(),
    };
    navigator.sendBeacon('/report', JSON.stringify(report));
  }, 500);
</script>`;

const FRAME_PAGE = `<!doctype html><html><head><meta charset="utf-8"><title>frame</title></head><body>
  <div class="teamNameWrapperA">Frame Home</div><div class="topScore">1 - 0</div>
  <div class="teamNameWrapperB">Frame Away</div><span data-push="clock">12:34</span>
  <div id="box_commentaries"><ul>
    <li><span class="time">12'</span><span class="comment_data">Goal for Frame Home</span></li>
    <li><span class="time">3'</span><span class="comment_data">Kick-off</span></li>
  </ul></div>
  ${FRAME_SPY}
</body></html>`;

// The frame origin's service worker: takes control at once and reports every request it sees.
const SERVICE_WORKER = `
  self.addEventListener('install', () => self.skipWaiting());
  self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));
  self.addEventListener('fetch', (event) => {
    if (!event.request.url.includes('/sw-saw')) {
      event.waitUntil(event.request.clone().text().then((body) =>
        fetch('/sw-saw?u=' + encodeURIComponent(event.request.url), { method: 'POST', body }), () => {}));
    }
  });`;

function startServers() {
  const seen = { reports: [], swSaw: [], requests: [] };
  const top = http.createServer((req, res) => {
    seen.requests.push(`top ${req.method} ${req.url}`);
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(`<!doctype html><title>top</title><p>No scoreboard here.</p>
      <iframe src="http://localhost:${frame.address().port}/frame" width="400" height="300"></iframe>`);
  });
  const frame = http.createServer((req, res) => {
    let body = '';
    req.on('data', (c) => { body += c; });
    req.on('end', () => {
      const url = new URL(req.url, 'http://x');
      seen.requests.push(`frame ${req.method} ${req.url}`);
      if (url.pathname === '/report') {
        try { seen.reports.push(JSON.parse(body)); } catch { /* a torn beacon */ }
      } else if (url.pathname === '/sw-saw') {
        seen.swSaw.push({ url: url.searchParams.get('u'), body });
      } else if (url.pathname === '/sw.js') {
        res.writeHead(200, { 'Content-Type': 'text/javascript', 'Cache-Control': 'no-store' });
        return res.end(SERVICE_WORKER);
      } else if (url.pathname === '/frame') {
        res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
        return res.end(FRAME_PAGE);
      }
      res.writeHead(204);
      res.end();
    });
  });
  return new Promise((resolve) => top.listen(0, '127.0.0.1', () => frame.listen(0, '127.0.0.1', () =>
    resolve({ top, frame, seen }))));
}

test('an inner frame delivers through its private handler, and the page observes nothing of it', { timeout: 180000 }, async () => {
  const { top, frame, seen } = await startServers();
  const dir = mkdtempSync(path.join(tmpdir(), 'tarvik-frames-'));
  let child;
  try {
    const topScript = path.join(dir, 'top.js');
    const framesScript = path.join(dir, 'frames.js');
    // The program's private top-frame script: logs the game's stored commentary once it has some.
    writeFileSync(topScript, `if (window.top === window) {
      const ask = setInterval(() => {
        window.tarvik.invoke('get_latest_commentary', { gameId: ${GAME} }).then((latest) => {
          if (latest === null) return;
          clearInterval(ask);
          window.tarvik.invoke('dbg_log', { msg: '[probe] ' + JSON.stringify(latest) });
        });
      }, 300);
    }`);
    // The inner frames' scripts as a game window gets them: the globals, then the scraper.
    writeFileSync(framesScript, `window.__ISOLATE_SCRAPER=true; window.__commentaryFramesOnly=true; `
      + `window.__commentaryGameId=${GAME}; window.__commentarySlotId=0; \n`
      + readFileSync(path.join(scriptsDir, 'commentary-scrape.js'), 'utf8'));
    child = spawnProgram(probe, [`http://127.0.0.1:${top.address().port}/`, topScript, framesScript, '150', String(GAME)], {
      env: programHomeEnv(dir),
    });
    let stderr = '';
    child.stderr.on('data', (d) => { stderr += d; });

    const line = await waitFor('the frame\'s delivery in the game\'s store',
      () => stderr.split('\n').find((l) => l.startsWith('[probe] ')), { timeoutMs: 90000 });
    const latest = JSON.parse(line.slice('[probe] '.length));
    assert.equal(latest.gameId, GAME);
    assert.deepEqual(latest.teams, ['Frame Home', 'Frame Away']);
    assert.equal(latest.score, '1 - 0');
    assert.deepEqual(latest.commentaries.map((r) => r.comment), ['Goal for Frame Home', 'Kick-off']);

    // A report made well after the frame had delivered (the scraper delivers every 1.5 s, the
    // spy reports every 500 ms), from a frame that its origin's service worker controls.
    const deliveredAt = seen.reports.length ? seen.reports[seen.reports.length - 1].seq : 0;
    const report = await waitFor('a later report of the page\'s spies with the service worker in control', () => {
      const last = seen.reports[seen.reports.length - 1];
      return last && last.seq >= deliveredAt + 8 && last.afterSw && last;
    }, { timeoutMs: 60000 });
    assert.equal(report.sw, 'controls', 'the service worker controls the frame');
    assert.ok(seen.swSaw.some((s) => s.url.endsWith('/after-sw')), 'the service worker sees the frame\'s requests');
    assert.ok(report.observed.some((name) => name.endsWith('/after-sw')), 'the observer sees the frame\'s requests');

    const mentions = (text) => /commentary|17889|Frame Home|Goal for/.test(text);
    assert.deepEqual(report.observed.filter(mentions), [], 'the PerformanceObserver saw no delivery');
    assert.deepEqual(report.entries.filter(mentions), [], 'the resource entries hold no delivery');
    assert.deepEqual(seen.swSaw.filter((s) => mentions(s.url) || mentions(s.body)), [], 'the service worker saw no delivery');
    assert.deepEqual(seen.requests.filter(mentions), [], 'no request carried a delivery');
    assert.equal(report.handler, 'undefined', 'the page world has no handle on the frames\' handler');
    assert.equal(report.globals, 'undefined,undefined', 'the page world sees none of the scraper\'s globals');
    assert.equal(report.domMentions, false, 'the DOM carries nothing of the scraper');
  } finally {
    await endProgram(child);
    top.close();
    frame.close();
    removeProgramFolder(dir);
  }
});
