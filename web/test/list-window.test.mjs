import { test } from 'node:test';
import assert from 'node:assert/strict';
import { itemHeight, listWindow } from '../lib/list-window.mjs';

const rows = (n, h = 50) => new Array(n).fill(h);

test('the drawn part of a list: the items in view and the margin, the rest as space', () => {
  const cases = [
    // [what, heights, view, want {first, end, before, after}]
    ['top of a long list', rows(1000), { viewTop: 0, viewHeight: 500, margin: 100 }, { first: 0, end: 12, before: 0, after: 988 * 50 }],
    ['the list starts below the view top', rows(1000), { viewTop: -200, viewHeight: 500, margin: 100 }, { first: 0, end: 8, before: 0, after: 992 * 50 }],
    ['scrolled into the middle', rows(1000), { viewTop: 10000, viewHeight: 500, margin: 100 }, { first: 198, end: 212, before: 198 * 50, after: 788 * 50 }],
    ['an item cut by the margin edge is drawn', rows(1000), { viewTop: 10025, viewHeight: 500, margin: 100 }, { first: 198, end: 213, before: 198 * 50, after: 787 * 50 }],
    ['at the end', rows(1000), { viewTop: 49500, viewHeight: 500, margin: 100 }, { first: 988, end: 1000, before: 988 * 50, after: 0 }],
    ['past the end of a list that became shorter: its last part', rows(30), { viewTop: 20000, viewHeight: 500, margin: 100 }, { first: 18, end: 30, before: 900, after: 0 }],
    ['a list shorter than the view: all of it', rows(5), { viewTop: 300, viewHeight: 500, margin: 100 }, { first: 0, end: 5, before: 0, after: 0 }],
    ['an empty list', [], { viewTop: 0, viewHeight: 500, margin: 100 }, { first: 0, end: 0, before: 0, after: 0 }],
    ['items of different heights', [40, 60, 40, 60, 40, 60, 40, 60], { viewTop: 100, viewHeight: 100, margin: 0 }, { first: 2, end: 4, before: 100, after: 200 }],
  ];
  for (const [what, heights, view, want] of cases) {
    const got = listWindow(heights, view);
    assert.deepEqual({ first: got.first, end: got.end, before: got.before, after: got.after }, want, what);
    assert.equal(got.before + got.after + heights.slice(got.first, got.end).reduce((a, b) => a + b, 0), got.total, `${what}: nothing lost`);
  }
});

test('an item counts with its own measured height only while it keeps its shape', () => {
  const measured = new Map([['7', { shape: 'ro', height: 60 }]]);
  const byShape = new Map([['ro', 59], ['r', 45]]);
  assert.equal(itemHeight('7', 'ro', measured, byShape, 50), 60);
  assert.equal(itemHeight('7', 'r', measured, byShape, 50), 45, 'its odds went away: the height of its new shape');
  assert.equal(itemHeight('8', 'ro', measured, byShape, 50), 59, 'never drawn: the height of its shape');
  assert.equal(itemHeight('9', 'head', measured, byShape, 50), 50, 'a shape never measured: the guess');
});
