import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  userSetCommit, userSetHasEntries, userSetOwns, userSetRead, userSetShown, userSetStart, userSetWrite, userSetWritten,
} from '../lib/user-set-settings.mjs';

// The payload of the controls as a fresh settings file leaves them (a few of its keys).
const BASELINE = Object.freeze({
  overlay_lines: 10,
  overlay_odds_size: 12,
  event_colors: { msg_goal: '#33ffff', msg_shotontarget: '#00143c' },
  commentary_stats_hidden: {},
  commentary_odds_preferences: { odds_mode: 'raw', under_count: 3 },
  overlay_odds_match_color: '#b0b0b8',
});

// The payload after the changes `change` makes to the baseline.
const changed = (change) => ({ ...structuredClone(BASELINE), ...change });

// The payloads that a run of commits writes, each written before the next commit, over the stored
// settings `stored` read just before each write.
function savesOf(stored, payloads) {
  let state = userSetStart(BASELINE);
  return payloads.map((payload) => {
    state = userSetCommit(state, payload);
    const write = userSetWrite(state, stored);
    state = userSetWritten(state, write.sent, write.payload);
    return write.payload;
  });
}

test('a save writes what the user changed since the controls showed it, and only once it is written', () => {
  const cases = [
    ['one number: only its key', {}, [changed({ overlay_lines: 6 })], [{ overlay_lines: 6 }]],
    ['a later change of another control: that key only', {}, [changed({ overlay_lines: 6 }), changed({ overlay_lines: 6, overlay_odds_size: 14 })],
      [{ overlay_lines: 6 }, { overlay_odds_size: 14 }]],
    ['a control set back to what it was is written again', {}, [changed({ overlay_lines: 6 }), changed({})],
      [{ overlay_lines: 6 }, { overlay_lines: 10 }]],
    ['nothing changed: nothing written', {}, [changed({})], [{}]],
    ['one event colour over a file without colours: that entry only', {},
      [changed({ event_colors: { msg_goal: '#ff0000', msg_shotontarget: '#00143c' } })], [{ event_colors: { msg_goal: '#ff0000' } }]],
    ['one event colour over stored colours: the stored entries stay as stored, older names too',
      { event_colors: { goal: '#00ff00', msg_corner: 'not a colour' } },
      [changed({ event_colors: { msg_goal: '#ff0000', msg_shotontarget: '#00143c' } })],
      [{ event_colors: { goal: '#00ff00', msg_corner: 'not a colour', msg_goal: '#ff0000' } }]],
    ['an odds preference keeps the stored preferences that the tab does not edit', { commentary_odds_preferences: { extra: 1, odds_mode: 'fair' } },
      [changed({ commentary_odds_preferences: { odds_mode: 'both', under_count: 3 } })],
      [{ commentary_odds_preferences: { extra: 1, odds_mode: 'both' } }]],
    ['a map entry set back is written again over the stored map', { commentary_odds_preferences: { odds_mode: 'fair' } },
      [changed({ commentary_odds_preferences: { odds_mode: 'both', under_count: 3 } }), changed({})],
      [{ commentary_odds_preferences: { odds_mode: 'both' } }, { commentary_odds_preferences: { odds_mode: 'raw' } }]],
    ['a statistic hidden, then shown again: taken out of the stored ones', { commentary_stats_hidden: { penalties: true, corners: true } },
      [changed({ commentary_stats_hidden: { corners: true } }), changed({})],
      [{ commentary_stats_hidden: { penalties: true, corners: true } }, { commentary_stats_hidden: { penalties: true } }]],
    ['a colour the settings would refuse is written as none', {}, [changed({ overlay_odds_match_color: null })],
      [{ overlay_odds_match_color: null }]],
  ];
  for (const [name, stored, payloads, want] of cases) assert.deepEqual(savesOf(stored, payloads), want, name);
});

test('a save written settles what it carried, but not a change made while it ran; a save not written settles nothing', () => {
  let state = userSetCommit(userSetStart(BASELINE), changed({ overlay_lines: 6, commentary_stats_hidden: { corners: true } }));
  const first = userSetWrite(state, {});
  state = userSetCommit(state, changed({ overlay_lines: 7, commentary_stats_hidden: { corners: true } }));
  state = userSetWritten(state, first.sent, first.payload);
  assert.deepEqual(userSetWrite(state, {}).payload, { overlay_lines: 7 }, 'the lines changed while the first save ran');
  assert.equal(userSetHasEntries(state), false);
  // a save that failed: what it carried is carried by the next
  const failed = userSetWrite(state, {});
  state = userSetCommit(state, changed({ overlay_lines: 7, overlay_odds_size: 14, commentary_stats_hidden: { corners: true } }));
  assert.deepEqual(userSetWrite(state, {}).payload, { overlay_lines: 7, overlay_odds_size: 14 });
  assert.deepEqual(failed.payload, { overlay_lines: 7 }, 'the state of one save is not changed by the next');
});

test('a change counts against what the controls showed: a read put into them is no change of the user', () => {
  let state = userSetStart(BASELINE);
  // a read showed 8 lines and a larger odds size; then the user changes the odds size only
  state = userSetShown(state, changed({ overlay_lines: 8, overlay_odds_size: 20 }));
  state = userSetCommit(state, changed({ overlay_lines: 8, overlay_odds_size: 14 }));
  assert.deepEqual(userSetWrite(state, {}).payload, { overlay_odds_size: 14 });
});

test('a read of the settings: the keys to show again, and those the user owns', () => {
  // [name, what the tab did before the read, the settings read, the keys to show again]
  const cases = [
    ['the first read shows every key', (s) => s, { overlay_lines: 6, iso_auto_width: true }, ['overlay_lines', 'iso_auto_width']],
    ['a key read as the tab knew it stored is not shown again', (s) => userSetRead(s, { overlay_lines: 7, overlay_odds_size: 9 }).state,
      { overlay_lines: 7, overlay_odds_size: 12 }, ['overlay_odds_size']],
    ['the tab\'s own write read back is not shown again', (s) => {
      const known = userSetRead(s, { overlay_lines: 10 }).state;
      const set = userSetCommit(known, changed({ overlay_lines: 6 }));
      const write = userSetWrite(set, null);
      return userSetWritten(set, write.sent, write.payload);
    }, { overlay_lines: 6 }, []],
    ['another window\'s write after the tab\'s own is shown', (s) => {
      const known = userSetRead(s, { overlay_lines: 10 }).state;
      const set = userSetCommit(known, changed({ overlay_lines: 6 }));
      const write = userSetWrite(set, null);
      return userSetWritten(set, write.sent, write.payload);
    }, { overlay_lines: 8 }, ['overlay_lines']],
  ];
  for (const [name, before, read, restore] of cases) {
    assert.deepEqual([...userSetRead(before(userSetStart(BASELINE)), read).restore], restore, name);
  }
  const set = userSetCommit(userSetStart(BASELINE), changed({ overlay_lines: 6, event_colors: { msg_goal: '#ff0000', msg_shotontarget: '#00143c' } }));
  assert.deepEqual([userSetOwns(set, 'overlay_lines'), userSetOwns(set, 'overlay_odds_size')], [true, false], 'keys');
  assert.deepEqual([userSetOwns(set, 'event_colors', 'msg_goal'), userSetOwns(set, 'event_colors', 'msg_shotontarget')], [true, false], 'entries');
});

test('without the stored settings read just before, a map is held back and other values are written', () => {
  // [name, the payload of the controls, what is written without the read, what is written after it]
  const cases = [
    ['an event colour', changed({ event_colors: { msg_goal: '#ff0000', msg_shotontarget: '#00143c' } }), {},
      { event_colors: { goal: '#00ff00', msg_goal: '#ff0000' } }],
    ['an odds preference and a number', changed({ overlay_lines: 6, commentary_odds_preferences: { odds_mode: 'both', under_count: 3 } }),
      { overlay_lines: 6 }, { commentary_odds_preferences: { extra: 1, odds_mode: 'both' } }],
    ['a hidden statistic', changed({ commentary_stats_hidden: { corners: true } }), {}, { commentary_stats_hidden: { penalties: true, corners: true } }],
  ];
  const stored = { event_colors: { goal: '#00ff00' }, commentary_odds_preferences: { extra: 1 }, commentary_stats_hidden: { penalties: true } };
  for (const [name, payload, unread, read] of cases) {
    let state = userSetCommit(userSetStart(BASELINE), payload);
    const held = userSetWrite(state, null);
    assert.deepEqual([held.payload, held.held], [unread, true], name);
    state = userSetWritten(state, held.sent, held.payload);
    assert.equal(userSetHasEntries(state), true, `${name}: the entries still wait`);
    const flushed = userSetWrite(state, stored);
    assert.deepEqual([flushed.payload, flushed.held], [read, false], name);
  }
  assert.deepEqual(userSetWrite(userSetStart(BASELINE), null), { payload: {}, held: false, sent: { keys: new Map(), entries: {} } }, 'nothing changed: nothing held');
});
