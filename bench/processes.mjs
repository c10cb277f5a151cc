// The process tree under /proc, as the memory and cost benchmarks read it.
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
