// What a game's commentary window costs next to the game's own window: signs in to the program
// (built with a command inlet on standard input, as the real-window tests drive it) against the demo
// service, opens a game window and then the game's commentary window, and over a time (60 s by
// default) measures the CPU share of one core and the proportional memory (PSS, mean and largest of
// samples every 2 s) of each window's web process. Both windows take every commentary delivery of
// the game. Uses the fixed ports of the real-window tests: run it under their lock.
// Runs on an X display inside a session keyring (scripts/run-benchmarks.sh arranges both).
// Usage: node commentary-window-cost.mjs <command_inlet_probe> <resource dir> <service base URL> [seconds]
import { readFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';

import { waitForWindow } from '../tests/e2e/desktop_tools.mjs';
import { newWebProcess, pssKib } from './processes.mjs';
import {
  CommandInlet, signInAsDemoUser, startDemoOnBuildAddress, startProgram, stopProgram,
} from '../tests/e2e/demo_session.mjs';

const [probe, resourceDir, serviceBaseUrl, secondsArg] = process.argv.slice(2);
const SECONDS = Number(secondsArg) > 0 ? Number(secondsArg) : 60;
const TICKS = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim()) || 100;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const mib = (kib) => (kib / 1024).toFixed(1);

// User and system CPU time of a process, in clock ticks.
function cpuTicks(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return Number(fields[11]) + Number(fields[12]);
}

const demo = await startDemoOnBuildAddress(serviceBaseUrl);
let running;
try {
  running = startProgram(probe, resourceDir);
  const inlet = new CommandInlet(running.child);
  const { token, list } = await signInAsDemoUser(inlet, serviceBaseUrl, demo);
  const game = list.games.find((g) => g.live && typeof g.g_id === 'string' && g.g_id.startsWith('/'));
  const root = running.child.pid;

  const gameProcess = await newWebProcess(root, async () => {
    await inlet.call('main', 'open_game', {
      serverBaseUrl: serviceBaseUrl, token, gameUrl: game.g_id, gameId: game.id, ht: game.ht, at: game.at, piId: game.pi_id,
    });
    await waitForWindow(`Tarvik Skelmar - ${game.ht} vs ${game.at}`, { timeoutMs: 120000 });
  });
  const commentaryProcess = await newWebProcess(root, async () => {
    const query = new URLSearchParams({ gameId: String(game.id), slotId: '0', gameUrl: game.g_id, ht: game.ht, at: game.at });
    await inlet.open(`commentary-${game.id}`, `/commentary-overlay.html?${query}`,
      { title: 'Tarvik Skelmar Commentary', x: 1400, y: 60, width: 340, height: 900 });
    await waitForWindow('Tarvik Skelmar Commentary', { timeoutMs: 120000 });
  });
  // both pages loaded and the commentary flowing before the measurement
  await sleep(10000);
  const rows = (await inlet.call('main', 'get_latest_commentary', { gameId: game.id }))?.commentaries?.length ?? 0;

  const processes = { 'game window': gameProcess, 'commentary window': commentaryProcess };
  const start = Object.fromEntries(Object.entries(processes).map(([k, pid]) => [k, cpuTicks(pid)]));
  const pss = Object.fromEntries(Object.keys(processes).map((k) => [k, []]));
  const began = Date.now();
  while (Date.now() - began < SECONDS * 1000) {
    for (const [k, pid] of Object.entries(processes)) pss[k].push(pssKib(pid));
    await sleep(2000);
  }
  const elapsed = (Date.now() - began) / 1000;
  console.log(`commentary window beside the game window on ${game.ht} vs ${game.at} (${rows} commentary rows), over ${elapsed.toFixed(0)} s:`);
  const figures = {};
  for (const [k, pid] of Object.entries(processes)) {
    const share = (cpuTicks(pid) - start[k]) / TICKS / elapsed;
    const mean = pss[k].reduce((a, b) => a + b, 0) / pss[k].length;
    figures[k] = { share, mean, max: Math.max(...pss[k]) };
    console.log(`  ${k.padEnd(17)} web process: CPU ${(share * 100).toFixed(1).padStart(5)} % of a core, ` +
                `PSS ${mib(mean)} MiB mean, ${mib(Math.max(...pss[k]))} MiB largest`);
  }
  const c = figures['commentary window'];
  const g = figures['game window'];
  console.log(`  commentary/game: CPU ${(c.share / g.share).toFixed(2)}, PSS ${(c.mean / g.mean).toFixed(2)} (target: at most 1 each)`);
} finally {
  await stopProgram(running);
  await demo.close();
}
