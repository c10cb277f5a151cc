import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  SECTION_KEYS, moveSectionKey, normalizeSectionOrder, sectionOrderForList, sectionOrderText, sectionOrderValues,
} from '../lib/section-order.mjs';

test('the card normalises a stored order', () => {
  const cases = [
    ['comments,score,clock,teams,odds,stats', SECTION_KEYS],
    ['odds,comments', ['odds', 'comments', 'score', 'clock', 'teams', 'stats']],
    [' stats , odds,stats,bogus,,constructor,__proto__', ['stats', 'odds', 'comments', 'score', 'clock', 'teams']],
    ['x'.repeat(195) + ',odds', ['odds', 'comments', 'score', 'clock', 'teams', 'stats']],
    ['x'.repeat(196) + ',odds', SECTION_KEYS],
    ['', SECTION_KEYS],
  ];
  for (const [stored, want] of cases) assert.deepEqual(normalizeSectionOrder(stored), want, stored.slice(0, 40));
  for (const stored of [null, undefined, 42, ['odds']]) assert.equal(normalizeSectionOrder(stored), null);
});

test('the card positions its blocks', () => {
  const oddsFirst = normalizeSectionOrder('odds,comments');
  const cases = [
    ['default order keeps the built-in layout', SECTION_KEYS, true, true, null],
    ['no stored order', null, true, true, null],
    ['odds then comments', oddsFirst, true, true, { comments: 1, clock: 3, row: 2, odds: 0, stats: 5 }],
    ['score hidden: the row takes the teams position', normalizeSectionOrder('teams,odds,score'), true, false, { comments: 3, clock: 4, row: 0, odds: 1, stats: 5 }],
    ['teams hidden: the row takes the score position', normalizeSectionOrder('teams,odds,score'), false, true, { comments: 3, clock: 4, row: 2, odds: 1, stats: 5 }],
    ['both hidden: the teams position', normalizeSectionOrder('teams,odds,score'), false, false, { comments: 3, clock: 4, row: 0, odds: 1, stats: 5 }],
  ];
  for (const [name, order, teams, score, want] of cases) assert.deepEqual(sectionOrderValues(order, teams, score), want, name);
});

test('the settings panel reads a stored order into its list', () => {
  const cases = [
    ['stats,odds', ['stats', 'odds', 'comments', 'score', 'clock', 'teams']],
    ['odds,bogus,,clock', ['odds', 'clock', 'comments', 'score', 'teams', 'stats']],
    ['score,clock,score', ['clock', 'score', 'comments', 'teams', 'odds', 'stats']],
    [null, SECTION_KEYS],
    [undefined, SECTION_KEYS],
    ['constructor', SECTION_KEYS],
  ];
  for (const [stored, want] of cases) assert.deepEqual(sectionOrderForList(stored), want, String(stored));
  assert.equal(sectionOrderText(['clock', 'comments', 'score', 'teams', 'odds', 'stats']), 'clock,comments,score,teams,odds,stats');
  assert.equal(sectionOrderText([]), 'comments,score,clock,teams,odds,stats');
});

test('dropping a dragged row', () => {
  const list = SECTION_KEYS.slice();
  assert.deepEqual(moveSectionKey(list, 'clock', 'comments', false), ['clock', 'comments', 'score', 'teams', 'odds', 'stats']);
  assert.deepEqual(moveSectionKey(list, 'comments', 'odds', true), ['score', 'clock', 'teams', 'odds', 'comments', 'stats']);
  assert.deepEqual(moveSectionKey(list, 'odds', 'odds', true), list);
  assert.deepEqual(moveSectionKey(list, 'bogus', 'odds', true), list);
});
