import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Match, HALF, FULL } from '../lib/match.mjs';
import { World } from '../lib/world.mjs';
import { timeParts, clockText, rowText } from '../lib/phrases.mjs';

const def = (extra = {}) => ({ id: 7, gid: '/g/7', home: 'Home FC', away: 'Away United', ratingH: 1.1, ratingA: 1.0, seed: 42, ...extra });

test('row time texts in every form, also in stoppage time', () => {
  const row = (clock, phase) => ({ clock, phase, params: {} });
  const cases = [
    [row(23 * 60 + 45, '1H'), 'wh', "23'", '45"'],
    [row(23 * 60 + 45, '1H'), 'plain', "23'45", ''],
    [row(23 * 60 + 45, '1H'), 'minute', "23'", ''],
    [row(23 * 60 + 45, '1H'), 'colon', '23:45', ''],
    [row(23 * 60 + 45, '1H'), 'bare', '23', ''],
    [row(23 * 60 + 45, '1H'), 'curly', '23\u201945', ''],
    [row(23 * 60 + 45, '1H'), 'none', '', ''],
    [row(HALF + 2 * 60 + 30, '1H'), 'wh', "45'+2'", '30"'],
    [row(HALF + 2 * 60 + 30, '1H'), 'plain', "45'+2'30", ''],
    [row(FULL + 3 * 60, '2H'), 'minute', "90'+3'", ''],
    [row(HALF + 2 * 60 + 30, '2H'), 'wh', "47'", '30"'],
  ];
  for (const [r, form, minute, seconds] of cases) assert.deepEqual(timeParts(r, form), { minute, seconds }, `${r.phase} ${r.clock} ${form}`);
});

test('clock texts begin with the half in each language', () => {
  const cases = [
    ['1H', 1425, 'en', 'dash', '1st Half - 23:45'],
    ['2H', 2862, 'en', 'plain', '2nd Half 47:42'],
    ['1H', 60, 'es', 'dash', '1er Tiempo - 1:00'],
    ['2H', 3000, 'pt', 'dash', '2ª Parte - 50:00'],
    ['2H', 3000, 'es', 'dash', '2º Tiempo - 50:00'],
    ['pre', 0, 'en', 'dash', 'Not Started'],
    ['pre', 0, 'es', 'dash', 'Sin Comenzar'],
    ['pre', 0, 'pt', 'dash', 'Ainda não começou'],
    ['HT', HALF, 'en', 'dash', 'Half Time'],
    ['FT', FULL, 'en', 'dash', 'Full Time'],
  ];
  for (const [phase, s, lang, form, want] of cases) assert.equal(clockText(phase, s, lang, form), want);
});

test('a match runs through stoppage time, half time and full time', () => {
  const m = new Match(def(), { now: 0, htSeconds: 60 });
  m.kickOff();
  while (m.phase === '1H' && m.rt === '') m.step();
  assert.ok(m.clock >= 44 * 60 && m.clock < HALF, 'stoppage time is announced in the 45th minute');
  assert.match(m.rt, /^[1-4]$/);
  assert.equal(m.rows.at(-1).kind, 'stoppage');
  while (m.phase === '1H') m.step();
  assert.equal(m.phase, 'HT');
  assert.ok(m.clock >= HALF + Number(m.stoppage[1]) * 60, 'the half ends after the added time');
  assert.equal(m.rt, '', 'the announcement ends with the half');
  assert.deepEqual(m.htScore, m.score);
  assert.equal(rowText(m.rows.at(-1), m), 'Half Time');
  assert.equal(m.liveClockText(), 'HT, 45:00');
  for (let i = 0; i < 60; i++) m.step();
  assert.equal(m.phase, '2H');
  assert.equal(m.clock, HALF);
  while (m.phase === '2H') m.step();
  assert.equal(m.phase, 'FT');
  assert.equal(rowText(m.rows.at(-1), m), 'Full Time');
  assert.ok(m.rows.length > 100, 'a believable amount of commentary');
  const kinds = new Set(m.rows.map(r => r.kind));
  for (const k of ['attack', 'danger', 'corner', 'throwin', 'goalkick', 'shotontarget', 'shotofftarget', 'freekick']) assert.ok(kinds.has(k), k);
});

test('the same seed replays the same match', () => {
  const run = () => { const m = new Match(def(), { now: 0 }); m.fastForward({ phase: '2H', clock: 60 * 60 }, [{ side: 'away', at: 600 }]); return m.rows.map(r => `${r.clock}|${r.kind}|${r.side}`); };
  assert.deepEqual(run(), run());
});

test('fast-forward reaches the wanted state with the wanted goals', () => {
  const m = new Match(def(), { now: 0 });
  m.fastForward({ phase: '2H', clock: 70 * 60 }, [{ side: 'home', at: 300 }, { side: 'away', at: 3000 }, { side: 'home', at: 4000 }]);
  assert.equal(m.phase, '2H');
  assert.equal(m.clock, 70 * 60);
  assert.deepEqual(m.score, { home: 2, away: 1 });
  assert.deepEqual(m.htScore, { home: 1, away: 0 });
  assert.equal(m.rows.filter(r => r.kind === 'goal').length, 3);
});

test('an upcoming game kicks off at its time and its clock runs at the world speed', () => {
  const w = new World({ now: 1_000_000, baseUrl: 'http://127.0.0.1:1' });
  const m = w.find(1002);
  assert.equal(m.phase, 'pre');
  w.tick(m.kickoffWall - 1);
  assert.equal(m.phase, 'pre');
  w.tick(m.kickoffWall + 10);
  assert.equal(m.phase, '1H');
  w.speed = 10;
  w.tick(m.kickoffWall + 10 + 3000);
  assert.equal(m.clock, 30);
  const row = w.gameRow(m);
  assert.equal(row.live, true);
  assert.equal(row.live_clock_period, 'FIRST_HALF');
});

test('goals and red cards move the prices the right way', () => {
  const m = new Match(def(), { now: 0 });
  m.fastForward({ phase: '1H', clock: 20 * 60 }, []);
  m.red = { home: 0, away: 0 };
  m.score = { home: 0, away: 0 };
  const p0 = m.prices();
  m.score.home = 1;
  const p1 = m.prices();
  assert.ok(p1.o_h < p0.o_h && p1.o_a > p0.o_a, 'a home goal');
  m.red.home = 1;
  const p2 = m.prices();
  assert.ok(p2.o_h > p1.o_h, 'a home red card');
  const rec = m.oddsRecord();
  assert.equal(rec.ng_num, '2');
  assert.ok(Object.keys(rec.mg_val).every(line => Number(line) > 1), 'settled goal lines are not offered');
});

test('a game finished long ago makes way for its return fixture', () => {
  const w = new World({ now: 1_000_000, baseUrl: 'http://127.0.0.1:1' });
  const before = w.matches.size;
  const old = w.find(1022);
  assert.equal(old.phase, 'FT');
  w.tick(old.finishedWall + 2 * 3600 * 1000 + 1000);
  assert.equal(w.find(1022), null);
  assert.equal(w.matches.size, before);
  const ret = [...w.matches.values()].find(m => m.def.home === 'Jeonbuk Hyundai Motors');
  assert.equal(ret.def.away, 'Ulsan HD');
  assert.equal(ret.phase, 'pre');
  assert.ok(ret.kickoffWall > w.now);
  assert.equal(w.find(ret.def.gid), ret);
});
