import { test } from 'node:test';
import assert from 'node:assert/strict';
import { setHiddenIfChanged, setValueIfChanged, writeTextIfChanged } from '../lib/quiet-writes.mjs';

// A node that counts the writes of one property, as a page's node rewrites its text node or its
// attribute on each; `read` is how the property reads back (as the DOM turns what it is given).
function countingNode(shown, property = 'textContent', read = String) {
  let value = shown;
  const node = { writes: 0 };
  Object.defineProperty(node, property, {
    get: () => value,
    set: (next) => {
      node.writes += 1;
      value = read(next);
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

test('a control\'s value and a node\'s hidden flag are written only when they differ', () => {
  const cases = [
    // [write, property, read back as, shown, given, written, shown after]
    [setValueIfChanged, 'value', String, '1.5', 1.5, false, '1.5'],
    [setValueIfChanged, 'value', String, '1.5', '1.50', true, '1.50'],
    [setValueIfChanged, 'value', String, '', '0', true, '0'],
    [setValueIfChanged, 'value', String, '#ff0000', '#ff0000', false, '#ff0000'],
    [setHiddenIfChanged, 'hidden', Boolean, true, true, false, true],
    [setHiddenIfChanged, 'hidden', Boolean, false, false, false, false],
    [setHiddenIfChanged, 'hidden', Boolean, false, true, true, true],
    [setHiddenIfChanged, 'hidden', Boolean, true, false, true, false],
    [setHiddenIfChanged, 'hidden', Boolean, true, 1, false, true],
    [setHiddenIfChanged, 'hidden', Boolean, false, 0, false, false],
  ];
  for (const [write, property, read, shown, given, written, after] of cases) {
    const node = countingNode(shown, property, read);
    assert.equal(write(node, given), written, `${write.name}: ${shown} <- ${given}`);
    assert.equal(node.writes, written ? 1 : 0);
    assert.equal(node[property], after);
  }
});
