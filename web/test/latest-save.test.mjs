import { test } from 'node:test';
import assert from 'node:assert/strict';
import { latestSaveTracker } from '../lib/latest-save.mjs';

// A save whose answer the test gives when it wants.
function pendingSave() {
  let answer;
  let fail;
  const promise = new Promise((resolve, reject) => { answer = resolve; fail = reject; });
  return { promise, answer, fail };
}

test('only the answer to the latest save started shows, in whatever order the answers come', async () => {
  const cases = [
    // [name, outcome of each save in start order, order of the answers, what shows at the end]
    ['one save that fails', ['fail'], [0], [true]],
    ['an earlier failure answered first, while a later save is pending', ['fail', 'ok'], [0, 1], [false]],
    ['an earlier failure answered after a later success', ['fail', 'ok'], [1, 0], [false]],
    ['an earlier success answered after a later failure', ['ok', 'fail'], [1, 0], [true]],
    ['three saves, the middle one answered last', ['ok', 'fail', 'fail'], [0, 2, 1], [true]],
  ];
  for (const [name, outcomes, order, shown] of cases) {
    const told = [];
    const track = latestSaveTracker((failed) => told.push(failed));
    const saves = outcomes.map(() => pendingSave());
    const settled = saves.map((save) => track(() => save.promise).then(() => 'ok', () => 'fail'));
    for (const i of order) {
      if (outcomes[i] === 'ok') saves[i].answer(null);
      else saves[i].fail(new Error('disk full'));
      assert.equal(await settled[i], outcomes[i], `${name}: save ${i} settles as its answer`);
    }
    assert.deepEqual(told, shown, name);
  }
});

test('a save that cannot start counts as one that failed', async () => {
  const told = [];
  const track = latestSaveTracker((failed) => told.push(failed));
  await assert.rejects(track(() => { throw new Error('no bridge'); }), /no bridge/);
  assert.deepEqual(told, [true]);
});
