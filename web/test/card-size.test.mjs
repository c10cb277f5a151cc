import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  autoHeightStep, autoWidthAtWidest, autoWidthTarget, neededWindowHeight, popoverWindowHeight, widthChangeOrigin, windowWidthOrDefault,
} from '../lib/card-size.mjs';

test('the window height a card needs', () => {
  for (const [card, want] of [[300, 351], [299.2, 351], [0.5, 52]]) assert.equal(neededWindowHeight(card), want, String(card));
  assert.equal(windowWidthOrDefault(0), 360);
  assert.equal(windowWidthOrDefault(412), 412);
});

test('automatic height: grow at once, fit within 3px, shrink after 20 s of the same smaller height', () => {
  const cases = [
    ['fits (3px below)', { needed: 351, innerHeight: 348 }, null, { since: 5, height: 300 }],
    ['fits (3px above)', { needed: 351, innerHeight: 354 }, null, null],
    ['grows at once', { needed: 400, innerHeight: 351, pending: { since: 0, height: 300 } }, 400, null],
    ['first smaller tick records', { needed: 300, innerHeight: 351, now: 1000 }, null, { since: 1000, height: 300 }],
    ['still waiting at 19.9 s', { needed: 302, innerHeight: 351, pending: { since: 1000, height: 300 }, now: 20900 }, null, { since: 1000, height: 300 }],
    ['shrinks after 20 s', { needed: 300, innerHeight: 351, pending: { since: 1000, height: 300 }, now: 21000 }, 300, null],
    ['a different smaller height restarts the wait', { needed: 380, innerHeight: 420, pending: { since: 0, height: 400 }, now: 15000 }, null, { since: 15000, height: 380 }],
  ];
  for (const [what, input, resize, pending] of cases) {
    const step = autoHeightStep({ pending: null, now: 0, ...input });
    assert.equal(step.resize, resize, what);
    if (pending === null || what.startsWith('fits')) assert.equal(step.pending, null, what);
    else assert.deepEqual(step.pending, pending, what);
  }
});

test('automatic height over time: content that shrinks for 19 s and grows back never moves the window', () => {
  const run = (heights) => {
    let pending = null;
    const resizes = [];
    heights.forEach((needed, i) => {
      const step = autoHeightStep({ needed, innerHeight: 420, pending, now: i * 1000 });
      pending = step.pending;
      if (step.resize !== null) resizes.push([i, step.resize]);
    });
    return resizes;
  };
  assert.deepEqual(run([...Array(19).fill(380), 420]), []);
  assert.deepEqual(run([400, ...Array(22).fill(380)]), [[21, 380]], 'the wait restarts at the change to 380');
});

test('automatic width: wide enough for the longest comment, at most 480, never narrower', () => {
  const cases = [[500, 360, 480], [330, 360, 372], [318, 360, null], [0, 360, null], [330, 0, 372], [330, 400, null]];
  for (const [unwrapped, inner, want] of cases) assert.equal(autoWidthTarget(unwrapped, inner), want, `${unwrapped} in ${inner}`);
  // From 438 on the target is 480 whatever the other rows measure.
  for (const [unwrapped, want] of [[437, false], [438, true], [900, true], [0, false]]) {
    assert.equal(autoWidthAtWidest(unwrapped), want, String(unwrapped));
    if (want) assert.equal(autoWidthTarget(unwrapped, 360), autoWidthTarget(unwrapped + 500, 360));
  }
});

test('width changes: the card\'s own request, noise, or the user', () => {
  const own = { ownWidth: 480, ownTime: 1000 };
  const cases = [
    [{ lastWidth: 0, newWidth: 300, now: 0 }, 'ignore'],
    [{ lastWidth: 360, newWidth: 362, now: 0 }, 'ignore'],
    [{ lastWidth: 360, newWidth: 478, now: 3000, ...own }, 'own'],
    [{ lastWidth: 360, newWidth: 480, now: 3500, ...own }, 'user'],
    [{ lastWidth: 360, newWidth: 470, now: 1200, ...own }, 'user'],
    [{ lastWidth: 480, newWidth: 430, now: 9000, ...own }, 'user'],
    [{ lastWidth: 360, newWidth: 400, now: 10 }, 'user'],
  ];
  for (const [input, want] of cases) assert.equal(widthChangeOrigin(input), want, JSON.stringify(input));
});

test('height lent to the settings popover', () => {
  const cases = [
    [{ popoverHeight: 300, innerHeight: 200, availableHeight: 1080 }, 340],
    [{ popoverHeight: 300, innerHeight: 200, availableHeight: 300 }, 260],
    [{ popoverHeight: 300, innerHeight: 640, availableHeight: 1080 }, null],
    [{ popoverHeight: 300.2, innerHeight: 200, availableHeight: 2000 }, 341],
    [{ popoverHeight: 300, innerHeight: 200, availableHeight: 0 }, null],
    [{ popoverHeight: 300, innerHeight: 200, availableHeight: 220 }, null],
  ];
  for (const [input, want] of cases) assert.equal(popoverWindowHeight(input), want, JSON.stringify(input));
});
