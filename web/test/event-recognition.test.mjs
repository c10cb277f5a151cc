import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  commentKey, cssUrlOf, eventHexOf, iconKeyFromUrl, shortCommentText, sideOf, soundKeyOf, teamSideAlignment, teamSidePaddings,
  textOverrideKey, textToKey,
} from '../lib/event-recognition.mjs';
import { cardEventColourTable } from '../lib/event-keys.mjs';

test('icon key of an icon address', () => {
  const cases = [
    ['https://x.example/img/msg_goal_sw.png', 'msg_goal'],
    ['/icons/msg_corner.svg', 'msg_corner'],
    ['msg_corner.SVG', 'msg_corner'],
    ['/i/msg_homedanger.jpeg?v=3#x', 'msg_homedanger'],
    ['/i/msg_goal_sw_sw.gif', 'msg_goal'],
    ['/i/msg_kickoff', 'msg_kickoff'],
    ['data:image/png;base64,AAAA', null],
    ['DATA:image/svg+xml,<svg/>', null],
    ['', null], ['/icons/', null], [null, null], [{}, null],
  ];
  for (const [url, key] of cases) assert.equal(iconKeyFromUrl(url), key, String(url));
});

test('address inside the first CSS url( )', () => {
  const cases = [
    ['background-image: url("/a/msg_goal.svg"); color: red', '/a/msg_goal.svg'],
    ["background:url('/b.png') no-repeat, url(/c.png)", '/b.png'],
    ['background: URL( /d.png )', '/d.png'],
    ['color: red', null], ['url()', null], [null, null],
  ];
  for (const [style, want] of cases) assert.equal(cssUrlOf(style), want, String(style));
});

test('phrase table: order decides', () => {
  const cases = [
    ['penalty missed by smith', 'msg_penaltymissed'],
    ['missed penalty', 'msg_penaltymissed'],
    ['possible penalty for arsenal', 'msg_possiblepenalty'],
    ['shot hits the crossbar', 'msg_shotwoodwork'],
    ['goal kick arsenal', 'msg_goalkick'],
    ['dangerous free kick arsenal', 'msg_dangerousfreekick'],
    ['free kick chelsea', 'msg_freekick'],
    ['dangerous attack chelsea', 'msg_homedanger'],
    ['corner arsenal', 'msg_corner'],
    ['penalty arsenal', 'msg_penalty'],
    ['yellow card smith', 'msg_yellowcard'],
    ['red card jones', 'msg_redcard'],
    ['throw in arsenal', 'msg_throwin'],
    ['shot on target', 'msg_shotontarget'],
    ['shot off target', 'msg_shotofftarget'],
    ['blocked shot', 'msg_shotblocked'],
    ['clearance by jones', 'msg_ballsafe'],
    ['ball safe', 'msg_ballsafe'],
    ['substitution arsenal', 'msg_substitution'],
    ['goal! arsenal 1-0', 'msg_goal'],
    ['attack chelsea', 'msg_homeattack'],
    ['half time', 'msg_whistle'],
    ['the referee blows the whistle', 'msg_whistle'],
    ['Corner ARSENAL', 'msg_corner'],
    ['kick off', null], ['', null], [null, null], ['constructor', null],
  ];
  for (const [text, key] of cases) assert.equal(textToKey(text), key, String(text));
  assert.equal(textOverrideKey('possible penalty'), 'msg_possiblepenalty');
  assert.equal(textOverrideKey('penalty'), null);
  assert.equal(textOverrideKey(''), null);
});

test('colour, sound and statistics keys resolve in their own orders', () => {
  const colours = cardEventColourTable();
  const possible = { text: 'possible penalty for arsenal', iconKey: 'msg_penalty' };
  assert.equal(eventHexOf(possible, colours), '#FF8C00', 'the override wins for the colour');
  assert.equal(commentKey(possible), 'msg_penalty', 'statistics count a penalty');
  assert.equal(eventHexOf({ text: 'throw in', iconKey: 'msg_throwin' }, colours), null, 'no entry: no colour');
  assert.equal(eventHexOf({ text: 'corner arsenal', iconKey: 'msg_commentary' }, colours), '#10b981', 'text key when the icon has no colour');
  assert.equal(eventHexOf({ text: 'goal', iconKey: 'constructor' }, colours), '#33FFFF', 'odd icon keys are unknowns');
  assert.equal(eventHexOf({ text: 'corner', iconKey: null }, new Map([['msg_corner', '#00143c']])), '#00143c');

  const sel = new Map([['msg_commentary', 'None'], ['msg_homedanger', 'event 4'], ['msg_corner', 'event 2']]);
  const cases = [
    [{ text: 'dangerous attack chelsea', iconKey: 'msg_commentary' }, sel, 'msg_homedanger', 'icon choice "None": text key'],
    [{ text: 'corner', iconKey: 'msg_corner' }, sel, 'msg_corner', 'icon key with a choice'],
    [{ text: 'possible penalty', iconKey: 'msg_corner' }, sel, 'msg_possiblepenalty', 'override, even without a choice, when no text key is better'],
    [{ text: 'goal', iconKey: null }, null, 'msg_goal', 'no selection map'],
    [{ text: 'nothing here', iconKey: 'msg_kickoff' }, sel, 'msg_kickoff', 'no text key: the icon key stays'],
    [{ text: '', iconKey: null }, sel, null, 'nothing at all'],
  ];
  for (const [row, s, want, name] of cases) assert.equal(soundKeyOf(row, s), want, name);
});

test('side of a row', () => {
  const cases = [
    ['corner arsenal', null, 'arsenal', 'chelsea', 'home'],
    ['corner chelsea', null, 'Arsenal ', ' Chelsea', 'away'],
    ['corner manchester united', 'msg_corner', 'manchester', 'manchester united', ''],
    ['dangerous attack manchester united', 'msg_awaydanger', 'manchester', 'manchester united', 'away'],
    ['dangerous attack', 'msg_homedanger', 'arsenal', 'chelsea', 'home'],
    ['corner arsenal and chelsea', 'msg_corner', 'arsenal', 'chelsea', ''],
    ['corner a team', 'msg_corner', 'a', 'chelsea', ''],
    ['corner x', null, 'x', 'y', ''],
    ['', null, '', '', ''],
  ];
  for (const [text, iconKey, home, away, want] of cases) assert.equal(sideOf({ text, iconKey }, home, away), want, text);
});

test('team-sensitive text is cut before "by" or "for"', () => {
  const cases = [
    ['Corner by Arsenal', 'Corner'],
    ['Free kick for Chelsea', 'Free kick'],
    ['Dangerous attack BY  Arsenal FC', 'Dangerous attack'],
    ['Corner by', 'Corner by'],
    ['Goal kick Arsenal', 'Goal kick Arsenal'],
    ['Standby for', 'Standby for'],
    ['  Shot on target by Kane for Spurs ', 'Shot on target'],
  ];
  for (const [text, want] of cases) assert.equal(shortCommentText(text), want, text);
});

test('team-sensitive paddings and alignment', () => {
  assert.deepEqual(teamSidePaddings({ left: 16, right: 338, width: 322 }, 180), { home: '166px', away: '172px' });
  assert.deepEqual(teamSidePaddings({ left: 200, right: 210, width: 10 }, 180), { home: '38px', away: '0px' });
  assert.deepEqual(teamSidePaddings(null, 180), { home: 'calc(50% + 8px)', away: 'calc(50% + 8px)' });
  assert.deepEqual(teamSidePaddings({ left: 0, right: 0, width: 0 }, 180).home, 'calc(50% + 8px)');
  const p = { home: '10px', away: '12px' };
  assert.deepEqual(teamSideAlignment('home', false, p), { paddingLeft: '0', paddingRight: '10px', justifyContent: 'flex-start', textAlign: 'left' });
  assert.deepEqual(teamSideAlignment('home', true, p), { paddingLeft: '0', paddingRight: '10px', justifyContent: 'flex-end', textAlign: 'right' });
  assert.deepEqual(teamSideAlignment('away', false, p), { paddingLeft: '12px', paddingRight: '0', justifyContent: 'flex-end', textAlign: 'right' });
  assert.deepEqual(teamSideAlignment('away', true, p), { paddingLeft: '12px', paddingRight: '0', justifyContent: 'flex-start', textAlign: 'left' });
  assert.deepEqual(teamSideAlignment('', true, p), { paddingLeft: '0', paddingRight: '0', justifyContent: 'center', textAlign: 'center' });
});
