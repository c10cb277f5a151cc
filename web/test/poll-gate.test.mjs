import { test } from 'node:test';
import assert from 'node:assert/strict';
import { POLL_STALE_MS, createPollGate } from '../lib/poll-gate.mjs';

test('a poll is not started while the last one waits for its answer', () => {
  const gate = createPollGate();
  const first = gate.begin(0);
  assert.notEqual(first, null);
  assert.equal(gate.begin(3000), null, 'the 3 s tick finds the first poll unanswered');
  assert.equal(gate.settle(first), true, 'the only poll begun applies its answer');
  const second = gate.begin(6000);
  assert.notEqual(second, null, 'the next tick after an answer starts a poll');
  assert.notEqual(second, first);
});

test('a poll that never answers stops holding the polling back, and its late answer is dropped', () => {
  const gate = createPollGate(POLL_STALE_MS);
  const hung = gate.begin(0);
  assert.equal(gate.begin(POLL_STALE_MS - 1), null);
  const next = gate.begin(POLL_STALE_MS);
  assert.notEqual(next, null);
  assert.equal(gate.settle(next), true);
  assert.equal(gate.settle(hung), false, 'the older answer arrives last and does not replace the newer list');
  assert.notEqual(gate.begin(POLL_STALE_MS + 3000), null, 'the late answer does not block the gate');
});

test('an older answer that arrives first is dropped while the newer poll still waits', () => {
  const gate = createPollGate(100);
  const old = gate.begin(0);
  const fresh = gate.begin(100);
  assert.equal(gate.settle(old), false);
  assert.equal(gate.begin(150), null, 'the newer poll still holds the gate');
  assert.equal(gate.settle(fresh), true);
});
