import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  overlayBackgroundColour, overlayBackgroundLayer, overlayClockToShow, overlayCommentaryDefaults, overlayEventKey,
  overlayFitHeight, overlayIconPath, overlayReadCommentarySettings, overlaySectionPositions, overlaySliderLabel,
  overlaySoundKey, overlayStatsRows, overlayTeamsLine, overlayViewportHeight, overlayHasHeader, overlayCommentKey,
  overlayListReuse, overlayWholeRowsHeight,
} from '../lib/overlay-commentary.mjs';
import { OVERLAY_EVENT_COLOURS } from '../lib/overlay-odds.mjs';

const style = (url) => `background-image: url(${url});`;

test('phase rule: interval, end, then the half the clock names, else its leading minute', () => {
  const cases = [
    ['HT', 'Intervalo'], ['Half Time', 'Intervalo'], ['half-time', 'Intervalo'], ['INTERVAL', 'Intervalo'],
    ['45:00 HT', 'Intervalo'], ['FT', 'Fim de jogo'], ['Full Time', 'Fim de jogo'], ['Match ended', 'Fim de jogo'],
    ['finished', 'Fim de jogo'], ['67:00', '2ª parte'], ['23:45', '1ª parte'], ['45:00', '1ª parte'], ['46', '2ª parte'],
    // the bookmaker's form: the half's ordinal first, the minute after " - "
    ['2nd Half - 67:12', '2ª parte'], ['2nd Half - 46:00', '2ª parte'], ['1st Half - 44:10', '1ª parte'],
    ['1er Tiempo - 12:00', '1ª parte'], ['2º Tiempo - 80:00', '2ª parte'], ['2ª Parte - 50:00', '2ª parte'],
    ['Not Started', 'Not Started'], ['Descanso', 'Descanso'], ['  ', ''], ['', ''], ['THE HTML', 'THE HTML'],
  ];
  for (const [clock, shown] of cases) assert.equal(overlayClockToShow(clock, true), shown, clock);
  assert.equal(overlayClockToShow('2nd Half - 67:12', false), '2nd Half - 67:12', 'off: the clock as delivered');
  assert.equal(overlayClockToShow(undefined, false), '');
});

test('event key: the icon file without its ending and without the PNG variant mark', () => {
  const cases = [
    [style('"https://x.test/static/msg_goal.svg"'), 'msg_goal'],
    [style("'https://x.test/static/msg_goal_sw.png'"), 'msg_goal'],
    [style('/i/msg_shotwoodwork_sw.PNG'), 'msg_shotwoodwork'],
    [style('msg_corner.svg'), 'msg_corner'],
    ['color: red', null], ['', null], [undefined, null],
  ];
  for (const [iconStyle, key] of cases) assert.equal(overlayEventKey(iconStyle), key, String(iconStyle));
});

test('icon path: SVG names as they are, PNG through the map, anything but a plain name gives no icon', () => {
  const cases = [
    [style('/i/msg_goal.svg'), 'svg', '/Images/Icons/msg_goal.svg'],
    [style('/i/msg_goal_sw.png'), 'svg', '/Images/Icons/msg_goal_sw.svg'],
    [style('/i/msg_goal.svg'), 'png', '/Images/Icons/msg_goal_sw.png'],
    [style('/i/msg_corner.svg'), 'png', '/Images/Icons/msg_corner.png'],
    [style('/i/msg_corner.PNG'), 'png', '/Images/Icons/msg_corner.png'],
    [style('/i/msg_goal_sw.png'), 'png', '/Images/Icons/msg_goal_sw.png'],
    [style('/i/msg_unknown.svg'), 'png', '/Images/Icons/msg_unknown.png'],
    [style('/i/..%2F..%2Fetc.svg'), 'svg', null],
    [style('/i/a"onerror=x.png'), 'png', null],
    [style('/i/msg_goal'), 'png', null],
    [style('/i/msg_goal.gif'), 'svg', null],
    [style('/i/'), 'svg', null],
    ['no icon', 'png', null],
  ];
  for (const [iconStyle, type, path] of cases) assert.equal(overlayIconPath(iconStyle, type), path, `${iconStyle} ${type}`);
});

test('background: borrowed colours, the no-colour value is transparent, short colours expand before blending', () => {
  const colours = new Map(OVERLAY_EVENT_COLOURS);
  colours.set('msg_shotontarget', '#0495e3');
  colours.set('msg_ballsafe', '#abc');
  const cases = [
    ['msg_goal', '#33FFFF'], ['msg_commentary', '#FF5733'], ['msg_shotwoodwork', '#0495e3'], ['msg_kickoff', '#abc'],
    ['msg_homesafe', '#abc'], ['msg_whistle', '#00143c'], ['msg_nothing', '#00143c'], [null, '#00143c'],
  ];
  for (const [key, colour] of cases) assert.equal(overlayBackgroundColour(key, colours), colour, String(key));
  colours.delete('msg_homedanger');
  assert.equal(overlayBackgroundColour('msg_commentary', colours), '#FF5733', 'the away danger colour next');

  assert.equal(overlayBackgroundLayer('#00143C', 0.5), 'transparent');
  assert.equal(overlayBackgroundLayer('00143c', 0.5), 'transparent');
  assert.equal(overlayBackgroundLayer('#33FFFF', 0.5), 'rgba(51,255,255,0.5)');
  assert.equal(overlayBackgroundLayer('#abc', 0.05), 'rgba(170,187,204,0.2)');
  assert.equal(overlayBackgroundLayer('#abcd', 7), 'rgba(170,187,204,1)');
  assert.equal(overlayBackgroundLayer('#11223344', 0.6), 'rgba(17,34,51,0.6)');
});

test('sounds: commentary sounds as home danger, woodwork as a shot on target', () => {
  assert.deepEqual(['msg_commentary', 'msg_shotwoodwork', 'msg_goal'].map(overlaySoundKey),
    ['msg_homedanger', 'msg_shotontarget', 'msg_goal']);
});

test('viewport: lines times the taller of a text line and an icon, plus a positive spacing', () => {
  const cases = [
    [{ lines: 10, commentarySize: 13, iconSize: 18, commentSpacing: 6 }, 10 * (23 + 6)],
    [{ lines: 3, commentarySize: 8, iconSize: 12, commentSpacing: -18 }, 3 * 14],
    [{ lines: 5, commentarySize: 10, iconSize: 36, commentSpacing: 0 }, 5 * 36],
    [{ lines: 4, commentarySize: 8, iconSize: 12, commentSpacing: 25 }, 4 * (14 + 25)],
  ];
  for (const [input, height] of cases) assert.equal(overlayViewportHeight(input), height, JSON.stringify(input));
});

test('statistics rows: trimmed label or its position, missing values as a dash', () => {
  assert.deepEqual(overlayStatsRows([
    { label: ' Corners ', home: '3', away: '1' }, { label: 'Shots', home: 7, away: '' }, { label: '', home: '1', away: '2' },
    'junk', { label: '<b>x</b>', home: null },
  ]), [
    { label: 'Corners', values: '3 | 1' }, { label: 'Shots', values: '7 | —' }, { label: 'Stat 3', values: '1 | 2' },
    { label: 'Stat 4', values: '— | —' }, { label: '<b>x</b>', values: '— | —' },
  ]);
  assert.deepEqual(overlayStatsRows(undefined), []);
});

test('header: teams line and whether a delivery carries a header', () => {
  assert.equal(overlayTeamsLine(['Lisbon', 'Porto']), 'Lisbon vs Porto');
  assert.equal(overlayTeamsLine(['Lisbon', '']), 'Lisbon');
  assert.equal(overlayTeamsLine([]), '—');
  assert.equal(overlayHasHeader({ teams: [], score: '', clock: '', commentaries: [] }), false);
  assert.equal(overlayHasHeader({ teams: ['', 'B'] }), true);
  assert.equal(overlayHasHeader({ clock: '1st Half - 2:00' }), true);
});

test('settings: typed, clamped, colours only when non-empty and through the colour rule', () => {
  const base = overlayCommentaryDefaults();
  const s = overlayReadCommentarySettings({
    overlay_lines: 80, overlay_commentary_size: '20', overlay_comment_spacing: -40, overlay_latest_scale: 1.25,
    overlay_show_teams: false, overlay_clock_show_half: 'yes', overlay_teams_color: 'abc', overlay_score_color: '',
    overlay_clock_color: 'red', icon_type: 'gif', overlay_section_order: 'odds,comments',
  }, base);
  assert.deepEqual([s.lines, s.commentarySize, s.commentSpacing, s.latestScale], [50, 13, -18, 1.25]);
  assert.deepEqual([s.showTeams, s.clockShowHalf], [false, false]);
  assert.deepEqual([s.teamsColour, s.scoreColour, s.clockColour], ['#abc', '#ffffff', '#b0b0b8']);
  assert.deepEqual([s.iconType, s.sectionOrder], ['png', 'odds,comments']);
  assert.equal(overlayReadCommentarySettings({ icon_type: 'svg' }, s).iconType, 'svg');
});

test('section order: stored keys first, the rest in default order; unknown keys take a place, repeats move later', () => {
  const order = (text) => Object.fromEntries(overlaySectionPositions(text));
  assert.deepEqual(order('odds,comments'), { odds: 0, comments: 1, score: 2, clock: 3, teams: 4, stats: 5 });
  assert.deepEqual(order('foo,stats'), { stats: 1, comments: 2, score: 3, clock: 4, teams: 5, odds: 6 });
  assert.deepEqual(order(' , '), { comments: 0, score: 1, clock: 2, teams: 3, odds: 4, stats: 5 });
  assert.deepEqual(order(null), order(''));
  assert.deepEqual(order('stats, teams ,stats'), { stats: 2, teams: 1, comments: 3, score: 4, clock: 5, odds: 6 });
  assert.equal(overlaySectionPositions('constructor,__proto__').has('constructor'), false);
});

test('window height: below the odds or a section under them while they show, else the body; scaled, at least 80', () => {
  const cases = [
    [{ oddsShown: true, oddsBottom: 230.4, bodyTop: 0, bodyHeight: 400 }, 250],
    // the statistics below the odds are held too; sections above them change nothing
    [{ oddsShown: true, oddsBottom: 230.4, contentBottom: 390.2, bodyTop: 0, bodyHeight: 400 }, 410],
    [{ oddsShown: true, oddsBottom: 230.4, contentBottom: 200, bodyTop: 0, bodyHeight: 400 }, 250],
    [{ oddsShown: true, oddsBottom: 230.4, contentBottom: -Infinity, bodyTop: 0, bodyHeight: 400 }, 250],
    [{ oddsShown: true, oddsBottom: 10, bodyTop: 0, bodyHeight: 400 }, 80],
    [{ oddsShown: false, oddsBottom: 230, bodyTop: 0, bodyHeight: 400 }, 420],
    [{ oddsShown: false, bodyHeight: 180, devicePixelRatio: 1.5 }, 300],
    [{ oddsShown: false, bodyHeight: 0, scrollHeight: 0, devicePixelRatio: 0 }, 120],
    [{ oddsShown: false, bodyHeight: 0, scrollHeight: 240, devicePixelRatio: NaN }, 260],
    [{ oddsShown: false, bodyHeight: 30, devicePixelRatio: 1 }, 80],
  ];
  for (const [input, physical] of cases) assert.equal(overlayFitHeight(input), physical, JSON.stringify(input));
});

test('the list ends on a whole row: the lowest row bottom within the viewport', () => {
  const cases = [
    // [row bottoms, viewport, list height]
    [[40, 80, 135, 175], 150, 135],
    [[40, 80, 120], 120, 120],
    [[40, 80, 120], 290, 120],
    // rows pulled together by a negative spacing overlap
    [[28, 38, 48], 72, 48],
    // a first row taller than the viewport is shown whole
    [[200, 240], 150, 200],
    [[], 150, 150],
  ];
  for (const [bottoms, viewport, height] of cases) {
    assert.equal(overlayWholeRowsHeight(bottoms, viewport), height, JSON.stringify([bottoms, viewport]));
  }
});

test('slider labels: the number, the newest-row scale with two decimals', () => {
  assert.equal(overlaySliderLabel('commentarySize', 'Commentary text', 14), 'Commentary text 14');
  assert.equal(overlaySliderLabel('latestScale', 'Last commentary', 1.2), 'Last commentary 1.20x');
});

test('comment rows keep their identity by time, text and icon style', () => {
  const row = { time: "67'", comment: 'Corner', iconStyle: style('x/msg_corner.svg') };
  const cases = [
    // [other row, the same row]
    [{ ...row }, true],
    [{ ...row, extra: 1 }, true],
    [{ ...row, time: "68'" }, false],
    [{ ...row, comment: 'Corner kick' }, false],
    [{ ...row, iconStyle: style('x/msg_goal.svg') }, false],
    // the separator keeps "a" + "b c" apart from "a b" + "c"
    [{ time: "67' Corner", comment: '', iconStyle: row.iconStyle }, false],
    [{ time: 67, comment: 'Corner', iconStyle: row.iconStyle }, false],
  ];
  for (const [other, same] of cases) {
    assert.equal(overlayCommentKey(other) === overlayCommentKey(row), same, JSON.stringify(other));
  }
  assert.equal(overlayCommentKey({}), overlayCommentKey({ time: null, comment: 7 }), 'what is not text counts as empty');
});

test('a drawn list is brought to the next one in place', () => {
  const cases = [
    // [drawn keys, next keys, drawn row for each next row (-1: built)]
    [[], ['a', 'b'], [-1, -1]],
    [['a', 'b'], ['a', 'b'], [0, 1]],
    // a new newest row on top: every drawn row stays
    [['b', 'c', 'd'], ['a', 'b', 'c', 'd'], [-1, 0, 1, 2]],
    // the oldest row dropped at the bottom as a new one comes on top
    [['b', 'c', 'd'], ['a', 'b', 'c'], [-1, 0, 1]],
    // a row changed in the middle is built anew, the others stay
    [['a', 'b', 'c'], ['a', 'x', 'c'], [0, -1, 2]],
    // repeated keys take the drawn rows of that key in order
    [['a', 'a', 'b'], ['a', 'b', 'a', 'a'], [0, 2, 1, -1]],
    [['a', 'b'], [], []],
  ];
  for (const [drawn, next, expected] of cases) {
    assert.deepEqual(overlayListReuse(drawn, next), expected, `${drawn} -> ${next}`);
  }
});
