// A game window whose page stops answering, beside a game window on a normal page in the same web
// process (game windows share web processes): signs in to the program (built with a command inlet
// on standard input, as the real-window tests drive it) against the demo service and opens the two
// windows on pages this script serves on loopback. The normal page's newest row carries the time
// it was written, four times a second. The busy page, 3 s after it loaded, runs an endless loop in
// its top frame, or in an inner frame, or an endless chain of microtasks, or fights the card: its
// own mutation observer takes away, at once, the hiding that the card gives its inner frame (which
// the card puts back at once, and so on while the two take turns), or waits on synchronous requests,
// one after another, that this script never answers, in its top frame or in an inner frame of
// another origin, or runs one task of 3 s and then behaves. One pair of windows per cause,
// each pair in a web process of its own; then the top-frame loop again, with the busy window closed
// 2 s into its loop, and once more closed as soon as the page, just before its loop, sent this
// script a beacon (a close before the watch next asks the process). For each, over a time (20 s by default) from the busy window's open, prints the
// age of the normal page's latest delivery as the program holds it (median, p99, max: the max is
// about how long its deliveries stopped), the time from the busy window's open to each diagnostic
// line of the program about a web process that did not answer, and the round trip of a command
// called every 50 ms; for the closes, how long after the close the normal page delivered a fresh row
// again. Uses the fixed ports of the real-window tests: run it in a network namespace of its own,
// or under their lock. Runs on an X display inside a session keyring (scripts/run-benchmarks.sh
// arranges both).
// Usage: node unanswering-page.mjs <command_inlet_probe> <resource dir> <service base URL> [seconds]
import { createServer } from 'node:http';

import { waitForNoWindow, waitForWindow } from '../tests/e2e/desktop_tools.mjs';
import {
  CommandInlet, signInAsDemoUser, startDemoOnBuildAddress, startProgram, stopProgram,
} from '../tests/e2e/demo_session.mjs';
import { NORMAL_SCRIPT, normalPageFigures, scoreboard } from './delivery-pages.mjs';
import { spread } from './measures.mjs';

const [probe, resourceDir, serviceBaseUrl, secondsArg] = process.argv.slice(2);
const SECONDS = Number(secondsArg) > 0 ? Number(secondsArg) : 20;
const BUSY_AFTER_MS = 3000;
const CLOSE_AFTER_MS = 2000;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const later = (body) => `setTimeout(() => { ${body} }, ${BUSY_AFTER_MS});`;
const LOOP = later('for (;;) {}');
const LOOP_AFTER_BEACON = later("navigator.sendBeacon('/looping'); for (;;) {}");
// When the page that sends a beacon before its loop sent it.
let loopingAt = null;
const MICROTASKS = later('(function next() { Promise.resolve().then(next); })();');
// Synchronous requests, one after another, to the frame's own server, which never answers them.
const WAIT = later("for (;;) { const request = new XMLHttpRequest(); request.open('GET', '/unanswered', false); "
  + 'try { request.send(); } catch {} }');
// One task of 3 s, then the page behaves.
const TASK = later('const end = performance.now() + 3000; while (performance.now() < end) {}');
// Undoes every style change of its frame at once, from the page's own script world.
const FIGHT = `const frame = document.querySelector('iframe');
new MutationObserver(() => { if (frame.style.display) frame.style.removeProperty('display'); })
  .observe(frame, { attributes: true, attributeFilter: ['style'] });`;

const CAUSES = [
  { name: 'an endless loop in the top frame', path: '/loop-top' },
  { name: 'an endless loop in an inner frame', path: '/loop-frame' },
  { name: 'an endless chain of microtasks', path: '/microtasks' },
  { name: 'a page that takes away the card\'s hiding of its frame at once', path: '/fight' },
  { name: 'a page waiting on synchronous requests never answered, in the top frame', path: '/wait-top' },
  { name: 'the same in an inner frame of another origin', path: '/wait-frame' },
  { name: 'a page that runs one task of 3 s, then behaves', path: '/task' },
  { name: 'an endless loop in the top frame, its window closed 2 s into the loop', path: '/loop-top', close: 'later' },
  { name: 'an endless loop in the top frame, its window closed as the loop begins', path: '/loop-top-beacon', close: 'at once' },
];

function servePages() {
  const frame = '<iframe src="/inner" width="300" height="200"></iframe>';
  const pages = {
    '/normal': scoreboard('Normal', 'Page', NORMAL_SCRIPT),
    '/loop-top': scoreboard('Busy', 'Page', LOOP),
    '/loop-top-beacon': scoreboard('Busy', 'Page', LOOP_AFTER_BEACON),
    '/loop-frame': scoreboard('Busy', 'Page', '', '<iframe src="/inner-loop" width="300" height="200"></iframe>'),
    '/inner-loop': `<!doctype html><p>Inner frame</p><script>${LOOP}</script>`,
    '/microtasks': scoreboard('Busy', 'Page', MICROTASKS),
    '/fight': scoreboard('Busy', 'Page', FIGHT, frame),
    '/inner': '<!doctype html><p>Inner frame</p>',
    '/wait-top': scoreboard('Busy', 'Page', WAIT),
    '/task': scoreboard('Busy', 'Page', TASK),
    '/inner-wait': `<!doctype html><p>Inner frame</p><script>${WAIT}</script>`,
  };
  const server = createServer((req, res) => {
    const where = new URL(req.url, 'http://x').pathname;
    // Held open, never answered, until the server closes.
    if (where === '/unanswered') return;
    if (where === '/wait-frame') {
      // The inner frame comes from the server's other name: another origin than the page's.
      pages[where] ??= scoreboard('Busy', 'Page', '',
        `<iframe src="http://localhost:${server.address().port}/inner-wait" width="300" height="200"></iframe>`);
    }
    if (where === '/looping') {
      loopingAt = Date.now();
      res.writeHead(204);
      return res.end();
    }
    const page = pages[where];
    res.writeHead(page ? 200 : 404, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(page ?? '');
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const demo = await startDemoOnBuildAddress(serviceBaseUrl);
const pages = await servePages();
const pageBase = `http://127.0.0.1:${pages.address().port}`;
let running;
try {
  running = startProgram(probe, resourceDir);
  const inlet = new CommandInlet(running.child);
  const { token, list } = await signInAsDemoUser(inlet, serviceBaseUrl);
  const games = list.games.filter((g) => g.live);
  const open = async (game, where, home) => {
    await inlet.call('main', 'open_game', {
      serverBaseUrl: serviceBaseUrl, token, gameUrl: pageBase + where, gameId: game.id, ht: home, at: `${game.id}`, piId: game.pi_id,
    });
    await waitForWindow(`Tarvik Skelmar - ${home} vs ${game.id}`, { timeoutMs: 120000 });
  };
  const latest = (game) => inlet.call('main', 'get_latest_commentary', { gameId: game.id });
  console.log(`a page that stops answering ${BUSY_AFTER_MS / 1000} s after it loaded, beside a game window on a normal page in ` +
    `the same web process, ${SECONDS} s from the busy window's open:`);
  for (const [i, cause] of CAUSES.entries()) {
    // Games of their own for each cause (more causes than the demo has live games), on a live game's odds.
    const [normal, busy] = [0, 1].map((n) => ({ id: 800000 + i * 2 + n, pi_id: games[0].pi_id }));
    await open(normal, '/normal', 'Normal');
    for (let n = 0; n < 600 && !normalPageFigures(await latest(normal)); n++) await sleep(100);
    const linesBefore = running.stderr().length;
    const began = Date.now();
    await open(busy, cause.path, 'Busy');
    const ages = [];
    const roundTrips = [];
    const lines = [];
    let closedAt = null;
    loopingAt = null;
    let freshAfterClose = null;
    while (Date.now() - began < SECONDS * 1000) {
      const sent = performance.now();
      const figures = normalPageFigures(await latest(normal));
      roundTrips.push(performance.now() - sent);
      if (figures) {
        ages.push(figures.age);
        if (closedAt && freshAfterClose === null && Date.now() - figures.age > closedAt) freshAfterClose = Date.now() - closedAt;
      }
      for (const line of running.stderr().slice(linesBefore).split('\n').filter((l) => l.startsWith('[window]'))) {
        if (!lines.some((l) => l.line === line)) lines.push({ line, at: Date.now() - began });
      }
      const closeDue = cause.close === 'at once' ? loopingAt !== null : Date.now() - began > BUSY_AFTER_MS + CLOSE_AFTER_MS;
      if (cause.close && !closedAt && closeDue) {
        closedAt = Date.now();
        await inlet.call('main', 'close_game_window', { gameId: busy.id });
      }
      await sleep(50);
    }
    console.log(`${cause.name}:`);
    console.log(`  the normal page's latest delivery, age as the program holds it: ${spread(ages)} (target: max at most 5000 ms)`);
    if (cause.close) {
      console.log(`  its first fresh delivery after the busy window closed: ` +
        `${freshAfterClose === null ? 'none' : `${freshAfterClose} ms`} after the close (target: at most 1000 ms)` +
        (cause.close === 'at once' ? `; the close was sent ${closedAt - loopingAt} ms after the page's beacon` : ''));
    }
    for (const { line, at } of lines) console.log(`  at ${(at / 1000).toFixed(1)} s: ${line}`);
    if (lines.length === 0) console.log('  no web process ended');
    console.log(`  command round trip: ${spread(roundTrips)}`);
    for (const game of [normal, busy]) {
      await inlet.call('main', 'close_game_window', { gameId: game.id });
      await waitForNoWindow(`Tarvik Skelmar - ${game === normal ? 'Normal' : 'Busy'} vs ${game.id}`, { timeoutMs: 120000 });
    }
  }
} finally {
  await stopProgram(running);
  pages.closeAllConnections();
  pages.close();
  await demo.close();
}
