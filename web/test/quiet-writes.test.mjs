import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeTextIfChanged } from '../lib/quiet-writes.mjs';

// A node that counts the writes of its text, as a page's node would replace its text node on each.
function countingNode(text) {
  let value = text;
  const node = { writes: 0 };
  Object.defineProperty(node, 'textContent', {
    get: () => value,
    set: (next) => {
      node.writes += 1;
      value = String(next);
    },
  });
  return node;
}

test('a text is written only when it differs from what the node shows', () => {
  const cases = [
    // [shown, given, written, shown after]
    [' 3+', ' 3+', false, ' 3+'],
    [' 3+', ' 4+', true, ' 4+'],
    ['', '', false, ''],
    ['x', '', true, ''],
    ['', 'x', true, 'x'],
    ['7', 7, false, '7'],
    ['7', 8, true, '8'],
  ];
  for (const [shown, given, written, after] of cases) {
    const node = countingNode(shown);
    assert.equal(writeTextIfChanged(node, given), written, `${shown} <- ${given}`);
    assert.equal(node.writes, written ? 1 : 0);
    assert.equal(node.textContent, after);
  }
});
