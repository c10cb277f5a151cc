// The real-window tests' own tools, without a display: what `waitFor` takes as done, that it ends at
// its deadline also while a check hangs, that a command call fails when the program ends or does
// not answer, that a close request needs a window id, and how a window search (against a stand-in
// xdotool) takes a window that went away meanwhile.
// Usage: node --test harness.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { closeRequest, waitFor, windowsTitled } from './desktop_tools.mjs';
import { CommandInlet } from './demo_session.mjs';

// Puts a stand-in `xdotool` first on PATH for the test: its searches answer, one after the other,
// the given [exit code, standard output, standard error], the last one from then on; every window
// is named `name`.
function standInXdotool(t, name, searches) {
  const dir = mkdtempSync(path.join(tmpdir(), 'xdotool-'));
  const answers = searches.map(([code, out, err], i) => `  ${i + 1}) printf '%s' '${out}'; printf '%s' '${err}' >&2; exit ${code};;`);
  writeFileSync(path.join(dir, 'xdotool'), [
    '#!/bin/sh',
    `if [ "$1" = getwindowname ]; then echo '${name}'; exit 0; fi`,
    `n=$(( $(cat "${dir}/count" 2>/dev/null || echo 0) + 1 )); echo $n > "${dir}/count"`,
    `[ $n -gt ${searches.length} ] && n=${searches.length}`,
    'case $n in',
    ...answers,
    'esac',
    '',
  ].join('\n'));
  chmodSync(path.join(dir, 'xdotool'), 0o755);
  const oldPath = process.env.PATH;
  process.env.PATH = `${dir}:${oldPath}`;
  t.after(() => {
    process.env.PATH = oldPath;
    rmSync(dir, { recursive: true, force: true });
  });
}

// A check that answers the given values one after the other, the last one from then on.
function answering(...values) {
  let i = 0;
  return () => values[Math.min(i++, values.length - 1)];
}

test('waitFor waits through every "not yet" answer and answers the first other value', async () => {
  const geometry = { x: 0, y: 0, width: 300, height: 162 };
  const cases = [
    ['null, as a check "g.height > 150 ? g : null" answers', [null, geometry], geometry],
    ['undefined and false', [undefined, false, 'done'], 'done'],
    ['zero, NaN and the empty text', [0, Number.NaN, '', 7], 7],
    ['true', [true], true],
  ];
  for (const [name, values, expected] of cases) {
    assert.deepEqual(await waitFor(name, answering(...values), { intervalMs: 1 }), expected, name);
  }
});

test('waitFor treats a failing check as "not yet" and names its last error', async () => {
  let calls = 0;
  const value = await waitFor('a check that fails twice', () => {
    if (++calls < 3) throw new Error('not there');
    return 'there';
  }, { intervalMs: 1 });
  assert.equal(value, 'there');
  await assert.rejects(waitFor('a window', () => { throw new Error('no such window'); }, { timeoutMs: 50, intervalMs: 1 }),
    /timed out after 0 s waiting for a window \(last error: no such window\)/);
});

test('waitFor ends at its deadline while a check is still running', async () => {
  const never = () => new Promise(() => {});
  await assert.rejects(waitFor('an answer that never comes', never, { timeoutMs: 100 }),
    /waiting for an answer that never comes \(its check was still running\)/);
  await assert.rejects(waitFor('a window that never grows', answering(null), { timeoutMs: 100, intervalMs: 10 }),
    /timed out after 0 s waiting for a window that never grows$/);
});

// A stand-in program on the other end of the inlet: node running `script` with the inlet's pipes,
// ended when the test ends.
function program(t, script) {
  const child = spawn(process.execPath, ['-e', script], { stdio: ['pipe', 'pipe', 'pipe'] });
  t.after(() => child.kill('SIGKILL'));
  return child;
}

test('a command call fails when the program ends or leaves it unanswered, naming the command', async (t) => {
  const answering = program(t, `
    require('readline').createInterface({ input: process.stdin }).on('line', (line) => {
      const { id, command } = JSON.parse(line);
      if (command === 'echo') console.log(JSON.stringify({ id, ok: true, value: 'echoed' }));
      if (command === 'fail') console.log(JSON.stringify({ id, ok: false, error: 'Not allowed from this window.' }));
      if (command === 'quit') process.exit(3);
    });`);
  const inlet = new CommandInlet(answering);
  assert.equal(await inlet.call('main', 'echo'), 'echoed');
  await assert.rejects(inlet.call('main', 'fail'), /^Error: Not allowed from this window\.$/);
  await assert.rejects(inlet.call('main', 'quit'), /the command quit \(as 'main'\): the program ended \(exit code 3\) without answering/);
  await assert.rejects(inlet.call('main', 'echo'), /the command echo \(as 'main'\): the program has ended \(exit code 3\)/);

  const silent = program(t, 'process.stdin.resume();');
  await assert.rejects(new CommandInlet(silent, { timeoutMs: 200 }).call('main', 'get_session'),
    /the command get_session \(as 'main'\) was not answered within 0.2 s/);

  const killed = program(t, 'process.stdin.resume();');
  const unanswered = new CommandInlet(killed).open('commentary-1', '/commentary-overlay.html');
  killed.kill('SIGKILL');
  await assert.rejects(unanswered, /opening \/commentary-overlay\.html as 'commentary-1': the program ended \(signal SIGKILL\)/);
});

test('a close request is sent only to a window id', async () => {
  for (const id of [undefined, null, '', '0', 0, 'Tarvik Skelmar', '0x']) {
    await assert.rejects(closeRequest('/nonexistent/x11_close_request', id), /no window to close: .* is not a window id/, String(id));
  }
  // A well-formed id reaches the tool (which does not exist here).
  await assert.rejects(closeRequest('/nonexistent/x11_close_request', '0x1a00007'), /ENOENT/);
});

test('a window search that met a window going away is made again; one that found nothing answers none', async (t) => {
  const xError = 'X Error of failed request:  BadWindow (invalid Window parameter)';
  const cases = [
    ['nothing matches', [[1, '', '']], []],
    ['a window went away during the search, twice', [[1, '', xError], [1, '', xError], [0, '4194311\n', '']], ['4194311']],
    ['found at once', [[0, '4194311\n6291463\n', '']], ['4194311', '6291463']],
  ];
  for (const [name, searches, expected] of cases) {
    await t.test(name, async (t2) => {
      standInXdotool(t2, 'Match stats', searches);
      assert.deepEqual(await windowsTitled('Match stats'), expected);
    });
  }
  await t.test('a window going away at every search fails, naming the error', async (t2) => {
    standInXdotool(t2, 'Match stats', [[1, '', xError]]);
    await assert.rejects(windowsTitled('Match stats'), /BadWindow/);
  });
  await t.test('another failure of the tool is not taken for "none"', async (t2) => {
    standInXdotool(t2, 'Match stats', [[2, '', 'Cannot open display']]);
    await assert.rejects(windowsTitled('Match stats'), /open display/);
  });
});
