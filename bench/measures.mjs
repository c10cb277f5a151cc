// Figures the benchmarks' scripts print: the CPU time of the program's web processes, and the
// spread of a list of durations.
import { readFileSync } from 'node:fs';

import { webProcesses } from './processes.mjs';

// User and system CPU time of the processes `pids`, in seconds (a process that ends meanwhile
// counts nothing).
export function cpuSeconds(pids) {
  return pids.reduce((sum, pid) => {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      return sum + (Number(fields[11]) + Number(fields[12])) / 100;
    } catch { return sum; }
  }, 0);
}

// User and system CPU time of the web processes below `root`, in seconds.
export const webCpuSeconds = (root) => cpuSeconds(webProcesses(root));

// The value at share `q` (0 to 1) of the ascending list `sorted`; NaN for an empty one.
export function quantile(sorted, q) {
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] : NaN;
}

// The 99th percentile of `values`, in any order.
export const p99 = (values) => quantile([...values].sort((a, b) => a - b), 0.99);

// Median, p99 and maximum of durations in milliseconds, with their count, in milliseconds or, with
// `unit` 's', in seconds; 'none' for an empty list.
export function spread(values, unit = 'ms') {
  if (values.length === 0) return 'none';
  const sorted = [...values].sort((a, b) => a - b);
  const text = unit === 's' ? (ms) => `${(ms / 1000).toFixed(2)} s` : (ms) => `${ms.toFixed(0)} ms`;
  return `median ${text(quantile(sorted, 0.5))}, p99 ${text(quantile(sorted, 0.99))}, max ${text(sorted.at(-1))} ` +
    `(${sorted.length} samples)`;
}

// The web-process watch's longest answered questions (CommandInlet.watchLongest), in words: how long
// the pages of a web process held it, and how much it ran, before it answered, with no page loading
// and with one loading.
export function watchLongestText(longest) {
  const seconds = (ms) => (ms / 1000).toFixed(2);
  return ['loaded', 'loading'].map((when) => `${when === 'loaded' ? 'no page loading' : 'a page loading'}: held ` +
    `${seconds(longest[when].held_ms)} s, ran ${seconds(longest[when].ran_ms)} s`).join('; ');
}
