// Real-window test: an outside page in a program window cannot reach the command bridge from its
// own scripts or from any inner frame, while the program's own injected script can, and the command
// gate refuses that script's call of a guarded command, naming the page's origin.
// Usage (on an Xvfb screen, tests/tools/with-display.sh): node bridge_isolation.test.mjs <bridge_probe>
import { test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { endProgram, programHomeEnv, removeProgramFolder, spawnProgram } from './program_process.mjs';

const probe = process.argv[2];

// Reports from pages arrive as GET /report?who=...&bridge=...
function startServer() {
  const reports = [];
  const pages = {
    '/page.html': `<!doctype html><title>outside</title>
      <iframe src="/inner.html"></iframe>
      <iframe src="http://localhost:PORT2/inner.html"></iframe>
      <script>
        const seen = [typeof window.tarvik, typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tarvik)];
        fetch('/report?who=page&bridge=' + seen.join(','));
      </script>`,
    '/inner.html': `<!doctype html><script>
        const seen = [typeof window.tarvik, typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tarvik),
                      typeof (window.parent && (() => { try { return window.parent.tarvik; } catch (e) { return undefined; } })())];
        fetch('/report?who=inner-' + location.port + '&bridge=' + seen.join(','), { mode: 'no-cors' });
      </script>`,
  };
  const handler = (req, res) => {
    const url = new URL(req.url, 'http://x');
    if (url.pathname === '/report') {
      reports.push(Object.fromEntries(url.searchParams));
      res.writeHead(204, { 'Access-Control-Allow-Origin': '*' });
      return res.end();
    }
    const body = pages[url.pathname];
    if (!body) { res.writeHead(404); return res.end(); }
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end(body.replace('PORT2', String(second.address().port)));
  };
  const first = http.createServer(handler);
  const second = http.createServer(handler);
  return new Promise((resolve) => first.listen(0, '127.0.0.1', () => second.listen(0, '127.0.0.1', () =>
    resolve({ first, second, reports }))));
}

test('outside pages and their frames cannot reach the bridge; the gate refuses the injected script', async () => {
  const { first, second, reports } = await startServer();
  const dir = mkdtempSync(path.join(tmpdir(), 'tarvik-bridge-'));
  const top = path.join(dir, 'top.js');
  const frames = path.join(dir, 'frames.js');
  writeFileSync(top, `
    (function () {
      if (window.top !== window) return;
      const api = window.tarvik;
      if (!api) { fetch('/report?who=injected&bridge=missing'); return; }
      api.invoke('open_url', { url: 'https://example.com/' }).then(
        () => api.invoke('dbg_log', { msg: '[probe] open_url was admitted' }),
        (error) => api.invoke('dbg_log', { msg: '[probe] open_url answered: ' + error }));
    })();`);
  writeFileSync(frames, `
    (function () {
      const reach = typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tarvik);
      const where = window.top === window ? 'top' : 'frame-' + location.port;
      fetch('http://127.0.0.1:${first.address().port}/report?who=frames-world-' + where + '&bridge=' + typeof window.tarvik + ',' + reach,
            { mode: 'no-cors' }).catch(() => {});
    })();`);

  // The probe runs until every report has arrived (or its own 60 s limit under a loaded machine).
  const child = spawnProgram(probe, [`http://127.0.0.1:${first.address().port}/page.html`, top, frames, '60'], {
    env: programHomeEnv(dir),
  });
  let stderr = '';
  const complete = () =>
    /open_url answered|open_url was admitted/.test(stderr) && reports.some((r) => r.who === 'page') &&
    reports.filter((r) => r.who.startsWith('inner-')).length >= 2 &&
    reports.filter((r) => r.who.startsWith('frames-world-')).length >= 3;
  const poll = setInterval(() => { if (complete()) child.kill('SIGTERM'); }, 100);
  child.stderr.on('data', (d) => { stderr += d; });
  const code = await new Promise((resolve) => child.on('exit', (c, signal) => resolve(signal === 'SIGTERM' ? 0 : c)));
  clearInterval(poll);
  first.close();
  second.close();
  await endProgram(child);
  removeProgramFolder(dir);

  assert.equal(code, 0, stderr);
  assert.match(stderr, new RegExp(`\\[guard\\] open_url refused for webview 'probe' at http://127\\.0\\.0\\.1:\\d+\\n`));
  assert.doesNotMatch(stderr, /\[guard\] open_url refused for webview 'probe' at http:\/\/127\.0\.0\.1:\d+\/page/);
  assert.match(stderr, /\[probe\] open_url answered: Not allowed from this window\./);
  assert.doesNotMatch(stderr, /open_url was admitted/);

  const byWho = Object.fromEntries(reports.map((r) => [r.who, r.bridge]));
  assert.equal(byWho.page, 'undefined,undefined', 'the page\'s own script must not see the bridge');
  const inner = Object.entries(byWho).filter(([who]) => who.startsWith('inner-'));
  assert.equal(inner.length, 2, `both inner frames report: ${JSON.stringify(byWho)}`);
  for (const [who, seen] of inner) assert.equal(seen, 'undefined,undefined,undefined', `${who} must not reach the bridge`);
  const framesWorld = Object.entries(byWho).filter(([who]) => who.startsWith('frames-world-'));
  assert.ok(framesWorld.length >= 2, `the all-frames script ran in the frames: ${JSON.stringify(byWho)}`);
  for (const [who, seen] of framesWorld) assert.equal(seen, 'undefined,undefined', `${who} has no bridge`);
  assert.equal(byWho.injected, undefined, 'the injected top-frame script found the bridge');
});
