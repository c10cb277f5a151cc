import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  ODDS_PREF_CONTROLS, OVERLAY_NUMBER_SETTINGS, PANEL_TIMEZONES, STAT_VISIBILITY, colourFieldValue, colourWellValue,
  overlaySettingsPayload, restoredPanelSettings, timezoneOptions,
} from '../lib/panel-settings.mjs';
import { THEME_COLOUR_ROWS } from '../lib/colour-themes.mjs';
import { EVENT_CONFIG } from '../lib/event-keys.mjs';
import { STAT_ROW_LABELS } from '../lib/live-stats.mjs';

// A form as the settings tab reads it with every control at its default.
function defaultForm() {
  const form = {
    commentaryLanguage: 'en', appLanguage: 'en', timezone: 'Europe/Lisbon', overlayLines: '10', masterVolume: '70',
    eventOpacity: '50', latestScale: '100', sectionOrder: ['comments', 'score', 'clock', 'teams', 'odds', 'stats'], iconType: 'png',
    eventColours: {}, soundSelections: {}, numbers: {}, statsShown: {}, odds: {}, colours: {},
    checks: {
      settingEnableSounds: true, settingShowTeams: true, settingShowScore: true, settingShowClock: true, settingClockShowHalf: false,
      settingTeamSensitive: false, settingCommentOutward: false, settingOverlayAlwaysOnTop: true,
    },
  };
  for (const ev of EVENT_CONFIG) {
    if (ev.hasColour) form.eventColours[ev.key] = ev.defaultColour.toLowerCase();
    form.soundSelections[ev.key] = 'None';
  }
  for (const [id, , , , def] of OVERLAY_NUMBER_SETTINGS) form.numbers[id] = String(def);
  for (const [stat] of STAT_VISIBILITY) form.statsShown[stat] = true;
  for (const [key, , kind, def] of ODDS_PREF_CONTROLS) form.odds[key] = kind === 'integer' ? String(def) : def;
  for (const [id, , def] of THEME_COLOUR_ROWS) form.colours[id] = def;
  return form;
}

test('the default form gives the whole payload with its keys in their fixed order', () => {
  const p = overlaySettingsPayload(defaultForm());
  assert.deepEqual(Object.keys(p), [
    'commentary_language', 'language', 'selected_timezone', 'overlay_lines', 'event_colors', 'master_volume', 'enabled_sounds',
    'sound_selections', 'overlay_commentary_size', 'overlay_teams_size', 'overlay_score_size', 'overlay_clock_size',
    'overlay_added_size', 'overlay_comment_spacing', 'overlay_icon_size', 'overlay_time_size', 'overlay_odds_size',
    'overlay_stats_size', 'overlay_added_time_gap_seconds', 'overlay_event_bg_opacity', 'overlay_latest_scale',
    'overlay_show_teams', 'overlay_show_score', 'overlay_show_clock', 'overlay_section_order', 'overlay_clock_show_half',
    'commentary_team_sensitive', 'commentary_outward', 'overlay_always_on_top', 'commentary_stats_hidden',
    'commentary_odds_preferences', 'overlay_teams_color', 'overlay_clock_color', 'overlay_score_color',
    'overlay_commentary_color', 'overlay_commentary_time_color', 'overlay_odds_match_color', 'overlay_odds_wh_color',
    'overlay_odds_ht_color', 'overlay_odds_ft_u_color', 'overlay_odds_ht_u_color', 'overlay_odds_fair_color',
    'overlay_susp_border_color', 'overlay_odds_ng_color', 'icon_type',
  ]);
  assert.equal(Object.keys(p.event_colors).length, 20);
  assert.equal(Object.keys(p.sound_selections).length, 23);
  assert.equal(p.event_colors.msg_goal, '#33ffff');
  assert.equal(p.master_volume, 0.7);
  assert.equal(p.overlay_section_order, 'comments,score,clock,teams,odds,stats');
  assert.deepEqual(p.commentary_stats_hidden, {});
  assert.deepEqual(p.commentary_odds_preferences, {
    bet365_match_odds: true, wh_match_odds: true, bet365_ht_odds: true, bet365_under_ft: true, bet365_under_ht: true, under_count: 3,
    odds_mode: 'raw', goals_side: 'under', odds_fx: 'none', odds_labels: true, lead_line: false, mo_fair: false, ng_show: false,
    juice_mode: 'pct', susp_border: false, susp_border_px: 3,
  });
});

test('field texts become bounded numbers', () => {
  const cases = [
    // [change of the form, payload key, value]
    [(f) => { f.numbers.settingCommentSpacing = '0'; }, 'overlay_comment_spacing', 0],
    [(f) => { f.numbers.settingCommentarySize = '0'; }, 'overlay_commentary_size', 8],
    [(f) => { f.numbers.settingCommentarySize = '40'; }, 'overlay_commentary_size', 24],
    [(f) => { f.numbers.settingCommentarySize = ''; }, 'overlay_commentary_size', 8],
    [(f) => { f.numbers.settingCommentSpacing = '-30'; }, 'overlay_comment_spacing', -18],
    [(f) => { f.numbers.settingAddedTimeGap = '75.9s'; }, 'overlay_added_time_gap_seconds', 75],
    [(f) => { f.overlayLines = ''; }, 'overlay_lines', 10],
    [(f) => { f.overlayLines = '0'; }, 'overlay_lines', 10],
    [(f) => { f.overlayLines = '1'; }, 'overlay_lines', 3],
    [(f) => { f.overlayLines = '99'; }, 'overlay_lines', 50],
    [(f) => { f.eventOpacity = '35'; }, 'overlay_event_bg_opacity', 0.35],
    [(f) => { f.eventOpacity = 'x'; }, 'overlay_event_bg_opacity', 0.5],
    [(f) => { f.latestScale = '150'; }, 'overlay_latest_scale', 1.5],
    [(f) => { f.latestScale = '400'; }, 'overlay_latest_scale', 1.5],
    [(f) => { f.latestScale = ''; }, 'overlay_latest_scale', 1],
    [(f) => { f.masterVolume = '0'; }, 'master_volume', 0],
    [(f) => { f.timezone = ''; }, 'selected_timezone', undefined],
    [(f) => { f.appLanguage = 'fr'; }, 'language', undefined],
    [(f) => { f.iconType = 'gif'; }, 'icon_type', undefined],
    [(f) => { f.checks.settingOverlayAlwaysOnTop = false; }, 'overlay_always_on_top', false],
  ];
  for (const [change, key, want] of cases) {
    const form = defaultForm();
    change(form);
    assert.equal(overlaySettingsPayload(form)[key], want, `${key} from ${change}`);
  }
});

test('odds preferences, hidden statistics and colours in the payload', () => {
  const form = defaultForm();
  form.odds.under_count = '9';
  form.odds.susp_border_px = '';
  form.odds.odds_mode = 'both';
  form.odds.juice_mode = '<img>';
  form.statsShown.corners = false;
  form.statsShown.penalties = false;
  form.colours.settingTeamsColor = 'abc';
  form.colours.settingClockColor = '';
  form.colours.settingScoreColor = '#12345';
  form.colours.settingCommentaryColor = 'red;}body{';
  const p = overlaySettingsPayload(form);
  assert.equal(p.commentary_odds_preferences.under_count, 5);
  assert.equal(p.commentary_odds_preferences.susp_border_px, 1);
  assert.equal(p.commentary_odds_preferences.odds_mode, 'both');
  assert.equal(p.commentary_odds_preferences.juice_mode, 'pct', 'a value that is none of the choices gives the default');
  assert.deepEqual(p.commentary_stats_hidden, { corners: true, penalties: true });
  form.statsShown.corners = true;
  assert.deepEqual(overlaySettingsPayload(form).commentary_stats_hidden, { penalties: true }, 'checking a box again clears its entry');
  assert.equal(p.overlay_teams_color, '#abc');
  assert.equal(p.overlay_clock_color, null, 'an empty field leaves the stored colour');
  assert.equal(p.overlay_score_color, '#12345');
  assert.equal(p.overlay_commentary_color, null, 'a colour the settings would refuse is not sent, so the rest still saves');
  for (const [text, want] of [['#AbC', '#AbC'], [' 0a0b0c ', '#0a0b0c'], ['#12', null], ['#123456789', null], [null, null], ['gg0000', null]]) {
    assert.equal(colourFieldValue(text), want, String(text));
  }
});

test('the restore takes only present values of the right type', () => {
  const r = restoredPanelSettings({
    overlay_lines: 60, master_volume: 0, enabled_sounds: false, overlay_show_clock: 'no', overlay_commentary_size: 40,
    overlay_comment_spacing: -5, overlay_event_bg_opacity: 0.351, overlay_latest_scale: 2, overlay_section_order: 'stats,odds',
    commentary_stats_hidden: { corners: true, penalties: 'yes' }, icon_type: 'svg', commentary_language: 'pt', language: 'xx',
    selected_timezone: 'Asia/Kathmandu', overlay_teams_color: 'abc', overlay_clock_color: 'not a colour', overlay_score_color: '',
    event_colors: { goal: '00ff00', msg_corner: '#123', msg_penalty: 'red' }, sound_selections: { rt: 'event 5', half_time: 'event 2', msg_goal: '' },
  });
  assert.equal(r.overlayLines, undefined, 'lines outside 3..50 leave the default');
  assert.equal(r.masterVolume, 0);
  assert.deepEqual(r.checks, { settingEnableSounds: false });
  assert.deepEqual(r.numbers, { settingCommentarySize: 24, settingCommentSpacing: -5 });
  assert.equal(r.eventOpacity, 35);
  assert.equal(r.latestScale, 150);
  assert.deepEqual(r.sectionOrder, ['stats', 'odds', 'comments', 'score', 'clock', 'teams']);
  assert.equal(r.statsShown.corners, false);
  assert.equal(r.statsShown.penalties, true, 'only true hides a statistic');
  assert.equal(r.iconType, 'svg');
  assert.equal(r.commentaryLanguage, 'pt');
  assert.equal(r.appLanguage, undefined);
  assert.equal(r.timezone, 'Asia/Kathmandu');
  assert.deepEqual(r.colours, { settingTeamsColor: '#abc', settingClockColor: 'not a colour' });
  assert.deepEqual(r.eventColours, { msg_goal: '#00ff00', msg_corner: '#123' }, 'older names are read; non-colours are skipped');
  assert.deepEqual(r.soundSelections, { rt: 'event 5', msg_whistle: 'event 2' });
  const empty = restoredPanelSettings(null);
  assert.deepEqual(empty.sectionOrder, ['comments', 'score', 'clock', 'teams', 'odds', 'stats']);
  assert.deepEqual(empty.odds, {});
});

test('odds preferences restore, with the two older keys', () => {
  const cases = [
    [{ odds_pop: true }, { odds_fx: 'pop' }],
    [{ odds_pop: false }, { odds_fx: 'none' }],
    [{ odds_fx: 'glow', odds_pop: true }, { odds_fx: 'glow' }],
    [{ odds_fx: 'sparkle' }, {}],
    [{ next_goal: true }, { odds_fx: 'none', lead_line: true }],
    [{ lead_line: false, next_goal: true }, { odds_fx: 'none', lead_line: false }],
    [{ under_count: 0, susp_border_px: 99, odds_mode: 'fair', goals_side: 'left', mo_fair: 1 }, { odds_fx: 'none', under_count: 1, susp_border_px: 15, odds_mode: 'fair' }],
  ];
  for (const [prefs, want] of cases) {
    assert.deepEqual(restoredPanelSettings({ commentary_odds_preferences: prefs }).odds, want, JSON.stringify(prefs));
  }
  assert.deepEqual(restoredPanelSettings({ commentary_odds_preferences: ['x'] }).odds, {}, 'only an object is read');
});

test('a restored form saves what it restored', () => {
  const stored = overlaySettingsPayload(defaultForm());
  const r = restoredPanelSettings(stored);
  const form = defaultForm();
  Object.assign(form.numbers, Object.fromEntries(Object.entries(r.numbers).map(([k, v]) => [k, String(v)])));
  assert.deepEqual(overlaySettingsPayload(form), stored);
});

test('time zone options put an unlisted local zone first', () => {
  assert.equal(PANEL_TIMEZONES.length, 42);
  assert.deepEqual(timezoneOptions('Asia/Kathmandu')[0], ['Asia/Kathmandu', 'Asia/Kathmandu (local)']);
  assert.equal(timezoneOptions('Europe/Lisbon').length, 42);
  assert.deepEqual(timezoneOptions('Asia/Hong_Kong').find(([v]) => v === 'Asia/Hong_Kong'), ['Asia/Hong_Kong', 'Asia/Hong Kong']);
  for (const [text, want] of [['#ABCDEF', '#abcdef'], ['f0a', '#ff00aa'], ['#12345678', null], ['', null]]) assert.equal(colourWellValue(text), want);
});

test('the statistics that the tab shows or hides are the statistics rows, under their labels', () => {
  assert.deepEqual(STAT_VISIBILITY.map((row) => row.slice()), Array.from(STAT_ROW_LABELS));
});
