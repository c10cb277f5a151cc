import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  clockHalf, clockRunningTime, commentSeconds, isFirstHalf, newestLastByTimes, parseTimeToSeconds, PAGE_FIRST_HALF_MARKERS,
} from '../lib/commentary-time.mjs';

test('time parser of the added-time prediction', () => {
  const cases = [
    ["23'45", 1425], ["23'45\"", 1425], ["12'34''", 754], ['45:12', 2712], ["45'+2'30''", 150], ["90'", null],
    ['23\u201945', 1425], [" 6 7 ' 1 2 ", 4032], ['123:45', 1425], ['', null], ['   ', null], [null, null], [undefined, null], [2712, null],
    ['Suspended', null], ['NaN', null],
  ];
  for (const [input, want] of cases) assert.equal(parseTimeToSeconds(input), want, JSON.stringify(input));
});

test('time parser of the statistics', () => {
  const cases = [
    ['45:12', 2712], ["67'", 4020], ["23'45", 1380], ["23'45\"", 1380], ["45'+2'", 2820], ["45'+2'30\"", 2850], ["90'+3'", 5580],
    ['12', 720], ['no digits', null], ['', null], [' ', null], [null, null], [67, null], ["45' + 2'", 2820], ['HT 45', 2700],
  ];
  for (const [input, want] of cases) assert.equal(commentSeconds(input), want, JSON.stringify(input));
});

test('running time of the match clock', () => {
  const cases = [
    ['2nd Half - 67:12', 4032], ['1st Half -23:45', 1425], ['1st Half - 5:00', 300], ['67:12', null],
    ['HT', null], ['', null], [null, null],
    // the dash is not promised: white space alone, an en or em dash, a dash without spaces
    ['2nd Half 47:42', 2862], ['1st Half 30:00', 1800], ['1st Half \u2013 30:00', 1800], ['2\u00ba Tiempo\u201467:12', 4032],
    ['1st Half-23:45', 1425], ['1st Half 123:45', null], ['Half Time 45', null],
  ];
  for (const [clock, want] of cases) assert.equal(clockRunningTime(clock)?.total ?? null, want, String(clock));
  assert.deepEqual(clockRunningTime('1st Half - 05:07'), { minutes: 5, seconds: 7, minuteText: '05', secondText: '07', total: 307 });
});

test('half markers', () => {
  const cases = [
    ['1st Half - 23:45', 1], ['1ER TIEMPO', 1], ['1ª parte', 1], ['Not Started', 1], ['Sin Comenzar', 1], ['Ainda não começou', 1],
    ['2nd Half - 67:12', 2], ['2ª parte', 2], ['2º tempo', 2], ['HT', 0], ['FT', 0], ['', 0], [null, 0], ['  1st', 1],
  ];
  for (const [clock, half] of cases) assert.equal(clockHalf(clock), half, String(clock));
  assert.equal(clockHalf('Ainda', PAGE_FIRST_HALF_MARKERS), 0, 'the pages need "Ainda não"');
  assert.equal(isFirstHalf('Not Started'), true);
  assert.equal(isFirstHalf('2nd Half 47:42'), false);
  assert.equal(isFirstHalf(undefined), false);
});

test('which end of a commentary list holds its newest row, told by its times', () => {
  const cases = [
    ['newest first', ["68'", "67'", "12'"], false],
    ['newest last', ["12'", "67'", "68'"], true],
    ['untimed rows at the ends are passed over', ['', "12'", "67'", 'HT'], true],
    ['added time is later than the half', ["45'", "45'+2'"], true],
    ['no times', ['', 'HT', ''], null],
    ['one row', ["12'"], null],
    ['the same time at both ends', ["12'", "12'"], null],
    ['an empty list', [], null],
  ];
  for (const [what, times, want] of cases) assert.equal(newestLastByTimes(times.length, (i) => times[i]), want, what);
  // Only the first rows from each end are looked at.
  const long = ['', "30'", ...Array(8).fill(''), "10'", ''];
  assert.equal(newestLastByTimes(long.length, (i) => long[i], 2), false);
  assert.equal(newestLastByTimes(long.length, (i) => long[i], 1), null);
});
