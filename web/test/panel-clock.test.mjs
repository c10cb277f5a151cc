import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  fmtClockMin, isStaleOrphan, liveBadge, liveClockText, liveMinuteNow, liveSecondsBase, parseLiveMinute, periodLabel, tickerClockText,
} from '../lib/panel-clock.mjs';
import { halfTimeScoreText, matchCentreText, rowOddsTexts, teamNameText } from '../lib/game-rows.mjs';

const live = (extra) => ({ live: true, ...extra });

test('live clock base: age added, capped and never negative', () => {
  const cases = [
    [live({ live_clock_seconds: 2280, live_clock_age: 40, live_clock_ticking: true }), { seconds: 2295, ticking: true }],
    [live({ live_clock_seconds: 2280, live_clock_age: -5 }), { seconds: 2280, ticking: false }],
    [live({ live_clock_seconds: 2280, live_clock_age: 3.5 }), { seconds: 2283.5, ticking: false }],
    [live({ live_clock_seconds: 2280 }), { seconds: 2280, ticking: false }],
    [live({ live_clock_seconds: 0, live_clock_age: 'old' }), { seconds: 0, ticking: false }],
    [live({}), null],
    [live({ live_clock_seconds: null }), null],
    [live({ live_clock_seconds: 'soon' }), null],
    [{ live: false, live_clock_seconds: 2280 }, null],
    [{ live: 'true', live_clock_seconds: 2280 }, null],
    [null, null],
  ];
  for (const [game, want] of cases) assert.deepEqual(liveSecondsBase(game), want, JSON.stringify(game));
});

test('clock minutes and the ticker', () => {
  for (const [s, want] of [[2290, "38'"], [2295, "38'"], [0, "0'"], [-30, "0'"], [5999, "99'"]]) assert.equal(fmtClockMin(s), want);
  assert.equal(tickerClockText(2295, 1000, 1000), "38'", 'at the render');
  assert.equal(tickerClockText(2295, 1000, 61000), "38'", 'a minute later the ticker has stopped at 2315 s');
  assert.equal(tickerClockText(2270, 1000, 16000), "38'", '15 s later');
  assert.equal(tickerClockText(2295, 5000, 1000), "38'", 'a clock that went back adds nothing');
});

test('live minute from a clock text or a base', () => {
  for (const [text, want] of [['77:09', 77], ['HT, 45:00', 45], ['ht', 45], ['FT', 90], ['90+2', 90], ['', null], ['Live', null], [null, null]]) {
    assert.equal(parseLiveMinute(text), want, String(text));
  }
  assert.equal(liveMinuteNow(live({ live_clock_seconds: 2295, live_clock: '12:00' })), 38, 'the base wins');
  assert.equal(liveMinuteNow({ live: false, live_clock: '77:09' }), 77);
  assert.equal(liveMinuteNow({}), null);
});

test('live badge of a row', () => {
  const cases = [
    ['ticking clock', live({ live_clock_seconds: 2280, live_clock_age: 40, live_clock_ticking: true }), { ticking: true, baseSeconds: 2295, text: "38'" }],
    ['half-time period', live({ live_clock_ticking: false, live_clock_period: 'HALF_TIME', live_clock: '45:00' }), { ticking: false, baseSeconds: null, text: 'HT' }],
    ['finished period', live({ live_clock_period: 'match_finished' }), { ticking: false, baseSeconds: null, text: 'FT' }],
    ['clock text', live({ live_clock: '77:09' }), { ticking: false, baseSeconds: null, text: "77'" }],
    ['neither: the live word', live({}), { ticking: false, baseSeconds: null, text: 'Live' }],
    ['unknown period and odd clock', live({ live_clock_period: 'SECOND_HALF', live_clock: 'Pen.' }), { ticking: false, baseSeconds: null, text: 'Live' }],
  ];
  for (const [name, game, want] of cases) assert.deepEqual(liveBadge(game, 'Live'), want, name);
  assert.equal(liveBadge({ live: false }, 'Live'), null);
  for (const [p, want] of [['HALF_TIME', 'HT'], ['ht', 'HT'], ['FULL_TIME', 'FT'], ['FINISHED', 'FT'], ['ft', 'FT'], ['HTX', ''], ['', ''], [null, '']]) {
    assert.equal(periodLabel(p), want, String(p));
  }
  assert.equal(liveClockText({ live: true, live_clock: ' ht ' }), 'HT');
  assert.equal(liveClockText({ live: false, live_clock: '77:09' }), '');
});

test('stale orphans: 30 minutes after kick-off without score or live flag', () => {
  const kickoff = Date.UTC(2025, 11, 1, 19, 45); // 19:45 London in winter
  const game = { gd: '2025-12-01', gt: '19:45' };
  const cases = [
    ['29 minutes after', game, kickoff + 29 * 60000, false],
    ['30 minutes after', game, kickoff + 30 * 60000, true],
    ['a 0-0 score is never stale', { ...game, score_home: 0, score_away: 0 }, kickoff + 3600000, false],
    ['one score is enough', { ...game, score_home: 1 }, kickoff + 3600000, false],
    ['live', { ...game, live: true }, kickoff + 3600000, false],
    ['finished', { ...game, has_finished: true }, kickoff + 3600000, false],
    ['no kick-off', { gd: 'N/A', gt: '19:45' }, kickoff + 3600000, false],
  ];
  for (const [name, g, now, want] of cases) assert.equal(isStaleOrphan(g, now), want, name);
});

test('row texts: teams, score, half-time score, odds', () => {
  assert.equal(matchCentreText({ live: true, score_home: 2, score_away: 1 }), '2 - 1');
  assert.equal(matchCentreText({ live: false, score_home: 2, score_away: 1 }), 'vs');
  assert.equal(matchCentreText({ live: true, score_home: 0, score_away: null }), 'vs');
  assert.equal(matchCentreText({ live: true, score_home: 0, score_away: 0 }), '0 - 0');
  assert.equal(halfTimeScoreText({ live: false, ht_score_home: 0, ht_score_away: 0 }), 'HT 0-0');
  assert.equal(halfTimeScoreText({ ht_score_home: 1 }), null);
  assert.deepEqual(rowOddsTexts({ o_h: '1.8', o_a: 4 }), ['1.80', '', '4.00']);
  assert.deepEqual(rowOddsTexts({ o_h: 'Suspended', o_d: '2,5', o_a: NaN }), ['', '', '']);
  assert.equal(teamNameText(''), 'N/A');
  assert.equal(teamNameText(undefined), 'N/A');
  assert.equal(teamNameText('Arsenal'), 'Arsenal');
});

test('an odd counts as shown exactly when the row writes a text for it', async () => {
  const { hasRowOdd, rowOddText } = await import('../lib/game-rows.mjs');
  for (const value of [1.5, 0, -2, '1.85', ' 2 ', '1,85', 'Suspended', '', '  ', NaN, Infinity, null, undefined, true, {}, [], '0x10', '1e3']) {
    assert.equal(hasRowOdd(value), rowOddText(value) !== '', String(value));
  }
});
