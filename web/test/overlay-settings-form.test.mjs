import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  OVERLAY_FORM_MIN_HEIGHT, OVERLAY_FORM_NUMBERS, OVERLAY_FORM_SAVE_KEYS, OVERLAY_FORM_UNDER_COUNT, overlayFieldInteger,
  overlayFormDefaults, overlayFormFromSettings, overlayFormPayload, overlayPickerValue, overlayTypedColour,
} from '../lib/overlay-settings-form.mjs';

const field = (key) => OVERLAY_FORM_NUMBERS.find((f) => f.key === key);

test('typed numbers are integers in the field range; other text is the minimum', () => {
  const cases = [
    ['30', OVERLAY_FORM_UNDER_COUNT, 5], ['abc', field('overlay_lines'), 3], ['0', field('overlay_comment_spacing'), 0],
    ['-40', field('overlay_comment_spacing'), -18], [' 12.9 ', field('overlay_odds_size'), 12],
    [String(1995 + OVERLAY_FORM_MIN_HEIGHT.step), OVERLAY_FORM_MIN_HEIGHT, 2000], ['', field('overlay_icon_size'), 12],
  ];
  for (const [text, f, want] of cases) assert.equal(overlayFieldInteger(text, f), want, `${f.key} ${text}`);
});

test('typed colours: an optional "#" with three or six hex digits', () => {
  const cases = [['abc', '#abc'], [' #A0B1C2 ', '#A0B1C2'], ['abcd', null], ['#abcde', null], ['#12345678', null],
    ['red', null], ['#ab', null], ['', null]];
  for (const [text, want] of cases) assert.equal(overlayTypedColour(text), want, text);
  assert.equal(overlayPickerValue('#ABC'), '#aabbcc');
  assert.equal(overlayPickerValue('#aabbccdd'), null);
});

test('stored settings fill the form: clamped numbers, checked colours, booleans only', () => {
  const form = overlayFormFromSettings({
    overlay_lines: 80, overlay_comment_spacing: -30, overlay_event_bg_opacity: 0.05, overlay_latest_scale: 1.25,
    overlay_show_score: false, overlay_show_clock: 'no', overlay_teams_color: 'abc', overlay_clock_color: 'red',
    icon_type: 'gif', overlay_min_height: 5000, overlay_lock_height: true,
    commentary_odds_preferences: { under_count: 30, wh_match_odds: false, bet365_ht_odds: 1 },
  });
  assert.equal(form.overlay_lines, 50);
  assert.equal(form.overlay_comment_spacing, -18);
  assert.equal(form.overlay_event_bg_opacity, 0.2);
  assert.equal(form.overlay_latest_scale, 1.25);
  assert.equal(form.overlay_show_score, false);
  assert.equal(form.overlay_show_clock, true);
  assert.equal(form.overlay_teams_color, '#abc');
  assert.equal(form.overlay_clock_color, '#b0b0b8');
  assert.equal(form.icon_type, 'png');
  assert.equal(form.overlay_min_height, 2000);
  assert.equal(form.overlay_lock_height, true);
  assert.deepEqual(form.prefs, { bet365_match_odds: true, wh_match_odds: false, bet365_ht_odds: true,
    bet365_under_ft: true, bet365_under_ht: true, under_count: 5 });
  assert.deepEqual(overlayFormFromSettings('nope'), overlayFormDefaults());
});

test('a save carries the 29 keys in order and keeps the odds preferences it does not edit', () => {
  const form = overlayFormDefaults();
  form.prefs.under_count = 2;
  const stored = { odds_mode: 'fair', goals_side: 'over', susp_border_px: 3, wh_match_odds: false, under_count: 5 };
  const payload = overlayFormPayload(form, stored);
  assert.deepEqual(Object.keys(payload), [...OVERLAY_FORM_SAVE_KEYS]);
  assert.equal(Object.keys(payload).length, 29);
  assert.deepEqual(payload.commentary_odds_preferences, { odds_mode: 'fair', goals_side: 'over', susp_border_px: 3,
    wh_match_odds: true, under_count: 2, bet365_match_odds: true, bet365_ht_odds: true, bet365_under_ft: true,
    bet365_under_ht: true });
  assert.equal(payload.overlay_event_bg_opacity, 0.5);
  assert.equal(payload.overlay_latest_scale, 1);
  const hostile = overlayFormPayload(form, JSON.parse('{"__proto__": {"x": 1}}'));
  assert.equal(Object.getPrototypeOf(hostile.commentary_odds_preferences), Object.prototype);
});
