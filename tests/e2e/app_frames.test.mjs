// Real-window test: an inner frame inserted into one of the program's own pages (a data: document
// and an outside page) must not reach the command bridge, while the page itself still does.
// Usage (on an Xvfb screen, tests/tools/with-display.sh): node app_frames.test.mjs <bridge_probe>
import { test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { endProgram, programHomeEnv, removeProgramFolder, spawnProgram } from './program_process.mjs';

const probe = process.argv[2];

// A frame's script that calls the bridge directly, the way the page API does.
const frameCall = (who) =>
  `<script>try { window.webkit.messageHandlers.tarvik.postMessage({ kind: 'command', name: 'dbg_log', ` +
  `args: { msg: '[probe] ${who} reached the bridge' } }); } catch (e) {}</script>`;

test('inner frames of an app page cannot call commands; the page can', async () => {
  let outsideLoaded = false;
  const server = http.createServer((req, res) => {
    outsideLoaded = true;
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end('<!doctype html>' + frameCall('an outside frame'));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const outside = `http://127.0.0.1:${server.address().port}/inner.html`;

  const dir = mkdtempSync(path.join(tmpdir(), 'tarvik-frames-'));
  const top = path.join(dir, 'top.js');
  const frames = path.join(dir, 'frames.js');
  // The program's top-frame script shares the page's document: it inserts the frames and a
  // script element that runs in the page's own world as a control.
  writeFileSync(top, `
    document.addEventListener('DOMContentLoaded', () => {
      const dataFrame = document.createElement('iframe');
      dataFrame.src = 'data:text/html,' + encodeURIComponent(${JSON.stringify('<!doctype html>' + frameCall('a data frame'))});
      const outsideFrame = document.createElement('iframe');
      outsideFrame.src = ${JSON.stringify(outside)};
      const object = document.createElement('object');
      object.data = 'data:text/html,' + encodeURIComponent(${JSON.stringify('<!doctype html>' + frameCall('an object'))});
      document.body.append(dataFrame, outsideFrame, object);
      const control = document.createElement('script');
      control.textContent = "setTimeout(() => window.tarvik.invoke('dbg_log', { msg: '[probe] the page reached the bridge' }), 1500);";
      document.body.append(control);
    });`);
  writeFileSync(frames, '');

  const child = spawnProgram(probe, ['tarvik://app/index.html', top, frames, '60'], {
    env: programHomeEnv(dir),
  });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  // The control call comes 1.5 s after the frames were inserted; frames that could load have had
  // that time to call. Give them two more seconds all the same.
  let stop;
  const poll = setInterval(() => {
    if (!stop && /\[probe\] the page reached the bridge/.test(stderr)) stop = setTimeout(() => child.kill('SIGTERM'), 2000);
  }, 100);
  const code = await new Promise((resolve) => child.on('exit', (c, signal) => resolve(signal === 'SIGTERM' ? 0 : c)));
  clearInterval(poll);
  server.close();
  await endProgram(child);
  removeProgramFolder(dir);

  assert.equal(code, 0, stderr);
  assert.match(stderr, /\[probe\] the page reached the bridge/, 'the page itself keeps its bridge');
  assert.doesNotMatch(stderr, /\[probe\] a data frame reached the bridge/);
  assert.doesNotMatch(stderr, /\[probe\] an outside frame reached the bridge/);
  assert.doesNotMatch(stderr, /\[probe\] an object reached the bridge/);
  assert.equal(outsideLoaded, false, 'the outside page was not even requested');
});
