import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  OUR_STATS, STAT_WINDOWS, buildStatsPayload, computeAllWindows, computeWindowStats, newestCommentSeconds, statsGridCells, statsShownBySlot,
  scoreboardStatLabel, statIconUrl, statsBarSplit, statsHeader, statsPanelRows, statsPayloadReady, statsSubLine,
} from '../lib/live-stats.mjs';

const HOME = 'Arsenal';
const AWAY = 'Chelsea';
const row = (time, text, iconKey = null) => ({ time, text: text.toLowerCase(), iconKey });

test('the newest time is the first row that has one', () => {
  assert.equal(newestCommentSeconds([row('', 'x'), row("67'", 'x'), row("70'", 'x')]), 4020);
  assert.equal(newestCommentSeconds([row(null, 'x')]), null);
  assert.equal(newestCommentSeconds(undefined), null);
});

test('window boundaries: a corner 5 minutes before the newest row counts in 5', () => {
  const rows = [row("67'", 'throw in arsenal', 'msg_throwin'), row("62'", 'corner chelsea', 'msg_corner'), row("61'", 'corner chelsea', 'msg_corner')];
  const cases = [[5, 1], [10, 2], [15, 2], [30, 2], ['all', 2], ['5', 1], ['bogus', 2]];
  for (const [w, corners] of cases) {
    assert.deepEqual(computeWindowStats(rows, w, HOME, AWAY).corners, { home: 0, away: corners }, String(w));
  }
  const all = computeAllWindows(rows, 'arsenal', 'chelsea');
  assert.deepEqual([all[5].corners, all[10].corners, all.all.corners], [{ home: 0, away: 1 }, { home: 0, away: 2 }, { home: 0, away: 2 }]);
  assert.deepEqual(Object.keys(all), ['5', '10', '15', '30', 'all']);
});

test('rows without a time: every window in the grid, only "all" in the window counts', () => {
  const rows = [row("80'", 'goal kick chelsea', 'msg_goalkick'), row('', 'corner arsenal', 'msg_corner'), row("40'", 'corner arsenal', 'msg_corner')];
  assert.deepEqual(computeWindowStats(rows, 5, HOME, AWAY).corners, { home: 1, away: 0 });
  const all = computeAllWindows(rows, HOME, AWAY);
  assert.equal(all[5].corners, undefined);
  assert.deepEqual(all.all.corners, { home: 2, away: 0 });
  const untimed = computeAllWindows([row('', 'corner arsenal', 'msg_corner')], HOME, AWAY);
  assert.deepEqual([untimed[5], untimed[30], untimed.all.corners], [{}, {}, { home: 1, away: 0 }], 'no newest time: time windows empty');
});

test('a row later than the newest time counts in every window', () => {
  const rows = [row("50'", 'throw in arsenal', 'msg_throwin'), row("55'", 'corner chelsea', 'msg_corner')];
  assert.deepEqual(computeWindowStats(rows, 5, HOME, AWAY).corners, { home: 0, away: 1 });
  assert.deepEqual(computeAllWindows(rows, HOME, AWAY)[5].corners, { home: 0, away: 1 });
});

test('a caller\'s own lookup of what a row counts as is the one used, within the window\'s cut-off', () => {
  const rows = [row("67'", 'a'), row("60'", 'b'), row("50'", 'c')];
  const asked = [];
  const kept = new Map([[rows[0], { stat: 'corners', side: 'home' }], [rows[1], { stat: 'corners', side: 'away' }],
    [rows[2], { stat: 'throwIns', side: 'home' }]]);
  const lookup = (r, home, away) => {
    asked.push([r.text, home, away]);
    return kept.get(r);
  };
  assert.deepEqual(computeWindowStats(rows, 10, HOME, AWAY, lookup), { corners: { home: 1, away: 1 } });
  assert.deepEqual(asked, [['a', HOME, AWAY], ['b', HOME, AWAY]], 'rows before the cut-off are not asked about');
  assert.deepEqual(computeWindowStats(rows, 'all', HOME, AWAY, lookup),
    { corners: { home: 1, away: 1 }, throwIns: { home: 1, away: 0 } });
});

test('what is counted, and under which stat and side', () => {
  const rows = [
    row("10'", 'dangerous attack', 'msg_awaydanger'),
    row("10'", 'dangerous free kick arsenal', 'msg_dangerousfreekick'),
    row("10'", 'free kick chelsea', null),
    row("10'", 'corner arsenal chelsea', 'msg_corner'),
    row("10'", 'goal arsenal', 'msg_goal'),
    row("10'", 'possible penalty arsenal', 'msg_penalty'),
    row("10'", 'shot hits the woodwork chelsea', 'msg_commentary'),
    row("10'", 'corner', 'constructor'),
  ];
  const counts = computeWindowStats(rows, 'all', HOME, AWAY);
  assert.deepEqual(counts, {
    dangerousAttacks: { home: 0, away: 1 },
    freeKicks: { home: 1, away: 1 },
    penalties: { home: 1, away: 0 },
  }, 'msg_commentary is a real icon key, so the text is not consulted');
});

test('grid cells: hidden stats, zero counts, icons held', () => {
  const counts = { corners: { home: 2, away: 1 } };
  const icons = { msg_corner: 'data:image/svg+xml;base64,AA', msg_penalty: '', constructor: 'x' };
  const cells = statsGridCells(counts, { penalties: true, toString: true }, icons);
  assert.deepEqual(cells.map((c) => c.stat), OUR_STATS.map((s) => s.stat).filter((s) => s !== 'penalties'));
  assert.deepEqual(cells.find((c) => c.stat === 'corners'), { stat: 'corners', icon: 'msg_corner', iconUrl: 'data:image/svg+xml;base64,AA', home: 2, away: 1 });
  assert.deepEqual(cells.find((c) => c.stat === 'throwIns'), { stat: 'throwIns', icon: 'msg_throwin', iconUrl: null, home: 0, away: 0 });
  assert.equal(statsGridCells({}, null, null).length, 9);
  assert.deepEqual(STAT_WINDOWS.map((w) => w.label), ['5', '10', '15', '30', 'All']);
});

test('payload of the live-statistics window', () => {
  const payload = buildStatsPayload({
    gameId: 7, home: ' Arsenal ', away: 'Chelsea', score: ' 1 - 0 ', icons: { msg_corner: 'data:c', msg_goal: 'data:g' },
    rows: [row("67'", 'corner arsenal', 'msg_corner')],
  });
  assert.deepEqual(payload, {
    gameId: 7, home: 'Arsenal', away: 'Chelsea', score: '1 - 0', source: 'wh', icons: { corners: 'data:c' },
    windows: { 5: { corners: { home: 1, away: 0 } }, 10: { corners: { home: 1, away: 0 } }, 15: { corners: { home: 1, away: 0 } },
      30: { corners: { home: 1, away: 0 } }, all: { corners: { home: 1, away: 0 } } },
  });
  assert.deepEqual(statsShownBySlot(3, true), { 3: true });
});

test('statistics window: bar parts in whole percent, halves rounded up', () => {
  const cases = [[0, 0, 50], [1, 2, 33], [1, 1, 50], [2, 1, 67], [1, 7, 13], [7, 1, 88], [1, 39, 3], [3, 5, 38], [0, 4, 0], [4, 0, 100]];
  for (const [home, away, want] of cases) {
    assert.deepEqual(statsBarSplit(home, away), { home: want, away: 100 - want }, `${home}/${away}`);
  }
});

test('statistics window: sub-line, header and the rows of the selected window', () => {
  assert.deepEqual(['all', '5', '15', '30'].map(statsSubLine), ['Todo o jogo', 'Últimos 5 min', 'Últimos 15 min', 'Últimos 30 min']);
  assert.deepEqual(statsHeader({ home: 'A', score: '1 - 0', away: 'B' }), { home: 'A', score: '1 - 0', away: 'B' });
  assert.deepEqual(statsHeader({ home: '', away: null }), { home: 'Home', score: '', away: 'Away' });
  for (const data of [null, 5, [], {}, { windows: null }, { windows: [] }]) assert.equal(statsPayloadReady(data), false, JSON.stringify(data));
  assert.equal(statsPayloadReady({ windows: {} }), true);

  const data = { windows: { 15: { corners: { home: 2 }, penalties: { home: 'x', away: -1 }, throwIns: { home: 1, away: 1 } } } };
  const rows = statsPanelRows(data, '15');
  assert.deepEqual(rows.map((r) => r.stat), OUR_STATS.map((s) => s.stat));
  assert.deepEqual(rows.map((r) => r.label), ['Shots on target', 'Shots off target', 'Shots on woodwork', 'Corners', 'Free kicks',
    'Goal kicks', 'Throw-ins', 'Penalties', 'Dangerous attacks']);
  const byStat = Object.fromEntries(rows.map((r) => [r.stat, [r.home, r.away, r.bar.home]]));
  assert.deepEqual(byStat.corners, [2, 0, 100]);
  assert.deepEqual(byStat.throwIns, [1, 1, 50]);
  assert.deepEqual(byStat.penalties, [0, 0, 50], 'counts that are not numbers of at least 0 read 0');
  assert.deepEqual(statsPanelRows(data, '5').map((r) => r.home + r.away), OUR_STATS.map(() => 0), 'a missing window reads 0');
});

test('statistics window: only base64 data URLs of pictures are used as icons', () => {
  const ok = 'data:image/svg+xml;base64,PHN2Zy8+';
  const cases = [
    [ok, ok], ['data:image/png;base64,iVBORw0KGgo=', 'data:image/png;base64,iVBORw0KGgo='],
    ['data:image/jpeg;base64,/9j/4AAQ', 'data:image/jpeg;base64,/9j/4AAQ'],
    ['javascript:alert(1)', null], ['data:text/html;base64,PHNjcmlwdD4=', null], ['data:image/png;base64,AA")x', null],
    ['data:image/webp;base64,UklGRg==', null], ['data:image/png,rawtext', null], ['https://cdn.example/icon.png', null],
    ['', null], [42, null], [undefined, null],
  ];
  for (const [value, want] of cases) assert.equal(statIconUrl({ corners: value }, 'corners'), want, String(value));
  assert.equal(statIconUrl(Object.create({ corners: ok }), 'corners'), null, 'only own entries');
});

test('a statistics row of the page: the program\'s label of its key, else the page\'s title or shown text, never a key', () => {
  const cases = [
    // data-stat, title, text shown beside the values -> label
    [['shotsOnTarget', null, 'Shots on Target'], 'Shots on target'],
    [['dangerousAttacks', 'Dangerous Attacks', 'Dangerous Attacks'], 'Dangerous attacks'],
    [['possession', 'Possession %', 'Possession %'], 'Possession %'],
    [['attacks', null, 'Attacks'], 'Attacks'],
    [['yellowCards', '', '\n   Yellow\n   Cards  '], 'Yellow Cards'],
    [['shotsBlocked', '  ', ' Blocked Shots '], 'Blocked Shots'],
    [['expectedGoals', null, ''], ''],
    [['constructor', null, ''], ''],
    [['__proto__', null, '  '], ''],
    [[null, undefined, undefined], ''],
  ];
  for (const [[stat, title, shown], want] of cases) assert.equal(scoreboardStatLabel(stat, title, shown), want, String(stat));
});
