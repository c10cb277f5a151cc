// The settings tab of the games panel: its controls with their settings keys,
// bounds and defaults, the whole payload of the controls (of which a save
// writes the part the user has set: user-set-settings.mjs), and the restore of
// the controls from the stored settings.
//
// The page reads its controls into a "form" object and hands it to
// `overlaySettingsPayload`; `restoredPanelSettings` answers the control values
// that a stored settings record gives, leaving out everything that is absent
// or of another type so that those controls keep their defaults.
import { restoredColourText, toHex } from './colours.mjs';
import { THEME_COLOUR_ROWS } from './colour-themes.mjs';
import { EVENT_CONFIG, panelStoredEventValue } from './event-keys.mjs';
import { leadingInteger } from './filters.mjs';
import { STAT_ROW_LABELS } from './live-stats.mjs';
import { clampNumber, isFiniteNumber, isPlainObject, ownValue } from './own.mjs';
import { sectionOrderForList, sectionOrderText } from './section-order.mjs';

export const PANEL_LANGUAGE_OPTIONS = Object.freeze([['en', 'English'], ['pt', 'Português'], ['es', 'Español']]);

// The time zones of the zone select: [value, label].
export const PANEL_TIMEZONES = Object.freeze([
  'UTC', 'US/Eastern', 'US/Central', 'US/Mountain', 'US/Pacific', 'Europe/London', 'Europe/Paris', 'Europe/Berlin',
  'Europe/Rome', 'Europe/Madrid', 'Europe/Lisbon', 'Europe/Moscow', 'Europe/Amsterdam', 'Europe/Stockholm',
  'Europe/Athens', 'Europe/Istanbul', 'Europe/Warsaw', 'Asia/Tokyo', 'Asia/Shanghai', 'Asia/Kolkata', 'Asia/Dubai',
  ['Asia/Hong_Kong', 'Asia/Hong Kong'], 'Asia/Singapore', 'Asia/Bangkok', 'Asia/Jakarta', 'Asia/Manila', 'Asia/Seoul',
  'Asia/Riyadh', 'Asia/Jerusalem', 'Australia/Sydney', 'Australia/Melbourne', 'Pacific/Auckland',
  ['America/Sao_Paulo', 'America/São Paulo'], ['America/Buenos_Aires', 'America/Buenos Aires'],
  ['America/Mexico_City', 'America/Mexico City'], ['America/Bogota', 'America/Bogotá'], 'America/Lima',
  'America/Santiago', 'America/Caracas', 'Africa/Cairo', 'Africa/Johannesburg', 'Africa/Lagos',
].map((z) => Object.freeze(Array.isArray(z) ? z : [z, z])));

// The options of the zone select for the page's zone: the list above, with
// the page's zone first, labelled "<zone> (local)", when the list lacks it.
export function timezoneOptions(zone) {
  const list = PANEL_TIMEZONES.map((z) => z.slice());
  if (typeof zone === 'string' && zone !== '' && !PANEL_TIMEZONES.some(([v]) => v === zone)) {
    list.unshift([zone, zone + ' (local)']);
  }
  return list;
}

// The number of commentary lines.
export const OVERLAY_LINES_BOUNDS = Object.freeze({ min: 3, max: 50, def: 10 });

// The eleven number settings in payload order: [control id, settings key, min, max, default].
export const OVERLAY_NUMBER_SETTINGS = Object.freeze([
  ['settingCommentarySize', 'overlay_commentary_size', 8, 24, 13],
  ['settingTeamsSize', 'overlay_teams_size', 9, 24, 12],
  ['settingScoreSize', 'overlay_score_size', 12, 28, 16],
  ['settingClockSize', 'overlay_clock_size', 10, 22, 14],
  ['settingAddedSize', 'overlay_added_size', 9, 24, 13],
  ['settingCommentSpacing', 'overlay_comment_spacing', -18, 25, 6],
  ['settingIconSize', 'overlay_icon_size', 12, 36, 18],
  ['settingTimeSize', 'overlay_time_size', 8, 20, 11],
  ['settingOddsSize', 'overlay_odds_size', 8, 24, 12],
  ['settingStatsSize', 'overlay_stats_size', 8, 24, 13],
  ['settingAddedTimeGap', 'overlay_added_time_gap_seconds', 10, 120, 55],
].map((row) => Object.freeze(row)));

export const EVENT_OPACITY_BOUNDS = Object.freeze({ min: 20, max: 100, def: 50 });
export const LATEST_SCALE_BOUNDS = Object.freeze({ min: 100, max: 150, def: 100 });
export const MASTER_VOLUME_DEFAULT = 70;

// Check boxes written at the top level of the payload: [control id, settings key, default].
export const OVERLAY_CHECK_SETTINGS = Object.freeze([
  ['settingEnableSounds', 'enabled_sounds', true],
  ['settingShowTeams', 'overlay_show_teams', true],
  ['settingShowScore', 'overlay_show_score', true],
  ['settingShowClock', 'overlay_show_clock', true],
  ['settingClockShowHalf', 'overlay_clock_show_half', false],
  ['settingTeamSensitive', 'commentary_team_sensitive', false],
  ['settingCommentOutward', 'commentary_outward', false],
  ['settingOverlayAlwaysOnTop', 'overlay_always_on_top', true],
].map((row) => Object.freeze(row)));

// The odds preferences: [key, control id, kind, default, values or bounds].
export const ODDS_PREF_CONTROLS = Object.freeze([
  ['bet365_match_odds', 'settingOddsMatch365', 'boolean', true],
  ['wh_match_odds', 'settingOddsWh', 'boolean', true],
  ['bet365_ht_odds', 'settingOddsHt', 'boolean', true],
  ['bet365_under_ft', 'settingOddsFtU', 'boolean', true],
  ['bet365_under_ht', 'settingOddsHtU', 'boolean', true],
  ['under_count', 'settingUnderCount', 'integer', 3, Object.freeze([1, 5])],
  ['odds_mode', 'settingOddsMode', 'choice', 'raw', Object.freeze(['raw', 'fair', 'both'])],
  ['goals_side', 'settingGoalsSide', 'choice', 'under', Object.freeze(['under', 'over', 'both'])],
  ['odds_fx', 'settingOddsFx', 'choice', 'none', Object.freeze(['none', 'shimmer', 'glow', 'pop'])],
  ['odds_labels', 'settingOddsLabels', 'boolean', true],
  ['lead_line', 'settingLeadLine', 'boolean', false],
  ['mo_fair', 'settingMoFair', 'boolean', false],
  ['ng_show', 'settingNgShow', 'boolean', false],
  ['juice_mode', 'settingJuiceMode', 'choice', 'pct', Object.freeze(['pct', 'num', 'off'])],
  ['susp_border', 'settingSuspBorder', 'boolean', false],
  ['susp_border_px', 'settingSuspBorderPx', 'integer', 3, Object.freeze([1, 15])],
].map((row) => Object.freeze(row)));

// The statistics of the game windows' grid: [stat key, label], the labels of the statistics rows.
export const STAT_VISIBILITY = Object.freeze(Array.from(STAT_ROW_LABELS, (row) => Object.freeze(row)));

// A number field's value for the payload: its leading integer, `fallback`
// when it has none, clamped to the bounds.
export function boundedFieldNumber(text, min, max, fallback) {
  const n = leadingInteger(text);
  return clampNumber(n === null ? fallback : n, min, max);
}

// The number of commentary lines: 10 when the field has no leading integer
// or reads 0, then clamped to 3..50.
export function overlayLinesValue(text) {
  const n = leadingInteger(text);
  return clampNumber(n === null || n === 0 ? OVERLAY_LINES_BOUNDS.def : n, OVERLAY_LINES_BOUNDS.min, OVERLAY_LINES_BOUNDS.max);
}

// A slider's value as a number, `fallback` when it does not read as one.
export function sliderValueNumber(value, fallback) {
  const n = typeof value === 'number' ? value : parseFloat(String(value ?? ''));
  return Number.isFinite(n) ? n : fallback;
}

// A colour row's text for the payload: "#" put in front when missing; null
// for an empty field (the stored colour stays). Text that is not 3 to 8 hex
// digits also gives null: the settings refuse a whole update that carries
// such a colour, which would throw away every other change of that save.
export function colourFieldValue(text) {
  const t = typeof text === 'string' ? text.trim() : '';
  if (t === '') return null;
  const withHash = t.startsWith('#') ? t : '#' + t;
  return /^#[0-9a-fA-F]{3,8}$/.test(withHash) ? withHash : null;
}

// A language code of the settings (en, pt or es), else undefined.
export function panelLanguageOf(value) {
  return value === 'en' || value === 'pt' || value === 'es' ? value : undefined;
}

// The whole payload of the controls, keys in their fixed order. `form`:
// { commentaryLanguage, appLanguage, timezone, overlayLines, eventColours
// (key -> well value), masterVolume, enabledSounds, soundSelections (key ->
// select value), numbers (control id -> text), eventOpacity, latestScale,
// checks (control id -> boolean), sectionOrder (list of keys), statsShown
// (stat key -> boolean), odds (key -> check box boolean or field text),
// colours (well id -> hex field text), iconType }.
export function overlaySettingsPayload(form) {
  const f = isPlainObject(form) ? form : {};
  const check = (id) => ownValue(f.checks, id) === true;
  const p = {};
  const commentaryLanguage = panelLanguageOf(f.commentaryLanguage);
  if (commentaryLanguage !== undefined) p.commentary_language = commentaryLanguage;
  const language = panelLanguageOf(f.appLanguage);
  if (language !== undefined) p.language = language;
  if (typeof f.timezone === 'string' && f.timezone !== '') p.selected_timezone = f.timezone;
  p.overlay_lines = overlayLinesValue(f.overlayLines);
  p.event_colors = {};
  for (const ev of EVENT_CONFIG) if (ev.hasColour) p.event_colors[ev.key] = String(ownValue(f.eventColours, ev.key) ?? '');
  p.master_volume = sliderValueNumber(f.masterVolume, MASTER_VOLUME_DEFAULT) / 100;
  p.enabled_sounds = check('settingEnableSounds');
  p.sound_selections = {};
  for (const ev of EVENT_CONFIG) p.sound_selections[ev.key] = String(ownValue(f.soundSelections, ev.key) ?? '');
  for (const [id, key, min, max] of OVERLAY_NUMBER_SETTINGS) p[key] = boundedFieldNumber(ownValue(f.numbers, id), min, max, min);
  p.overlay_event_bg_opacity = clampNumber(sliderValueNumber(f.eventOpacity, EVENT_OPACITY_BOUNDS.def) / 100, 0, 1);
  p.overlay_latest_scale = boundedFieldNumber(f.latestScale, LATEST_SCALE_BOUNDS.min, LATEST_SCALE_BOUNDS.max, LATEST_SCALE_BOUNDS.min) / 100;
  p.overlay_show_teams = check('settingShowTeams');
  p.overlay_show_score = check('settingShowScore');
  p.overlay_show_clock = check('settingShowClock');
  p.overlay_section_order = sectionOrderText(f.sectionOrder);
  p.overlay_clock_show_half = check('settingClockShowHalf');
  p.commentary_team_sensitive = check('settingTeamSensitive');
  p.commentary_outward = check('settingCommentOutward');
  p.overlay_always_on_top = check('settingOverlayAlwaysOnTop');
  p.commentary_stats_hidden = {};
  for (const [stat] of STAT_VISIBILITY) if (ownValue(f.statsShown, stat) !== true) p.commentary_stats_hidden[stat] = true;
  p.commentary_odds_preferences = {};
  for (const [key, , kind, def, extra] of ODDS_PREF_CONTROLS) {
    const v = ownValue(f.odds, key);
    if (kind === 'boolean') p.commentary_odds_preferences[key] = v === true;
    else if (kind === 'integer') p.commentary_odds_preferences[key] = boundedFieldNumber(v, extra[0], extra[1], extra[0]);
    else p.commentary_odds_preferences[key] = extra.includes(v) ? v : def;
  }
  for (const [id, key] of THEME_COLOUR_ROWS) p[key] = colourFieldValue(ownValue(f.colours, id));
  if (f.iconType === 'svg' || f.iconType === 'png') p.icon_type = f.iconType;
  return p;
}

// The control values that a stored settings record gives. Only what is
// present and of the right type is answered: { commentaryLanguage,
// appLanguage, timezone, overlayLines, masterVolume, checks, numbers,
// eventOpacity, latestScale, sectionOrder, statsShown, odds, colours,
// iconType, eventColours, soundSelections }; the maps hold only the
// entries to set.
export function restoredPanelSettings(cache) {
  const c = isPlainObject(cache) ? cache : {};
  const out = { checks: {}, numbers: {}, statsShown: {}, odds: {}, colours: {}, eventColours: {}, soundSelections: {} };
  if (isFiniteNumber(c.overlay_lines) && c.overlay_lines >= OVERLAY_LINES_BOUNDS.min && c.overlay_lines <= OVERLAY_LINES_BOUNDS.max) {
    out.overlayLines = c.overlay_lines;
  }
  for (const ev of EVENT_CONFIG) {
    if (ev.hasColour) {
      const colour = restoredColourText(panelStoredEventValue(isPlainObject(c.event_colors) ? c.event_colors : {}, ev.key));
      if (colour !== null) out.eventColours[ev.key] = colour;
    }
    const sound = panelStoredEventValue(isPlainObject(c.sound_selections) ? c.sound_selections : {}, ev.key);
    if (typeof sound === 'string' && sound !== '') out.soundSelections[ev.key] = sound;
  }
  if (isFiniteNumber(c.master_volume) && c.master_volume >= 0 && c.master_volume <= 1) out.masterVolume = Math.round(c.master_volume * 100);
  for (const [id, key] of OVERLAY_CHECK_SETTINGS) if (typeof c[key] === 'boolean') out.checks[id] = c[key];
  for (const [id, key, min, max] of OVERLAY_NUMBER_SETTINGS) if (isFiniteNumber(c[key])) out.numbers[id] = clampNumber(c[key], min, max);
  if (isFiniteNumber(c.overlay_event_bg_opacity)) {
    out.eventOpacity = clampNumber(Math.round(c.overlay_event_bg_opacity * 100), EVENT_OPACITY_BOUNDS.min, EVENT_OPACITY_BOUNDS.max);
  }
  if (isFiniteNumber(c.overlay_latest_scale)) {
    out.latestScale = clampNumber(Math.round(c.overlay_latest_scale * 100), LATEST_SCALE_BOUNDS.min, LATEST_SCALE_BOUNDS.max);
  }
  out.sectionOrder = sectionOrderForList(c.overlay_section_order);
  const hidden = isPlainObject(c.commentary_stats_hidden) ? c.commentary_stats_hidden : {};
  for (const [stat] of STAT_VISIBILITY) out.statsShown[stat] = ownValue(hidden, stat) !== true;
  if (isPlainObject(c.commentary_odds_preferences)) {
    const prefs = c.commentary_odds_preferences;
    for (const [key, , kind, , extra] of ODDS_PREF_CONTROLS) {
      let v = ownValue(prefs, key);
      if (key === 'odds_fx' && (v === undefined || v === null)) v = prefs.odds_pop === true ? 'pop' : 'none';
      if (key === 'lead_line' && typeof v !== 'boolean') v = prefs.next_goal;
      if (kind === 'boolean' && typeof v === 'boolean') out.odds[key] = v;
      else if (kind === 'integer' && isFiniteNumber(v)) out.odds[key] = clampNumber(v, extra[0], extra[1]);
      else if (kind === 'choice' && extra.includes(v)) out.odds[key] = v;
    }
  }
  for (const [id, key] of THEME_COLOUR_ROWS) {
    const colour = restoredColourText(c[key], true);
    if (colour !== null) out.colours[id] = colour;
  }
  if (c.icon_type === 'svg' || c.icon_type === 'png') out.iconType = c.icon_type;
  if (panelLanguageOf(c.commentary_language) !== undefined) out.commentaryLanguage = c.commentary_language;
  if (panelLanguageOf(c.language) !== undefined) out.appLanguage = c.language;
  if (typeof c.selected_timezone === 'string' && c.selected_timezone !== '') out.timezone = c.selected_timezone;
  return out;
}

// The value a colour well can take for a colour text: "#rrggbb" in lower
// case, or null when the text is no colour the well can show.
export function colourWellValue(text) {
  const hex = toHex(typeof text === 'string' ? text : '');
  return hex === null ? null : hex.toLowerCase();
}
