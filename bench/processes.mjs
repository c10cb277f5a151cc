// The process tree under /proc and the memory of its processes, as the memory and cost benchmarks
// read them.
import { readFileSync, readdirSync } from 'node:fs';

// Every process below `root`, with its command name.
export function descendants(root) {
  const parent = new Map();
  const name = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const close = stat.lastIndexOf(')');
      name.set(Number(entry), stat.slice(stat.indexOf('(') + 1, close));
      parent.set(Number(entry), Number(stat.slice(close + 2).split(' ')[1]));
    } catch { /* gone meanwhile */ }
  }
  const out = [];
  const walk = (pid) => {
    for (const [child, p] of parent) if (p === pid) { out.push({ pid: child, name: name.get(child) }); walk(child); }
  };
  walk(root);
  return out;
}

// The web processes below `root`.
export function webProcesses(root) {
  return descendants(root).filter((p) => p.name.startsWith('WebKitWebProces')).map((p) => p.pid);
}

// The proportional memory (PSS) of a process, in KiB; 0 for a process that has ended meanwhile.
export function pssKib(pid) {
  try {
    const line = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').split('\n').find((l) => l.startsWith('Pss:'));
    return line ? Number(line.split(/\s+/)[1]) : 0;
  } catch { return 0; }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The one web process below `root` that appeared while `open` ran.
export async function newWebProcess(root, open) {
  const before = new Set(webProcesses(root));
  await open();
  for (let i = 0; i < 600; i++) {
    const fresh = webProcesses(root).filter((pid) => !before.has(pid));
    if (fresh.length === 1) return fresh[0];
    await sleep(100);
  }
  throw new Error('no single new web process');
}
