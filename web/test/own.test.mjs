import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sameJsonValue } from '../lib/own.mjs';

const row = (time, comment, iconStyle = '') => ({ iconStyle, time, comment });

test('two JSON values are the same when every primitive, item and own key agrees', () => {
  const delivery = { teams: ['A', 'B'], score: '1 - 0', clock: '2nd Half - 67:12', gameId: 7,
    commentaries: [row("67'", 'Goal'), row("65'", 'Corner')], stats: [{ label: 'Corners', home: '3', away: '1' }] };
  const cases = [
    // [a, b, same]
    [delivery, structuredClone(delivery), true],
    [delivery, { ...structuredClone(delivery), clock: '2nd Half - 67:13' }, false],
    [delivery, { ...delivery, commentaries: [row("67'", 'Goal'), row("65'", 'Corner!')] }, false],
    [delivery, { ...delivery, commentaries: [row("65'", 'Corner'), row("67'", 'Goal')] }, false],
    [delivery, { ...delivery, commentaries: [row("67'", 'Goal')] }, false],
    [delivery, { ...delivery, commentaries: [...delivery.commentaries, row("60'", 'Kick-off')] }, false],
    // key order does not count; a missing, extra or differently named key does
    [{ a: 1, b: 2 }, { b: 2, a: 1 }, true],
    [{ a: 1, b: 2 }, { a: 1 }, false],
    [{ a: 1 }, { a: 1, b: 2 }, false],
    [{ a: 1, b: undefined }, { a: 1, c: undefined }, false],
    // kinds never mix: a number is no text, an array no object, null no object
    [{ gameId: 7 }, { gameId: '7' }, false],
    [[], {}, false],
    [{}, [], false],
    [{ '0': 'x' }, ['x'], false],
    [null, {}, false],
    [{}, null, false],
    [null, null, true],
    ['', '', true],
    [0, -0, true],
    [true, 1, false],
    [[[1, [2, { x: [3] }]]], [[1, [2, { x: [3] }]]], true],
    [[[1, [2, { x: [3] }]]], [[1, [2, { x: [4] }]]], false],
    // an inherited name on one side is no own key
    [{ toString: 'x' }, {}, false],
  ];
  for (const [a, b, same] of cases) {
    assert.equal(sameJsonValue(a, b), same, `${JSON.stringify(a)} vs ${JSON.stringify(b)}`);
    assert.equal(sameJsonValue(b, a), same, `${JSON.stringify(b)} vs ${JSON.stringify(a)}`);
  }
});

test('a deeply nested value is compared without overflowing the stack', () => {
  const nest = (depth, leaf) => {
    let value = leaf;
    for (let i = 0; i < depth; i++) value = [value];
    return value;
  };
  assert.equal(sameJsonValue(nest(200000, 1), nest(200000, 1)), true);
  assert.equal(sameJsonValue(nest(200000, 1), nest(200000, 2)), false);
});
