// Real-window test: pages that wait are not taken for stuck. Game windows share a web process with
// a calm one on the demo's scoreboard page:
// - a page that opens a dialog (alert, confirm, prompt) or asks to print a moment after it loaded:
//   the program answers at once (dismissed, cancelled, nothing printed), with one diagnostic line
//   naming the window, and the page goes on; its beacon after the dialog reports what the dialog
//   returned;
// - every game window's web process stopped for longer than the watch lets a running process go
//   without answering, then let go on (a process that gets no CPU, as on a machine too busy to run
//   it): it spent nothing meanwhile and is not ended.
// No window is closed and no web process ended by the program; the calm window delivers after each.
// Runs on an Xvfb screen (tests/tools/with-display.sh) inside tests/tools/with-keyring.sh.
// Usage: node waiting_pages_demo.test.mjs <command_inlet_probe> <resource dir> <service base URL>
import assert from 'node:assert/strict';

import { realWindowTest } from './diagnostics.mjs';
import { screenshot, waitFor, waitForNoWindow, waitForWindow } from './desktop_tools.mjs';
import {
  latestDelivery, loggedRequests, waitForNewDelivery, openGameWindow, withSignedInProgram,
} from './demo_session.mjs';
import { webProcesses } from './program_process.mjs';
import { BUSY_BEACON_PATH } from '../../demo/lib/fixture.mjs';

const [probe, resourceDir, serviceBaseUrl] = process.argv.slice(2);
// How long each wait for a delivery, a line or a beacon may take: a page loading on two busy cores
// takes seconds, not a minute.
const WAIT_MS = 60000;
// How long the game windows' web processes are stopped: longer than any limit of the watch.
const STOPPED_MS = 20000;

// Each dialog, what the page's call returns once the program answered it, and the program's line.
const DIALOGS = [
  { kind: 'alert', answer: 'undefined', line: 'showed an alert: dismissed at once' },
  { kind: 'confirm', answer: 'false', line: 'asked to confirm: cancelled at once' },
  { kind: 'prompt', answer: 'null', line: 'asked for a text: cancelled at once' },
  { kind: 'print', answer: 'undefined', line: 'asked to print: nothing printed' },
];

const ENDED = /\[window\] .*(has not answered|had not answered|did not answer)/;

realWindowTest('a page that waits on a dialog or a stopped web process is not taken for stuck', { timeout: 900000 }, async () => {
  await withSignedInProgram({ probe, resourceDir, serviceBaseUrl }, async ({ demo, running, inlet, token, list }) => {
    const live = list.games.filter((g) => g.live && typeof g.g_id === 'string' && g.g_id.startsWith('/'));
    assert.ok(live.length >= DIALOGS.length + 1, 'enough live games on the demo');
    const [calm, ...others] = live;
    const mainProcesses = webProcesses(running.child.pid);
    const open = (game, query) => openGameWindow({ inlet, serviceBaseUrl, token, game, query });
    const latest = (game) => latestDelivery(inlet, game);
    const newDelivery = (what, game, seen) => waitForNewDelivery(what, inlet, game, seen, { timeoutMs: WAIT_MS });
    const beacons = (game) => loggedRequests(demo, BUSY_BEACON_PATH)
      .map((r) => new URLSearchParams(r.query)).filter((q) => q.get('id') === String(game.id));

    await open(calm, '');
    await waitFor(`game ${calm.id}'s first delivery`, async () => await latest(calm) !== 'null', { timeoutMs: WAIT_MS });

    for (const [i, d] of DIALOGS.entries()) {
      const game = others[i];
      const linesBefore = running.stderr().length;
      await open(game, `?busy=${d.kind}&busyafter=1500`);
      assert.deepEqual((await inlet.webProcessPeers(`game-${game.id}`)).sort(), [`game-${calm.id}`, `game-${game.id}`].sort(),
        `games ${calm.id} and ${game.id} share a web process (${d.kind})`);
      const [beacon] = await waitFor(`game ${game.id}'s beacon after its ${d.kind} returned`, () => {
        const seen = beacons(game);
        return seen.length > 0 ? seen : undefined;
      }, { timeoutMs: WAIT_MS, intervalMs: 50 });
      assert.equal(beacon.get('where'), d.kind);
      assert.equal(beacon.get('answer'), d.answer, `what the page's ${d.kind} returned`);
      const lines = running.stderr().slice(linesBefore).split('\n').filter((l) => l.startsWith(`[window] the page of 'game-${game.id}'`));
      assert.deepEqual(lines, [`[window] the page of 'game-${game.id}' ${d.line} (further dialogs of this page are answered without a word)`]);
      await newDelivery(`game ${calm.id}'s delivery after game ${game.id}'s ${d.kind}`, calm, await latest(calm));
      if (i === 0) await screenshot('waiting-pages-dialog-answered');
      assert.equal(await inlet.call('main', 'close_game_window', { gameId: game.id }), null);
      await waitForNoWindow(`Tarvik Skelmar - ${game.ht} vs ${game.at}`);
    }

    // The calm window's process and a second window's, both stopped.
    const second = others[DIALOGS.length] ?? others[0];
    await open(second, '');
    await waitFor(`game ${second.id}'s first delivery`, async () => await latest(second) !== 'null', { timeoutMs: WAIT_MS });
    const gameProcesses = webProcesses(running.child.pid).filter((pid) => !mainProcesses.includes(pid));
    assert.ok(gameProcesses.length >= 1, 'the game windows\' web processes');
    const seenBefore = await latest(calm);
    for (const pid of gameProcesses) process.kill(pid, 'SIGSTOP');
    const stoppedAt = Date.now();
    try {
      // The program keeps asking while they stand still; its rounds see no CPU time spent.
      await waitFor(`${STOPPED_MS / 1000} s with the game windows' web processes stopped`, () => Date.now() - stoppedAt >= STOPPED_MS,
        { timeoutMs: STOPPED_MS + WAIT_MS });
    } finally {
      for (const pid of gameProcesses) process.kill(pid, 'SIGCONT');
    }
    await newDelivery(`game ${calm.id}'s delivery after its process went on`, calm, seenBefore);
    await newDelivery(`game ${second.id}'s delivery after its process went on`, second, await latest(second));
    assert.deepEqual(webProcesses(running.child.pid).filter((pid) => gameProcesses.includes(pid)).sort(), [...gameProcesses].sort(),
      'the stopped processes go on');
    assert.deepEqual(running.stderr().split('\n').filter((l) => ENDED.test(l)), [], 'no web process ended by the watch');
    await waitForWindow(`Tarvik Skelmar - ${calm.ht} vs ${calm.at}`);
  });
});
