// The match-data window's widget bar (stats-window.html) in Chromium with a stand-in bridge: its
// eight buttons, the match id from the event and from the program, the widget navigation with its
// highlight, and the error texts (shown as text, never as markup).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, waitUntil } from './harness.mjs';

const BUTTONS = [
  ['Match Stats', 'match.statistics'], ['Lineups', 'match.lineUps'],
  ['Scoring Probability', 'match.scoringProbabilityPerPeriod'], ['Live Table', 'season.liveTable'],
  ['General Stats', 'match.generalStatistics'], ['Commentary', 'match.commentary'], ['Pulse', 'match.gamePulse'],
  ['Period Avg. Goals', 'match.avgGoalsPerPeriod'],
];
const PLACEHOLDER = 'Click a button to load a page in this window. Use the menu Back to stats bar to return and pick another page.';
const NO_MATCH = 'No match ID. Open stats from the commentary overlay (Stats button) for a live game.';

let env;
before(async () => { env = await startEnvironment(); });
after(async () => { await env.close(); });

const open = (answers) => env.open({ pagePath: '/stats-window.html', label: 'general-stats', answers, viewport: { width: 900, height: 626 } });
const placeholder = (page) => page.evaluate(() => {
  const p = document.getElementById('placeholder');
  return { text: p.textContent, colour: getComputedStyle(p).color, bold: p.querySelector('b')?.textContent ?? null };
});
const active = (page) => page.$$eval('button.active', (list) => list.map((b) => b.dataset.widget));

test('the bar, its texts and a widget click with the id from the program', async () => {
  const app = await open({ get_stats_match_id: { value: 50112233 }, navigate_stats_widget: { value: null } });
  try {
    assert.equal(await app.page.title(), 'Quillomar - Match Data');
    const buttons = await app.page.$$eval('.widget-grid button', (list) => list.map((b) => [b.textContent, b.dataset.widget]));
    assert.deepEqual(buttons, BUTTONS);
    const columns = await app.page.$eval('.widget-grid', (g) => getComputedStyle(g).gridTemplateColumns.split(' ').length);
    assert.equal(columns, 4);
    assert.deepEqual(await placeholder(app.page), { text: PLACEHOLDER, colour: 'rgb(138, 155, 168)', bold: 'Back to stats bar' });
    assert.equal(await app.page.evaluate(() => getComputedStyle(document.body).backgroundColor), 'rgb(26, 26, 38)');
    assert.ok(await app.page.evaluate(() => document.fonts.check('600 13px "Exo 2"')), 'the carried Exo 2 face');
    await app.bridge.waitForAnswers('get_stats_match_id');
    await app.screenshot('stats-window');

    await app.page.click('text=Lineups');
    const [args] = await app.bridge.waitForCalls('navigate_stats_widget');
    assert.deepEqual(args, { matchId: 50112233, widget: 'match.lineUps' });
    assert.deepEqual(await active(app.page), ['match.lineUps']);
    await app.page.click('text=Pulse');
    await app.bridge.waitForCalls('navigate_stats_widget', 2);
    assert.deepEqual(await active(app.page), ['match.gamePulse']);
  } finally { await app.close(); }
});

test('the event sets the id; a null payload is ignored', async () => {
  const app = await open({ get_stats_match_id: { value: null }, navigate_stats_widget: { value: null } });
  try {
    await app.bridge.waitForAnswers('get_stats_match_id');
    await app.bridge.waitForCalls('event.listen');
    await app.bridge.emit('stats-match-id', { matchId: 777 });
    await app.bridge.emit('stats-match-id', null);
    await app.page.click('text=Match Stats');
    const [args] = await app.bridge.waitForCalls('navigate_stats_widget');
    assert.deepEqual(args, { matchId: 777, widget: 'match.statistics' });
    assert.equal(app.bridge.callsOf('get_stats_match_id').length, 1, 'a known id needs no second question');
  } finally { await app.close(); }
});

test('without any id: the red note, no navigation, the highlight unchanged', async () => {
  const app = await open({ get_stats_match_id: { value: null } });
  try {
    await app.bridge.waitForAnswers('get_stats_match_id');
    await app.page.click('text=Lineups');
    await app.bridge.waitForAnswers('get_stats_match_id', 2);
    await waitUntil(async () => (await placeholder(app.page)).text === NO_MATCH, 'the no-match note');
    assert.equal((await placeholder(app.page)).colour, 'rgb(253, 41, 84)');
    assert.deepEqual(await active(app.page), []);
    assert.equal(app.bridge.callsOf('navigate_stats_widget').length, 0);
  } finally { await app.close(); }
});

test('an id asked at the click, and a failed navigation shown as text', async () => {
  let asked = 0;
  const app = await open({
    get_stats_match_id: () => ({ value: (asked += 1) === 1 ? null : -12 }),
    navigate_stats_widget: { error: '<img src=x onerror="document.title=\'pwned\'">Stats window not found' },
  });
  try {
    await app.bridge.waitForAnswers('get_stats_match_id');
    await app.page.click('text=Live Table');
    const [args] = await app.bridge.waitForCalls('navigate_stats_widget');
    assert.deepEqual(args, { matchId: -12, widget: 'season.liveTable' });
    const note = await waitUntil(async () => {
      const p = await placeholder(app.page);
      return p.text.startsWith('Failed to open: ') && p;
    }, 'the failure note');
    assert.equal(note.text, 'Failed to open: <img src=x onerror="document.title=\'pwned\'">Stats window not found');
    assert.equal(note.colour, 'rgb(253, 41, 84)');
    assert.equal(await app.page.$('#placeholder img'), null);
    assert.notEqual(await app.page.title(), 'pwned');
    assert.deepEqual(await active(app.page), ['season.liveTable']);
  } finally { await app.close(); }
});

test('a refused id or listen leaves one console line each; the click then shows the note', async () => {
  const app = await open({ get_stats_match_id: { value: null } });
  const lines = [];
  app.page.on('console', (m) => { if (m.text().startsWith('[stats]')) lines.push([m.type(), m.text()]); });
  try {
    await app.restart({ answers: { get_stats_match_id: { error: 'Match not known' }, 'event.listen': { error: 'Window closing' } } });
    await app.bridge.waitForAnswers('get_stats_match_id');
    await waitUntil(() => lines.length === 2, 'the lines of the start');
    assert.deepEqual(lines.sort(), [
      ['warning', '[stats] get_stats_match_id failed: Match not known'],
      ['warning', '[stats] listening to stats-match-id failed: Window closing'],
    ]);
    lines.length = 0;
    await app.page.click('text=Pulse');
    await waitUntil(async () => (await placeholder(app.page)).text === NO_MATCH, 'the no-match note');
    await waitUntil(() => lines.length === 1, 'the line of the click');
    assert.deepEqual(lines, [['warning', '[stats] get_stats_match_id failed: Match not known']]);
  } finally { await app.close(); }
});

test('without the bridge the buttons only show the note', async () => {
  const app = await env.open({ pagePath: '/stats-window.html', bridge: false });
  try {
    await app.page.click('text=Commentary');
    await waitUntil(async () => (await placeholder(app.page)).text === NO_MATCH, 'the no-match note');
    assert.deepEqual(app.pageErrors, []);
  } finally { await app.close(); }
});
