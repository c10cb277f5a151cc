import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  COMMENT_EVENT_KEYS, EVENT_CONFIG, NO_COLOUR_VALUE, cardEventColourTable, eventKeyOfStoredName, mergeStoredEventColours,
  panelOlderNameOf, panelStoredEventValue, readStoredSoundSelections,
} from '../lib/event-keys.mjs';
import {
  SOUND_CHOICES, checkedSoundFileName, iconKeyFromStem, isSilentSoundChoice, soundAssetUrl, soundFileOfChoice,
} from '../lib/event-media.mjs';
import { isNoColourValue } from '../lib/colours.mjs';

test('the settings rows: 23 keys, 20 with a colour, fall-back labels', () => {
  assert.equal(EVENT_CONFIG.length, 23);
  assert.equal(EVENT_CONFIG.filter((r) => r.hasColour).length, 20);
  assert.deepEqual(EVENT_CONFIG.slice(-3).map((r) => [r.key, r.hasColour]), [['rt', false], ['var_active', false], ['suspended', false]]);
  const whistle = EVENT_CONFIG.find((r) => r.key === 'msg_whistle');
  assert.deepEqual([whistle.label, whistle.names.en, whistle.names.pt], ['Half Time / Full time', 'Half / Full time', 'Apito / Intervalo / Final']);
  const noColour = EVENT_CONFIG.filter((r) => isNoColourValue(r.defaultColour)).map((r) => r.key);
  assert.deepEqual(noColour, ['msg_shotontarget', 'msg_shotofftarget', 'msg_shotblocked', 'msg_substitution', 'msg_goalkick',
    'msg_throwin', 'msg_homeattack', 'msg_ballsafe', 'msg_whistle']);
  assert.equal(NO_COLOUR_VALUE, '#00143c');
  assert.ok(!COMMENT_EVENT_KEYS.some((k) => k.endsWith('_sw')), 'a key never ends in _sw');
});

test('older names translate to keys; other names are keys already', () => {
  const cases = [['goal', 'msg_goal'], ['dangerous_attack', 'msg_homedanger'], ['half_time', 'msg_whistle'], ['full_time', 'msg_whistle'],
    ['possession_middle', 'msg_ballsafe'], ['clearance', 'msg_ballsafe'], ['msg_corner', 'msg_corner'], ['constructor', 'constructor'], ['__proto__', '__proto__']];
  for (const [name, key] of cases) assert.equal(eventKeyOfStoredName(name), key);
  assert.equal(panelOlderNameOf('msg_whistle'), 'half_time');
  assert.equal(panelOlderNameOf('msg_ballsafe'), 'clearance');
  assert.equal(panelOlderNameOf('msg_shotwoodwork'), null);
  assert.equal(panelOlderNameOf('rt'), null);
});

test('game window colours: older names, later entries win, away follows home, never removed', () => {
  const stored = JSON.parse('{"goal":"#111111","msg_goal":"#222222","dangerous_attack":"#333333","msg_corner":"","msg_penalty":7,"constructor":"#444444","__proto__":"#555555"}');
  const t = mergeStoredEventColours(cardEventColourTable(), stored);
  assert.equal(t.get('msg_goal'), '#222222', 'the later entry wins');
  assert.equal(t.get('msg_homedanger'), '#333333');
  assert.equal(t.get('msg_awaydanger'), '#333333', 'away follows home');
  assert.equal(t.get('msg_corner'), '#10b981', 'empty values do not replace');
  assert.equal(t.get('msg_penalty'), '#FF3333', 'a value that is not text does not replace');
  assert.equal(t.get('msg_var'), '#FD2954', 'built-in entries stay');
  assert.equal(t.get('constructor'), '#444444', 'odd names are plain entries, not prototype lookups');
  assert.equal(cardEventColourTable().get('constructor'), undefined);
  assert.equal(mergeStoredEventColours(cardEventColourTable(), null).size, 14);
});

test('game window sounds: new map, older names, mirror, later entry wins', () => {
  const sel = readStoredSoundSelections({ half_time: 'event 1', full_time: 'event 2', msg_homedanger: 'event 5', attack: 'None', msg_goal: 3 });
  assert.equal(sel.get('msg_whistle'), 'event 2');
  assert.equal(sel.get('msg_awaydanger'), 'event 5');
  assert.equal(sel.get('msg_awayattack'), 'None', 'a non-empty home choice is mirrored, "None" included');
  assert.equal(sel.has('msg_goal'), false, 'only texts name sounds');
  assert.equal(readStoredSoundSelections({ msg_homedanger: '' }).has('msg_awaydanger'), false);
  assert.equal(readStoredSoundSelections('nope').size, 0);
});

test('settings panel restore: key first, older name when missing or empty', () => {
  const cases = [
    [{ goal: '#abcdef' }, 'msg_goal', '#abcdef'],
    [{ msg_goal: '', goal: '#abcdef' }, 'msg_goal', '#abcdef'],
    [{ msg_goal: '#010203', goal: '#abcdef' }, 'msg_goal', '#010203'],
    [{ half_time: 'event 4', full_time: 'event 9' }, 'msg_whistle', 'event 4'],
    [{ rt: 'event 5' }, 'rt', 'event 5'],
    [{}, 'msg_goal', undefined],
    [{ msg_shotwoodwork: '' }, 'msg_shotwoodwork', undefined],
    [null, 'msg_goal', undefined],
    [{ toString: 'x' }, 'constructor', undefined],
  ];
  for (const [stored, key, want] of cases) assert.equal(panelStoredEventValue(stored, key), want, JSON.stringify([stored, key]));
});

test('icon keys strip every trailing _sw', () => {
  for (const [stem, key] of [['msg_goal_sw', 'msg_goal'], ['msg_goal_sw_sw', 'msg_goal'], ['msg_corner', 'msg_corner'], ['msg_goal_SW', 'msg_goal_SW'], ['_possession', '_possession'], ['_sw', '']]) {
    assert.equal(iconKeyFromStem(stem), key, stem);
  }
});

test('sound choices and their files', () => {
  assert.equal(SOUND_CHOICES.length, 21);
  assert.deepEqual([SOUND_CHOICES[0], SOUND_CHOICES[20]], ['None', 'event 20']);
  for (const [choice, silent] of [['None', true], ['none', true], ['NONE', true], ['', true], [null, true], [5, true], ['event 7', false]]) {
    assert.equal(isSilentSoundChoice(choice), silent, String(choice));
  }
  assert.equal(soundFileOfChoice('event 7'), 'event 7.mp3');
  assert.equal(soundFileOfChoice('bell.wav'), 'bell.wav');
  assert.equal(soundAssetUrl('event 3'), '/Sounds/event%203.mp3');
  assert.equal(soundAssetUrl('../x/y'), '/Sounds/..%2Fx%2Fy', 'a choice cannot leave the sound folder');
  assert.equal(soundAssetUrl('None'), null);
});

test('sound names that the core answers or refuses', () => {
  const cases = [
    ['event 3', 'event 3.mp3'], [' event 3 ', 'event 3.mp3'], ['None', null], [' ', null], ['bell.WAV', 'bell.WAV'], ['x.ogg', 'x.ogg'],
    ['../event 3', null], ['a/b', null], ['a\\b', null], ['C:x.mp3', null], ['tool.exe', null], ['semi;colon', null],
    ['nul', null], ['COM1.wav', null], ['lpt9', null], ['com10', 'com10.mp3'], ['nul1', 'nul1.mp3'], ['.mp3', null],
    ['trailing.', null], ['..', null], [42, null],
  ];
  for (const [name, want] of cases) assert.equal(checkedSoundFileName(name), want, JSON.stringify(name));
});
