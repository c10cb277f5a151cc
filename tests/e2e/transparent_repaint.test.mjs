// Real-window test: a transparent window on a screen without a compositor (a bare Xvfb, or an X11
// desktop without a compositing manager) shows a changed row of text with only the new text's
// pixels, as the same page draws that text when it shows it from the start. Where transparent
// areas were not cleared between paints, the new text was drawn over the old one.
// Usage (on an Xvfb screen, tests/tools/with-display.sh): node transparent_repaint.test.mjs <bridge_probe>
import { test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { writeFileSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { grab, screenshot, waitFor } from './desktop_tools.mjs';
import { endProgram, removeProgramFolder, spawnProgram } from './program_process.mjs';

const probe = process.argv[2];
const OLD = 'Home 1.85 | Away 2.40';
const NEW = 'Draw 3.10 | Over 1.95';
const ROW = { x: 10, y: 10, width: 420, height: 60 };

// A page with one row of light text on a transparent background, the way the game-window card is
// drawn: `first` at load, then `then` (when given) once the test answers the page's request.
const page = (first, then) => `<!doctype html><html><head><style>
  html, body { margin: 0; background: transparent; }
  #row { position: fixed; left: 20px; top: 20px; font: 28px/40px monospace; color: #ffe066; white-space: pre; }
</style></head><body><div id="row"></div><script>
  const row = document.getElementById('row');
  row.textContent = ${JSON.stringify(first)};
  ${then ? `fetch('/go').then(() => { row.textContent = ${JSON.stringify(then)}; });` : ''}
</script></body></html>`;

async function withProbe(url, body) {
  const dir = mkdtempSync(path.join(tmpdir(), 'tarvik-repaint-'));
  const empty = path.join(dir, 'empty.js');
  writeFileSync(empty, '');
  const child = spawnProgram(probe, [url, empty, empty, '300'], {
    stdio: ['ignore', 'ignore', 'inherit'], env: { ...process.env, TARVIK_PROBE_TRANSPARENT: '1' },
  });
  try {
    return await body();
  } finally {
    await endProgram(child);
    removeProgramFolder(dir);
  }
}

// The pixels of the row's area as one comparable text, and how many of them are lit.
async function rowPixels() {
  const area = await grab(ROW);
  const values = [];
  let lit = 0;
  for (let y = 0; y < area.height; y++) {
    for (let x = 0; x < area.width; x++) {
      const [r, g, b] = area.at(x, y);
      values.push(r, g, b);
      if (r + g + b > 300) lit += 1;
    }
  }
  return { key: values.join(','), lit };
}

// The row once it is drawn and holds still over two grabs.
async function settledRow(what, accept = () => true) {
  let last = null;
  return waitFor(what, async () => {
    const now = await rowPixels();
    const settled = last !== null && now.lit > 0 && now.key === last.key && accept(now);
    last = now;
    return settled ? now : undefined;
  }, { timeoutMs: 60000, intervalMs: 300 });
}

test('a changed row of a transparent window holds only the new text', async () => {
  let release = null;
  const server = http.createServer((req, res) => {
    const pathname = new URL(req.url, 'http://x').pathname;
    if (pathname === '/go') {
      release = () => res.end('');
      res.writeHead(200, { 'Content-Type': 'text/plain', 'Cache-Control': 'no-store' });
      return;
    }
    res.writeHead(200, { 'Content-Type': 'text/html', 'Cache-Control': 'no-store' });
    res.end(pathname === '/new.html' ? page(NEW) : pathname === '/change.html' ? page(OLD, NEW) : '');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  try {
    // the page's own rendering of the new text, on a window that never showed another
    const reference = await withProbe(`${base}/new.html`, () => settledRow('the new text drawn from the start'));
    await withProbe(`${base}/change.html`, async () => {
      const old = await settledRow('the old text drawn');
      assert.notEqual(old.key, reference.key, 'the two texts differ on screen');
      await waitFor('the page waiting for its change', () => release !== null);
      release();
      // the row settles on something other than the old text: it must be the new text alone
      const after = await settledRow('the changed row drawn', (now) => now.key !== old.key);
      await screenshot('transparent-row-changed');
      assert.equal(after.lit, reference.lit, `lit pixels: ${after.lit} after the change, ${reference.lit} for the new text alone`);
      assert.ok(after.key === reference.key, 'the changed row differs from the new text drawn alone');
    });
  } finally {
    server.close();
  }
});
