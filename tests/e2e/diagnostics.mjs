// What a real-window test shows when it gives up: the programs it started register here, and a wait
// that runs out, a failing test or the watchdog that fires before node's own test timeout writes
// their diagnostics (standard error so far) and, for each one still running, its threads' stacks,
// so that a hang in a program shows where it hangs.
import { execFile } from 'node:child_process';
import { test } from 'node:test';
import { promisify } from 'node:util';

const run = promisify(execFile);
const sources = new Set();
const STACKS_TIME_LIMIT_MS = 60000;

// Registers a program: `describe()` answers its diagnostics as text, `stop()` ends it. Answers the
// function that takes it off again.
export function addDiagnosticSource(source) {
  sources.add(source);
  return () => sources.delete(source);
}

// The stacks of every thread of a running process, as gdb prints them, without the frames'
// arguments: a program has dozens of threads, and the short form keeps each frame on one line.
export async function threadStacks(pid) {
  try {
    const { stdout } = await run('gdb', ['-nx', '-batch', '-iex', 'set debuginfod enabled off', '-ex', 'set pagination off',
      '-ex', 'set print frame-arguments none', '-ex', 'thread apply all bt', '-p', String(pid)],
    { timeout: STACKS_TIME_LIMIT_MS, killSignal: 'SIGKILL', maxBuffer: 64 * 1024 * 1024 });
    return stdout;
  } catch (error) {
    return `[e2e] the stacks of process ${pid} could not be read: ${error.message.split('\n')[0]}\n`;
  }
}

// The processes a running process started, one line each (id, state, age, CPU time, name), as ps
// prints them; '' when it started none.
export async function childProcesses(pid) {
  try {
    const { stdout } = await run('ps', ['-o', 'pid,stat,etime,time,comm', '--ppid', String(pid)], { timeout: 10000 });
    return stdout.split('\n').length > 2 ? stdout : '';
  } catch (error) {
    // ps answers 1 when it lists nothing
    return error.code === 1 ? '' : `[e2e] the processes of ${pid} could not be listed: ${error.message.split('\n')[0]}\n`;
  }
}

// Writes `reason` and the diagnostics of every registered program on standard error.
export async function writeDiagnostics(reason) {
  process.stderr.write(`[e2e] ${reason}\n`);
  for (const source of [...sources]) {
    try {
      process.stderr.write(await source.describe());
    } catch (error) {
      process.stderr.write(`[e2e] diagnostics not available: ${error.message}\n`);
    }
  }
}

// Marks an error whose diagnostics have been written, so that they are not written twice.
export function markDiagnosed(error) {
  if (error && typeof error === 'object') error.diagnosed = true;
  return error;
}

// Writes the diagnostics for a test that failed with `error`, unless a wait that ran out wrote them.
export async function writeFailureDiagnostics(error) {
  if (error && typeof error === 'object' && error.diagnosed) return;
  await writeDiagnostics(`the test failed: ${error?.message ?? error}`);
  markDiagnosed(error);
}

// Writes the diagnostics, then ends the registered programs, when `ms` pass before the returned
// function is called: the test then fails at its next wait with the programs' ends in its errors,
// instead of being cut off silently by node's test timeout.
export function startWatchdog(ms, what) {
  const timer = setTimeout(async () => {
    await writeDiagnostics(`watchdog: ${what} has not finished after ${Math.round(ms / 1000)} s`);
    for (const source of [...sources]) source.stop?.();
  }, ms);
  timer.unref();
  return () => clearTimeout(timer);
}

// A node test with a time limit whose watchdog fires a minute (at most a tenth of the limit) before
// node's own test timeout would.
export function realWindowTest(name, { timeout, ...options }, body) {
  return test(name, { ...options, timeout }, async (context) => {
    const stop = startWatchdog(timeout - Math.min(60000, timeout / 10), `the test "${name}"`);
    try {
      return await body(context);
    } finally {
      stop();
    }
  });
}
