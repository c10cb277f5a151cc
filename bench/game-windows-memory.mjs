// Memory with many game windows: signs in to the program (built with a command inlet on standard
// input, as the real-window tests drive it) against the demo service, opens 1, 8 and 32 game windows
// on one game's fixture page, and prints after each step the program's own resident memory and the
// proportional memory (PSS) of its web processes, next to a bare WebKitGTK program that opens the same
// number of windows on the same page, of the same size, frameless and transparent like game windows.
// Game windows are drawn without GPU compositing, so the bare windows that their figures are held
// against are too; a second bare run with WebKit's default GPU compositing shows what that costs.
// Per-window figures are the growth over the state before the first game window (the program shows
// its main window then; the bare program nothing), divided by the number of windows. Uses the fixed
// ports of the real-window tests: run it under their lock.
// Runs on an X display inside a session keyring (scripts/run-benchmarks.sh arranges both).
// Usage: node game-windows-memory.mjs <command_inlet_probe> <bare_webkit_window> <resource dir> <service base URL>
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';

import { waitForWindow } from '../tests/e2e/desktop_tools.mjs';
import { descendants, pssKib } from './processes.mjs';
import {
  CommandInlet, signInAsDemoUser, startDemoOnBuildAddress, startProgram, stopProgram,
} from '../tests/e2e/demo_session.mjs';

const [probe, bare, resourceDir, serviceBaseUrl] = process.argv.slice(2);
const STEPS = [1, 8, 32];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const mib = (kib) => (kib / 1024).toFixed(1);

function statusField(pid, field) {
  try {
    const line = readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((l) => l.startsWith(field + ':'));
    return line ? Number(line.split(/\s+/)[1]) : 0;
  } catch { return 0; }
}

// The process's own resident memory and the PSS of its web processes (and their count).
function sample(pid) {
  const web = descendants(pid).filter((p) => p.name.startsWith('WebKitWebProces'));
  return { own: statusField(pid, 'VmRSS'), web: web.reduce((sum, p) => sum + pssKib(p.pid), 0), webProcesses: web.length };
}

// Waits until the figures stop growing (pages loaded, first frames drawn), at most 30 s.
async function settled(pid) {
  let last = sample(pid);
  for (let i = 0; i < 15; i++) {
    await sleep(2000);
    const now = sample(pid);
    const still = Math.abs(now.web - last.web) < 0.02 * last.web && Math.abs(now.own - last.own) < 0.02 * last.own;
    last = now;
    if (still) break;
  }
  return last;
}

function row(label, count, base, now) {
  const ownPer = (now.own - base.own) / count;
  const webPer = (now.web - base.web) / count;
  const own = base.own === now.own ? `own ${mib(now.own).padStart(7)} MiB` :
    `own ${mib(now.own).padStart(7)} MiB (+${mib(now.own - base.own)}, ${mib(ownPer)} per window)`;
  console.log(`  ${label.padEnd(8)} ${String(count).padStart(2)} windows: ${own}; web processes ` +
              `${String(now.webProcesses).padStart(2)}, PSS ${mib(now.web).padStart(7)} MiB, ${mib(webPer)} MiB per window`);
  return { ownPer, webPer, ownGrowth: now.own - base.own };
}

async function bareFigures(url, drawing) {
  const out = new Map();
  for (const count of STEPS) {
    const child = spawn(bare, [url, String(count), ...(drawing === 'software' ? ['software'] : [])], { stdio: 'ignore', env: { ...process.env, NO_AT_BRIDGE: '1' } });
    try {
      await waitForWindow(`Bare window ${count}`, { timeoutMs: 120000 });
      out.set(count, await settled(child.pid));
    } finally {
      child.kill('SIGTERM');
      await new Promise((resolve) => child.on('exit', resolve));
    }
  }
  return out;
}

const demo = await startDemoOnBuildAddress(serviceBaseUrl);
let running;
try {
  running = startProgram(probe, resourceDir);
  const inlet = new CommandInlet(running.child);
  const { token, list } = await signInAsDemoUser(inlet, serviceBaseUrl, demo);
  const game = list.games.find((g) => g.live && typeof g.g_id === 'string' && g.g_id.startsWith('/'));
  const pageUrl = new URL(game.g_id, serviceBaseUrl).href;

  const base = await settled(running.child.pid);
  console.log(`game windows on ${pageUrl} (one run; memory figures vary little between runs)`);
  console.log(`  program before any game window: own ${mib(base.own)} MiB, web processes ${base.webProcesses} PSS ${mib(base.web)} MiB`);
  const program = new Map();
  let opened = 0;
  for (const count of STEPS) {
    for (; opened < count; opened++) {
      // One page, many games: each window is its own game (id and title), all on the same page.
      const id = 900000 + opened;
      await inlet.call('main', 'open_game', {
        serverBaseUrl: serviceBaseUrl, token, gameUrl: game.g_id, gameId: id, ht: `Home ${opened + 1}`, at: 'Away',
        piId: game.pi_id,
      });
    }
    await waitForWindow(`Tarvik Skelmar - Home ${count} vs Away`, { timeoutMs: 120000 });
    program.set(count, await settled(running.child.pid));
    row('program', count, base, program.get(count));
  }
  const bareRuns = await bareFigures(pageUrl, 'software');
  // The bare program has no web process before its first window; its own memory is shown whole.
  console.log('bare WebKitGTK windows on the same page, 360 x 640, frameless, transparent, drawn without GPU compositing as game windows are:');
  let last;
  for (const count of STEPS) {
    const p = { webPer: (program.get(count).web - base.web) / count, ownGrowth: program.get(count).own - base.own };
    const b = row('bare', count, { own: bareRuns.get(count).own, web: 0 }, bareRuns.get(count));
    console.log(`  ratio of web memory per window program/bare: ${(p.webPer / b.webPer).toFixed(2)} (target: at most 1)`);
    last = p;
  }
  const ownBare = bareRuns.get(STEPS.at(-1)).own - bareRuns.get(STEPS[0]).own;
  console.log(`  the program's own process grew by ${mib(last.ownGrowth)} MiB for ${STEPS.at(-1)} game windows (target: at most 50 MiB); ` +
              `the bare program's by ${mib(ownBare)} MiB from ${STEPS[0]} to ${STEPS.at(-1)} windows`);
  console.log('for reference, the same bare windows with WebKit\'s default GPU compositing (software GL on this machine):');
  const gpuRuns = await bareFigures(pageUrl, 'gpu');
  for (const count of STEPS) row('bare gpu', count, { own: gpuRuns.get(count).own, web: 0 }, gpuRuns.get(count));
} finally {
  await stopProgram(running);
  await demo.close();
}
