// Real-window test: a game window whose page stops answering cannot freeze the game window that
// shares its web process. Two game windows share one web process: one on the demo's scoreboard page,
// one on the same page made to run an endless loop a few seconds after it loaded, in its top frame or
// in its cross-origin inner frame. The program ends the process that stops answering: the other
// window's page loads again in a web process of its own and delivers again; the looping page, alone in its new process, stops answering again and
// has its process ended and its window closed, with a diagnostic line naming its game; the other
// window goes on delivering. Closing a looping window frees the other at once. The program's
// commands answer throughout.
// Runs on an Xvfb screen (tests/tools/with-display.sh) inside tests/tools/with-keyring.sh.
// Usage: node unanswering_page_demo.test.mjs <command_inlet_probe> <resource dir> <service base URL>
import assert from 'node:assert/strict';

import { realWindowTest } from './diagnostics.mjs';
import { screenshot, waitFor, waitForNoWindow, waitForWindow } from './desktop_tools.mjs';
import { withSignedInProgram } from './demo_session.mjs';

const [probe, resourceDir, serviceBaseUrl] = process.argv.slice(2);
// The other window's deliveries stop for at most 5 s, and come again within 1 s of the busy window's
// close: goals that bench/unanswering-page.mjs measures. Here the test shows that they come again,
// and bounds the stop well inside the minute or more that a stuck page held its process before:
// on two busy cores a page that loads again in a new web process takes seconds to deliver.
const STOP_BOUND_MS = 15000;
const AFTER_CLOSE_BOUND_MS = 5000;
// The looping page loops this long after it loaded: long enough for both windows to deliver first.
const BUSY_AFTER_MS = 6000;

// Reads a game's latest commentary every 100 ms through a command, from now until stop(): when each
// new delivery arrived, and each command's round trip. A command that the program does not answer
// within the inlet's time limit fails the reading, and stop() with it.
function followDeliveries(inlet, gameId) {
  const arrivals = [];
  const roundTrips = [];
  let last = null;
  let running = true;
  const done = (async () => {
    while (running) {
      const sent = Date.now();
      const latest = JSON.stringify(await inlet.call('main', 'get_latest_commentary', { gameId }));
      roundTrips.push(Date.now() - sent);
      if (latest !== last && latest !== 'null') arrivals.push(Date.now());
      last = latest;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  })();
  return {
    arrivals,
    roundTrips,
    // The longest time without a new delivery between `from` and the first delivery after `until`.
    longestStop(from, until) {
      let longest = 0;
      let previous = arrivals.filter((t) => t <= from).at(-1) ?? from;
      for (const t of arrivals.filter((t) => t > from)) {
        longest = Math.max(longest, t - previous);
        previous = t;
        if (t > until) break;
      }
      return longest;
    },
    async stop() {
      running = false;
      await done;
    },
  };
}

const CASES = [
  { busy: 'top', end: 'by the program' },
  { busy: 'frame', end: 'by the program' },
  { busy: 'top', end: 'by closing its window' },
];

realWindowTest('a page that stops answering cannot freeze the game window that shares its web process', { timeout: 900000 }, async () => {
  await withSignedInProgram({ probe, resourceDir, serviceBaseUrl }, async ({ running, inlet, token, list }) => {
    const live = list.games.filter((g) => g.live && typeof g.g_id === 'string' && g.g_id.startsWith('/'));
    assert.ok(live.length >= CASES.length * 2, 'enough live games on the demo');
    const open = async (game, query) => {
      assert.equal(await inlet.call('main', 'open_game', {
        serverBaseUrl: serviceBaseUrl, token, gameUrl: game.g_id + query, gameId: game.id, ht: game.ht, at: game.at, piId: game.pi_id,
      }), null);
      return waitForWindow(`Tarvik Skelmar - ${game.ht} vs ${game.at}`);
    };
    const delivered = (game) => inlet.call('main', 'get_latest_commentary', { gameId: game.id });

    for (const [i, c] of CASES.entries()) {
      const [calm, busy] = live.slice(i * 2, i * 2 + 2);
      const what = `a page looping in its ${c.busy === 'top' ? 'top frame' : 'inner frame'}, ended ${c.end}`;
      // Both windows deliver before the loop: they share one web process, the first a new one.
      await open(calm, '');
      await waitFor(`game ${calm.id}'s first delivery (${what})`, () => delivered(calm));
      const follow = followDeliveries(inlet, calm.id);
      const openedAt = Date.now();
      await open(busy, `?busy=${c.busy}&busyafter=${BUSY_AFTER_MS}`);
      await waitFor(`game ${busy.id}'s first delivery (${what})`, () => delivered(busy));
      const busyDeliveredAt = Date.now();
      const linesBefore = running.stderr().length;
      const newLines = () => running.stderr().slice(linesBefore);

      if (c.end === 'by closing its window') {
        // The busy page loops from BUSY_AFTER_MS after it loaded, which it had when it delivered; once
        // the other window has had no delivery for a second since then, the busy one closes.
        await waitFor(`game ${calm.id}'s deliveries held up by the loop (${what})`, () => follow.arrivals.length &&
          Date.now() - busyDeliveredAt > BUSY_AFTER_MS && Date.now() - follow.arrivals.at(-1) > 1000, { intervalMs: 50 });
        const closedAt = Date.now();
        assert.equal(await inlet.call('main', 'close_game_window', { gameId: busy.id }), null);
        // The process is ended at the close, or when it has not answered soon after it; on a loaded
        // machine the page may have held it past the watch's limit before the close.
        const ended = await waitFor(`the diagnostic line of the process's end (${what})`, () => newLines().match(new RegExp(
          `\\[window\\] (game ${busy.id} closed while its web process had not answered for [\\d.]+ s: ended; the pages of game ${calm.id} load again|` +
          `the web process that game ${busy.id} shared did not answer after its window closed: ended; the pages of game ${calm.id} load again|` +
          `the web process of game ${calm.id} and game ${busy.id} has not answered)`)));
        console.log(`${ended[0]} (${what})`);
        await waitFor(`game ${calm.id}'s delivery after the close (${what})`, () => follow.arrivals.at(-1) > closedAt);
        const after = follow.arrivals.find((t) => t > closedAt) - closedAt;
        console.log(`game ${calm.id} delivered again ${after} ms after the busy window closed (${what})`);
        assert.ok(after <= AFTER_CLOSE_BOUND_MS,
          `game ${calm.id} delivered ${after} ms after the busy window closed (${what})`);
      } else {
        await waitFor(`the diagnostic line naming game ${busy.id} (${what})`, () => newLines().match(
          new RegExp(`\\[window\\] the page of game ${busy.id} has not answered for [\\d.]+ s: its web process was ended and its window closed`)));
        assert.match(newLines(), new RegExp(
          `\\[window\\] the web process of game ${calm.id} and game ${busy.id} has not answered for [\\d.]+ s: ended; each page loads again`));
        await waitForNoWindow(`Tarvik Skelmar - ${busy.ht} vs ${busy.at}`);
      }
      // The calm window goes on delivering after the busy page is gone.
      const goneAt = Date.now();
      await waitFor(`game ${calm.id}'s deliveries after the busy page is gone (${what})`,
        () => follow.arrivals.filter((t) => t > goneAt).length >= 2);
      await follow.stop();
      if (i === 0) await screenshot('unanswering-page-ended');
      const longest = follow.longestStop(openedAt, goneAt);
      console.log(`game ${calm.id}'s deliveries stopped for at most ${longest} ms; the slowest command round trip ` +
        `${Math.max(...follow.roundTrips)} ms (${what})`);
      assert.ok(longest <= STOP_BOUND_MS, `game ${calm.id}'s deliveries stopped for ${longest} ms (${what})`);
      assert.deepEqual(newLines().match(/\[window\] the page of game \d+/g) ?? [],
        c.end === 'by the program' ? [`[window] the page of game ${busy.id}`] : [], `only the busy page is named (${what})`);
      assert.equal(await inlet.call('main', 'close_game_window', { gameId: calm.id }), null);
      await waitForNoWindow(`Tarvik Skelmar - ${calm.ht} vs ${calm.at}`);
    }
  });
});
