// Real-window test: the calls a page makes through the command bridge and the answers it gets, in
// every form a message can take: through the page API (answered at once, from a worker thread, as
// an argument error or an unknown name whose text needs escaping), and posted to the handler
// directly as text, as an object, with fields of the wrong type and as text that is no JSON; and an
// event the page emits and listens to, whose payload comes back whole. A malformed message is
// answered as an unknown command and leaves the program running.
// Usage (on an Xvfb screen, tests/tools/with-display.sh): node bridge_messages.test.mjs <bridge_probe>
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { endProgram, programHomeEnv, removeProgramFolder, spawnProgram } from './program_process.mjs';

const probe = process.argv[2];

// Each case: what the page runs (`api` is window.tarvik, `post` posts to the handler directly and
// reads the answer envelope) and what it must settle with.
const awkwardName = 'nope "ü" \\ \u2028 x';
const awkwardPayload = { text: 'say "hi" \\ \' ü € 😀 \u2028 \u2029 </script>\n\t', list: [1, 2.5, -0.125, null, true, {}], empty: '' };
const cases = [
  { name: 'a synchronous command answers', run: "api.invoke('dbg_log', { msg: '[probe] hello' })", resolves: null },
  { name: 'a built-in operation answers', run: "api.window.scaleFactor()", resolves: 1 },
  { name: 'an unknown name comes back exactly in the error text', run: `api.invoke(${JSON.stringify(awkwardName)})`,
    rejects: `Command ${awkwardName} not found` },
  { name: 'an argument of the wrong type', run: "api.invoke('dbg_log', { msg: 5 })",
    rejectsLike: /^invalid args `msg` for command `dbg_log`: / },
  { name: 'a command answered from a worker thread',
    run: "api.invoke('set_overlay_window_size', { label: 'probe', width: 300, height: 200 })", resolves: null },
  { name: 'an argument error answered from a worker thread',
    run: "api.invoke('set_overlay_window_size', { label: 5, width: 300, height: 200 })",
    rejectsLike: /^invalid args `label` for command `set_overlay_window_size`: / },
  { name: 'a message posted as text', run: "post(JSON.stringify({ kind: 'command', name: 'dbg_log', args: { msg: '[probe] text' } }))",
    resolves: { ok: true, value: null } },
  { name: 'a message posted as an object', run: "post({ kind: 'command', name: 'dbg_log', args: { msg: '[probe] object' } })",
    resolves: { ok: true, value: null } },
  { name: 'a message whose fields have the wrong types', run: "post({ kind: 5, name: 7, args: 'x' })",
    resolves: { ok: false, error: 'Command  not found' } },
  { name: 'text that is no JSON', run: "post('{not json')", resolves: { ok: false, error: 'Command  not found' } },
  { name: 'an event comes back to its listener with its payload intact',
    run: `new Promise((resolve) => api.event.listen('probe-echo', (e) => resolve(e.payload))
      .then(() => api.event.emit('probe-echo', ${JSON.stringify(awkwardPayload)})))`,
    resolves: awkwardPayload },
];

test('bridge calls in every message form are answered as the page expects', async () => {
  const dir = mkdtempSync(path.join(tmpdir(), 'tarvik-messages-'));
  const top = path.join(dir, 'top.js');
  const frames = path.join(dir, 'frames.js');
  // The program's top-frame script inserts the cases into the page's own world, where the page API
  // of the program's own pages lives, and reports every outcome in one line.
  const pageScript = `
    (async () => {
      const api = window.tarvik;
      const channel = window.webkit.messageHandlers.tarvik;
      const post = (message) => channel.postMessage(message).then(JSON.parse);
      const outcomes = [];
      for (const run of [${cases.map((c) => `() => ${c.run}`).join(', ')}]) {
        try {
          outcomes.push({ resolved: await run() });
        } catch (error) {
          outcomes.push({ rejected: typeof error === 'string' ? error : 'not a text: ' + String(error) });
        }
      }
      api.invoke('dbg_log', { msg: '[probe] outcomes ' + JSON.stringify(outcomes) });
    })();`;
  writeFileSync(top, `
    document.addEventListener('DOMContentLoaded', () => {
      const script = document.createElement('script');
      script.textContent = ${JSON.stringify(pageScript)};
      document.body.append(script);
    });`);
  writeFileSync(frames, '');

  const child = spawnProgram(probe, ['tarvik://app/stats-loading.html', top, frames, '60'], {
    env: programHomeEnv(dir),
  });
  let stderr = '';
  child.stderr.on('data', (d) => {
    stderr += d;
    if (/\[probe\] outcomes [^\n]*\n/.test(stderr)) child.kill('SIGTERM');
  });
  const code = await new Promise((resolve) => child.on('exit', (c, signal) => resolve(signal === 'SIGTERM' ? 0 : c)));
  await endProgram(child);
  removeProgramFolder(dir);

  assert.equal(code, 0, stderr);
  const line = stderr.match(/\[probe\] outcomes ([^\n]*)\n/);
  assert.ok(line, `the page reported its outcomes: ${stderr}`);
  const outcomes = JSON.parse(line[1]);
  assert.equal(outcomes.length, cases.length);
  cases.forEach((c, i) => {
    const got = outcomes[i];
    if ('resolves' in c) assert.deepEqual(got, { resolved: c.resolves }, c.name);
    else if ('rejects' in c) assert.deepEqual(got, { rejected: c.rejects }, c.name);
    else assert.match(got.rejected ?? `resolved ${JSON.stringify(got.resolved)}`, c.rejectsLike, c.name);
  });
  assert.match(stderr, /\[probe\] text\n/);
  assert.match(stderr, /\[probe\] object\n/);
});
