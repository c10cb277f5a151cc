// Running totals of the live statistics: what each counted row adds (its stat, side and match
// time), kept by row, so that a change of the list changes the totals by the rows it touched
// instead of counting every row again. The windows' counts are the same as computeWindowStats
// and computeAllWindows of live-stats.mjs give for the same rows.
import { addStatCount } from './live-stats.mjs';
import { hasOwnEntry } from './own.mjs';

// Take one from counts[stat][side]; a stat left with no count has no entry.
export function takeStatCount(counts, stat, side) {
  const held = counts[stat];
  held[side] -= 1;
  if (held.home === 0 && held.away === 0) delete counts[stat];
}

// Add every count of `counts` into `into`.
export function addStatCounts(into, counts) {
  for (const stat of Object.keys(counts)) {
    const { home, away } = counts[stat];
    if (!hasOwnEntry(into, stat)) into[stat] = { home: 0, away: 0 };
    into[stat].home += home;
    into[stat].away += away;
  }
}

// The first index of the sorted list whose value is at least `value`.
export function firstIndexAtLeast(sorted, value) {
  let low = 0;
  let high = sorted.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (sorted[middle] < value) low = middle + 1;
    else high = middle;
  }
  return low;
}

// A tally keyed by anything (the card keys it by row element). set(key, entry) records what a row
// adds, entry being {stat, side, seconds} (seconds null for a row without a time) or null for a row
// that is not counted; remove(key) takes a row's part away.
export function createStatTally() {
  const entries = new Map();
  let all = {};
  let untimed = {};
  // Match second -> the counts of the rows at that second, and those seconds in order.
  let bySecond = new Map();
  let seconds = [];

  function take(entry) {
    takeStatCount(all, entry.stat, entry.side);
    if (entry.seconds === null) {
      takeStatCount(untimed, entry.stat, entry.side);
      return;
    }
    const at = bySecond.get(entry.seconds);
    takeStatCount(at.counts, entry.stat, entry.side);
    at.rows -= 1;
    if (at.rows === 0) {
      bySecond.delete(entry.seconds);
      seconds.splice(firstIndexAtLeast(seconds, entry.seconds), 1);
    }
  }

  function put(entry) {
    addStatCount(all, entry.stat, entry.side);
    if (entry.seconds === null) {
      addStatCount(untimed, entry.stat, entry.side);
      return;
    }
    let at = bySecond.get(entry.seconds);
    if (!at) {
      at = { rows: 0, counts: {} };
      bySecond.set(entry.seconds, at);
      seconds.splice(firstIndexAtLeast(seconds, entry.seconds), 0, entry.seconds);
    }
    addStatCount(at.counts, entry.stat, entry.side);
    at.rows += 1;
  }

  // The counts of the timed rows at or after the second `from`.
  function timedFrom(from) {
    const counts = {};
    for (let i = firstIndexAtLeast(seconds, from); i < seconds.length; i++) addStatCounts(counts, bySecond.get(seconds[i]).counts);
    return counts;
  }

  return {
    set(key, entry) {
      const held = entries.get(key);
      if (held) take(held);
      if (entry) {
        entries.set(key, entry);
        put(entry);
      } else {
        entries.delete(key);
      }
    },
    remove(key) {
      this.set(key, null);
    },
    clear() {
      entries.clear();
      all = {};
      untimed = {};
      bySecond = new Map();
      seconds = [];
    },
    // The card grid's counts for a window of `minutes` (null for the whole match) before the
    // newest time (null when no row has a time): rows without a time count in every window.
    gridCounts(minutes, newest) {
      const counts = {};
      if (minutes === null || newest === null) {
        addStatCounts(counts, all);
        return counts;
      }
      addStatCounts(counts, untimed);
      addStatCounts(counts, timedFrom(newest - minutes * 60));
      return counts;
    },
    // The live-statistics window's counts: "all" for every counted row, the time windows for the
    // timed rows at most their minutes before the newest time (all of them empty without one).
    allWindows(newest) {
      const windows = { 5: {}, 10: {}, 15: {}, 30: {}, all: {} };
      addStatCounts(windows.all, all);
      if (newest !== null) for (const m of [5, 10, 15, 30]) addStatCounts(windows[m], timedFrom(newest - m * 60));
      return windows;
    },
  };
}
