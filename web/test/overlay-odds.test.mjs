import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  overlayColour, overlayCurrentScore, overlayGoalTotal, overlayGoalsText, overlayIdentity, overlayMatchingRecord,
  overlayMenuPlace, overlayMergeRecord, overlayOddsKey, overlayOddsRows, overlayPanelTint, overlayPickerColour,
  overlayPopoverNeed, overlayReadSettings, overlaySettingsDefaults, overlaySoundDue, overlayStateSounds,
  overlayVarActive,
} from '../lib/overlay-odds.mjs';

const ALL_ROWS = Object.freeze({
  bet365_match_odds: true, wh_match_odds: true, bet365_ht_odds: true, bet365_under_ft: true, bet365_under_ht: true,
  under_count: 3,
});
const COLOURS = { match: '#111111', wh: '#222222', ht: '#333333', ft_u: '#444444', ht_u: '#555555' };
const texts = (rows) => rows.map((r) => r.text);

test('the feed key drops the language parameter the opener appends', () => {
  const cases = [
    ['u?locale=pt-pt', 'u'], ['u&locale=es-es&x=1', 'u&x=1'], ['u?locale=es-es&x=1', 'u&x=1'], ['/live/9?', '/live/9'],
    ['/live/9?locale=pt-ptx', '/live/9?locale=pt-ptx'], ['/a?x=1&locale=pt-pt', '/a?x=1'], ['', ''], [null, ''],
    ['/a?locale=en-gb', '/a?locale=en-gb'],
  ];
  for (const [url, key] of cases) assert.equal(overlayOddsKey(url), key, String(url));
});

test('identity: start-up globals win over the address, non-empty texts only', () => {
  const q = new URLSearchParams('gameId=5&slotId=1&gameUrl=/q&ht=QH&at=QA');
  const fromGlobals = overlayIdentity({ __OVERLAY_GAME_ID: 77, __OVERLAY_SLOT_ID: 3, __OVERLAY_GAME_URL: '/g',
    __OVERLAY_HT: '', __OVERLAY_AT: 'Away', __ODDS_ONLY: true }, q);
  assert.deepEqual(fromGlobals, { gameIdText: '77', gameId: 77, slotText: '3', slotId: 3, gameUrl: '/g', home: 'QH',
    away: 'Away', oddsOnly: true, windowLabel: 'odds-77' });
  const fromQuery = overlayIdentity({}, q);
  assert.equal(fromQuery.windowLabel, 'commentary-5');
  assert.equal(fromQuery.oddsOnly, false);
  const none = overlayIdentity({ __ODDS_ONLY: 'true' }, new URLSearchParams('gameId=abc'));
  assert.deepEqual([none.gameIdText, none.gameId, none.windowLabel, none.oddsOnly], ['abc', 0, null, false]);
});

test('only the first record of the game in a message is taken, merged over what was kept', () => {
  const data = [{ g_id: '/other', o_h: '9' }, { g_id: '/live/7', o_h: '1.5', rt: '' }, { g_id: '/live/7', o_h: '8' }];
  const record = overlayMatchingRecord(data, ['/live/7', '/live/7?locale=pt-pt', '']);
  assert.equal(record.o_h, '1.5');
  assert.equal(overlayMatchingRecord([{ g_id: 7 }], ['', '7']).g_id, 7, 'the game id as text matches');
  assert.equal(overlayMatchingRecord([{ o_h: '1' }], ['']), null);
  assert.equal(overlayMatchingRecord('nope', ['x']), null);

  const kept = overlayMergeRecord(overlayMergeRecord({}, { o_h: '2', rt: '3' }), { o_d: '4' });
  assert.deepEqual({ ...kept }, { o_h: '2', rt: '3', o_d: '4' }, 'a record without rt keeps the earlier stoppage');
  assert.equal(overlayMergeRecord(kept, { rt: '' }).rt, '', 'an empty rt clears it');
  const hostile = overlayMergeRecord({}, JSON.parse('{"__proto__": {"polluted": 1}, "o_h": "1"}'));
  assert.equal(hostile.polluted, undefined);
  assert.equal(({}).polluted, undefined);
});

test('VAR: texts from a short list, else true or a non-zero number; var only when var_active is absent', () => {
  const cases = [
    [{ var_active: ' Yes ' }, true], [{ var_active: 'T' }, true], [{ var_active: 'no' }, false], [{ var_active: 1 }, true],
    [{ var_active: 0 }, false], [{ var_active: true }, true], [{ var: 'y' }, true], [{ var_active: false, var: true }, false],
    [{}, false], [{ var_active: null, var: true }, false],
  ];
  for (const [record, want] of cases) assert.equal(overlayVarActive(record), want, JSON.stringify(record));
});

test('goals lines above the score, lowest first, as many as asked', () => {
  const lines = { '3.5': { under: '1.40' }, '1.5': { under: '9' }, '2.5': { under: '1.90' }, '3': { under: '1.6' },
    '4.5': { under: '' }, '5.5': { under: 0 }, '6.5': { over: '1.1' }, '7.5': { under: 1.05 } };
  assert.equal(overlayGoalsText(lines, overlayGoalTotal('2 - 1'), 3), 'U3.5 - 1.40 | U7.5 - 1.05');
  assert.equal(overlayGoalsText(JSON.stringify(lines), 0, 0), 'U1.5 - 9 | U2.5 - 1.90 | U3 - 1.6', 'count 0 means three');
  assert.equal(overlayGoalsText(lines, 0, -2), 'U1.5 - 9 | U2.5 - 1.90 | U3 - 1.6', 'a negative count means three');
  assert.equal(overlayGoalsText(lines, 0, 1), 'U1.5 - 9');
  assert.equal(overlayGoalsText('{broken', 0, 3), '');
  assert.equal(overlayGoalsText('[1,2]', 0, 3), '');
  for (const [score, total] of [['2 - 1', 3], ['0-0', 0], ['', 0], ['1-1-1', 0], ['a-1', NaN], [' 10 -  2 ', 12]]) {
    assert.ok(Object.is(overlayGoalTotal(score), total), score);
  }
  assert.equal(overlayGoalsText(lines, overlayGoalTotal('x-1'), 3), '', 'an unreadable score qualifies no line');
});

test('odds rows: markets in order, suspension, half-time rows only in the first half', () => {
  const record = { o_h: '1.5', o_d: '3.9', o_a: '6', o_h_w: '1.6', o_d_w: 'Suspended', o_a_w: '',
    ht_h: '2', ht_d: '', ht_a: '4', mg_val: { '2.5': { under: '1.8' }, '3.5': { under: '1.3' } },
    hg_val: '{"0.5":{"under":"2.1"}}', sc: '2-1' };
  assert.deepEqual(overlayOddsRows(record, ALL_ROWS, COLOURS, '2nd half 60:00'), [
    { key: 'match', text: '1.5 | 3.9 | 6', colour: '#111111' },
    { key: 'wh', text: 'Suspended', colour: '#222222' },
    { key: 'ft_u', text: 'FT U: U3.5 - 1.3', colour: '#444444' },
  ]);
  assert.deepEqual(texts(overlayOddsRows(record, ALL_ROWS, COLOURS, 'Ainda não começou')),
    ['1.5 | 3.9 | 6', 'Suspended', 'HT: 2 |  | 4', 'FT U: U3.5 - 1.3', 'HT U: U0.5 - 2.1']);
  assert.deepEqual(texts(overlayOddsRows({ ...record, susp_on: 1 }, ALL_ROWS, COLOURS, '1ST HALF 10:00')),
    ['1.5 | 3.9 | 6', 'Suspended', 'HT: 2 |  | 4', 'FT U: Suspended', 'HT U: Suspended']);
  assert.equal(overlayOddsRows(record, ALL_ROWS, COLOURS, '').length, 3, 'no delivery: no half-time rows');
  const someOff = { ...ALL_ROWS, bet365_match_odds: false, wh_match_odds: false };
  assert.deepEqual(texts(overlayOddsRows({ mg_val: { '0.5': { over: '1' } } }, someOff, COLOURS, '')), [],
    'a goals row without any line is left out');
  assert.deepEqual(texts(overlayOddsRows({ o_h: 0, o_d: '', o_a: null }, ALL_ROWS, COLOURS, '')), []);
  assert.equal(overlayOddsRows({ o_h: '2' }, ALL_ROWS, { match: 'red' }, '')[0].colour, '#b0b0b8');
});

test('the full-time goals row counts the record score, else the delivery score', () => {
  assert.equal(overlayCurrentScore({ sc: '2-0', score: '1-0' }, '0-0'), '2-0');
  assert.equal(overlayCurrentScore({ score: '1-0' }, '0-0'), '1-0');
  assert.equal(overlayCurrentScore({ sc: '' }, '0-1'), '0-1');
  assert.equal(overlayCurrentScore({}, undefined), '');
});

test('colours: the page rule, the panel tint and the picker', () => {
  for (const [input, want] of [['abc', '#abc'], ['#ABCDEF12', '#ABCDEF12'], ['red', '#b0b0b8'], ['#abcde', '#b0b0b8'],
    [5, '#b0b0b8'], ['#fff;}body{x', '#b0b0b8']]) {
    assert.equal(overlayColour(input), want, String(input));
  }
  assert.equal(overlayPanelTint(false, '#abc', 0.5), 'rgba(170,187,204,0.5)');
  assert.equal(overlayPickerColour('#abc'), '#00143c');
  assert.equal(overlayPanelTint(true, '#abc', 0.5), 'rgba(0,20,60,0.5)');
  assert.equal(overlayPanelTint(false, '#abcd', 0.01), 'rgba(0,20,60,0.05)');
  assert.equal(overlayPanelTint(false, '#102030', 3), 'rgba(16,32,48,1)');
  assert.equal(overlayPickerColour('#102030'), '#102030');
});

test('settings: type-tested, clamped, colours checked, the slot entry first', () => {
  const start = overlaySettingsDefaults();
  const s = overlayReadSettings({
    overlay_odds_size: 99, odds_panel_scale: 0.1, odds_panel_opacity: '0.5', odds_follow_colors: false,
    odds_static_color: 'abc', overlay_odds_wh_color: 'red', overlay_odds_ht_color: 17,
    commentary_odds_preferences: { wh_match_odds: false, bet365_ht_odds: 'no', under_count: 0, odds_mode: 'x' },
    commentary_show_odds_by_slot: { 2: false }, commentary_show_odds: true, commentary_show_stats: false,
    sound_selections: { rt: 'event 3' }, event_colors: { msg_goal: 'zzz' }, enabled_sounds: 'yes',
  }, start, '2');
  assert.equal(s.oddsSize, 24);
  assert.equal(s.panelScale, 0.6);
  assert.equal(s.panelOpacity, 0.9, 'a text is not a number');
  assert.equal(s.followColours, false);
  assert.equal(s.staticColour, '#abc');
  assert.equal(s.rowColours.wh, '#b0b0b8');
  assert.equal(s.rowColours.ht, '#b0b0b8', 'a number leaves the colour as it was');
  assert.deepEqual(s.prefs, { ...ALL_ROWS, wh_match_odds: false, under_count: 0 });
  assert.equal(s.showOdds, false);
  assert.equal(s.showStats, false);
  assert.equal(s.soundSelections.get('rt'), 'event 3');
  assert.equal(s.eventColours.get('msg_goal'), '#b0b0b8');
  assert.equal(s.eventColours.get('msg_corner'), '#10b981');
  assert.equal(s.enabledSounds, true);
  assert.deepEqual(overlayReadSettings(null, start), start);
});

test('sound cooldowns and rising edges', () => {
  const last = new Map([['msg_goal', 0], ['suspended', 0], ['rt', 0]]);
  assert.equal(overlaySoundDue(last, 'rt', 1999), false);
  assert.equal(overlaySoundDue(last, 'rt', 2000), true);
  assert.equal(overlaySoundDue(last, 'msg_goal', 44999), false);
  assert.equal(overlaySoundDue(last, 'suspended', 59999), false);
  assert.equal(overlaySoundDue(last, 'suspended', 60000), true);
  assert.equal(overlaySoundDue(last, 'var_active', 1), true);

  let memory = { stoppage: '', varActive: false };
  const sounds = [];
  for (const record of [{ rt: ' ' }, { rt: '3' }, { rt: '4' }, { rt: '', var_active: 'true' }, { rt: '2', var_active: 'true' }]) {
    const step = overlayStateSounds(memory, record);
    sounds.push(step.sounds.join('+'));
    memory = step.next;
  }
  assert.deepEqual(sounds, ['', 'rt', '', 'var_active', 'rt']);
});

test('the context menu stays inside; a popover asks for room only when it needs it', () => {
  assert.deepEqual(overlayMenuPlace(290, 190, 300, 200), { left: 150, top: 120 });
  assert.deepEqual(overlayMenuPlace(10, 20, 300, 200), { left: 10, top: 20 });
  assert.deepEqual(overlayMenuPlace(100, 100, 120, 60), { left: 0, top: 0 });
  assert.deepEqual(overlayPopoverNeed(300, 150, 210, 200.2), { width: 300, height: 215, grow: true });
  assert.deepEqual(overlayPopoverNeed(180, 400, 210, 100), { width: 228, height: 400, grow: true });
  assert.deepEqual(overlayPopoverNeed(300, 400, 210, 100), { width: 300, height: 400, grow: false });
});
