import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  addedTimeGap, addedTimeLabelView, detailsHalfPrefix, dropHalfPrefix, getPredictionDetails, labelForRemainingLines,
  predictAddedTime, predictionCandidates, predictionGameId, predictionHalfPoints, predictionRawPayload, predictionTimedCandidates,
  predictionTotalLabel, detailsFromEvent, detailsLineColour, detailsLineText, detailsToDraw, detailsView,
} from '../lib/added-time.mjs';

const rows = (...times) => times.map((t) => ({ time: t, comment: 'Attack Arsenal' }));

test('card label form: the worked examples', () => {
  const first30 = rows("29'10", "27'00", "20'00");
  const cases = [
    ['gaps 50, 130, 420 at threshold 55', '1st Half - 30:00', first30, 55, null, '1T 9:10'],
    ['threshold 120 keeps 130 and 420', '1st Half - 30:00', first30, 120, null, '1T 9:10'],
    ['threshold 10 counts every gap', '1st Half - 30:00', first30, 10, null, '1T 10:00'],
    ['a gap equal to the threshold is not added', '1st Half - 30:00', first30, 50, null, '1T 9:10'],
    ['the clock point is minutes and seconds (23:45 is 1425 s)', '1st Half - 23:45', rows("22'00"), 10, null, '1T 1:45'],
    ['44:10 keeps the last label', '1st Half - 44:10', first30, 55, '1T 2:05', '1T 2:05'],
    ['5:00 is outside the window', '1st Half - 5:00', rows("4'00", "1'00"), 10, null, '1T 0:00'],
    ['5:01 is inside the window', '1st Half - 5:01', rows("4'00", "1'00"), 10, null, '1T 4:01'],
    ['second half 46:30 without an earlier label', '2nd Half - 46:30', rows("46'00", "45'00"), 10, null, '2T 0:00'],
    ['second half 47:00 carries the first half on', '2nd Half - 47:00', rows("46'50", "46'00"), 10, '1T 2:05', '1T 2:05'],
    ['second half rows above 45:00 only', '2nd Half - 67:12', rows("66'30''", "64'10''", "60'00''", "44'00"), 55, null, '2T 6:30'],
    ['one point is too few', '2nd Half - 67:12', rows("66'30''"), 55, '2T 1:00', '2T 1:00'],
    ['no pause above the threshold gives zero', '2nd Half - 67:12', rows("67'00", "66'50"), 55, '2T 1:00', '2T 0:00'],
    ['no running time: the last label', '2nd Half', rows("67'00", "60'00"), 55, null, '2T 0:00'],
    ['a clock without the dash', '2nd Half 67:12', rows("67'00", "60'00"), 55, null, '2T 7:00'],
    ['a clock with an en dash', '2nd Half \u2013 67:12', rows("67'00", "60'00"), 55, null, '2T 7:00'],
  ];
  for (const [name, clock, list, threshold, lastLabel, want] of cases) {
    assert.equal(predictAddedTime({ clock, rows: list, threshold, lastLabel, variant: 'card' }).label, want, name);
  }
});

test('card label form: the last label is kept only from computed results', () => {
  const computed = predictAddedTime({ clock: '1st Half - 30:00', rows: rows("29'10", "27'00", "20'00"), threshold: 55, lastLabel: null });
  assert.deepEqual(computed, { label: '1T 9:10', lastLabel: '1T 9:10' });
  const tooFew = predictAddedTime({ clock: '2nd Half - 46:30', rows: [], threshold: 55, lastLabel: null });
  assert.deepEqual(tooFew, { label: '2T 0:00', lastLabel: null }, 'a zero for too few points is not remembered');
  for (const clock of ['HT', 'FT', '', null, 'Half Time']) {
    assert.deepEqual(predictAddedTime({ clock, rows: rows("29'10", "20'00"), lastLabel: '1T 2:05' }), { label: null, lastLabel: '1T 2:05' }, String(clock));
  }
});

test('candidate rows and skip phrases', () => {
  const list = [
    { time: "29'10", comment: 'Substitution Arsenal' },
    { time: "28'00", comment: 'substitution arsenal' },
    { time: "27'30", comment: 'Yellow Card Smith' },
    { time: '27:00', comment: 'Corner Chelsea' },
    { time: "26'00", comment: null },
    { time: '25\u201900', comment: 'Posesión en el centro del campo' },
    { time: null, comment: 'Goal' },
    { time: "45' +2'", comment: 'Added time' },
  ];
  assert.deepEqual(predictionCandidates(list, 'card').map((r) => r.time), ["28'00", "26'00", "45' +2'"]);
  assert.deepEqual(predictionCandidates(list, 'page').map((r) => r.time), ["28'00", "26'00"], 'the page tests "45. +" on the replaced line');
  assert.equal(predictionCandidates(list, 'card')[1].text, "26'00 ", 'a missing comment is empty text');
  assert.deepEqual(predictionCandidates('nope', 'card'), []);
});

test('first-half reference point', () => {
  const { half, points } = predictionHalfPoints('1st Half - 23:30', rows("22'00", "50'00"), 'page');
  assert.equal(half, 1);
  assert.deepEqual(points[0], { time: "23'30", text: "23'30'' Last check time", seconds: 1410 });
  assert.deepEqual(points.map((p) => p.seconds), [1410, 1320], 'rows after 45:00 are not first-half points');
  assert.equal(predictionHalfPoints('1st Half - 23:07', [], 'page').points[0].time, "23'07");
  assert.equal(predictionHalfPoints('1st Half - 23:45', [], 'card').points[0].seconds, 1425);
});

test('details form: the worked examples', () => {
  const d = getPredictionDetails({
    clock: '2nd Half - 67:12',
    commentaries: [{ time: "66'30''", comment: 'GOAL Arsenal' }, { time: "64'10''", comment: 'Corner' }, { time: "60'00''", comment: 'Throw in' }],
  }, 55);
  assert.deepEqual(d, {
    totalLabel: '2T 6:30',
    lines: [
      { text: "64'10'' Corner // 66'30'' Goal Arsenal", seconds: 140 },
      { text: "60'00'' Throw in // 64'10'' Corner", seconds: 250 },
    ],
  });
  const equal = getPredictionDetails({ clock: '2nd Half - 67:12', commentaries: rows("66'30''", "65'30''", "60'00''") }, 60);
  assert.equal(equal.totalLabel, '2T 5:30');
  assert.deepEqual(equal.lines.map((l) => l.seconds), [330]);
  const skipped = getPredictionDetails({ clock: '2nd Half - 67:12', commentaries: [
    { time: "66'30''", comment: 'Corner' }, { time: "65'30''", comment: 'Yellow Card Smith' }, { time: '65:00', comment: 'Corner' }, { time: "65'00''", comment: 'Corner' },
  ] }, 55);
  assert.deepEqual(skipped.lines.map((l) => l.seconds), [90], 'the pause is measured between the remaining neighbours');
  const withTotals = getPredictionDetails({ clock: '2nd Half - 67:12', commentaries: rows("66'30''", "64'10''", "60'00''") }, 55, { withTotals: true });
  assert.deepEqual([withTotals.totalMinutes, withTotals.totalSeconds], [6, 30]);
});

test('details form answers nothing outside a countable half', () => {
  const cases = [
    { clock: 'HT', commentaries: rows("44'00", "40'00") },
    { clock: 'FT', commentaries: rows("89'00", "80'00") },
    { clock: '1st Half - 44:00', commentaries: rows("43'00", "40'00") },
    { clock: '1st Half - 5:00', commentaries: rows("4'00", "1'00") },
    { clock: '2nd Half - 67:12', commentaries: rows("67'00", "66'50") },
    { clock: '2nd Half - 67:12', commentaries: 'not a list' },
    { commentaries: rows("67'00", "60'00") },
    null, 'text', 42,
  ];
  for (const payload of cases) assert.equal(getPredictionDetails(payload, 55), null, JSON.stringify(payload));
});

test('threshold from the settings', () => {
  for (const [input, want] of [[5, 10], [300, 120], [30, 30], [undefined, 55], ['30', 55], [NaN, 55], [null, 55]]) {
    assert.equal(addedTimeGap(input), want, String(input));
  }
});

test('label beside the clock and the details request', () => {
  assert.deepEqual(addedTimeLabelView('3', '1T 9:10'), { text: '+3', colour: '#00c853' });
  assert.deepEqual(addedTimeLabelView(' ', '1T 9:10'), { text: '+9:10', colour: '#ecc671' });
  assert.deepEqual(addedTimeLabelView('', '2T 0:00'), { text: '+0:00', colour: '#ecc671' });
  assert.equal(addedTimeLabelView(null, null), null);
  assert.equal(predictionTotalLabel('3', '1T 9:10'), '+3');
  assert.equal(predictionTotalLabel('', '2T 3:25'), '+3:25');
  assert.equal(predictionTotalLabel(null, null), '+');
  assert.equal(dropHalfPrefix('1T  2:05'), '2:05');
  for (const [input, want] of [[42, 42], ['17', 17], ['x', 0], [null, 0], [12.7, 12], [NaN, 0]]) assert.equal(predictionGameId(input), want);
  assert.deepEqual(predictionRawPayload(' 1st Half - 30:00 ', [{ time: " 29'10 ", comment: ' Corner ' }, { time: null }]), {
    clock: '1st Half - 30:00', commentaries: [{ time: "29'10", comment: 'Corner' }, { time: '', comment: '' }],
  });
});

test('details page relabelling after a line is struck out', () => {
  assert.equal(detailsHalfPrefix('1T 2:30'), '1T ');
  assert.equal(detailsHalfPrefix('1t 2:30'), '1T ');
  assert.equal(detailsHalfPrefix('+3:25'), '2T ');
  assert.equal(labelForRemainingLines('1T ', [{ text: 'b', seconds: 80 }]), '1T 1:20');
  assert.equal(labelForRemainingLines('2T ', [{ seconds: 120 }, { seconds: 85 }]), '2T 3:25');
  assert.equal(labelForRemainingLines('2T ', []), null);
  assert.equal(labelForRemainingLines('2T ', [{ text: 'no seconds' }]), '2T 0:00');
});

test('details page: what an answer or an event draws', () => {
  const raw = { clock: '2nd Half - 67:12', commentaries: [{ time: "66'30''", comment: 'a' }, { time: "64'10''", comment: 'b' }] };
  const recomputed = { totalLabel: '2T 2:20', lines: [{ text: "64'10'' b // 66'30'' a", seconds: 140 }] };
  const cases = [
    [null, null], ['text', null], [{}, null], [{ totalLabel: '', lines: [] }, null],
    [{ totalLabel: '+4', lines: [], rawPayload: raw }, recomputed],
    [{ totalLabel: '+4', lines: [], rawPayload: null, raw_payload: raw }, recomputed],
    [{ totalLabel: '+4', lines: [], rawPayload: { clock: 'HT' } }, 'self'],
    [{ total_label: '1T 1:00', lines: [] }, 'self'],
    [{ totalLabel: '', lines: [{ text: 'x', seconds: 70 }] }, 'self'],
    [{ totalLabel: 0, lines: null }, 'self'],
  ];
  for (const [answer, want] of cases) {
    assert.deepEqual(detailsToDraw(answer, 55), want === 'self' ? answer : want, JSON.stringify(answer));
  }
  assert.deepEqual(detailsFromEvent({ totalLabel: '+4', lines: [], rawPayload: raw }, 55), recomputed);
  const plain = { totalLabel: '+4', lines: [], rawPayload: 'not material' };
  assert.equal(detailsFromEvent(plain, 55), plain);
  assert.equal(detailsFromEvent(null, 55), null);
  assert.equal(detailsFromEvent(7, 55), null);
});

test('details page: label, half prefix and the working copy of the lines', () => {
  assert.deepEqual(detailsView({ totalLabel: ' 1T 2:30 ', lines: [{ text: 'a', seconds: 70 }, { seconds: 5 }, null, { text: 'b' }] }), {
    label: '1T 2:30', prefix: '1T ', lines: [{ text: 'a', seconds: 70 }, { text: '', seconds: 5 }, { text: '', seconds: 0 }, { text: 'b', seconds: 0 }],
  });
  assert.deepEqual(detailsView({ totalLabel: null, total_label: '+3:25', lines: 'x' }), { label: '+3:25', prefix: '2T ', lines: [] });
  assert.deepEqual(detailsView({ totalLabel: '  ', total_label: '1T 1:00' }), { label: '—', prefix: '2T ', lines: [] });
  assert.equal(detailsLineText({ text: "45'10'' a // 46'20'' b", seconds: 145 }), "45'10'' a // 46'20'' b = 145");
  assert.deepEqual([0, 1, 2, 3].map(detailsLineColour), ['#ffca18', '#ffffff', '#ffca18', '#ffffff']);
});

test('candidates kept from an earlier call give the same prediction as the rows', () => {
  const list = rows("66'30''", "64'10''", "60'00''", "44'00", "Substitution 63'00");
  const candidates = predictionTimedCandidates(list, 'card');
  for (const clock of ['2nd Half - 67:12', '2nd Half 68:40', '1st Half - 30:00', 'Half Time']) {
    assert.deepEqual(predictAddedTime({ clock, rows: list, threshold: 55, variant: 'card', candidates }),
      predictAddedTime({ clock, rows: list, threshold: 55, variant: 'card' }), clock);
  }
});
