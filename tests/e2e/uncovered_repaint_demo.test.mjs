// Real-window test: on a screen without a compositor, each kind of the program's windows draws again
// the part of it that another window uncovers. Signed in against the demo service, with the main
// window (frameless), the overlay settings window (decorated), a game window and its commentary
// window (frameless, transparent, kept on top) apart on the screen and the demo's matches standing
// still, a plain window covers a part of each and moves away; the uncovered part must show what the page showed there before it was covered,
// not the window's bare background. Then the settings window, inactive and holding no copy of its
// page any more, is uncovered whole while the program's web processes are stopped (all but those of
// the game and commentary windows), and in part while they go on: it must show its whole page, not
// only the part uncovered last.
// Runs on an Xvfb screen (tests/tools/with-display.sh, under openbox too) inside tests/tools/with-keyring.sh.
// Usage: node uncovered_repaint_demo.test.mjs <command_inlet_probe> <x11_close_request> <resource dir>
//        <service base URL> <x11_cover_window>
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { once } from 'node:events';
import { readFileSync } from 'node:fs';
import { setTimeout as delay } from 'node:timers/promises';
import { promisify } from 'node:util';

import { colourCount, fittedGeometry, geometry, grab, movePointer, moveWindow, runTool, screenshot, waitFor,
  waitForStillScreen, waitForWindow } from './desktop_tools.mjs';
import { addWidestComment, control, openGameWithCommentaryWindow, settledCard, withSignedInProgram } from './demo_session.mjs';
import { webProcesses } from './program_process.mjs';

const [probe, closeTool, resourceDir, serviceBaseUrl, coverTool] = process.argv.slice(2);
const run = promisify(execFile);
const COVER = { width: 220, height: 160 };
// A live page changes a little while it is covered (odds, a clock); a part left unpainted differs
// almost everywhere.
const SAME_SHARE = 0.9;

// A plain window over `rect`; `moveAway()` moves it off the screen and resolves once it has gone.
async function coverWindow(rect) {
  const child = spawn(coverTool, [rect.x, rect.y, rect.width, rect.height].map(String), { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  const first = await lines.next();
  assert.ok(!first.done, 'the cover window showed');
  return {
    async moveAway() {
      child.stdin.write('move 4000 4000\n');
      assert.equal((await lines.next()).value, 'moved');
    },
    async close() {
      child.stdin.end();
      if (child.exitCode === null) await once(child, 'exit');
    },
  };
}

// Pixels of a grabbed area as [r, g, b] triples.
function pixels(area) {
  const all = [];
  for (let y = 0; y < area.height; y++) for (let x = 0; x < area.width; x++) all.push(area.at(x, y));
  return all;
}

// The share of `now`'s pixels that are within a small tolerance of `before`'s.
function sameShare(before, now) {
  let same = 0;
  before.forEach(([r, g, b], i) => {
    const [r2, g2, b2] = now[i];
    if (Math.abs(r - r2) <= 8 && Math.abs(g - g2) <= 8 && Math.abs(b - b2) <= 8) same += 1;
  });
  return same / before.length;
}

const isMagenta = ([r, g, b]) => r > 240 && g < 16 && b > 240;

// Covers `rect` with a plain window and moves it away again once it shows there.
async function coverAndUncover(rect) {
  const cover = await coverWindow(rect);
  try {
    await waitFor('the cover in its place', async () => pixels(await grab(rect)).every(isMagenta), { timeoutMs: 30000 });
    await cover.moveAway();
  } finally {
    await cover.close();
  }
}

const slug = (name) => name.replace(/\W+/g, '-');

// Waits until the page of the window `name` has drawn its content in `rect` (more than a
// background). When it does not, the failure says whether the window draws the page once all of it
// has been covered and uncovered (the page is there and a redraw was missed) or not even then.
async function waitForPageDrawn(name, win, rect) {
  const drawn = async () => (await colourCount(rect, 4)) >= 4;
  try {
    await waitFor(`the ${name}'s page drawn`, drawn);
  } catch (error) {
    await screenshot(`undrawn-${slug(name)}`);
    await coverAndUncover(win);
    const afterExpose = await waitFor(`the ${name}'s page drawn after it was uncovered`, drawn, { timeoutMs: 15000 })
      .then(() => 'it showed once the whole window was covered and uncovered', () => 'it did not show even once the whole window was covered and uncovered');
    await screenshot(`undrawn-${slug(name)}-uncovered`);
    throw new Error(`${error.message}; ${afterExpose}`);
  }
}

// Covers a part of the window `name` (at `win`), moves the cover away and waits until the uncovered
// part shows the page's own pixels again.
async function uncoverAndCompare(name, win, rect) {
  // The page has drawn its content there, and holds still.
  await waitForPageDrawn(name, win, rect);
  await waitForStillScreen(`the ${name} drawn`, rect);
  const before = pixels(await grab(rect));
  const cover = await coverWindow(rect);
  try {
    await waitFor(`the cover over the ${name}`, async () => pixels(await grab(rect)).every(isMagenta), { timeoutMs: 30000 });
    // The cover stays on the screen, as a dialog or another program's window does, until it holds
    // still there; only then it moves.
    await waitForStillScreen(`the cover held over the ${name}`, rect);
    await cover.moveAway();
    let share = 0;
    await waitFor(`the uncovered part of the ${name} drawn again`, async () => {
      share = sameShare(before, pixels(await grab(rect)));
      return share >= SAME_SHARE;
    }, { timeoutMs: 30000 }).catch(async (error) => {
      await screenshot(`uncovered-${slug(name)}`);
      throw new Error(`${error.message}: ${(share * 100).toFixed(1)}% of its pixels as before`);
    });
  } finally {
    await cover.close();
  }
}

// The part of a window that a cover hides: `top` pixels below its upper edge, `left` from its left.
const partOf = (win, left, top) => ({ x: win.x + left, y: win.y + top, ...COVER });

// WebKit drops its copy of the page of a window that is not the active one 10 s after the window's
// last draw.
const PAGE_COPY_DROPPED_MS = 11000;
// The number of the futex call, in which a thread waits for another (here: the program's draw
// waiting for its web process's answer).
const FUTEX_CALL = { x64: 202, arm64: 98 }[process.arch];

// Whether the main thread of process `pid` is waiting in a futex call.
function waitsOnFutex(pid) {
  return Number(readFileSync(`/proc/${pid}/syscall`, 'utf8').split(' ')[0]) === FUTEX_CALL;
}

// The settings window (`settingsId`) of the program `group`, inactive and with no copy of its page,
// is uncovered whole while the program's web processes other than `spared` are stopped: that draw
// waits for the page in vain and shows nothing of it. Then a small part of it is uncovered, and the
// web processes go on while that draw waits: the answer to the first draw comes in then, with the
// whole page.
async function partialDrawAfterSlowPage({ group, spared, mainId, settingsId }) {
  const win = await geometry(settingsId);
  const rect = partOf(win, 40, 120);
  const part = { x: win.x + 150, y: win.y + 500, width: 100, height: 60 };
  await runTool('xdotool', ['windowfocus', '--sync', mainId]);
  await movePointer(1900, 1070);
  let stopped = [];
  const goOn = () => {
    for (const pid of stopped) process.kill(pid, 'SIGCONT');
    stopped = [];
  };
  try {
    await delay(PAGE_COPY_DROPPED_MS);
    await waitFor('the settings window uncovered whole without its page while its web processes are stopped', async () => {
      stopped = webProcesses(group).filter((pid) => !spared.includes(pid));
      assert.ok(stopped.length > 0, 'the program has web processes');
      for (const pid of stopped) process.kill(pid, 'SIGSTOP');
      await coverAndUncover(win);
      await waitFor('the uncovered settings window drawn', async () => !pixels(await grab(win)).some(isMagenta), { timeoutMs: 30000 });
      await waitForStillScreen('the uncovered settings window held still', rect);
      if ((await colourCount(rect, 4)) < 4) return true;
      // WebKit still held the page and drew it: it is dropped once the window has not been drawn
      // for long enough.
      goOn();
      return false;
    }, { intervalMs: PAGE_COPY_DROPPED_MS, timeoutMs: 120000 });
    await coverAndUncover(part);
    // The web processes go on once the draw of the part waits for them. Should that wait pass
    // unseen (the test's own process held off the cores), they go on after it: the outcome is
    // checked all the same, and the page then comes outside a draw.
    const deadline = Date.now() + 10000;
    while (!waitsOnFutex(group) && Date.now() < deadline) await delay(1);
  } finally {
    goOn();
  }
  await waitFor('the whole page of the settings window drawn once its web processes answered',
    async () => (await colourCount(rect, 4)) >= 4, { timeoutMs: 30000 })
    .catch(async (error) => {
      await screenshot('undrawn-after-slow-page');
      throw error;
    });
}

test('the program\'s windows draw again what is uncovered', { timeout: 900000 }, async (t) => {
  await withSignedInProgram({ probe, resourceDir, serviceBaseUrl }, async ({ demo, running, inlet, token, list }) => {
    // The matches stand still, so that the pages show the same commentary and clocks throughout.
    await control(demo, 'speed', { speed: 0 });
    const mainId = await waitForWindow('Tarvik Skelmar');
    await moveWindow(mainId, 0, 0);
    const game = list.games.find((g) => g.live && typeof g.g_id === 'string' && g.g_id.startsWith('/'));
    assert.ok(game, 'the demo has a game in play');
    await addWidestComment(demo, game.id);
    const commentaryPlace = { x: 1560, y: 40, width: 340, height: 900 };
    const beforeGame = webProcesses(running.child.pid);
    const commentaryId = await openGameWithCommentaryWindow({ inlet, serviceBaseUrl, token, game,
      title: 'Tarvik Skelmar Commentary', place: commentaryPlace });
    const gameId = await waitForWindow(`Tarvik Skelmar - ${game.ht} vs ${game.at}`);
    await moveWindow(gameId, 1100, 40);
    // The web processes that came with the game and commentary windows, before the settings window's.
    const gameProcesses = webProcesses(running.child.pid).filter((pid) => !beforeGame.includes(pid));
    assert.ok(gameProcesses.length > 0, 'the game window has a web process of its own');
    assert.equal(await inlet.call('main', 'open_overlay_settings_window'), null);
    const settingsId = await waitForWindow('Game Windows Settings');
    await moveWindow(settingsId, 640, 100);
    await waitFor('the windows in their places', async () => (await geometry(settingsId)).x >= 640 &&
      (await geometry(gameId)).x >= 1100 && (await geometry(mainId)).x === 0);
    // The parts to cover are taken from windows that have their size: the card has widened the game
    // window, the commentary window's page has fitted its height.
    await settledCard(gameId);
    await fittedGeometry('the commentary window fitted to its content', commentaryId,
      ({ height }) => height < commentaryPlace.height);

    await t.test('every kind of window draws again what a moved window uncovers', async () => {
      const windows = [
        ['main window', mainId, 60, 200],
        ['overlay settings window', settingsId, 40, 120],
        ['game window', gameId, 40, 40],
        ['commentary window', commentaryId, 40, 340],
      ];
      // Every window is tried; the faults of all of them are reported together.
      const faults = [];
      for (const [name, id, left, top] of windows) {
        const win = await geometry(id);
        await uncoverAndCompare(name, win, partOf(win, left, top)).catch((error) => faults.push(error.message));
      }
      await screenshot('uncovered-windows');
      assert.deepEqual(faults, []);
    });

    await t.test('a window drawn in part after its page was slow to come shows the whole page', () =>
      partialDrawAfterSlowPage({ group: running.child.pid, spared: gameProcesses, mainId, settingsId }));

    await run(closeTool, [mainId]);
    assert.equal(await running.exited, 0, 'exit code after closing the main window');
  });
});
