import { test } from 'node:test';
import assert from 'node:assert/strict';
import { userSetPayload, userSetStart } from '../lib/user-set-settings.mjs';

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
