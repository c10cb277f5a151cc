// The overlay settings window's form: its fields, how stored settings fill
// it, how typed text is read, and the settings it saves.
import { clampNumber, isFiniteNumber, isPlainObject, ownEntries, ownValue } from './own.mjs';
import { checkedColour } from './colours.mjs';

// Number fields in page order: key, label, range, default, step.
export const OVERLAY_FORM_NUMBERS = Object.freeze([
  { key: 'overlay_lines', label: 'Lines (3–50)', min: 3, max: 50, def: 10 },
  { key: 'overlay_commentary_size', label: 'Commentary size', min: 8, max: 24, def: 13 },
  { key: 'overlay_teams_size', label: 'Team names size', min: 9, max: 24, def: 12 },
  { key: 'overlay_score_size', label: 'Score size', min: 12, max: 28, def: 16 },
  { key: 'overlay_clock_size', label: 'Clock size', min: 10, max: 22, def: 14 },
  { key: 'overlay_comment_spacing', label: 'Comment spacing (-18 to 25 px)', min: -18, max: 25, def: 6 },
  { key: 'overlay_icon_size', label: 'Icon size', min: 12, max: 36, def: 18 },
  { key: 'overlay_time_size', label: 'Time size', min: 8, max: 20, def: 11 },
  { key: 'overlay_odds_size', label: 'Odds size', min: 8, max: 24, def: 12 },
  { key: 'overlay_added_time_gap_seconds', label: 'Added time gap (seconds, 10–120)', min: 10, max: 120, def: 55 },
].map((f) => Object.freeze({ step: 1, ...f })));

// The latest-line scale is shown in percent and stored as a factor.
export const OVERLAY_FORM_LATEST_SCALE = Object.freeze({
  key: 'overlay_latest_scale', label: 'Latest line scale (100–150%)', min: 100, max: 150, def: 100, step: 1,
});
export const OVERLAY_FORM_MIN_HEIGHT = Object.freeze({
  key: 'overlay_min_height', label: 'Min window height (px, 0 = off)', min: 0, max: 2000, def: 0, step: 10,
});
export const OVERLAY_FORM_OPACITY = Object.freeze({
  key: 'overlay_event_bg_opacity', label: 'Event color opacity (20–100%)', min: 20, max: 100, def: 50,
});
export const OVERLAY_FORM_UNDER_COUNT = Object.freeze({
  key: 'under_count', label: 'Under goals count (1–5 lines)', min: 1, max: 5, def: 3, step: 1,
});
export const OVERLAY_FORM_SHOW = Object.freeze([
  ['overlay_show_teams', 'Team names'], ['overlay_show_score', 'Score'], ['overlay_show_clock', 'Clock'],
]);
export const OVERLAY_FORM_ODDS = Object.freeze([
  ['bet365_match_odds', 'Match odds (365)'], ['wh_match_odds', 'Match odds (WH)'], ['bet365_ht_odds', 'HT odds'],
  ['bet365_under_ft', 'FT Under'], ['bet365_under_ht', 'HT Under'],
]);
// Colour rows: heading (on the first row of a group), label, picker title, default, key.
export const OVERLAY_FORM_COLOURS = Object.freeze([
  ['Colors', 'Teams names', 'Teams names color', '#b0b0b8', 'overlay_teams_color'],
  ['', 'Clock', 'Clock color', '#ffca18', 'overlay_clock_color'],
  ['', 'Score', 'Score color', '#ffffff', 'overlay_score_color'],
  ['Odds colors', 'Match (365)', 'Match odds color', '#b0b0b8', 'overlay_odds_match_color'],
  ['', 'Match (WH)', 'WH odds color', '#b0b0b8', 'overlay_odds_wh_color'],
  ['', 'HT odds', 'HT odds color', '#b0b0b8', 'overlay_odds_ht_color'],
  ['', 'FT Under', 'FT Under color', '#b0b0b8', 'overlay_odds_ft_u_color'],
  ['', 'HT Under', 'HT Under color', '#b0b0b8', 'overlay_odds_ht_u_color'],
  ['Commentary colors', 'Comment text', 'Commentary text color', '#e8e8ed', 'overlay_commentary_color'],
  ['', 'Comment time', 'Commentary time color', '#ffca18', 'overlay_commentary_time_color'],
].map(([heading, label, title, def, key]) => Object.freeze({ heading, label, title, def, key })));
// The colour rows whose text field shows the default as a placeholder.
export const OVERLAY_FORM_PLACEHOLDER_COLOURS = Object.freeze(['overlay_teams_color', 'overlay_clock_color',
  'overlay_score_color']);
export const OVERLAY_FORM_ICON_TYPES = Object.freeze([['png', 'PNG'], ['svg', 'SVG']]);

// The keys of one save, in their order.
export const OVERLAY_FORM_SAVE_KEYS = Object.freeze([
  'overlay_lines', 'overlay_commentary_size', 'overlay_teams_size', 'overlay_score_size', 'overlay_clock_size',
  'overlay_odds_size', 'overlay_comment_spacing', 'overlay_icon_size', 'overlay_time_size',
  'overlay_event_bg_opacity', 'overlay_latest_scale', 'overlay_show_teams', 'overlay_show_score',
  'overlay_show_clock', 'overlay_teams_color', 'overlay_clock_color', 'overlay_score_color',
  'overlay_odds_match_color', 'overlay_odds_wh_color', 'overlay_odds_ht_color', 'overlay_odds_ft_u_color',
  'overlay_odds_ht_u_color', 'overlay_commentary_color', 'overlay_commentary_time_color', 'icon_type',
  'overlay_added_time_gap_seconds', 'overlay_lock_height', 'overlay_min_height', 'commentary_odds_preferences',
]);

// The form's values before the settings arrive.
export function overlayFormDefaults() {
  const form = { prefs: {} };
  for (const f of OVERLAY_FORM_NUMBERS) form[f.key] = f.def;
  form.overlay_event_bg_opacity = OVERLAY_FORM_OPACITY.def / 100;
  form.overlay_latest_scale = OVERLAY_FORM_LATEST_SCALE.def / 100;
  form.overlay_lock_height = false;
  form.overlay_min_height = OVERLAY_FORM_MIN_HEIGHT.def;
  for (const [key] of OVERLAY_FORM_SHOW) form[key] = true;
  for (const c of OVERLAY_FORM_COLOURS) form[c.key] = c.def;
  form.icon_type = 'png';
  for (const [key] of OVERLAY_FORM_ODDS) form.prefs[key] = true;
  form.prefs.under_count = OVERLAY_FORM_UNDER_COUNT.def;
  return form;
}

// The form filled from a settings answer: numbers of the right type clamped,
// colours through the page colour rule, check boxes only from booleans.
export function overlayFormFromSettings(stored, form = overlayFormDefaults()) {
  const out = { ...form, prefs: { ...form.prefs } };
  if (!isPlainObject(stored)) return out;
  const value = (key) => ownValue(stored, key);
  for (const f of [...OVERLAY_FORM_NUMBERS, OVERLAY_FORM_MIN_HEIGHT]) {
    if (isFiniteNumber(value(f.key))) out[f.key] = clampNumber(value(f.key), f.min, f.max);
  }
  if (isFiniteNumber(value('overlay_event_bg_opacity'))) {
    out.overlay_event_bg_opacity = clampNumber(value('overlay_event_bg_opacity'), 0.2, 1);
  }
  if (isFiniteNumber(value('overlay_latest_scale'))) out.overlay_latest_scale = clampNumber(value('overlay_latest_scale'), 1, 1.5);
  for (const key of ['overlay_lock_height', ...OVERLAY_FORM_SHOW.map(([k]) => k)]) {
    if (typeof value(key) === 'boolean') out[key] = value(key);
  }
  for (const c of OVERLAY_FORM_COLOURS) {
    if (typeof value(c.key) === 'string') out[c.key] = checkedColour(value(c.key), '#b0b0b8');
  }
  if (value('icon_type') === 'png' || value('icon_type') === 'svg') out.icon_type = value('icon_type');
  const prefs = value('commentary_odds_preferences');
  if (isPlainObject(prefs)) {
    for (const [key] of OVERLAY_FORM_ODDS) if (typeof ownValue(prefs, key) === 'boolean') out.prefs[key] = ownValue(prefs, key);
    if (isFiniteNumber(ownValue(prefs, 'under_count'))) out.prefs.under_count = clampNumber(ownValue(prefs, 'under_count'), 1, 5);
  }
  return out;
}

// A number field's text as an integer in its range; text that is not a
// number counts as the field's minimum.
export function overlayFieldInteger(text, field) {
  const n = parseInt(String(text).trim(), 10);
  return clampNumber(Number.isNaN(n) ? field.min : n, field.min, field.max);
}

// A typed colour, accepted only as an optional "#" with 3 or 6 hex digits:
// answered with the "#", else null.
export function overlayTypedColour(text) {
  const t = String(text ?? '').trim();
  if (!/^#?[0-9a-fA-F]{3,8}$/.test(t)) return null;
  const colour = t.startsWith('#') ? t : '#' + t;
  return /^#(?:[0-9a-fA-F]{3}|[0-9a-fA-F]{6})$/.test(colour) ? colour : null;
}

// What a colour picker can show of a colour (it takes only "#" and six digits).
export function overlayPickerValue(colour) {
  const t = String(colour ?? '');
  if (/^#[0-9a-fA-F]{6}$/.test(t)) return t.toLowerCase();
  if (/^#[0-9a-fA-F]{3}$/.test(t)) return ('#' + t[1] + t[1] + t[2] + t[2] + t[3] + t[3]).toLowerCase();
  return null;
}

// The settings one save writes, in order. The odds preferences keep every
// key of the stored map that this form does not edit (the games panel's own).
export function overlayFormPayload(form, storedPrefs) {
  const prefs = {};
  for (const [key, v] of ownEntries(storedPrefs)) if (key !== '__proto__') prefs[key] = v;
  for (const [key] of OVERLAY_FORM_ODDS) prefs[key] = form.prefs[key];
  prefs.under_count = form.prefs.under_count;
  const payload = {};
  for (const key of OVERLAY_FORM_SAVE_KEYS) payload[key] = key === 'commentary_odds_preferences' ? prefs : form[key];
  return payload;
}
