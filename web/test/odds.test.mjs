import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  buildOddsBar, devig2, devig3, fmt2, goalsRows, juiceNote, num, resolveOddsColours, resolveOddsPrefs, scoreGoals,
} from '../lib/odds.mjs';
import { isFirstHalf } from '../lib/commentary-time.mjs';

// A row as the bar reads it: label, then the cells joined by " | ".
const rowText = (row) => (row.label ?? '') + row.cells.map((c) => c.label + c.price + (c.juice ?? '')).join(' | ');
const barText = (bar) => (bar.badge ? [bar.badge.text] : bar.rows.map(rowText));

const goalsOnly = (extra = {}) => ({ bet365_match_odds: false, wh_match_odds: false, bet365_under_ft: true, ...extra });

test('usable prices: numbers, texts, commas, suspension and junk', () => {
  const cases = [
    [2.5, 2.5], ['2.5', 2.5], ['  1.80 ', 1.8], ['1,85', 1.85], ['2.5abc', 2.5],
    ['Suspended', null], ['SUSPENDED 2.0', null], ['', null], ['   ', null], [null, null], [undefined, null],
    [1, null], ['1.00', null], [0.5, null], [NaN, null], [Infinity, null], ['abc', null], [true, null], [{}, null],
  ];
  for (const [input, want] of cases) assert.equal(num(input), want, JSON.stringify(input));
});

test('fmt2 formats finite numbers only', () => {
  for (const [input, want] of [[2, '2.00'], [1.8947, '1.89'], [NaN, ''], [Infinity, ''], ['2', ''], [null, '']]) {
    assert.equal(fmt2(input), want);
  }
});

test('devig3 proportional fair 1X2 and its refusals', () => {
  const f = devig3('1.02', '26', '70');
  assert.deepEqual([fmt2(f.home), fmt2(f.draw), fmt2(f.away)], ['1.05', '26.86', '72.32']);
  assert.equal(juiceNote(f.juice, 'pct'), ' ·3.3%');
  assert.equal(devig3(3, 3, 3), null, 'no margin (sum exactly 1)');
  assert.equal(devig3(4, 4, 4), null, 'negative margin');
  assert.equal(devig3('Suspended', 3, 3), null);
  assert.equal(devig3(2, null, 3), null);
});

test('devig2 equal-margin goals line and its refusals', () => {
  const f = devig2(1.8, 2.0);
  assert.deepEqual([fmt2(f.under), fmt2(f.over)], ['2.12', '1.89']);
  assert.equal(juiceNote(f.juice, 'pct'), ' ·5.6%');
  assert.equal(juiceNote(f.juice, 'num'), ' ·5.6');
  assert.equal(juiceNote(f.juice, 'off'), null);
  assert.equal(devig2(2.1, 2.1), null, 'no margin');
  assert.equal(devig2(3, 3), null, 'mismatched pair');
  assert.equal(devig2('x', 2), null);
});

test('goals so far from the page score', () => {
  for (const [score, want] of [['2 - 1', 3], ['0-0', 0], ['', 0], ['2-1-0', 0], ['x - 2', 2], [null, 0], ['3', 0]]) {
    assert.equal(scoreGoals(score), want, String(score));
  }
});

test('goalsRows: order, settled lines, limit and bad markets', () => {
  const market = { '5.5': { over: 9, under: 1.05 }, '0.5': { over: 1.01, under: 15 }, '3.5': { over: 2.2, under: 1.66 },
    '4.5': { over: 4, under: 1.22 }, '1.5': { over: 1.1, under: 7 }, '2.5': { over: 1.4, under: 2.9 } };
  assert.deepEqual(goalsRows(market, '2 - 1', 2).map((r) => r.line), ['3.5', '4.5']);
  assert.deepEqual(goalsRows(market, '', 0).map((r) => r.line), ['0.5', '1.5', '2.5'], 'limit 0 means 3');
  assert.deepEqual(goalsRows(JSON.stringify(market), '0-0', 1).map((r) => r.line), ['0.5'], 'JSON text');
  const rows = goalsRows({ '2.5': { over: 'Suspended', under: '2,00' } }, '', 3);
  assert.equal(rows.length, 1);
  assert.equal(rows[0].under, 2);
  assert.equal(rows[0].over, null, 'an unusable over stays in the row');
  assert.equal(rows[0].fair, null);
  for (const bad of ['{not json', '[1,2]', 42, null, undefined, 'null', '"2.5"']) assert.deepEqual(goalsRows(bad, '', 3), [], String(bad));
  const odd = JSON.parse('{"__proto__":{"over":2,"under":2},"constructor":{"over":2,"under":2},"x":5,"3.5":"2.0","2.5":{"over":1.8,"under":"Suspended"},"1.5":{"over":1.9,"under":1.9}}');
  assert.deepEqual(goalsRows(odd, '', 3).map((r) => r.line), ['1.5'], 'named keys, non-object values and unusable unders are skipped');
});

test('preferences: defaults with and without an object, older keys, bad values', () => {
  const none = resolveOddsPrefs(null);
  assert.ok(['bet365_match_odds', 'wh_match_odds', 'ng_show', 'bet365_ht_odds', 'bet365_under_ft', 'bet365_under_ht'].every(none.show));
  assert.deepEqual([none.moFair, none.ngShow, none.suspBorder, none.underCount, none.oddsFx, none.leadLine, none.labels], [false, false, false, 2, 'none', false, true]);
  const empty = resolveOddsPrefs({});
  assert.deepEqual(['bet365_match_odds', 'wh_match_odds', 'ng_show', 'bet365_ht_odds', 'bet365_under_ft', 'bet365_under_ht'].map(empty.show),
    [true, true, false, false, false, false]);
  const cases = [
    [{ under_count: 0 }, 'underCount', 2], [{ under_count: '4' }, 'underCount', 2], [{ under_count: 7 }, 'underCount', 7],
    [{ odds_fx: 'sparkle' }, 'oddsFx', 'none'], [{ odds_fx: 'sparkle', odds_pop: true }, 'oddsFx', 'pop'],
    [{ odds_pop: true }, 'oddsFx', 'pop'], [{ odds_fx: 'glow', odds_pop: true }, 'oddsFx', 'glow'],
    [{ next_goal: true }, 'leadLine', true], [{ lead_line: false, next_goal: true }, 'leadLine', false],
    [{ odds_mode: 'FAIR' }, 'oddsMode', 'raw'], [{ goals_side: 'both' }, 'goalsSide', 'both'], [{ juice_mode: 7 }, 'juiceMode', 'pct'],
    [{ susp_border_px: 0 }, 'suspBorderPx', 3], [{ susp_border_px: 40 }, 'suspBorderPx', 15], [{ susp_border_px: -2 }, 'suspBorderPx', 1],
    [{ susp_border_px: 7.9 }, 'suspBorderPx', 7], [{ susp_border_px: '7' }, 'suspBorderPx', 3], [{ susp_border_px: NaN }, 'suspBorderPx', 3],
  ];
  for (const [prefs, field, want] of cases) assert.equal(resolveOddsPrefs(prefs)[field], want, JSON.stringify(prefs));
});

test('colours: defaults for empty, absent and unsafe values', () => {
  const c = resolveOddsColours({ match: '#abc', wh: '', fair: 'red;}body{display:none', ng: 'c0ffee', susp: null, constructor: '#000' });
  assert.deepEqual(c, { match: '#abc', fair: '#7dd3fc', wh: '#b0b0b8', ng: '#c0ffee', ht: '#ffca18', ftu: '#22c55e', htu: '#22c55e', susp: '#ff5a5a' });
  assert.deepEqual(resolveOddsColours(null).susp, '#ff5a5a');
});

test('bar rows for the worked examples', () => {
  const cases = [
    ['bet365 and fair 1X2 from texts', { o_h: '1.02', o_d: '26', o_a: '70' }, { mo_fair: true }, '',
      ['1.02 | 26 | 70', 'ƒ 1.05 ·3.3% | 26.86 | 72.32']],
    ['book prices as received, "-" for empty', { o_h: 1.8, o_d: '', o_a: 'Suspended', o_h_w: 1.75, o_d_w: null, o_a_w: '4,2' }, {}, '',
      ['1.8 | - | Suspended', 'WH 1.75 | - | 4,2']],
    ['goals both modes, under side', { mg_val: { '2.5': { over: 1.8, under: 2.0 } } }, goalsOnly({ odds_mode: 'both', goals_side: 'under' }), '0 - 0',
      ['FT U: U2.5 - 2.00', 'ƒ FT U: U2.5 - 2.12 ·5.6%']],
    ['goals both modes, both sides', { mg_val: { '2.5': { over: 1.8, under: 2.0 } } }, goalsOnly({ odds_mode: 'both', goals_side: 'both' }), '0 - 0',
      ['FT U: U2.5 - 2.00', 'FT O: O2.5 - 1.80', 'ƒ FT U: U2.5 - 2.12 ·5.6%', 'ƒ FT O: O2.5 - 1.89']],
    ['fair only, over side carries the juice', { mg_val: { '2.5': { over: 1.8, under: 2.0 } } }, goalsOnly({ odds_mode: 'fair', goals_side: 'over' }), '',
      ['ƒ FT O: O2.5 - 1.89 ·5.6%']],
    ['no margin: raw cells only', { mg_val: { '2.5': { over: 2.1, under: 2.1 } } }, goalsOnly({ odds_mode: 'both', goals_side: 'both' }), '',
      ['FT U: U2.5 - 2.10', 'FT O: O2.5 - 2.10']],
    ['settled lines dropped after three goals', { mg_val: ladder() }, goalsOnly({ under_count: 2 }), '2 - 1',
      ['FT U: U3.5 - 1.66 | U4.5 - 1.22']],
    ['lead line on its own row', { mg_val: ladder() }, goalsOnly({ under_count: 2, lead_line: true, goals_side: 'both' }), '2 - 1',
      ['LINE U3.5 - 1.66 | O3.5 - 2.20', 'FT U: U4.5 - 1.22 | U5.5 - 1.05', 'FT O: O4.5 - 4.00 | O5.5 - 9.00']],
    ['under_count 0 gives two lines', { mg_val: ladder() }, goalsOnly({ under_count: 0 }), '0-0',
      ['FT U: U0.5 - 15.00 | U1.5 - 7.00']],
    ['labels off keep the cell labels', { o_h_w: 2, o_d_w: 3, o_a_w: 4, mg_val: { '2.5': { over: 1.8, under: 2.0 } } },
      { bet365_match_odds: false, bet365_under_ft: true, odds_labels: false }, '', ['2 | 3 | 4', 'U2.5 - 2.00']],
    ['next goal needs both prices', { ng_num: 2, ng_h: '2,5', ng_a: 1.6 }, { bet365_match_odds: false, wh_match_odds: false, ng_show: true }, '',
      ['NG2: H 2.50 | A 1.60']],
    ['next goal with one unusable price is not drawn', { ng_num: 2, ng_h: 'Suspended', ng_a: 1.6, o_h: 2, o_d: 3, o_a: 4 },
      { wh_match_odds: false, ng_show: true }, '', ['2 | 3 | 4']],
  ];
  for (const [name, record, prefs, score, want] of cases) {
    assert.deepEqual(barText(buildOddsBar({ record, prefs, score, firstHalf: true })), want, name);
  }
});

function ladder() {
  return { '0.5': { over: 1.01, under: 15 }, '1.5': { over: 1.1, under: 7 }, '2.5': { over: 1.4, under: 2.9 },
    '3.5': { over: 2.2, under: 1.66 }, '4.5': { over: 4, under: 1.22 }, '5.5': { over: 9, under: 1.05 } };
}

test('half-time rows only in the first half', () => {
  const record = { ht_h: 3, ht_d: 2, ht_a: 4, hg_val: { '0.5': { over: 1.5, under: 2.5 } } };
  const prefs = { bet365_match_odds: false, wh_match_odds: false, bet365_ht_odds: true, bet365_under_ht: true };
  assert.deepEqual(barText(buildOddsBar({ record, prefs, firstHalf: isFirstHalf('1st Half - 23:45') })), ['HT: 3 | 2 | 4', 'HT U: U0.5 - 2.50']);
  const second = buildOddsBar({ record, prefs, firstHalf: isFirstHalf('2nd Half 47:42') });
  assert.deepEqual(second.rows, []);
  assert.equal(second.badge.text, 'Waiting for odds...', 'the half-time switches count for the waiting text whatever the half');
});

test('badges, waiting text and the hidden bar', () => {
  const cases = [
    ['suspended', { susp_on: true, o_h: 2, o_d: 3, o_a: 4 }, null, 'SUSPENDED'],
    ['VAR wins over the suspension', { var: 1, susp_on: true, o_h: 2 }, null, 'VAR'],
    ['no prices yet', { o_h: null }, null, 'Waiting for odds...'],
    ['switches off', { o_h: 2 }, { bet365_match_odds: false, wh_match_odds: false }, null],
  ];
  for (const [name, record, prefs, badge] of cases) {
    const bar = buildOddsBar({ record, prefs, now: 10000 });
    assert.equal(bar.badge?.text ?? null, badge, name);
    assert.equal(bar.hidden, badge === null, name);
  }
});

test('suspension is held 4000 ms after the last suspended record', () => {
  const prefs = { susp_border: true, susp_border_px: 5 };
  const first = buildOddsBar({ record: { susp_on: true }, prefs, now: 10000, lastSuspTs: 0 });
  assert.deepEqual([first.badge.text, first.suspended, first.lastSuspTs], ['SUSPENDED', true, 10000]);
  assert.deepEqual(first.border, { colour: '#ff5a5a', px: 5 });
  const back = buildOddsBar({ record: { o_h: 2, o_d: 3, o_a: 4 }, prefs, now: 13999, lastSuspTs: first.lastSuspTs });
  assert.deepEqual(barText(back), ['2 | 3 | 4'], 'prices return at once');
  assert.equal(back.suspended, true);
  assert.ok(back.border);
  const later = buildOddsBar({ record: { o_h: 2, o_d: 3, o_a: 4 }, prefs, now: 14000, lastSuspTs: back.lastSuspTs });
  assert.equal(later.suspended, false);
  assert.equal(later.border, null);
  const noBorder = buildOddsBar({ record: { susp_on: true }, prefs: null, now: 1 });
  assert.equal(noBorder.border, null, 'border off unless asked for');
});

test('published globals: announced time and VAR flag', () => {
  assert.equal(buildOddsBar({ record: { rt: ' 3 ' } }).rt, '3');
  assert.equal(buildOddsBar({ record: { rt: 4 } }).rt, '4');
  assert.equal(buildOddsBar({ record: { rt: null } }).rt, '');
  assert.equal(buildOddsBar({ record: { var: 'yes' } }).varOn, true);
  assert.equal(buildOddsBar({ record: { var: 0 } }).varOn, false);
});

test('change effect marks only the price that moved', () => {
  const prefs = { odds_fx: 'glow', wh_match_odds: false };
  const first = buildOddsBar({ record: { o_h: 2.1, o_d: 3.4, o_a: 3.5 }, prefs });
  assert.ok(first.rows[0].cells.every((c) => c.fx === null), 'nothing to compare with on the first redraw');
  const moved = buildOddsBar({ record: { o_h: 2.2, o_d: 3.4, o_a: 3.5 }, prefs, prev: first.next });
  assert.deepEqual(moved.rows[0].cells.map((c) => c.fx), ['__odds_glow', null, null]);
  const same = buildOddsBar({ record: { o_h: 2.2, o_d: 3.4, o_a: 3.5 }, prefs, prev: moved.next });
  assert.deepEqual(same.rows[0].cells.map((c) => c.fx), [null, null, null]);
  // Across a badge the remembered prices stay, so only real moves animate on resumption.
  const badge = buildOddsBar({ record: { susp_on: true }, prefs, prev: same.next, now: 1 });
  const resumed = buildOddsBar({ record: { o_h: 2.2, o_d: 3.6, o_a: 3.5 }, prefs, prev: badge.next, now: 2 });
  assert.deepEqual(resumed.rows[0].cells.map((c) => c.fx), [null, '__odds_glow', null]);
  const none = buildOddsBar({ record: { o_h: 2.5, o_d: 3.4, o_a: 3.5 }, prefs: { odds_fx: 'wobble' }, prev: same.next });
  assert.equal(none.rows[0].cells[0].fx, null, 'an unknown effect means none');
});

test('a record that is not an object draws nothing but the waiting text', () => {
  for (const record of [null, 'text', 42]) assert.equal(buildOddsBar({ record }).badge.text, 'Waiting for odds...');
});
