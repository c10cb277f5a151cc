// The memory of a game window whose page mounts its commentary list anew, in the program: signs in
// to the program (built with a command inlet on standard input, as the real-window tests drive it)
// against the demo service and opens one game window on a page this script serves on loopback, whose
// 300-row list (newest last) is replaced every 500 ms as a new container in its place (the
// page-harness benchmark `remounted-list-memory.mjs` weighs every way of mounting anew). Twice, each
// in a program of its own: with the card, and with the card's script left off that page (a copy of
// the resource folder whose card script returns at once there). Prints the proportional memory
// (PSS) of the window's web process at each sample time: nothing forces a collection, so a few MB
// move with the engine's own collections.
// Uses the fixed ports of the real-window tests: run it in a network namespace of its own, or under
// their lock. Runs on an X display inside a session keyring (scripts/run-benchmarks.sh arranges both).
// Usage: node remounted-list-program.mjs <command_inlet_probe> <resource dir> <service base URL> [minutes]
import { createServer } from 'node:http';
import { rmSync } from 'node:fs';

import { waitForWindow } from '../tests/e2e/desktop_tools.mjs';
import { REMOUNTING_PAGE } from '../tests/web/remounting-page.mjs';
import { CommandInlet, signInAsDemoUser, startDemoOnBuildAddress, startProgram, stopProgram } from '../tests/e2e/demo_session.mjs';
import { resourcesWithCardOff } from './card-off-resources.mjs';
import { scoreboard } from './delivery-pages.mjs';
import { pssKib, webProcesses } from './processes.mjs';

const [probe, resourceDir, serviceBaseUrl, minutesArg] = process.argv.slice(2);
const MINUTES = Number(minutesArg) > 0 ? Number(minutesArg) : 10;
const SAMPLES_AT_S = [30, 60, 120, 300, 600, 900, 1200].filter((s) => s <= MINUTES * 60);
if (SAMPLES_AT_S.at(-1) !== MINUTES * 60) SAMPLES_AT_S.push(MINUTES * 60);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const mib = (kib) => (kib / 1024).toFixed(1);

const REMOUNT_SCRIPT = `(${REMOUNTING_PAGE})({ order: 'last', how: 'container', rows: 300 });
setInterval(() => window.__remount(), 500);`;

function servePage() {
  const server = createServer((req, res) => {
    const page = new URL(req.url, 'http://x').pathname === '/remount' ? scoreboard('Remount', 'Page', REMOUNT_SCRIPT) : null;
    res.writeHead(page ? 200 : 404, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(page ?? '');
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// One program with the page open for MINUTES: the PSS of the window's web process at each sample time.
async function run(pageUrl, resources) {
  const running = startProgram(probe, resources);
  try {
    const inlet = new CommandInlet(running.child);
    const before = webProcesses(running.child.pid);
    const { token, list } = await signInAsDemoUser(inlet, serviceBaseUrl);
    const game = list.games.find((g) => g.live);
    await inlet.call('main', 'open_game', {
      serverBaseUrl: serviceBaseUrl, token, gameUrl: pageUrl, gameId: game.id, ht: 'Remount', at: 'Page', piId: game.pi_id,
    });
    await waitForWindow('Tarvik Skelmar - Remount vs Page', { timeoutMs: 120000 });
    let pid;
    for (let i = 0; i < 600 && !pid; i++) {
      pid = webProcesses(running.child.pid).find((p) => !before.includes(p));
      if (!pid) await sleep(100);
    }
    if (!pid) throw new Error('no web process of the game window');
    const began = Date.now();
    const samples = [];
    for (const at of SAMPLES_AT_S) {
      await sleep(Math.max(0, began + at * 1000 - Date.now()));
      samples.push(`${at >= 60 ? `${at / 60} min` : `${at} s`} ${mib(pssKib(pid))} MiB`);
    }
    return samples.join(', ');
  } finally {
    await stopProgram(running);
  }
}

const demo = await startDemoOnBuildAddress(serviceBaseUrl);
const server = await servePage();
const pageUrl = `http://127.0.0.1:${server.address().port}/remount`;
const bare = resourcesWithCardOff(resourceDir, "location.pathname === '/remount'");
try {
  console.log(`a game window whose page mounts its 300-row list anew every 500 ms, for ${MINUTES} min: ` +
    'the PSS of its web process');
  console.log(`  with the card: ${await run(pageUrl, resourceDir)}`);
  console.log(`  the card's script left off the page: ${await run(pageUrl, bare)}`);
} finally {
  rmSync(bare, { recursive: true, force: true });
  server.close();
  await demo.close();
}
