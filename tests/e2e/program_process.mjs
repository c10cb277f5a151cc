// A program under test together with the web and network processes it starts, as one process group
// of its own: a test ends the whole group and waits for all of it, so that nothing of its program
// still runs, takes a core from the next test, or writes into a folder the test removes.
import { spawn } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import path from 'node:path';

import { waitFor } from './desktop_tools.mjs';

// How long a program may take over its orderly end before its group is killed, and how long the
// killed processes may take to go.
const END_TIME_LIMIT_MS = 15000;
const KILLED_TIME_LIMIT_MS = 5000;

// Starts a program as `spawn` does, in a process group of its own (numbered by its process id).
export function spawnProgram(command, args, options = {}) {
  return spawn(command, args, { ...options, detached: true });
}

// The processes of a group that still run, in the order they started (by process id), those whose
// name starts with `name` when one is given. A zombie writes nothing and takes no core:
// left out, as whether one is reaped at once depends on the machine's first process.
function runningMembers(group, name = '') {
  const members = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const command = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const [state, , pgrp] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(pgrp) === group && state !== 'Z' && command.startsWith(name)) members.push(Number(entry));
    } catch { /* ended meanwhile */ }
  }
  return members.sort((a, b) => a - b);
}

// The WebKit web processes of a program's group (the kernel keeps the first 15 characters of a name).
export const webProcesses = (group) => runningMembers(group, 'WebKitWebProces');

function signalGroup(group, signal) {
  try {
    process.kill(-group, signal);
  } catch { /* no process of the group is left */ }
}

// Ends a program started by spawnProgram and resolves once no process of its group runs any more:
// SIGTERM to the group (also when the program itself has ended already: its web processes may
// not have), SIGKILL when some still run after the time limit; a wait that runs out writes the
// diagnostics as any other.
export async function endProgram(child, { timeoutMs = END_TIME_LIMIT_MS } = {}) {
  if (!child?.pid) return;
  const group = child.pid;
  const exited = child.exitCode !== null || child.signalCode !== null
    ? Promise.resolve()
    : new Promise((resolve) => child.once('exit', resolve));
  const ended = () => runningMembers(group).length === 0;
  signalGroup(group, 'SIGTERM');
  try {
    await waitFor(`the processes of program ${group} to end after SIGTERM`, ended, { timeoutMs, intervalMs: 50 });
  } catch {
    signalGroup(group, 'SIGKILL');
    await waitFor(`the processes of program ${group} to end after SIGKILL`, ended, { timeoutMs: KILLED_TIME_LIMIT_MS, intervalMs: 50 });
  }
  // The program is gone from the group; its end is reported as soon as node has reaped it.
  await exited;
}

// The environment of a program whose home and configuration, cache and data folders are a fresh
// `home` inside `folder` (the folder the test removes once the program has ended).
export function programHomeEnv(folder) {
  const home = path.join(folder, 'home');
  mkdirSync(home);
  return { ...process.env, HOME: home, XDG_CONFIG_HOME: `${home}/c`, XDG_CACHE_HOME: `${home}/k`, XDG_DATA_HOME: `${home}/d` };
}

// Removes a folder that a program wrote into, once endProgram has resolved for it.
export function removeProgramFolder(folder) {
  rmSync(folder, { recursive: true, force: true });
}
