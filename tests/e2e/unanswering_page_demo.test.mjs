// Real-window test: a game window whose page stops answering cannot freeze the game window that
// shares its web process. Two game windows share one web process: one on the demo's scoreboard page,
// one on the same page made to run an endless loop a few seconds after it loaded, in its top frame or
// in its cross-origin inner frame; just before the loop the page sends a beacon that the demo logs.
// The program ends the process that stops answering: the other window's page loads again in a web
// process of its own and delivers again; the looping page, alone in its new process, stops
// answering again and has its process ended, with a diagnostic line naming its game, and its window
// says so in place of the page; the other window goes on delivering. Closing a looping window frees the other. The
// program's commands answer throughout (each call has the inlet's time limit). How long the other
// window's deliveries stop is measured by bench/unanswering-page.mjs, not here.
// Runs on an Xvfb screen (tests/tools/with-display.sh) inside tests/tools/with-keyring.sh.
// Usage: node unanswering_page_demo.test.mjs <command_inlet_probe> <resource dir> <service base URL>
import assert from 'node:assert/strict';

import { realWindowTest } from './diagnostics.mjs';
import { geometry, grab, isColour, screenshot, waitFor, waitForNoWindow } from './desktop_tools.mjs';
import {
  latestDelivery, loggedRequests, waitForNewDelivery, openGameWindow, withSignedInProgram,
} from './demo_session.mjs';
import { BUSY_BEACON_PATH } from '../../demo/lib/fixture.mjs';

const [probe, resourceDir, serviceBaseUrl] = process.argv.slice(2);
// The looping page loops this long after it loaded: the test has seen by then that both windows
// share a process (whenever the loop starts, the test waits for its beacon).
const BUSY_AFTER_MS = 4000;
// How long each wait for a delivery, a line or the beacon may take: a page loading again in a new
// web process on two busy cores takes seconds, not a minute.
const WAIT_MS = 60000;
// The background of what a window shows in place of a page that was stopped.
const NOTICE_BACKGROUND = '#10203a';

const CASES = [
  { busy: 'top', end: 'by the program' },
  { busy: 'frame', end: 'by the program' },
  { busy: 'top', end: 'by closing its window' },
];

realWindowTest('a page that stops answering cannot freeze the game window that shares its web process', { timeout: 900000 }, async () => {
  await withSignedInProgram({ probe, resourceDir, serviceBaseUrl }, async ({ demo, running, inlet, token, list }) => {
    const live = list.games.filter((g) => g.live && typeof g.g_id === 'string' && g.g_id.startsWith('/'));
    assert.ok(live.length >= CASES.length * 2, 'enough live games on the demo');
    const open = (game, query) => openGameWindow({ inlet, serviceBaseUrl, token, game, query });
    const latest = (game) => latestDelivery(inlet, game);
    const newDelivery = (what, game, seen) => waitForNewDelivery(what, inlet, game, seen, { timeoutMs: WAIT_MS });
    const beacons = (game) => loggedRequests(demo, BUSY_BEACON_PATH).filter((r) => new URLSearchParams(r.query).get('id') === String(game.id));

    for (const [i, c] of CASES.entries()) {
      const [calm, busy] = live.slice(i * 2, i * 2 + 2);
      const what = `a page looping in its ${c.busy === 'top' ? 'top frame' : 'inner frame'}, ended ${c.end}`;
      await open(calm, '');
      await waitFor(`game ${calm.id}'s first delivery (${what})`, async () => await latest(calm) !== 'null', { timeoutMs: WAIT_MS });
      const linesBefore = running.stderr().length;
      const newLines = () => running.stderr().slice(linesBefore);
      const busyWindow = await open(busy, `?busy=${c.busy}&busyafter=${BUSY_AFTER_MS}`);
      // The two windows share one web process: the loop holds the calm window's page too.
      assert.deepEqual((await inlet.webProcessPeers(`game-${calm.id}`)).sort(), [`game-${calm.id}`, `game-${busy.id}`].sort(),
        `games ${calm.id} and ${busy.id} share a web process (${what})`);
      await waitFor(`the beacon of game ${busy.id}'s page as it starts looping (${what})`, () => beacons(busy).length >= 1,
        { timeoutMs: WAIT_MS, intervalMs: 20 });

      let freed;
      if (c.end === 'by closing its window') {
        assert.equal(await inlet.call('main', 'close_game_window', { gameId: busy.id }), null);
        freed = await waitFor(`the diagnostic line of the process's end at the close (${what})`, () => newLines().match(new RegExp(
          `\\[window\\] (game ${busy.id} closed while its web process had not answered for [\\d.]+ s, running [\\d.]+ s of it: ended; the pages of game ${calm.id} load again|` +
          `the web process that game ${busy.id} shared did not answer after its window closed: ended; the pages of game ${calm.id} load again)`)),
        { timeoutMs: WAIT_MS, intervalMs: 50 });
        await waitForNoWindow(`Tarvik Skelmar - ${busy.ht} vs ${busy.at}`);
      } else {
        freed = await waitFor(`the diagnostic line of the shared process's end naming games ${calm.id} and ${busy.id} (${what})`, () => newLines().match(
          new RegExp(`\\[window\\] the web process of game ${calm.id} and game ${busy.id} has not answered for [\\d.]+ s, held by its pages [\\d.]+ s of it, running [\\d.]+ s: ended; each page loads again`)),
        { timeoutMs: WAIT_MS, intervalMs: 50 });
      }
      console.log(`${freed[0]} (${what})`);
      // The calm window's page, loaded again in a process of its own, delivers again.
      await newDelivery(`a new delivery of game ${calm.id} after the shared process ended (${what})`, calm, await latest(calm));
      if (c.end === 'by the program') {
        await waitFor(`the diagnostic line naming game ${busy.id} alone (${what})`, () => newLines().match(
          new RegExp(`\\[window\\] the page of game ${busy.id} has not answered for [\\d.]+ s, running [\\d.]+ s of it: its web process was ended and its window says so`)),
        { timeoutMs: WAIT_MS });
        await waitFor(`the beacon of game ${busy.id}'s page looping again alone (${what})`, () => beacons(busy).length === 2,
          { timeoutMs: WAIT_MS });
        // The window stays, with the notice on its opaque background in place of the page.
        const stopped = await geometry(busyWindow);
        await waitFor(`game ${busy.id}'s window showing the notice (${what})`, async () => {
          const area = await grab({ x: stopped.x + 4, y: stopped.y + 4, width: 8, height: 8 });
          return isColour(area.at(0, 0), NOTICE_BACKGROUND);
        }, { timeoutMs: WAIT_MS });
        if (i === 0) await screenshot('unanswering-page-stopped-notice');
        assert.equal(await inlet.call('main', 'close_game_window', { gameId: busy.id }), null);
        await waitForNoWindow(`Tarvik Skelmar - ${busy.ht} vs ${busy.at}`);
      }
      // The calm window goes on delivering after the busy page is gone.
      await newDelivery(`game ${calm.id}'s delivery after the busy page is gone (${what})`, calm, await latest(calm));
      if (i === 0) await screenshot('unanswering-page-ended');
      assert.deepEqual(newLines().match(/\[window\] the page of game \d+/g) ?? [],
        c.end === 'by the program' ? [`[window] the page of game ${busy.id}`] : [], `only the busy page is named (${what})`);
      assert.equal(await inlet.call('main', 'close_game_window', { gameId: calm.id }), null);
      await waitForNoWindow(`Tarvik Skelmar - ${calm.ht} vs ${calm.at}`);
    }
  });
});
