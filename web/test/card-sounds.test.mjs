import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  oddsAnnouncementSounds, rememberIncident, soundChoicesToFetch, soundIncidentKey, soundVolume,
} from '../lib/card-sounds.mjs';

test('incident keys: time, event key and side', () => {
  const cases = [
    [[" 23'45 ", 'msg_goal', 'home'], "23'45|msg_goal|home"],
    [["23'45", null, ''], "23'45|?|"],
    [['', 'msg_goal', 'home'], null],
    [['  ', 'msg_goal', 'home'], null],
    [[undefined, 'msg_goal', 'home'], null],
  ];
  for (const [args, want] of cases) assert.equal(soundIncidentKey(...args), want, JSON.stringify(args));
});

test('an incident sounds once within five minutes, again after', () => {
  const memory = new Map();
  const goal = "23'45|msg_goal|home";
  const steps = [
    [goal, 0, true, 'first time'],
    [goal, 60000, false, 'rewritten with the scorer a minute later'],
    ["23'45|msg_corner|home", 61000, true, 'another event in the same second'],
    [goal, 300000, false, 'exactly five minutes later: still remembered'],
    [goal, 300001, true, 'past five minutes: sounds again'],
    [null, 300002, true, 'a row without a time'],
    [null, 300003, true, 'sounds on every change'],
  ];
  for (const [incident, now, want, what] of steps) assert.equal(rememberIncident(memory, incident, now), want, what);
  rememberIncident(memory, 'later|?|', 361001);
  assert.deepEqual([...memory.keys()], [goal, 'later|?|'], 'expired entries are swept');
});

test('sounds to fetch', () => {
  const held = new Map([['event 3', 'data:audio/mpeg;base64,AA==']]);
  const cases = [
    [new Map([['msg_goal', 'event 3'], ['msg_corner', 'None']]), null],
    [new Map([['msg_goal', 'event 3'], ['msg_corner', 'event 4'], ['msg_penalty', 'event 4']]), ['event 3', 'event 4']],
    [new Map([['msg_goal', 'NONE'], ['msg_corner', '']]), null],
    [null, null],
    [{ constructor: 'event 9' }, ['event 9']],
  ];
  for (const [selections, want] of cases) assert.deepEqual(soundChoicesToFetch(selections, held), want, JSON.stringify([...(selections instanceof Map ? selections : [])]));
});

test('volume and odds announcements', () => {
  for (const [v, want] of [[1.4, 1], [-0.2, 0], [0.35, 0.35], [undefined, 1], [NaN, 1]]) assert.equal(soundVolume(v), want, String(v));
  const announcements = [
    [undefined, '3', false, 'the first observation is only remembered'],
    ['', '3', true, 'stoppage time announced'],
    ['3', '', false, 'back to empty between halves'],
    ['', '4', true, 'the next half'],
    ['4', '4', false, 'unchanged'],
    [undefined, true, false, 'first suspension observation'],
    [false, true, true, 'market suspended'],
    [true, true, false, 'held suspension'],
    [true, false, false, 'resumed'],
  ];
  for (const [previous, current, want, what] of announcements) assert.equal(oddsAnnouncementSounds(previous, current), want, what);
});
