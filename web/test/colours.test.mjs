import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  checkedColour, colourPopoverStart, eventBackground, hexToRgb, isNoColourValue, restoredColourText, teamSplitBackground, toHex,
} from '../lib/colours.mjs';
import { COLOR_THEMES, themeColours, themeOfColours } from '../lib/colour-themes.mjs';

test('settings colours are checked before they reach CSS', () => {
  const cases = [
    ['#abc', '#abc'], ['#AABBCC', '#AABBCC'], ['aabbcc', '#aabbcc'], ['#aabbccdd', '#aabbccdd'], ['#abcd', '#abcd'], [' #ffca18 ', '#ffca18'],
    ['#abcde', 'DEF'], ['#ggg', 'DEF'], ['red', 'DEF'], ['', 'DEF'], ['#', 'DEF'], ['#fff;}body{display:none}', 'DEF'],
    ['url(x)', 'DEF'], [null, 'DEF'], [undefined, 'DEF'], [0xffffff, 'DEF'], [{}, 'DEF'],
  ];
  for (const [input, want] of cases) assert.equal(checkedColour(input, 'DEF'), want, JSON.stringify(input));
  assert.equal(checkedColour('nope'), null, 'no default given: nothing');
});

test('hex field text of an event row', () => {
  for (const [input, want] of [['abc', '#aabbcc'], ['#f0a', '#ff00aa'], ['ab', null], ['#12345', null], ['  #A1B2C3 ', '#A1B2C3'], ['zzzzzz', null], [null, null]]) {
    assert.equal(toHex(input), want, String(input));
  }
});

test('restoring stored colours into the panel rows', () => {
  const cases = [
    ['33ffff', false, '#33ffff'], ['#33FFFF', false, '#33FFFF'], ['abcd1234', false, '#abcd1234'], ['#ab', false, null],
    ['blue', false, null], ['blue', true, 'blue'], ['', true, null], [5, true, null],
  ];
  for (const [input, keep, want] of cases) assert.equal(restoredColourText(input, keep), want, JSON.stringify([input, keep]));
});

test('colour popover start colour', () => {
  const cases = [
    ['#112233', 'ignored', '#112233'], ['', 'abc', '#abc'], ['', '#a1b2c3', '#a1b2c3'], ['', '', '#00143c'],
    ['#12345', '', '#00143c'], ['', 'not a colour', '#00143c'], [undefined, undefined, '#00143c'],
  ];
  for (const [well, hex, want] of cases) assert.equal(colourPopoverStart(well, hex), want, JSON.stringify([well, hex]));
});

test('hexToRgb reads pairs, doubles three digits, unreadable pairs give 0', () => {
  for (const [input, want] of [['#33FFFF', [51, 255, 255]], ['#00143c', [0, 20, 60]], ['f0a', [255, 0, 170]], ['#zz1020', [0, 16, 32]], ['', [0, 0, 0]], [null, [0, 0, 0]]]) {
    assert.deepEqual(hexToRgb(input), want, String(input));
  }
});

test('the no-colour value in any letter case, with or without "#"', () => {
  for (const [input, want] of [['#00143c', true], ['#00143C', true], ['00143c', true], ['#00143d', false], ['', false], [null, false]]) {
    assert.equal(isNoColourValue(input), want, String(input));
  }
});

test('whole-window backdrop', () => {
  const cases = [
    ['goal over the base at the default weight', { eventHex: '#33FFFF' }, 'rgba(28,149,167,1)'],
    ['user opacity is the alpha', { eventHex: '#33FFFF', alpha: 0.4 }, 'rgba(28,149,167,0.4)'],
    ['full weight', { eventHex: '#FF0000', weight: 1 }, 'rgba(255,0,0,1)'],
    ['weight clamped to 1', { eventHex: '#FF0000', weight: 3 }, 'rgba(255,0,0,1)'],
    ['no event colour: the plain base', { eventHex: null }, 'rgba(0,20,60,1)'],
    ['the no-colour value is see-through', { eventHex: '#00143C', alpha: 0.7 }, 'transparent'],
    ['on a screen that composites too', { eventHex: '#00143c', composited: true }, 'transparent'],
    ['without a compositor the no-colour value is the window colour', { eventHex: '#00143C', alpha: 0.7, composited: false }, 'rgba(0,20,60,0.7)'],
    ['... of a window with a colour of its own', { eventHex: '#00143c', base: '#203040', composited: false }, 'rgba(32,48,64,1)'],
    ['alpha that is not a number counts 1', { eventHex: null, alpha: NaN }, 'rgba(0,20,60,1)'],
  ];
  for (const [name, args, want] of cases) assert.equal(eventBackground(args), want, name);
});

test('split backdrop in team-sensitive mode', () => {
  const base = 'rgba(0,20,60,1)';
  const grad = (l, r) => `linear-gradient(to right,${l} 0,${l} 50%,${r} 50%,${r} 100%)`;
  const cases = [
    ['home event tints the left half', { eventHex: '#33FFFF', side: 'home' }, grad('rgba(28,149,167,1)', base)],
    ['away event tints the right half', { eventHex: '#33FFFF', side: 'away' }, grad(base, 'rgba(28,149,167,1)')],
    ['weight clamped to 0.95', { eventHex: '#FF0000', side: 'home', weight: 1 }, grad('rgba(242,1,3,1)', base)],
    ['weight clamped to 0.15', { eventHex: '#FF0000', side: 'home', weight: 0 }, grad('rgba(38,17,51,1)', base)],
    ['no side: both halves plain', { eventHex: '#33FFFF', side: '' }, grad(base, base)],
    ['no colour: both halves plain', { eventHex: null, side: 'home' }, grad(base, base)],
    ['no-colour value makes that half transparent', { eventHex: '#00143c', side: 'away' }, grad(base, 'transparent')],
    ['without a compositor that half keeps the window colour', { eventHex: '#00143c', side: 'away', composited: false }, grad(base, base)],
  ];
  for (const [name, args, want] of cases) assert.equal(teamSplitBackground(args), want, name);
});

test('colour themes are derived from the 13 colours', () => {
  const ocean = themeColours('ocean');
  assert.equal(themeOfColours(ocean), 'ocean');
  assert.equal(themeOfColours(ocean.map((c) => ' ' + c.slice(1).toUpperCase())), 'ocean', 'case, spaces and a missing "#" are ignored');
  const changed = ocean.slice();
  changed[3] = '#000000';
  assert.equal(themeOfColours(changed), 'custom');
  assert.equal(themeOfColours(ocean.slice(0, 12)), 'custom');
  assert.equal(themeColours('constructor'), null);
  assert.equal(themeOfColours(themeColours('default')), 'default');
  assert.deepEqual(COLOR_THEMES.map((t) => t.label), ['Default', 'High contrast', 'Ocean', 'Neon', 'Sunset', 'Grey']);
  assert.ok(COLOR_THEMES.every((t) => t.colours.length === 13 && t.colours.every((c) => checkedColour(c) === c)));
});
