import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  cardSettingsDefaults, cardUserStyleText, iconFormatOf, percentText, popoverLatestScaleValue, popoverLinesValue, popoverOpacityValue,
  readCardSettings,
} from '../lib/card-settings.mjs';
import { buildOddsBar } from '../lib/odds.mjs';

test('numeric settings are clamped; wrong types keep the current value', () => {
  const cases = [
    [{ overlay_lines: 2 }, 'lines', 3], [{ overlay_lines: 80 }, 'lines', 50], [{ overlay_lines: '20' }, 'lines', 10],
    [{ iso_bg_opacity: 1.7 }, 'opacity', 1], [{ iso_bg_opacity: -1 }, 'opacity', 0], [{ iso_bg_opacity: NaN }, 'opacity', 1],
    [{ overlay_added_time_gap_seconds: 5 }, 'addedGap', 10], [{ overlay_added_time_gap_seconds: 300 }, 'addedGap', 120],
    [{ overlay_added_time_gap_seconds: 'x' }, 'addedGap', 55], [{ overlay_latest_scale: 1.4 }, 'latestScale', 1.4],
    [{ iso_auto_height: 'yes' }, 'autoHeight', false], [{ iso_auto_width: false }, 'autoWidth', false],
    [{ master_volume: 1.4 }, 'masterVolume', 1.4], [{ master_volume: '0.5' }, 'masterVolume', 1],
    [{ enabled_sounds: 0 }, 'soundsEnabled', true], [{ enabled_sounds: false }, 'soundsEnabled', false],
    [{ commentary_team_sensitive: 'true' }, 'teamSensitive', false], [{ commentary_team_sensitive: true }, 'teamSensitive', true],
    [{ overlay_show_score: null }, 'showScore', true], [{ overlay_show_score: false }, 'showScore', false],
    [{ icon_type: 'png' }, 'iconType', 'png'], [{ icon_type: 'PNG' }, 'iconType', 'svg'], [{ icon_type: 7 }, 'iconType', 'svg'],
    [{ event_color_opacity: 0.3 }, 'eventColourOpacity', 0.3],
  ];
  for (const [record, field, want] of cases) assert.equal(readCardSettings(record)[field], want, JSON.stringify(record));
  const current = readCardSettings({ overlay_lines: 20 });
  assert.equal(readCardSettings({ overlay_lines: 'many' }, current).lines, 20, 'a wrong type keeps the current value');
  assert.equal(readCardSettings(null, current), current, 'a null reply changes nothing');
  assert.equal(readCardSettings('junk', current), current);
});

test('statistics state of this slot only', () => {
  const record = { commentary_show_stats_by_slot: { 3: true, 5: 'yes' } };
  assert.equal(readCardSettings(record, undefined, 3).statsShown, true);
  assert.equal(readCardSettings(record, undefined, 4).statsShown, undefined, 'an entry for another slot only: unchanged');
  assert.equal(readCardSettings(record, undefined, 5).statsShown, undefined, 'only booleans count');
  assert.equal(readCardSettings(record, undefined, null).statsShown, undefined);
  assert.equal(readCardSettings({ commentary_show_stats_by_slot: { constructor: true } }, undefined, 'constructor').statsShown, true);
  assert.equal(readCardSettings({ commentary_show_stats_by_slot: {} }, undefined, 'constructor').statsShown, undefined);
});

test('event colours and sounds through the older names', () => {
  const s = readCardSettings({ event_colors: { dangerous_attack: '#123456' }, sound_selections: { half_time: 'event 1', full_time: 'event 2' } });
  assert.equal(s.eventColours.get('msg_homedanger'), '#123456');
  assert.equal(s.eventColours.get('msg_awaydanger'), '#123456');
  assert.equal(s.soundSelections.get('msg_whistle'), 'event 2');
  const next = readCardSettings({ event_colors: { msg_goal: '#000001' } }, s);
  assert.equal(next.eventColours.get('msg_homedanger'), '#123456', 'entries are never removed');
  assert.equal(next.soundSelections, s.soundSelections, 'no sound_selections: the map stays');
});

test('odds settings handed to the odds bar', () => {
  const s = readCardSettings({ overlay_odds_match_color: '#ff0000', overlay_odds_fair_color: '', commentary_odds_preferences: { mo_fair: true } });
  assert.deepEqual(s.oddsColours, { match: '#ff0000', wh: null, ht: null, ftu: null, htu: null, fair: '', susp: null, ng: null });
  assert.deepEqual(s.oddsPrefs, { mo_fair: true });
  const bar = buildOddsBar({ record: { o_h: '1.02', o_d: '26', o_a: '70' }, prefs: s.oddsPrefs, colours: s.oddsColours });
  assert.deepEqual(bar.rows.map((r) => r.colour), ['#ff0000', '#7dd3fc']);
  assert.equal(readCardSettings({}).oddsPrefs, null, 'no preferences: the odds bar shows every line');
  assert.equal(readCardSettings({ commentary_odds_preferences: [1] }).oddsPrefs, null);
});

test('section order from the settings', () => {
  assert.deepEqual(readCardSettings({ overlay_section_order: 'odds' }).sectionOrder, ['odds', 'comments', 'score', 'clock', 'teams', 'stats']);
  assert.equal(readCardSettings({ overlay_section_order: null }).sectionOrder, null);
});

test('user style sheet: sizes, colours, spacing; unsafe values never reach CSS', () => {
  const css = cardUserStyleText({
    overlay_commentary_size: 14, overlay_score_size: 22, overlay_icon_size: 20, overlay_odds_size: '13',
    overlay_teams_color: '#abc', overlay_clock_color: 'red;}html{display:none', overlay_score_color: 'ffffff',
    overlay_commentary_time_color: '', overlay_comment_spacing: 4,
  });
  const rules = css.split('\n');
  assert.ok(rules.includes("#box_commentaries .comment_data,#box_commentaries [class*='data'],.commentary-content [class*='data']{font-size:14px !important;}"));
  assert.ok(rules.includes('.topScore{font-size:22px !important;}'));
  assert.ok(rules.some((r) => r.startsWith("#box_commentaries [class*='icon']{width:20px !important;height:20px !important;background-size:contain !important;")));
  assert.ok(rules.includes('.teamNameWrapperA,.teamNameWrapperB,.teamNameWrapperA *,.teamNameWrapperB *{color:#abc !important;}'));
  assert.ok(rules.includes('.topScore{color:#ffffff !important;}'));
  assert.ok(rules.includes('#box_commentaries li,.commentary-content li{margin-bottom:4px !important;}'));
  assert.ok(!css.includes('display:none'), 'a colour carrying CSS is dropped');
  assert.ok(!css.includes('#__odds_bar'), 'a size given as text is not used');
  assert.equal(rules.length, 7);
  assert.equal(cardUserStyleText({ overlay_comment_spacing: -6 }), '#box_commentaries li,.commentary-content li{margin-bottom:0px !important;}');
  assert.equal(cardUserStyleText({ overlay_clock_size: Infinity, overlay_time_size: NaN }), '');
  assert.equal(cardUserStyleText(null), '');
});

test('popover controls', () => {
  for (const [input, want] of [['12', 12], ['x', 10], ['', 10]]) assert.equal(popoverLinesValue(input), want);
  for (const [input, want] of [['35', 0.35], ['x', 1], ['0', 0]]) assert.equal(popoverOpacityValue(input), want);
  for (const [input, want] of [['150', 1.5], ['0', 1], ['x', 1]]) assert.equal(popoverLatestScaleValue(input), want);
  assert.equal(percentText(0.355), '36%');
  assert.equal(iconFormatOf('png'), 'png');
  assert.equal(cardSettingsDefaults().autoWidth, true);
});

test('event colours from the settings are checked before they can paint', () => {
  const s = readCardSettings({ event_colors: { msg_goal: 'red;}html{display:none', msg_corner: '123456', goal: 42, msg_penalty: '#ABC', constructor: '#010203' } });
  assert.equal(s.eventColours.get('msg_goal'), '#33FFFF', 'a bad colour keeps the colour the card has');
  assert.equal(s.eventColours.get('msg_corner'), '#123456');
  assert.equal(s.eventColours.get('msg_penalty'), '#ABC');
  assert.equal(s.eventColours.get('constructor'), '#010203', 'a key named like a prototype member is an ordinary entry');
});
