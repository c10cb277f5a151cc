import { test } from 'node:test';
import assert from 'node:assert/strict';
import { checkedSoundFileName, dataUrlParts, iconKeyFromStem, mediaDataUrlMap } from '../lib/event-media.mjs';

test('icon keys strip every trailing _sw', () => {
  for (const [stem, key] of [['msg_goal_sw', 'msg_goal'], ['msg_goal_sw_sw', 'msg_goal'], ['msg_corner', 'msg_corner'], ['msg_SW', 'msg_SW']]) {
    assert.equal(iconKeyFromStem(stem), key, stem);
  }
});

test('data URLs of icon and sound replies', () => {
  const cases = [
    ['data:image/png;base64,iVBORw0K', 'image', { mime: 'image/png', base64: 'iVBORw0K' }],
    ['data:image/svg+xml;base64,PHN2Zy8+', 'image', { mime: 'image/svg+xml', base64: 'PHN2Zy8+' }],
    ['data:audio/mpeg;base64,SUQz', 'audio', { mime: 'audio/mpeg', base64: 'SUQz' }],
    ['data:audio/mpeg;base64,SUQz', 'image', null],
    ['data:image/png;base64,AA")}body{x:y', 'image', null],
    ['https://x.example/msg_goal.png', 'image', null],
    ['data:image/svg+xml,<svg/>', 'image', null],
    [42, 'image', null],
  ];
  for (const [value, type, want] of cases) assert.deepEqual(dataUrlParts(value, type), want, String(value));
  const map = mediaDataUrlMap(JSON.parse('{"msg_goal":"data:image/png;base64,AA==","__proto__":"data:image/png;base64,AA==","x":"javascript:1","y":null}'), 'image');
  assert.deepEqual([...map.keys()], ['msg_goal', '__proto__']);
  assert.equal(mediaDataUrlMap(null, 'image'), null);
  assert.equal(mediaDataUrlMap(['data:image/png;base64,AA=='], 'image'), null);
});

test('sound file names the core would read', () => {
  const cases = [['event 3', 'event 3.mp3'], ['None', null], ['../x', null], ['nul', null], ['com10', 'com10.mp3'], ['a.exe', null]];
  for (const [name, want] of cases) assert.equal(checkedSoundFileName(name), want, name);
});
