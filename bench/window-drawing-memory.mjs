// What the program's own windows cost in memory as they are drawn on the current screen: signs in to
// the program (built with a command inlet on standard input, as the real-window tests drive it)
// against the demo service, then opens the overlay settings window, and prints the proportional
// memory (PSS, mean of samples every second over a time, 20 s by default) of the program's own
// process, of the main window's web process and of the overlay settings window's web process. On a screen without a compositor every window draws in software; run it on a build
// that lets such windows use the GPU compositor to compare the two ways of drawing.
// Uses the fixed ports of the real-window tests: run it under their lock.
// Runs on an X display inside a session keyring (scripts/run-benchmarks.sh arranges both).
// Usage: node window-drawing-memory.mjs <command_inlet_probe> <resource dir> <service base URL> [seconds]
import { waitForNoWindow, waitForWindow } from '../tests/e2e/desktop_tools.mjs';
import { newWebProcess, pssKib, webProcesses } from './processes.mjs';
import {
  CommandInlet, signInAsDemoUser, startDemoOnBuildAddress, startProgram, stopProgram,
} from '../tests/e2e/demo_session.mjs';

const [probe, resourceDir, serviceBaseUrl, secondsArg] = process.argv.slice(2);
const SECONDS = Number(secondsArg) > 0 ? Number(secondsArg) : 20;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const mib = (kib) => (kib / 1024).toFixed(1);

// The mean PSS of each group of processes over the measuring time.
async function meanPss(groups) {
  const sums = Object.fromEntries(Object.keys(groups).map((k) => [k, 0]));
  let samples = 0;
  const began = Date.now();
  while (Date.now() - began < SECONDS * 1000) {
    for (const [k, pids] of Object.entries(groups)) sums[k] += pids.reduce((total, pid) => total + pssKib(pid), 0);
    samples += 1;
    await sleep(1000);
  }
  return Object.fromEntries(Object.entries(sums).map(([k, sum]) => [k, sum / samples]));
}

const demo = await startDemoOnBuildAddress(serviceBaseUrl);
let running;
try {
  running = startProgram(probe, resourceDir);
  const inlet = new CommandInlet(running.child);
  await signInAsDemoUser(inlet, serviceBaseUrl);
  await waitForNoWindow('Login');
  const root = running.child.pid;
  const mainProcesses = webProcesses(root);
  const settingsProcess = await newWebProcess(root, async () => {
    await inlet.call('main', 'open_overlay_settings_window');
    await waitForWindow('Game Windows Settings', { timeoutMs: 120000 });
  });
  // the pages loaded and drawn before the measurement
  await sleep(5000);
  const figures = await meanPss({
    'program process': [root],
    'main window web process': mainProcesses,
    'overlay settings window web process': [settingsProcess],
  });
  console.log(`memory of the program's own windows, mean PSS over ${SECONDS} s:`);
  for (const [k, kib] of Object.entries(figures)) console.log(`  ${k.padEnd(40)} ${mib(kib).padStart(7)} MiB`);
  const total = Object.values(figures).reduce((a, b) => a + b, 0);
  console.log(`  ${'together'.padEnd(40)} ${mib(total).padStart(7)} MiB`);
} finally {
  await stopProgram(running);
  await demo.close();
}
