// The prediction details window's page in Chromium with a stand-in bridge and a fake clock: the
// recomputed label and its pauses, the gap threshold from the settings, striking pauses out, the
// fetch loop and its end states, events and refreshes, and commentary texts shown as text.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, waitUntil } from './harness.mjs';

const NO_DATA = 'No prediction data. Click the predicted added time (yellow) on the overlay when a prediction is shown.';

// A second half at 67:12 whose rows leave pauses of 140 and 250 seconds (and 60 s with a third row).
function secondHalf(...rows) {
  return { clock: '2nd Half - 67:12', commentaries: rows.map(([time, comment]) => ({ time, comment })) };
}
const PAUSES = secondHalf(["66'30''", 'GOAL for Arsenal'], ["64'10''", 'Corner Chelsea'], ["60'00''", 'Throw-in']);

let env;
before(async () => { env = await startEnvironment(); });
after(async () => { await env.close(); });

function openDetails(answers = {}) {
  return env.open({ pagePath: '/prediction-details.html', label: 'prediction-details', viewport: { width: 750, height: 400 },
    clock: true, answers: { get_app_cache: { value: { overlay_added_time_gap_seconds: null } }, ...answers } });
}

function shown(page) {
  return page.evaluate(() => ({
    header: document.getElementById('header').textContent,
    lines: [...document.querySelectorAll('#lines li')].map((li) => li.textContent),
  }));
}

// Lets the fake clock run in steps until `condition` holds, so that timers set after each answer run too.
async function runUntil(app, condition, what) {
  await waitUntil(async () => {
    await app.page.clock.runFor(100);
    return condition();
  }, what);
}

test('at load "Loading…"; fifteen empty answers end in the no-data line, fifteen failures in an empty list', async () => {
  const app = await openDetails({ get_prediction_details_data: { value: null } });
  try {
    assert.equal(await app.page.title(), 'Quillomar - Added Time');
    assert.deepEqual(await shown(app.page), { header: 'Loading…', lines: [] });
    await runUntil(app, async () => (await shown(app.page)).header === '—', 'the fetch loop to give up');
    assert.deepEqual(await shown(app.page), { header: '—', lines: [NO_DATA] });
    await app.page.clock.runFor(5000);
    assert.equal(app.bridge.callsOf('get_prediction_details_data').length, 15);
    assert.deepEqual(app.bridge.calls.slice(0, 2).map((c) => c.name), ['get_app_cache', 'event.listen']);

    await app.restart({ answers: { get_app_cache: { error: 'poisoned lock: another task failed inside' },
      get_prediction_details_data: { error: 'no bridge' } } });
    await runUntil(app, async () => (await shown(app.page)).header === '—', 'the fetch loop to give up after failures');
    assert.deepEqual(await shown(app.page), { header: '—', lines: [] });
    assert.equal(app.bridge.callsOf('get_prediction_details_data').length, 15);
    assert.deepEqual(app.pageErrors, []);
  } finally {
    await app.close();
  }
});

test('the stored request is recomputed from its raw material; without pauses its own label shows', async () => {
  const app = await openDetails({
    get_prediction_details_data: { value: { totalLabel: '+4', lines: [], rawPayload: PAUSES } },
  });
  try {
    await runUntil(app, async () => (await shown(app.page)).header !== 'Loading…', 'the first drawing');
    assert.deepEqual(await shown(app.page), { header: '2T 6:30', lines: [
      "64'10'' Corner Chelsea // 66'30'' Goal for Arsenal = 140",
      "60'00'' Throw-in // 64'10'' Corner Chelsea = 250",
    ] });
    const colours = await app.page.evaluate(() => [...document.querySelectorAll('#lines li')].map((li) => getComputedStyle(li).color));
    assert.deepEqual(colours, ['rgb(255, 202, 24)', 'rgb(255, 255, 255)']);
    await app.screenshot('prediction-details');
    await app.page.clock.runFor(5000);
    assert.equal(app.bridge.callsOf('get_prediction_details_data').length, 1, 'the loop ends with a drawing');

    // A request whose raw material gives no pause: the caller's label and "No events".
    await app.bridge.emit('prediction-details-data', { totalLabel: '+3:25', lines: [],
      rawPayload: secondHalf(["66'30''", 'a'], ["66'00''", 'b']) });
    assert.deepEqual(await shown(app.page), { header: '+3:25', lines: ['No events'] });
    // An event without raw material draws the payload as it is; one that is not an object nothing.
    await app.bridge.emit('prediction-details-data', { total_label: ' 1T 2:30 ', lines: [{ text: 'x', seconds: 150 }, {}], rawPayload: null });
    assert.deepEqual(await shown(app.page), { header: '1T 2:30', lines: ['x = 150', ' = 0'] });
    await app.bridge.emit('prediction-details-data', 'text');
    assert.deepEqual((await shown(app.page)).header, '1T 2:30');
  } finally {
    await app.close();
  }
});

test('the gap threshold comes from the settings once, clamped to 10..120', async () => {
  const wide = secondHalf(["66'30''", 'a'], ["65'30''", 'b'], ["60'00''", 'c']);  // pauses of 60 and 330 s
  const close = secondHalf(["66'30''", 'a'], ["66'25''", 'b'], ["60'00''", 'c']);  // pauses of 5 and 385 s
  const cases = [
    [null, wide, '2T 6:30'], ['60', wide, '2T 6:30'], [60, wide, '2T 5:30'],
    [500, wide, '2T 5:30'], // taken as 120: the 330 s pause still counts
    [1, close, '2T 6:25'], // taken as 10: the 5 s pause does not
  ];
  for (const [gap, rows, label] of cases) {
    const app = await openDetails({ get_app_cache: { value: { overlay_added_time_gap_seconds: gap } },
      get_prediction_details_data: { value: { totalLabel: '0', lines: [], rawPayload: rows } } });
    try {
      await runUntil(app, async () => (await shown(app.page)).header !== 'Loading…', `the drawing with gap ${gap}`);
      assert.equal((await shown(app.page)).header, label, `gap ${JSON.stringify(gap)}`);
      assert.equal(app.bridge.callsOf('get_app_cache').length, 1);
    } finally {
      await app.close();
    }
  }
});

test('a right-click strikes a pause out of the sum; the next drawing brings it back', async () => {
  const request = { totalLabel: '1T 2:30', lines: [{ text: 'first', seconds: 70 }, { text: 'second', seconds: 80 }], rawPayload: null };
  const app = await openDetails({ get_prediction_details_data: { value: request } });
  try {
    await runUntil(app, async () => (await shown(app.page)).header === '1T 2:30', 'the request drawn');
    let menus = 0;
    await app.page.exposeFunction('__menuShown', () => { menus += 1; });
    await app.page.evaluate(() => document.addEventListener('contextmenu', (e) => { if (!e.defaultPrevented) window.__menuShown(); }));
    await app.page.click('#lines li >> nth=0', { button: 'right' });
    assert.deepEqual(await shown(app.page), { header: '1T 1:20', lines: ['second = 80'] });
    await app.page.click('#lines li >> nth=0', { button: 'right' });
    assert.deepEqual(await shown(app.page), { header: '—', lines: ['No events'] });
    assert.equal(menus, 0, 'no context menu over a pause');

    // The refresh draws the stored request again, every line back.
    await app.page.evaluate(() => window.__refreshPredictionDetails());
    await app.bridge.waitForAnswers('get_prediction_details_data', 2);
    assert.deepEqual(await shown(app.page), { header: '1T 2:30', lines: ['first = 70', 'second = 80'] });

    // Under a "+" label the remaining sum is labelled as the second half.
    await app.bridge.emit('prediction-details-data', { totalLabel: '+3:25', lines: [{ text: 'a', seconds: 100 }, { text: 'b', seconds: 105 }], rawPayload: null });
    await app.page.click('#lines li >> nth=1', { button: 'right' });
    assert.deepEqual(await shown(app.page), { header: '2T 1:40', lines: ['a = 100'] });

    // Becoming visible refreshes; with nothing stored the no-data line shows.
    app.bridge.answer('get_prediction_details_data', { value: null });
    await app.page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
    await app.bridge.waitForAnswers('get_prediction_details_data', 3);
    assert.deepEqual(await shown(app.page), { header: '—', lines: [NO_DATA] });
    assert.deepEqual(app.pageErrors, []);
  } finally {
    await app.close();
  }
});

test('commentary texts show as text, never as markup', async () => {
  const hostile = '<img src=x onerror="window.__hit=1"><b id="injected">x</b>';
  const app = await openDetails({ get_prediction_details_data: { value: {
    totalLabel: '<i>+2</i>', lines: [{ text: hostile, seconds: 61 }], rawPayload: secondHalf(["66'30''", hostile], ["60'00''", 'GOAL']),
  } } });
  try {
    await runUntil(app, async () => (await shown(app.page)).header !== 'Loading…', 'the request drawn');
    assert.deepEqual(await shown(app.page), { header: '2T 6:30', lines: [`60'00'' Goal // 66'30'' ${hostile} = 390`] });
    assert.equal(await app.page.evaluate(() => document.querySelectorAll('img, #injected').length), 0);
    await app.bridge.emit('prediction-details-data', { totalLabel: '<i>+2</i>', lines: [{ text: hostile, seconds: 61 }], rawPayload: null });
    assert.deepEqual(await shown(app.page), { header: '<i>+2</i>', lines: [`${hostile} = 61`] });
    assert.equal(await app.page.evaluate(() => document.querySelectorAll('img, i, #injected').length), 0);
    assert.equal(await app.page.evaluate(() => window.__hit), undefined);
  } finally {
    await app.close();
  }
});
