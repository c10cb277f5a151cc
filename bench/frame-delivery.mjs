// How promptly a game window's inner frame delivers while the card hides it, and what a window
// resize costs that hidden frame: signs in to the program (built with a command inlet on standard
// input, as the real-window tests drive it) against the demo service and opens a game window on a
// page this script serves on loopback. The top frame holds a small scoreboard (so the card is built
// and hides everything else); a cross-origin inner frame, sized in percent of the window, holds a
// longer scoreboard whose newest row carries the time it was written, every 500 ms, and below it a
// long page of its own (20,000 paragraphs, also sized in percent) that is costly to lay out. Prints:
// - for a time (60 s by default): the ticks the frame made, the ticks the program received (each
//   stamp seen in the game's latest commentary, read every 25 ms), the age of the delivery the
//   program holds at each read and of each tick when it arrived (median, p99, max);
// - then over twenty window resizes, one a second: the resize events the frame's document saw (each
//   one a new layout of its whole document at another size) and the CPU time of the program's web
//   processes, next to the same time with the window left alone.
// Uses the fixed ports of the real-window tests: run it in a network namespace of its own, or under
// their lock. Runs on an X display inside a session keyring (scripts/run-benchmarks.sh arranges both).
// Usage: node frame-delivery.mjs <command_inlet_probe> <resource dir> <service base URL> [seconds]
import { createServer } from 'node:http';

import { geometry, runTool, waitFor, waitForWindow } from '../tests/e2e/desktop_tools.mjs';
import { spread, webCpuSeconds } from './measures.mjs';
import {
  CommandInlet, signInAsDemoUser, startDemoOnBuildAddress, startProgram, stopProgram,
} from '../tests/e2e/demo_session.mjs';

const [probe, resourceDir, serviceBaseUrl, secondsArg] = process.argv.slice(2);
const SECONDS = Number(secondsArg) > 0 ? Number(secondsArg) : 60;
const TICK_MS = 500;
const READ_EVERY_MS = 25;
const RESIZES = 20;
const HEAVY_PARAGRAPHS = 20000;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function scoreboard(home, away, rows, body) {
  return `<!doctype html><html><head><meta charset="utf-8"><title>${home} v ${away}</title></head><body>
<div class="teamNameWrapperA">${home}</div><div class="teamNameWrapperB">${away}</div>
<div class="topScore">0 - 0</div><span data-push="clock">10:00</span>
<div id="box_commentaries"><ul>${rows}</ul></div>${body}</body></html>`;
}

const row = (n, text) => `<li><span class="time">${n}'</span><span class="comment_data">${text}</span></li>`;

// The frame: its newest row stamped every tick, its stamps and resize events told to its own server
// every second (the page's own requests, which the program has nothing to do with).
const FRAME_SCRIPT = `<div style="width:90%">${
  Array.from({ length: HEAVY_PARAGRAPHS }, (_, n) => `<p style="width:95%">Paragraph ${n} of a long page that the frame lays out.</p>`).join('')
}</div><script>
const newest = document.querySelector('#box_commentaries li .comment_data');
const stamps = [];
let resizes = 0;
addEventListener('resize', () => { resizes += 1; });
setInterval(() => { const now = Date.now(); stamps.push(now); newest.textContent = 'stamp ' + now; }, ${TICK_MS});
setInterval(() => { fetch('/frame-report', { method: 'POST', body: JSON.stringify({ stamps, resizes }) }).catch(() => {}); }, 1000);
</script>`;

function servePages() {
  let lastReport = null;
  const server = createServer((req, res) => {
    const path = new URL(req.url, 'http://x').pathname;
    if (path === '/frame-report') {
      let body = '';
      req.on('data', (chunk) => { body += chunk; });
      req.on('end', () => {
        try { lastReport = JSON.parse(body); } catch { /* a torn report */ }
        res.writeHead(204);
        res.end();
      });
      return;
    }
    const port = server.address().port;
    const pages = {
      // The frame comes from another origin (localhost against 127.0.0.1), as a bookmaker's do.
      '/page': scoreboard('Top', 'Page', row(1, 'Kick-off') + row(0, 'Teams are out'),
        `<iframe src="http://localhost:${port}/frame" style="width:100%;height:60%;border:0"></iframe>`),
      '/frame': scoreboard('Frame', 'Page', Array.from({ length: 40 }, (_, n) => row(40 - n, 'Row ' + (40 - n))).join(''), FRAME_SCRIPT),
    };
    const page = pages[path];
    res.writeHead(page ? 200 : 404, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(page ?? '');
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, report: () => lastReport })));
}

const demo = await startDemoOnBuildAddress(serviceBaseUrl);
const pages = await servePages();
const pageBase = `http://127.0.0.1:${pages.server.address().port}`;
let running;
try {
  running = startProgram(probe, resourceDir);
  const inlet = new CommandInlet(running.child);
  const { token, list } = await signInAsDemoUser(inlet, serviceBaseUrl);
  const game = list.games.find((g) => g.live);
  await inlet.call('main', 'open_game', {
    serverBaseUrl: serviceBaseUrl, token, gameUrl: pageBase + '/page', gameId: game.id, ht: 'Top', at: 'Page', piId: game.pi_id,
  });
  const windowId = await waitForWindow('Tarvik Skelmar - Top vs Page', { timeoutMs: 120000 });
  const stampOf = (latest) => /stamp (\d+)/.exec(latest?.commentaries?.[0]?.comment ?? '')?.[1];
  await waitFor('the inner frame\'s first stamped delivery', async () =>
    stampOf(await inlet.call('main', 'get_latest_commentary', { gameId: game.id })), { timeoutMs: 120000 });
  // The page's start (its long frame laid out, the card built and fitted) is over before counting.
  await sleep(5000);

  // Each stamp when it was first seen, and the age of the stamp the program holds at each read.
  const seen = new Map();
  const heldAges = [];
  const began = Date.now();
  while (Date.now() - began < SECONDS * 1000) {
    const stamp = stampOf(await inlet.call('main', 'get_latest_commentary', { gameId: game.id }));
    const now = Date.now();
    if (stamp && !seen.has(stamp)) seen.set(stamp, now);
    if (stamp) heldAges.push(now - Number(stamp));
    await sleep(READ_EVERY_MS);
  }
  const ended = Date.now();
  await sleep(2500);
  // The ticks of the reading time, made by the frame and received by the program; a tick made in
  // the reading's last moments counts when it arrived in time.
  const within = (stamp) => stamp >= began && stamp < ended - 1000;
  const ticksMade = (pages.report()?.stamps ?? []).filter(within).length;
  const arrivals = [...seen].filter(([stamp]) => within(Number(stamp))).map(([stamp, at]) => at - Number(stamp));

  const pid = running.child.pid;
  const calmFrom = webCpuSeconds(pid);
  await sleep(RESIZES * 1000);
  const calm = webCpuSeconds(pid) - calmFrom;
  const resizesBefore = pages.report()?.resizes ?? 0;
  const resizeFrom = webCpuSeconds(pid);
  const { width, height } = await geometry(windowId);
  for (let i = 1; i <= RESIZES; i++) {
    await runTool('xdotool', ['windowsize', windowId, String(width + (i % 2) * 60), String(height + (i % 2) * 40)]);
    await sleep(1000);
  }
  const resizing = webCpuSeconds(pid) - resizeFrom;
  await sleep(1500);
  const frameResizes = (pages.report()?.resizes ?? 0) - resizesBefore;

  console.log(`inner frame delivery: a game window whose cross-origin inner frame (sized in percent, ${HEAVY_PARAGRAPHS} ` +
    `paragraphs long) stamps its newest commentary row every ${TICK_MS} ms, which the card hides, ${SECONDS} s:`);
  console.log(`  ticks made by the frame: ${ticksMade} (${Math.round((SECONDS - 1) * 1000 / TICK_MS)} at full pace); ` +
    `ticks the program received: ${arrivals.length} (target: every tick; both counted over the time less its last second)`);
  console.log(`  age of the latest delivery as the program holds it, read every ${READ_EVERY_MS} ms: ` +
    `${spread(heldAges, 's')} (target: median at most 0.65 s, p99 at most 1 s)`);
  console.log(`  age of each received tick when it arrived: ${spread(arrivals, 's')}`);
  console.log(`  ${RESIZES} window resizes, one a second: ${frameResizes} resize events in the hidden frame's document ` +
    '(target: 0, no new layout of it)');
  console.log(`  web processes' CPU time meanwhile: ${resizing.toFixed(2)} s, against ${calm.toFixed(2)} s ` +
    `in ${RESIZES} s without resizes`);
} finally {
  await stopProgram(running);
  pages.server.close();
  await demo.close();
}
