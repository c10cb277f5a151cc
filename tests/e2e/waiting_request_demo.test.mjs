// Real-window test: a page that waits without end on what it asked for cannot freeze the game window
// that shares its web process. Two game windows share one web process: one on the demo's scoreboard
// page, one on the same page that, a few seconds after it loaded, sends synchronous requests, one
// after another, to a server that never answers them, in its top frame or in its cross-origin inner
// frame (its own server in each case); just before, it sends a beacon that the demo logs. Such a page
// runs nothing while it waits, yet holds the process's main thread: the program ends the process,
// and the other window's page loads again in a web process of its own and delivers again. The
// waiting page, loaded again alone in its process, waits again and holds up no other page: it is
// left to wait. How long the other window's deliveries stop is measured by
// bench/unanswering-page.mjs, not here.
// Runs on an Xvfb screen (tests/tools/with-display.sh) inside tests/tools/with-keyring.sh.
// Usage: node waiting_request_demo.test.mjs <command_inlet_probe> <resource dir> <service base URL>
import assert from 'node:assert/strict';

import { realWindowTest } from './diagnostics.mjs';
import { screenshot, waitFor, waitForNoWindow } from './desktop_tools.mjs';
import {
  latestDelivery, loggedRequests, waitForNewDelivery, openGameWindow, withSignedInProgram,
} from './demo_session.mjs';
import { BUSY_BEACON_PATH, UNANSWERED_PATH } from '../../demo/lib/fixture.mjs';

const [probe, resourceDir, serviceBaseUrl] = process.argv.slice(2);
// The waiting page starts its requests this long after it loaded, once its page has loaded (the watch
// gives a loading page longer); whenever they start, the test waits for the beacon.
const BUSY_AFTER_MS = 4000;
// How long each wait for a delivery, a line or a request may take: a page loading again in a new
// web process on two busy cores takes seconds, not a minute.
const WAIT_MS = 60000;

const CASES = [
  { where: 'request', what: 'a page waiting on its requests in its top frame' },
  { where: 'frame-request', what: 'a page waiting on its requests in its cross-origin inner frame' },
];

realWindowTest('a page that waits on a request never answered cannot freeze the game window that shares its web process', { timeout: 900000 }, async () => {
  await withSignedInProgram({ probe, resourceDir, serviceBaseUrl }, async ({ demo, running, inlet, token, list }) => {
    const live = list.games.filter((g) => g.live && typeof g.g_id === 'string' && g.g_id.startsWith('/'));
    assert.ok(live.length >= CASES.length * 2, 'enough live games on the demo');
    const latest = (game) => latestDelivery(inlet, game);
    const ofGame = (path, game) => loggedRequests(demo, path).filter((r) => new URLSearchParams(r.query).get('id') === String(game.id));

    for (const [i, { where, what }] of CASES.entries()) {
      const [calm, waiting] = live.slice(i * 2, i * 2 + 2);
      await openGameWindow({ inlet, serviceBaseUrl, token, game: calm });
      await waitFor(`game ${calm.id}'s first delivery (${what})`, async () => await latest(calm) !== 'null', { timeoutMs: WAIT_MS });
      const linesBefore = running.stderr().length;
      const newLines = () => running.stderr().slice(linesBefore);
      // That both windows share a web process is shown by the line of its end, which names them both
      // (asked before, the answer would race the page's own start).
      await openGameWindow({ inlet, serviceBaseUrl, token, game: waiting, query: `?busy=${where}&busyafter=${BUSY_AFTER_MS}` });
      await waitFor(`the beacon of game ${waiting.id}'s page as it starts waiting (${what})`, () => ofGame(BUSY_BEACON_PATH, waiting).length >= 1,
        { timeoutMs: WAIT_MS, intervalMs: 20 });
      await waitFor(`game ${waiting.id}'s first request that is never answered (${what})`, () => ofGame(UNANSWERED_PATH, waiting).length >= 1,
        { timeoutMs: WAIT_MS, intervalMs: 20 });

      const ended = await waitFor(`the diagnostic line of the shared process's end naming games ${calm.id} and ${waiting.id} (${what})`,
        () => newLines().match(new RegExp(`\\[window\\] the web process of game ${calm.id} and game ${waiting.id} has not answered for [\\d.]+ s, `
          + 'held by its pages ([\\d.]+) s of it, running ([\\d.]+) s: ended; each page loads again in a web process of its own')),
        { timeoutMs: WAIT_MS, intervalMs: 50 });
      console.log(`${ended[0]} (${what})`);
      // The page held its process by waiting, not by running.
      assert.ok(Number(ended[2]) < Number(ended[1]) / 2, `the process was held by a page that waited, not one that ran: ${ended[0]}`);
      await waitForNewDelivery(`a new delivery of game ${calm.id} after the shared process ended (${what})`, inlet, calm, await latest(calm),
        { timeoutMs: WAIT_MS });

      // Loaded again alone in a process of its own, the page waits again on its own server.
      await waitFor(`the beacon of game ${waiting.id}'s page waiting again alone (${what})`, () => ofGame(BUSY_BEACON_PATH, waiting).length === 2,
        { timeoutMs: WAIT_MS });
      // The beacon goes just before the request: the request may reach the demo after it.
      await waitFor(`game ${waiting.id}'s page asking again once loaded again (${what})`, () => ofGame(UNANSWERED_PATH, waiting).length >= 2,
        { timeoutMs: WAIT_MS });
      await waitForNewDelivery(`game ${calm.id}'s delivery beside the page waiting alone (${what})`, inlet, calm, await latest(calm),
        { timeoutMs: WAIT_MS });
      if (i === 0) await screenshot('waiting-request-alone');
      assert.deepEqual(newLines().match(/\[window\] .*(has not answered|had not answered|did not answer)[^\n]*/g), [ended[0]],
        `only the shared process was ended; the page waiting alone is left to wait (${what})`);
      for (const game of [waiting, calm]) {
        assert.equal(await inlet.call('main', 'close_game_window', { gameId: game.id }), null);
        await waitForNoWindow(`Tarvik Skelmar - ${game.ht} vs ${game.at}`);
      }
    }
  });
});
