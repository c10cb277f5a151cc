import { test } from 'node:test';
import assert from 'node:assert/strict';
import { userSetPayload, userSetRead, userSetStart } from '../lib/user-set-settings.mjs';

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

// The payloads that a run of saves writes, from the stored settings `stored`.
function savesOf(stored, payloads) {
  let state = userSetStart(stored);
  return payloads.map((payload) => {
    const save = userSetPayload(payload, BASELINE, state);
    state = save.state;
    return save.payload;
  });
}

test('a save writes what the user set, and from then on every later save writes it too', () => {
  const cases = [
    ['one number: only its key', {}, [changed({ overlay_lines: 6 })], [{ overlay_lines: 6 }]],
    ['a control set back to what it was is still written', {}, [changed({ overlay_lines: 6 }), changed({ overlay_odds_size: 14 })],
      [{ overlay_lines: 6 }, { overlay_lines: 10, overlay_odds_size: 14 }]],
    ['nothing set: nothing written', {}, [changed({})], [{}]],
    ['one event colour over a file without colours: that entry only', {},
      [changed({ event_colors: { msg_goal: '#ff0000', msg_shotontarget: '#00143c' } })], [{ event_colors: { msg_goal: '#ff0000' } }]],
    ['one event colour over stored colours: the stored entries stay as stored, older names too',
      { event_colors: { goal: '#00ff00', msg_corner: 'not a colour' } },
      [changed({ event_colors: { msg_goal: '#ff0000', msg_shotontarget: '#00143c' } })],
      [{ event_colors: { goal: '#00ff00', msg_corner: 'not a colour', msg_goal: '#ff0000' } }]],
    ['an odds preference keeps the stored preferences that the tab does not edit', { commentary_odds_preferences: { extra: 1, odds_mode: 'fair' } },
      [changed({ commentary_odds_preferences: { odds_mode: 'both', under_count: 3 } })],
      [{ commentary_odds_preferences: { extra: 1, odds_mode: 'both' } }]],
    ['a map entry once set stays written after it is set back', {},
      [changed({ commentary_odds_preferences: { odds_mode: 'both', under_count: 3 } }), changed({})],
      [{ commentary_odds_preferences: { odds_mode: 'both' } }, { commentary_odds_preferences: { odds_mode: 'raw' } }]],
    ['the hidden statistics are written whole', {}, [changed({ commentary_stats_hidden: { corners: true } })],
      [{ commentary_stats_hidden: { corners: true } }]],
    ['a colour the settings would refuse is written as none', {}, [changed({ overlay_odds_match_color: null })],
      [{ overlay_odds_match_color: null }]],
  ];
  for (const [name, stored, payloads, want] of cases) assert.deepEqual(savesOf(stored, payloads), want, name);
});

test('the state of one save is not changed by the next', () => {
  const first = userSetPayload(changed({ overlay_lines: 6 }), BASELINE, userSetStart({}));
  userSetPayload(changed({ overlay_odds_size: 14 }), BASELINE, first.state);
  assert.deepEqual([...first.state.keys], ['overlay_lines']);
});

test('a read of the settings: what it shows stored is no longer written, what another window wrote is shown', () => {
  // [name, stored before, the payload the user changed, the settings read then, the keys the read
  //  restores, the payload of the controls after the restore, the next payload, the save after it]
  const cases = [
    ['a number stored as set: restored, and later saves leave it out', {},
      changed({ overlay_lines: 6 }), { overlay_lines: 6 }, { overlay_lines: 6 },
      changed({ overlay_lines: 6 }), changed({ overlay_lines: 6, overlay_odds_size: 14 }), { overlay_odds_size: 14 }],
    ['a change the read does not show stored yet is not restored and is written again', {},
      changed({ overlay_lines: 6 }), { overlay_lines: 10, iso_auto_width: true }, { iso_auto_width: true },
      changed({ overlay_lines: 6 }), changed({ overlay_lines: 6, overlay_odds_size: 14 }), { overlay_lines: 6, overlay_odds_size: 14 }],
    ['an unchanged key of a known record is not restored', { overlay_lines: 7, overlay_odds_size: 9 },
      changed({}), { overlay_lines: 7, overlay_odds_size: 12 }, { overlay_odds_size: 12 }, changed({}), changed({}), {}],
    ['an event colour not stored yet is written over the map read', {},
      changed({ event_colors: { msg_goal: '#ff0000', msg_shotontarget: '#00143c' } }), { event_colors: { goal: '#00ff00', msg_corner: '#111111' } },
      { event_colors: { goal: '#00ff00', msg_corner: '#111111' } },
      changed({ event_colors: { msg_goal: '#ff0000', msg_shotontarget: '#00143c' } }),
      changed({ event_colors: { msg_goal: '#ff0000', msg_shotontarget: '#00143c' } }),
      { event_colors: { goal: '#00ff00', msg_corner: '#111111', msg_goal: '#ff0000' } }],
    ['a statistic shown again is taken out of the hidden ones read', {},
      changed({ commentary_stats_hidden: { corners: true } }), { commentary_stats_hidden: { penalties: true, corners: true } },
      { commentary_stats_hidden: { penalties: true, corners: true } }, changed({ commentary_stats_hidden: { penalties: true, corners: true } }),
      changed({ commentary_stats_hidden: { penalties: true } }), { commentary_stats_hidden: { penalties: true } }],
  ];
  for (const [name, stored, first, read, restore, shown, second, want] of cases) {
    const set = userSetPayload(first, BASELINE, userSetStart(stored));
    const after = userSetRead(set.state, read, first);
    assert.deepEqual(after.restore, restore, name);
    const save = userSetPayload(second, shown, after.state);
    assert.deepEqual([save.payload, save.held], [want, false], name);
  }
  // stored as set, then written elsewhere: the second read shows it, and no save writes it again
  const set = userSetPayload(changed({ overlay_lines: 6 }), BASELINE, userSetStart({}));
  const stored = userSetRead(set.state, { overlay_lines: 6 }, changed({ overlay_lines: 6 }));
  const elsewhere = userSetRead(stored.state, { overlay_lines: 8 }, changed({ overlay_lines: 6 }));
  assert.deepEqual(elsewhere.restore, { overlay_lines: 8 });
  const next = userSetPayload(changed({ overlay_lines: 8, overlay_odds_size: 14 }), changed({ overlay_lines: 8 }), elsewhere.state);
  assert.deepEqual(next.payload, { overlay_odds_size: 14 });
});

test('while the stored settings are unknown a map is held back and other values are written', () => {
  const cases = [
    ['an event colour', changed({ event_colors: { msg_goal: '#ff0000', msg_shotontarget: '#00143c' } }), {}],
    ['an odds preference and a number', changed({ overlay_lines: 6, commentary_odds_preferences: { odds_mode: 'both', under_count: 3 } }), { overlay_lines: 6 }],
    ['a hidden statistic', changed({ commentary_stats_hidden: { corners: true } }), {}],
  ];
  for (const [name, payload, want] of cases) {
    const held = userSetPayload(payload, BASELINE, userSetStart(null));
    assert.deepEqual([held.payload, held.held], [want, true], name);
    // once read, the held entries are written over what the read holds
    const read = userSetRead(held.state, { event_colors: { goal: '#00ff00' }, commentary_odds_preferences: { extra: 1 }, commentary_stats_hidden: { penalties: true } }, payload);
    assert.equal(Object.keys(read.restore).length, 3, `${name}: every key read is shown`);
    const flushed = userSetPayload(payload, payload, read.state);
    assert.equal(flushed.held, false, name);
    for (const [map, entries] of Object.entries(flushed.payload)) {
      if (map === 'overlay_lines') continue;
      assert.deepEqual(Object.keys(entries).sort(), [...Object.keys(read.restore[map]), ...read.state.entries[map]].sort(), `${name}: ${map}`);
    }
  }
  assert.deepEqual(userSetPayload(changed({}), BASELINE, userSetStart(null)), { payload: {}, held: false, state: userSetStart(null) }, 'nothing changed: nothing held');
});
