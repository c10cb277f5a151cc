// Kick-off times must not depend on the zone the tests run in: run them under
// TZ=UTC and TZ=America/Sao_Paulo.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  formatDateShort, formatGameTimeInTimezone, formatTime, kickoffHourMinute, kickoffMs, londonInstantMs, systemTimeZone,
} from '../lib/kickoff-time.mjs';

const iso = (ms) => new Date(ms).toISOString();

test('London wall clock to an instant', () => {
  const cases = [
    ['summer time', { gd: '2025-07-01', gt: '19:45' }, '2025-07-01T18:45:00.000Z'],
    ['winter time', { gd: '2025-12-01', gt: '19:45' }, '2025-12-01T19:45:00.000Z'],
    ['seconds are ignored', { gd: '2025-07-01', gt: '15:30:00' }, '2025-07-01T14:30:00.000Z'],
    ['hour only', { gd: '2025-12-01', gt: '15' }, '2025-12-01T15:00:00.000Z'],
    ['midnight in summer is the previous UTC day', { gd: '2025-07-01', gt: '00:30' }, '2025-06-30T23:30:00.000Z'],
    ['spaces around the texts', { gd: ' 2025-07-01 ', gt: ' 9:05 ' }, '2025-07-01T08:05:00.000Z'],
  ];
  for (const [name, game, want] of cases) assert.equal(iso(kickoffMs(game)), want, name);
});

test('no kick-off instant for bad or missing dates and times', () => {
  const cases = [
    { gd: '01/07/2025', gt: '19:45' }, { gd: '2025-7-1', gt: '19:45' }, { gd: '2025-02-30', gt: '12:00' }, { gd: '2025-13-01', gt: '12:00' },
    { gd: '2025-07-01', gt: '25:00' }, { gd: '2025-07-01', gt: 'ab:cd' }, { gd: '2025-07-01', gt: '' }, { gd: '', gt: '19:45' },
    { gd: null, gt: '19:45' }, { gd: '2025-07-01' }, {}, null, { gd: 'constructor', gt: '__proto__' },
  ];
  for (const game of cases) assert.equal(kickoffMs(game), null, JSON.stringify(game));
  assert.ok(Number.isNaN(londonInstantMs('2025/07/01', '19', '45')));
  assert.deepEqual(kickoffHourMinute('7:5'), ['07', '05']);
});

test('kick-off cell in the selected zone', () => {
  const cases = [
    ['London summer in UTC', '2026-09-25', '19:45', 'UTC', { date: '25-09-26', time: '18:45' }],
    ['London summer in São Paulo', '2026-09-25', '19:45', 'America/Sao_Paulo', { date: '25-09-26', time: '15:45' }],
    ['crosses midnight in Tokyo', '2026-09-25', '19:45', 'Asia/Tokyo', { date: '26-09-26', time: '03:45' }],
    ['London winter in Lisbon', '2026-12-01', '20:00', 'Europe/Lisbon', { date: '01-12-26', time: '20:00' }],
    ['midnight on a 24-hour clock', '2026-01-10', '00:00', 'Europe/London', { date: '10-01-26', time: '00:00' }],
    ['no zone: the service texts', '2026-09-25', '19:45:00', '', { date: '09-25', time: '19:45' }],
    ['zone the platform rejects', '2026-09-25', '19:45', 'Mars/Olympus', { date: '09-25', time: '19:45' }],
    ['date it cannot read', '25/9/2026', '19:45', 'UTC', { date: '25/9', time: '19:45' }],
    ['empty time', '2026-09-25', ' ', 'UTC', { date: '09-25', time: ' ' }],
    ['N/A texts', 'N/A', 'N/A', 'UTC', { date: 'N/A', time: 'N/A' }],
    ['missing values show nothing', null, null, 'UTC', { date: '', time: '' }],
  ];
  for (const [name, gd, gt, zone, want] of cases) assert.deepEqual(formatGameTimeInTimezone(gd, gt, zone), want, name);
});

test('shortened service texts', () => {
  for (const [input, want] of [['2026-09-25', '09-25'], ['25/9/2026', '25/9'], ['25/9', '25/9'], ['2026', '2026'], ['', ''], ['N/A', 'N/A'], [undefined, '']]) {
    assert.equal(formatDateShort(input), want, String(input));
  }
  for (const [input, want] of [['19:45:00', '19:45'], ['19:45', '19:45'], ['19', '19'], ['', ''], ['N/A', 'N/A'], [null, '']]) {
    assert.equal(formatTime(input), want, String(input));
  }
});

test('the system zone is a zone the platform accepts', () => {
  const zone = systemTimeZone();
  assert.doesNotThrow(() => new Intl.DateTimeFormat('en', { timeZone: zone }));
  if (process.env.TZ) assert.equal(zone, process.env.TZ, 'the zone the tests run under');
});

test('kick-off instants and zone formatters are worked out once and answer the same', async () => {
  const { londonInstantMs, londonInstantUncached, wallClockFormat } = await import('../lib/kickoff-time.mjs');
  for (const [date, h, m] of [['2025-07-01', '19', '45'], ['2025-12-01', '19', '45'], ['2025-03-30', '01', '30'], ['2025-02-30', '10', '00']]) {
    const first = londonInstantMs(date, h, m);
    assert.deepEqual([londonInstantMs(date, h, m), first], [londonInstantUncached(date, h, m), londonInstantUncached(date, h, m)], date);
  }
  assert.equal(wallClockFormat('Asia/Tokyo'), wallClockFormat('Asia/Tokyo'));
  assert.throws(() => wallClockFormat('Mars/Olympus'), RangeError);
  assert.throws(() => wallClockFormat('Mars/Olympus'), RangeError, 'a rejected zone is not kept');
});
