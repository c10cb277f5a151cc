import { test } from 'node:test';
import assert from 'node:assert/strict';
import { commentSeconds } from '../lib/commentary-time.mjs';
import { computeAllWindows, computeWindowStats, countedStatOf, newestCommentSeconds } from '../lib/live-stats.mjs';
import { createStatTally } from '../lib/stat-tally.mjs';

const HOME = 'Arsenal';
const AWAY = 'Chelsea';
const EVENTS = [['msg_corner', 'Corner for'], ['msg_throwin', 'Throw in for'], ['msg_ballsafe', 'Ball safe for'],
  ['msg_awaydanger', 'Dangerous attack'], ['msg_goalkick', 'Goal kick for']];
const TIMES = ['', "12'", "45'+2'", "61'", "62'", "67'", '90\'+3\'', "30'15\"", '88:10'];

// A small generator of rows, the same on every run.
function randomRows(seed) {
  let state = seed;
  const next = (n) => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state % n;
  };
  const row = () => {
    const [iconKey, text] = EVENTS[next(EVENTS.length)];
    const team = [HOME, AWAY, ''][next(3)];
    return { time: TIMES[next(TIMES.length)], text: (text + ' ' + team).toLowerCase(), iconKey };
  };
  return { next, row };
}

const entryOf = (row) => {
  const counted = countedStatOf(row, HOME, AWAY);
  return counted ? { ...counted, seconds: commentSeconds(row.time) } : null;
};

test('running totals give the counts of counting every row again, through adds, rewrites and removals', () => {
  for (const seed of [1, 7, 42, 1234]) {
    const { next, row } = randomRows(seed);
    const tally = createStatTally();
    // The list as keys in order, and each key's row.
    let keys = [];
    const rows = new Map();
    let made = 0;
    for (let step = 0; step < 400; step++) {
      const action = keys.length === 0 ? 0 : next(4);
      if (action === 0 || action === 1) {
        const key = 'r' + made++;
        rows.set(key, row());
        if (action === 0) keys.unshift(key);
        else keys.push(key);
        tally.set(key, entryOf(rows.get(key)));
      } else if (action === 2) {
        const key = keys[next(keys.length)];
        rows.set(key, row());
        tally.set(key, entryOf(rows.get(key)));
      } else {
        const key = keys[next(keys.length)];
        keys = keys.filter((k) => k !== key);
        tally.remove(key);
      }
      const list = keys.map((k) => rows.get(k));
      const newest = newestCommentSeconds(list);
      for (const selected of [5, 10, 15, 30, 'all']) {
        assert.deepEqual(tally.gridCounts(selected === 'all' ? null : selected, newest),
          computeWindowStats(list, selected, HOME, AWAY), `seed ${seed} step ${step} window ${selected}`);
      }
      assert.deepEqual(tally.allWindows(newest), computeAllWindows(list, HOME, AWAY), `seed ${seed} step ${step}`);
    }
  }
});

test('a cleared tally counts nothing, and a row set to null leaves it', () => {
  const tally = createStatTally();
  tally.set('a', { stat: 'corners', side: 'home', seconds: 600 });
  tally.set('b', { stat: 'corners', side: 'away', seconds: null });
  assert.deepEqual(tally.gridCounts(5, 600), { corners: { home: 1, away: 1 } });
  tally.set('a', null);
  assert.deepEqual(tally.allWindows(600), { 5: {}, 10: {}, 15: {}, 30: {}, all: { corners: { home: 0, away: 1 } } });
  tally.clear();
  assert.deepEqual(tally.gridCounts(null, null), {});
});
