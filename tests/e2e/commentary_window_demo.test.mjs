// Real-window test: signed in against the demo service with a game open, the game's commentary
// window (opened through the test inlet, since no part of the program opens it) shows the rows of
// the commentary that the game window scrapes from the demo's game page, fits its height to its
// content, shows the game's odds from the demo feed, pops them out into the game's odds window with
// its pop-out button and takes them back when the odds window's own close button closes it.
// The game's match is paused first: a match in play adds comment rows, and each row may move the
// list's last whole row, so the height that fits the window with its odds changes as it plays. With
// the match standing still the rows, statistics, score and odds stay as they are, and the height
// that fits them is one fact the window must come back to.
// Runs under xvfb-run inside tests/tools/with-keyring.sh.
// Usage: node commentary_window_demo.test.mjs <command_inlet_probe> <x11_close_request> <resource dir> <service base URL>
import assert from 'node:assert/strict';

import { realWindowTest } from './diagnostics.mjs';
import {
  clickRevealedButton, closeRequest, fittedGeometry, geometry, grab, isColour, screenshot, waitFor, waitForNoWindow,
  waitForWindow,
} from './desktop_tools.mjs';
import { control, readSettings, openGameWithCommentaryWindow, withSignedInProgram } from './demo_session.mjs';
import { scoreText } from '../../demo/lib/fixture.mjs';
import { STAT_ROWS } from '../../demo/lib/match.mjs';
import { rowText } from '../../demo/lib/phrases.mjs';
import { OVERLAY_ROW_COLOUR_KEYS } from '../../web/lib/overlay-odds.mjs';

const [probe, closeTool, resourceDir, serviceBaseUrl] = process.argv.slice(2);
const COMMENTARY_TITLE = 'Tarvik Skelmar Commentary';
const ODDS_TITLE = 'Tarvik Skelmar Odds';
const COMMENT_COLOUR = '#e8e8ed';
// The odds rows' colour, set for every row: the window shows it nowhere else.
const ODDS_COLOUR = '#ff30ff';
const PLACE = { x: 1400, y: 60, width: 340, height: 900 };

// Pixels of a colour in a window.
async function pixelsOf(win, hex) {
  const area = await grab(win);
  let count = 0;
  for (let y = 0; y < area.height; y++) {
    for (let x = 0; x < area.width; x++) if (isColour(area.at(x, y), hex, 24)) count++;
  }
  return count;
}

// Whether a delivery holds what the page of the demo match `match` shows: every comment row, newest
// first, the score and the statistics.
function holdsMatch(delivery, match) {
  const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
  return same((delivery?.commentaries ?? []).map((row) => row.comment), [...match.rows].reverse().map((row) => rowText(row, match))) &&
    delivery.score === scoreText(match) &&
    same((delivery.stats ?? []).map(({ home, away }) => [home, away]),
      STAT_ROWS.map(([key]) => [String(match.stats[key].home), String(match.stats[key].away)]));
}

// The drag bar's buttons show while the pointer moves over the bar; `fromRight` is the button's
// centre from the window's right edge (close 18, minimise 44, pop-out 70).
async function clickBarButton(win, fromRight) {
  await clickRevealedButton(win.x + win.width - fromRight, win.y + 15);
}

realWindowTest('the commentary window of an open game: its rows, its height, its odds popped out and docked again', { timeout: 900000 }, async () => {
  await withSignedInProgram({ probe, resourceDir, serviceBaseUrl }, async ({ demo, running, inlet, token, list }) => {
    const game = list.games.find((g) => g.live && typeof g.g_id === 'string' && g.g_id.startsWith('/'));
    assert.ok(game, 'the demo has a game in play');
    // The match stands still (see above), and the odds rows take a colour of their own, so that the
    // screen tells whether they show.
    await control(demo, 'match', { game: game.id, action: 'pause' });
    const match = demo.ctx.world.find(game.id);
    assert.equal(await inlet.call('main', 'set_app_cache', {
      payload: Object.fromEntries(OVERLAY_ROW_COLOUR_KEYS.map(([, key]) => [key, ODDS_COLOUR])) }), null);
    const commentaryId = await openGameWithCommentaryWindow({
      inlet, serviceBaseUrl, token, game, title: COMMENTARY_TITLE, place: PLACE });
    // The odds rows' pixels in the commentary window.
    const oddsPixels = async () => pixelsOf(await geometry(commentaryId), ODDS_COLOUR);

    // The rows of the game's commentary, from the game window's deliveries, and the odds from the feed.
    await waitFor('a delivery of every row, the score and the statistics of the paused match',
      async () => holdsMatch(await inlet.call('main', 'get_latest_commentary', { gameId: game.id }), match));
    await waitFor('the commentary rows in the commentary window',
      async () => (await pixelsOf(await geometry(commentaryId), COMMENT_COLOUR)) > 400);
    await waitFor('the odds rows in the commentary window',
      async () => (await oddsPixels()) > 150);
    // The page fits the window to its content: the statistics below the odds end 20 px above its
    // lower edge.
    const { height: docked } = await fittedGeometry('the fitted height with the odds', commentaryId,
      ({ height }) => height < PLACE.height);
    assert.ok(docked >= 80 && docked < PLACE.height, `fitted height ${docked}`);
    await screenshot('commentary-window');

    // Pop-out: the odds window of the game opens and the odds leave the commentary window.
    await clickBarButton(await geometry(commentaryId), 70);
    const oddsId = await waitForWindow(ODDS_TITLE);
    await waitFor('the popped-out state saved', () => readSettings()?.value.odds_detached === true);
    // The window now fits the whole body (with the statistics that lay below the odds).
    await fittedGeometry('a fitted height other than the one with the odds', commentaryId, ({ height }) => height !== docked);
    await waitFor('the odds rows gone from the commentary window',
      async () => (await oddsPixels()) === 0);
    await screenshot('commentary-window-popped-out');

    // The odds window's own close button docks the odds again.
    await clickBarButton(await geometry(oddsId), 18);
    await waitForNoWindow(ODDS_TITLE);
    await fittedGeometry('the fitted height with the odds again', commentaryId, ({ height }) => height === docked);
    await waitFor('the odds rows in the commentary window again',
      async () => (await oddsPixels()) > 150);
    assert.equal(readSettings().value.odds_detached, false);
    await screenshot('commentary-window-docked');

    await closeRequest(closeTool, await waitForWindow('Tarvik Skelmar'));
    assert.equal(await running.exited, 0, 'exit code after closing the main window');
  });
});
