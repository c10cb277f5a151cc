// Real-window test: game windows share web processes, eight to a process, so nine game windows run
// in two web processes beside the main window's. When a shared process crashes, each of its
// windows loads its page again (its scraper delivers again, with the match clock moved on), and the
// window in the other process goes on undisturbed. The program ends no web process meanwhile: pages
// that start or load again on a busy machine are slow, not stuck.
// Given a fault injector (tests/e2e/proc_task_read_faults.c), the program runs with it: every third
// read of a thread's record under /proc fails with ESRCH, as the kernel answers one whose thread
// ended after the open. The program reads those records of each game window's web process four times
// a second, most of all as a process crashes and its pages load again; it takes a failed read for no
// reading and goes on.
// Runs on an Xvfb screen (tests/tools/with-display.sh) inside tests/tools/with-keyring.sh.
// Usage: node game_window_processes.test.mjs <command_inlet_probe> <resource dir> <service base URL>
//        [<fault injector>]
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { realWindowTest } from './diagnostics.mjs';
import { screenshot, waitFor, waitForWindow } from './desktop_tools.mjs';
import { withSignedInProgram } from './demo_session.mjs';
import { webProcesses } from './program_process.mjs';

const [probe, resourceDir, serviceBaseUrl, faultInjector] = process.argv.slice(2);
const WINDOWS = 9;
const FIRST_GAME_ID = 900000;

// The match clock of each game's latest commentary delivery.
async function deliveredClocks(inlet) {
  const clocks = [];
  for (let i = 0; i < WINDOWS; i++) {
    const latest = await inlet.call('main', 'get_latest_commentary', { gameId: FIRST_GAME_ID + i });
    clocks.push(latest && typeof latest.clock === 'string' ? latest.clock : '');
  }
  return clocks;
}

// The injector's count of the reads it made fail (0 before its first).
function faultsInjected(countFile) {
  try {
    return Number(readFileSync(countFile, 'utf8').trim() || 0);
  } catch {
    return 0;
  }
}

realWindowTest('nine game windows run in two web processes; a crashed one\'s windows load their pages again', { timeout: 900000 }, async () => {
  const folder = mkdtempSync(path.join(os.tmpdir(), 'tarvik-processes-'));
  const countFile = path.join(folder, 'faults');
  const env = faultInjector ? { LD_PRELOAD: faultInjector, PROC_TASK_READ_FAULTS_COUNT: countFile } : {};
  try {
    await nineWindows(env, () => (faultInjector ? faultsInjected(countFile) : null));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

// `faults()` answers how many reads the injector made fail so far (null without one).
async function nineWindows(env, faults) {
  await withSignedInProgram({ probe, resourceDir, serviceBaseUrl, env }, async ({ running, inlet, token, list }) => {
    const game = list.games.find((g) => g.live && typeof g.g_id === 'string' && g.g_id.startsWith('/'));
    // The main window's (and the closing sign-in window's) web processes.
    const mainProcesses = webProcesses(running.child.pid);

    for (let i = 0; i < WINDOWS; i++) {
      await inlet.call('main', 'open_game', {
        serverBaseUrl: serviceBaseUrl, token, gameUrl: game.g_id, gameId: FIRST_GAME_ID + i, ht: `Home ${i + 1}`, at: 'Away',
        piId: game.pi_id,
      });
    }
    await waitForWindow(`Tarvik Skelmar - Home ${WINDOWS} vs Away`);
    await waitFor('every game window\'s first delivery', async () => (await deliveredClocks(inlet)).every((c) => c !== ''));
    // The web processes that hold the game windows' pages, as each process told its windows: the first
    // eight windows share one, the ninth has another. A window that the program navigated again (its
    // page still blank, or not loaded, a while after its navigation, as on a machine busy on every
    // core) may have been moved by the engine to a process of its own: it is left out of that count.
    // (A list of the program's web processes may also hold one that a page is leaving or that the
    // engine keeps ready, on a busy machine for a while: the windows' own reports tell which hold them.)
    // (A window's process is unknown for a moment when a read of its records fails: each is waited for.)
    const holders = [];
    for (let i = 0; i < WINDOWS; i++) {
      const label = `game-${FIRST_GAME_ID + i}`;
      holders.push(await waitFor(`the web process of ${label}`, () => inlet.webProcessOf(label)));
    }
    const navigatedAgain = new Set([...running.stderr().matchAll(/\[games\] the (?:window|page) of game (\d+) (?:was still blank|did not load)/g)]
      .map((m) => Number(m[1]) - FIRST_GAME_ID));
    const windowsOf = (pid) => holders.filter((holder) => holder === pid).length;
    // The process that holds the most windows, found by the pages it holds, ends as a crash would end it.
    const shared = holders.reduce((most, pid) => (windowsOf(pid) > windowsOf(most) ? pid : most));
    const alone = holders[WINDOWS - 1];
    assert.ok(holders.every((pid, i) => i === WINDOWS - 1 || navigatedAgain.has(i) || pid === shared) && alone !== shared,
      `the first eight game windows share a web process, the ninth has another: ${holders} (navigated again: ${[...navigatedAgain]})`);
    const listed = webProcesses(running.child.pid);
    assert.ok(holders.every((pid) => listed.includes(pid) && !mainProcesses.includes(pid)),
      `the game windows' web processes ${holders} run beside the main window's ${mainProcesses}`);
    const crashed = windowsOf(shared);
    const faultsBeforeCrash = faults();
    if (faultsBeforeCrash !== null) assert.ok(faultsBeforeCrash > 0, 'the injector made reads of the game windows\' records fail');
    process.kill(shared, 'SIGKILL');
    await waitFor(`the crash reported for the ${crashed} windows of the shared process`, () =>
      (running.stderr().match(/\[window\] the web process of 'game-\d+' crashed; loading its page again/g) || []).length === crashed);
    // The crashed pages deliver nothing more: a later delivery comes from a page loaded again.
    const before = await deliveredClocks(inlet);
    await waitFor('a delivery of every game after the crash', async () => {
      const now = await deliveredClocks(inlet);
      return now.every((clock, i) => clock !== '' && clock !== before[i]);
    });
    await screenshot('game-windows-after-crash');
    const after = webProcesses(running.child.pid);
    assert.ok(holders.every((pid) => pid === shared || after.includes(pid)), 'the other windows\' processes go on');
    assert.ok(!after.includes(shared));
    assert.ok(after.length > 2, `new web processes for the reloaded windows: ${after}`);
    const longest = await inlet.watchLongest();
    console.log(`the most a game web process was held before it answered: ${longest.loaded.held_ms.toFixed(0)} ms with no page loading, ` +
      `${longest.loading.held_ms.toFixed(0)} ms with one loading (it ran ${longest.loaded.ran_ms.toFixed(0)} and ${longest.loading.ran_ms.toFixed(0)} ms)`);
    // Pages that start or load again, however busy the machine, are not taken for stuck.
    assert.deepEqual(running.stderr().split('\n').filter((l) => /\[window\] .*(has not answered|did not answer)/.test(l)), [],
      'no web process ended by the program');
    const faultsAfter = faults();
    if (faultsAfter !== null) {
      assert.ok(faultsAfter > faultsBeforeCrash, `reads failed through the crash and the loads: ${faultsBeforeCrash}, then ${faultsAfter}`);
      console.log(`the injector made ${faultsAfter} reads of the web processes' thread records fail`);
    }
    assert.equal(running.child.exitCode, null, 'the program still runs');
    assert.equal(running.child.signalCode, null, 'the program still runs');
  });
}
