import { test } from 'node:test';
import assert from 'node:assert/strict';

import { MOMENTUM_ZOOM_MAX, MOMENTUM_ZOOM_MIN, nextMomentumZoom } from '../lib/momentum-zoom.mjs';

test('one step in and out by 1.2; a sideways wheel zooms out', () => {
  for (const [current, deltaY, expected] of [
    [1, -100, 1.2],
    [1, 100, 1 / 1.2],
    [1, 0, 1 / 1.2],
    [2, -3, 2.4],
    [0, -1, 1.2], // 0 counts as 1.0
    [Number.NaN, 1, 1 / 1.2],
    [undefined, -1, 1.2],
    ['2', -1, 1.2], // text is not a number
  ]) {
    assert.ok(Math.abs(nextMomentumZoom(current, deltaY) - expected) < 1e-12, `${current} ${deltaY}`);
  }
});

test('nine steps towards the user reach 0.2, thirteen away reach 10, and the bounds hold', () => {
  const walk = (steps, deltaY, from = 1) => {
    let zoom = from;
    const seen = [];
    for (let i = 0; i < steps; i += 1) seen.push((zoom = nextMomentumZoom(zoom, deltaY)));
    return seen;
  };
  const down = walk(9, 1);
  assert.equal(down[8], MOMENTUM_ZOOM_MIN);
  assert.ok(down[7] > MOMENTUM_ZOOM_MIN);
  const up = walk(13, -1);
  assert.equal(up[12], MOMENTUM_ZOOM_MAX);
  assert.ok(up[11] < MOMENTUM_ZOOM_MAX);
  assert.deepEqual(walk(2, 1, MOMENTUM_ZOOM_MIN), [MOMENTUM_ZOOM_MIN, MOMENTUM_ZOOM_MIN]);
  assert.deepEqual(walk(2, -1, MOMENTUM_ZOOM_MAX), [MOMENTUM_ZOOM_MAX, MOMENTUM_ZOOM_MAX]);
});

test('a stored zoom outside the bounds comes inside at the first step', () => {
  assert.equal(nextMomentumZoom(50, -1), MOMENTUM_ZOOM_MAX);
  assert.equal(nextMomentumZoom(0.01, 1), MOMENTUM_ZOOM_MIN);
  assert.ok(Math.abs(nextMomentumZoom(0.01, -1) - 0.2) < 1e-12);
});
