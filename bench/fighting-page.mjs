// Pages that fight the card's hiding of their inner frame (the demo fixture's `fight` option: a
// page observer that puts the frame's style back at once, or from a task of its own (a message the
// page sends itself), a transition and an animation of the frame's display and visibility, and a
// page that changes the frame's style every 3 ms from its first task on and keeps adding elements
// to its body). For each kind, in a program of its own (built with a command inlet on standard
// input, as the real-window tests drive it) signed in to the demo service, a game window opens on
// the fixture's scoreboard page with that fight, first with the card and then with the card's
// script left off that page (a copy of the resource folder whose card script returns at once
// there), which is what the page costs by itself. Prints the CPU share of the game window's web
// process over a time (20 s by default, from the window's fifth second on), and how many screen
// grabs of the window, taken one after another from the moment it shows, found the frame's
// magenta: in the first 5 s and during the measured time.
// Uses the fixed ports of the real-window tests: run it in a network namespace of its own, or under
// their lock. Runs on an X display inside a session keyring (scripts/run-benchmarks.sh arranges both).
// With TARVIK_E2E_SCREENSHOTS naming a directory, the screen is saved there at the end of each run.
// Usage: node fighting-page.mjs <command_inlet_probe> <resource dir> <service base URL> [seconds] [kind,...]
import { rmSync } from 'node:fs';

import { geometry, grab, screenshot, waitForWindow } from '../tests/e2e/desktop_tools.mjs';
import { resourcesWithCardOff } from './card-off-resources.mjs';
import { cpuSeconds } from './measures.mjs';
import { webProcesses } from './processes.mjs';
import {
  CommandInlet, signInAsDemoUser, startDemoOnBuildAddress, startProgram, stopProgram,
} from '../tests/e2e/demo_session.mjs';

const [probe, resourceDir, serviceBaseUrl, secondsArg, kindsArg] = process.argv.slice(2);
const SECONDS = Number(secondsArg) > 0 ? Number(secondsArg) : 20;
const KINDS = kindsArg ? kindsArg.split(',') : ['observer', 'deferred', 'transition', 'animation', 'cycle'];
const FIRST_SECONDS = 5;
const GAME = 1003;

// Whether a grab of the window shows any of the frame's magenta.
async function showsFrame(rect) {
  const area = await grab(rect);
  for (let y = 0; y < area.height; y += 2) {
    for (let x = 0; x < area.width; x += 2) {
      const [r, g, b] = area.at(x, y);
      if (r > 200 && g < 60 && b > 200) return true;
    }
  }
  return false;
}

// Grabs the window one grab after another until `until` has passed: [grabs, grabs showing the frame].
async function grabsUntil(rect, until) {
  let grabs = 0;
  let shown = 0;
  while (Date.now() < until) {
    grabs += 1;
    if (await showsFrame(rect)) shown += 1;
  }
  return [grabs, shown];
}

// One game window on the fighting page in a program of its own.
async function fight(kind, resources, label) {
  let running;
  try {
    running = startProgram(probe, resources);
    const inlet = new CommandInlet(running.child);
    const { token, list } = await signInAsDemoUser(inlet, serviceBaseUrl);
    const game = list.games.find((g) => g.id === GAME);
    const before = new Set(webProcesses(running.child.pid));
    await inlet.call('main', 'open_game', {
      serverBaseUrl: serviceBaseUrl, token, gameUrl: `${game.g_id}${game.g_id.includes('?') ? '&' : '?'}fight=${kind}`,
      gameId: game.id, ht: game.ht, at: game.at, piId: game.pi_id,
    });
    const shownAt = Date.now();
    const rect = await geometry(await waitForWindow(`Tarvik Skelmar - ${game.ht} vs ${game.at}`, { timeoutMs: 120000 }));
    const first = await grabsUntil(rect, shownAt + FIRST_SECONDS * 1000);
    const fresh = webProcesses(running.child.pid).filter((pid) => !before.has(pid));
    const pids = fresh.length > 0 ? fresh : webProcesses(running.child.pid);
    const cpuBefore = cpuSeconds(pids);
    const began = Date.now();
    const measured = await grabsUntil(rect, began + SECONDS * 1000);
    const share = (cpuSeconds(pids) - cpuBefore) / ((Date.now() - began) / 1000);
    await screenshot(`fighting-page-${kind}-${label}`);
    return { share, first, measured, processes: fresh.length > 0 ? 'its own' : 'all the program\'s' };
  } finally {
    await stopProgram(running);
  }
}

const percent = (share) => `${(share * 100).toFixed(1)} %`;
const demo = await startDemoOnBuildAddress(serviceBaseUrl);
const cardOff = resourcesWithCardOff(resourceDir, "/[?&]fight=/.test(location.search)");
try {
  console.log(`pages that fight the card's hiding of their inner frame, game ${GAME}'s fixture page, ${SECONDS} s each:`);
  for (const kind of KINDS) {
    const withCard = await fight(kind, resourceDir, 'card');
    const alone = await fight(kind, cardOff, 'alone');
    for (const [what, run] of [['with the card', withCard], ['the page alone', alone]]) {
      console.log(`  ${kind.padEnd(10)} ${what.padEnd(14)} web process (${run.processes}) ${percent(run.share).padStart(7)} of a core; ` +
        `frame seen on ${run.first[1]} of ${run.first[0]} grabs in the first ${FIRST_SECONDS} s, ${run.measured[1]} of ` +
        `${run.measured[0]} after`);
    }
    console.log(`  ${kind.padEnd(10)} the card's share: ${percent(withCard.share - alone.share)} of a core (target: at most 10 %)`);
  }
} finally {
  rmSync(cardOff, { recursive: true, force: true });
  await demo.close();
}
