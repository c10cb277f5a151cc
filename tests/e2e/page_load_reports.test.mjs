// Real-window test: the page loads a window reports carry the address of the page that loaded. The
// probe's window, built on about:blank, is navigated while its about:blank load is under way; the
// webview then takes the navigation's address as its own before about:blank has committed. The
// game window's page-load watch counts a commit under the game page's address as the game page
// loaded, and would leave a window whose navigation was lost blank for good.
// Usage (on an Xvfb screen, tests/tools/with-display.sh): node page_load_reports.test.mjs <page_load_probe>
import assert from 'node:assert/strict';
import http from 'node:http';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { addDiagnosticSource, realWindowTest } from './diagnostics.mjs';
import { waitFor } from './desktop_tools.mjs';
import { endProgram, programHomeEnv, removeProgramFolder, spawnProgram } from './program_process.mjs';

const probe = process.argv[2];

// A server that holds each request for the page until the test answers it.
function startHoldingServer() {
  const held = [];
  const server = http.createServer((req, res) => { held.push(res); });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, held })));
}

realWindowTest('a page that loads while a navigation waits is reported under its own address', { timeout: 300000 }, async () => {
  const { server, held } = await startHoldingServer();
  const page = `http://127.0.0.1:${server.address().port}/game`;
  const dir = mkdtempSync(path.join(tmpdir(), 'tarvik-page-load-'));
  const child = spawnProgram(probe, [page], { env: programHomeEnv(dir) });
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (d) => { stdout += d; });
  child.stderr.on('data', (d) => { stderr += d; });
  const forget = addDiagnosticSource({
    describe: async () => `[e2e] page_load_probe (process ${child.pid}); its output:\n${stdout}${stderr}\n`,
    stop: () => child.kill('SIGKILL'),
  });
  const reports = () => stdout.split('\n').filter((line) => line.startsWith('load '));
  try {
    await waitFor('the request for the page', () => held.length === 1);
    await waitFor('two reports of page loads (about:blank started and finished)', () => reports().length >= 2);
    assert.deepEqual(reports(), ['load started about:blank', 'load finished about:blank']);

    held[0].writeHead(200, { 'Content-Type': 'text/html' });
    held[0].end('<!doctype html><title>game</title><p>game</p>');
    await waitFor('two more reports of page loads (the page started and finished)', () => reports().length >= 4);
    assert.deepEqual(reports().slice(2), [`load started ${page}`, `load finished ${page}`]);
  } finally {
    forget();
    server.closeAllConnections();
    server.close();
    await endProgram(child);
    removeProgramFolder(dir);
  }
});
