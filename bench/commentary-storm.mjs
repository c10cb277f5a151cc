// A page that drives the program's commentary scraper and the game window's card as hard as it
// can: signs in to the program (built with a command inlet on standard input, as the real-window
// tests drive it) against the demo service and opens two game windows on pages this script serves
// on loopback. The storm page holds a commentary list of about 3 MB that it changes ten times a
// second while it clicks its commentary tab twenty times a second; the normal page holds a short
// list whose newest row carries the time it was written, four times a second. Three storms, each in
// a program of its own: the list in the storm page's top frame and in an inner frame; the list in
// the top frame only; and that again with the card's script left off the storm page (a copy of the
// resource folder whose card script returns at once there), which is what the page costs the
// shared web process by itself. For each, over a time (60 s by default), prints the program's own
// resident memory before, at most and after, the round trip of a command called every 50 ms
// (median, p99, max) and the age of the normal page's latest delivery as the program holds it
// (median, p99, max; also from the storm's tenth second on), the longest the shared web process kept
// a 20 ms timer of the normal page waiting (also from the storm's tenth second on), the web processes
// the program ended for not answering (none is the goal: a storm page is busy, not stuck), and for
// the top-frame storm the card's share: how much older the deliveries are with the card than
// without it. Uses the fixed ports of the real-window tests: run it in a network namespace of its
// own, or under their lock.
// Runs on an X display inside a session keyring (scripts/run-benchmarks.sh arranges both).
// Usage: node commentary-storm.mjs <command_inlet_probe> <resource dir> <service base URL> [seconds]
import { createServer } from 'node:http';
import { readFileSync, rmSync } from 'node:fs';

import { waitForWindow } from '../tests/e2e/desktop_tools.mjs';
import { resourcesWithCardOff } from './card-off-resources.mjs';
import { NORMAL_SCRIPT, normalPageFigures, scoreboard } from './delivery-pages.mjs';
import { p99, spread, watchLongestText, webCpuSeconds } from './measures.mjs';
import { webProcesses } from './processes.mjs';
import {
  CommandInlet, signInAsDemoUser, startDemoOnBuildAddress, startProgram, stopProgram,
} from '../tests/e2e/demo_session.mjs';

const [probe, resourceDir, serviceBaseUrl, secondsArg] = process.argv.slice(2);
const SECONDS = Number(secondsArg) > 0 ? Number(secondsArg) : 60;
const STORM_LIST_BYTES = 3 * 1024 * 1024;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const mib = (kib) => (kib / 1024).toFixed(1);

function rssKib(pid) {
  const line = readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((l) => l.startsWith('VmRSS:'));
  return line ? Number(line.split(/\s+/)[1]) : 0;
}

// About 3 MB of rows; each change rewrites the newest row; clicks on the tab without pause.
const STORM_SCRIPT = `
const list = document.querySelector('#box_commentaries ul');
const text = 'A long commentary line that the page repeats to make its list as heavy as it likes. ';
const row = (n) => '<li><span class="comment_icon" style="background:url(i.png)"></span><span class="time">' + n +
  "'</span><span class=\\"comment_data\\">" + text.repeat(2) + n + '</span></li>';
let html = '';
for (let n = 0; html.length < ${STORM_LIST_BYTES}; n++) html += row(n);
list.innerHTML = html;
let changes = 0;
setInterval(() => { list.firstElementChild.querySelector('.comment_data').textContent = 'change ' + (++changes); }, 100);
const tab = document.querySelector('a._commentary');
setInterval(() => tab.click(), 50);`;

function servePages() {
  const server = createServer((req, res) => {
    const pages = {
      '/storm': scoreboard('Storm', 'Page', STORM_SCRIPT, '<iframe src="/storm-frame" width="300" height="200"></iframe>'),
      '/storm-top': scoreboard('Storm', 'Page', STORM_SCRIPT),
      '/storm-frame': scoreboard('Storm', 'Frame', STORM_SCRIPT),
      '/normal': scoreboard('Normal', 'Page', NORMAL_SCRIPT),
    };
    const page = pages[new URL(req.url, 'http://x').pathname];
    res.writeHead(page ? 200 : 404, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(page ?? '');
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// One storm beside the normal page in a program of its own: the figures of the Usage above.
async function storm(pageBase, stormPath, resources) {
  let running;
  try {
    running = startProgram(probe, resources);
    const inlet = new CommandInlet(running.child);
    const { token, list } = await signInAsDemoUser(inlet, serviceBaseUrl);
    const [stormGame, normalGame] = list.games.filter((g) => g.live);
    const open = async (game, where, home, away) => {
      await inlet.call('main', 'open_game', {
        serverBaseUrl: serviceBaseUrl, token, gameUrl: pageBase + where, gameId: game.id, ht: home, at: away, piId: game.pi_id,
      });
      await waitForWindow(`Tarvik Skelmar - ${home} vs ${away}`, { timeoutMs: 120000 });
    };
    await open(normalGame, '/normal', 'Normal', 'Page');
    for (let i = 0; i < 600 && !(await inlet.call('main', 'get_latest_commentary', { gameId: normalGame.id })); i++) await sleep(100);
    if (!(await inlet.call('main', 'get_latest_commentary', { gameId: normalGame.id }))) throw new Error('no delivery from the normal page');
    // The normal page's delivery age with no storm, for comparison.
    const calmAges = [];
    let heldBefore = 0;
    for (let i = 0; i < 100; i++) {
      const latest = await inlet.call('main', 'get_latest_commentary', { gameId: normalGame.id });
      const figures = normalPageFigures(latest);
      if (figures) {
        calmAges.push(figures.age);
        heldBefore = figures.held;
      }
      await sleep(50);
    }
    const pid = running.child.pid;
    const before = rssKib(pid);
    await open(stormGame, stormPath, 'Storm', 'Page');

    const roundTrips = [];
    const ages = [];
    const settledAges = [];
    let highest = before;
    let held = 0;
    let settledHeld = 0;
    const cpuBefore = webCpuSeconds(pid);
    const began = Date.now();
    while (Date.now() - began < SECONDS * 1000) {
      const sent = performance.now();
      const latest = await inlet.call('main', 'get_latest_commentary', { gameId: normalGame.id });
      roundTrips.push(performance.now() - sent);
      const figures = normalPageFigures(latest);
      if (figures) {
        held = Math.max(held, figures.held);
        // From the storm's fifteenth second on, the 5 s before it hold no part of the storm page's load.
        if (Date.now() - began >= 15000) settledHeld = Math.max(settledHeld, figures.held);
        ages.push(figures.age);
        if (Date.now() - began >= 10000) settledAges.push(ages.at(-1));
      }
      highest = Math.max(highest, rssKib(pid));
      await sleep(50);
    }
    const webShare = (webCpuSeconds(pid) - cpuBefore) / ((Date.now() - began) / 1000);
    const webCount = webProcesses(pid).length;
    const stormKept = await inlet.call('main', 'get_latest_commentary', { gameId: stormGame.id });
    await sleep(3000);
    const after = rssKib(pid);
    console.log(`  program's own resident memory: ${mib(before)} MiB before, ${mib(highest)} MiB at most, ` +
      `${mib(after)} MiB after; growth ${mib(highest - before)} MiB (target: at most 50)`);
    console.log(`  command round trip: ${spread(roundTrips)} (target: p99 at most 100 ms)`);
    console.log(`  the normal page's latest delivery, age as the program holds it: ${spread(ages)} (target: at most 2000 ms)`);
    console.log(`  the same from the storm's tenth second on: ${spread(settledAges)}`);
    console.log(`  the program's ${webCount} web processes meanwhile: ${(webShare * 100).toFixed(0)} % of a core together`);
    console.log(`  the same before the storm: ${spread(calmAges)}`);
    console.log(`  the longest the shared web process kept the normal page's 20 ms timer waiting: ${held} ms; ` +
      `from the storm's tenth second on ${settledHeld} ms (before the storm ${heldBefore} ms)`);
    console.log('  the most the web processes were held, and ran, before they answered the program\'s question: ' +
      `${watchLongestText(await inlet.watchLongest())} (the limits: held 2.6 s, 6 s while a page loads)`);
    const ended = running.stderr().match(/\[window\] .*(has not answered|had not answered|did not answer).*/g) ?? [];
    console.log(`  web processes ended for not answering: ${ended.length} (target: none)${ended.map((l) => `\n    ${l}`).join('')}`);
    console.log(`  the storm page's delivery kept: ${stormKept ? `${JSON.stringify(stormKept).length} bytes` : 'none (longer than any real page makes)'}`);
    return { ages, settledAges };
  } finally {
    await stopProgram(running);
  }
}

const demo = await startDemoOnBuildAddress(serviceBaseUrl);
const pages = await servePages();
const pageBase = `http://127.0.0.1:${pages.address().port}`;
const bare = resourcesWithCardOff(resourceDir, "location.pathname.startsWith('/storm')");
const list = `a ${mib(STORM_LIST_BYTES / 1024)} MiB list changed 10/s and its tab clicked 20/s`;
try {
  console.log(`commentary storm: ${list}, in the top frame and an inner frame of one game window, for ${SECONDS} s, ` +
    'beside a game window on a normal page:');
  await storm(pageBase, '/storm', resourceDir);
  console.log(`commentary storm in the top frame: ${list} in the top frame only, for ${SECONDS} s, beside a game window on a normal page:`);
  const withCard = await storm(pageBase, '/storm-top', resourceDir);
  console.log('the same storm with the card\'s script left off the storm page:');
  const withoutCard = await storm(pageBase, '/storm-top', bare);
  const share = (key) => ((p99(withCard[key]) - p99(withoutCard[key])) / 1000).toFixed(2);
  console.log(`the card's share of the top-frame storm: the normal page's delivery age p99 ${share('ages')} s more with the card ` +
    `than without it; from the storm's tenth second on ${share('settledAges')} s (target: at most 0.5 s)`);
} finally {
  rmSync(bare, { recursive: true, force: true });
  pages.close();
  await demo.close();
}
