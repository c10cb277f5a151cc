// Real-window test: signed in against the demo service with a game open, a right-click on the game
// window's statistics button opens the framed "Match stats" window with that game's counts, which
// follow the game's new events; a click on the added-time label opens the "Added time prediction"
// window with the pauses it counts. Closing either hides it and saves its place; the next open shows
// the same window again. After the program is quit and started again, each opens where it was closed,
// at the size it had (its client area, which holds under a window manager's frame too).
// The main page has no games panel yet, so the test opens the game through the inlet of
// command_inlet_probe; everything in the game window is done with the mouse.
// Runs under xvfb-run inside tests/tools/with-keyring.sh.
// Usage: node stats_windows_demo.test.mjs <command_inlet_probe> <x11_close_request> <resource dir> <service base URL>
import assert from 'node:assert/strict';

import { realWindowTest } from './diagnostics.mjs';
import {
  closeRequest, geometry, grab, isColour, outerGeometry, property, runTool, screenshot, waitFor,
  moveWindow, settledGeometry, waitForNoWindow, waitForWindow, windowsTitled,
} from './desktop_tools.mjs';
import { addWidestComment, control, openGameWindow, readSettings, settledCard, withSignedInProgram } from './demo_session.mjs';

const [probe, closeTool, resourceDir, serviceBaseUrl] = process.argv.slice(2);
const MAIN_CLASS = 'WM_CLASS(STRING) = "TarvikSkelmar.Main.v2", "TarvikSkelmar.Main.v2"';
const GAME_ID = 1001;  // in its second half in the demo's match, with pauses in its commentary

async function mouse(...args) {
  await runTool('xdotool', args.map(String));
}

// The points of a window whose colour is `hex`: { count, x, y } with the mean position on the screen.
async function colourSpot(win, hex, tolerance = 10) {
  const area = await grab(win);
  let count = 0; let sx = 0; let sy = 0;
  for (let y = 0; y < area.height; y += 1) {
    for (let x = 0; x < area.width; x += 1) {
      if (isColour(area.at(x, y), hex, tolerance)) { count += 1; sx += x; sy += y; }
    }
  }
  return count === 0 ? { count } : { count, x: win.x + Math.round(sx / count), y: win.y + Math.round(sy / count) };
}

// The part of the game window below the card's title bar, whose lit statistics button is near the
// added-time label's gold.
const TITLE_BAR_HEIGHT = 28;
function belowTitleBar(win) {
  return { x: win.x, y: win.y + TITLE_BAR_HEIGHT, width: win.width, height: win.height - TITLE_BAR_HEIGHT };
}

// The statistics button is the first of the four buttons at the right end of the card's title strip,
// placed from the window's right edge: aimed at once the card has widened its window (openGameCard).
async function rightClickStatisticsButton(gameWindow) {
  const card = await geometry(gameWindow);
  await mouse('mousemove', '--sync', card.x + card.width / 2, card.y + 200);
  await mouse('mousemove', '--sync', card.x + card.width - 95, card.y + 14);
  await mouse('click', '3');
  return waitForWindow('Match stats', { timeoutMs: 45000 }).catch(async (error) => {
    await screenshot('statistics-button-missed');
    throw error;
  });
}

// Opens the game in its game window and waits for its card, widened to its widest form, with the
// added-time label; answers the game window's id.
async function openGameCard({ demo, inlet, token, list }) {
  const game = list.games.find((g) => g.id === GAME_ID);
  assert.ok(game, 'the demo lists the game');
  await addWidestComment(demo, GAME_ID);
  const gameWindow = await openGameWindow({ inlet, serviceBaseUrl, token, game });
  await settledCard(gameWindow);
  await waitFor('the card\'s added-time label', async () => (await colourSpot(belowTitleBar(await geometry(gameWindow)), '#ecc671', 24)).count > 20);
  return { game, gameWindow };
}

// A click on the card's added-time label (gold) opens the prediction window; answers its id.
async function clickAddedTimeLabel(gameWindow) {
  const label = await colourSpot(belowTitleBar(await geometry(gameWindow)), '#ecc671', 24);
  await mouse('mousemove', '--sync', label.x, label.y);
  await mouse('click', '1');
  return waitForWindow('Added time prediction');
}

realWindowTest('statistics and prediction windows opened from a game window', { timeout: 900000 }, async () => {
  const closedAt = await withSignedInProgram({ probe, resourceDir, serviceBaseUrl }, async ({ demo, running, inlet, token, list }) => {
    const { game, gameWindow } = await openGameCard({ demo, inlet, token, list });

    const statsWindow = await rightClickStatisticsButton(gameWindow);
    assert.equal(await property(statsWindow, 'WM_CLASS'), MAIN_CLASS);
    const stats = await geometry(statsWindow);
    assert.deepEqual([stats.width, stats.height], [520, 380]);
    const shown = await inlet.call('main', 'get_live_stats_data');
    assert.equal(shown.gameId, GAME_ID);
    assert.deepEqual([shown.home, shown.away], [game.ht, game.at]);
    const corners = (payload) => payload.windows.all.corners?.home ?? 0;
    // The page draws the home name and the home bars in their blue, the away ones in their yellow.
    await waitFor('the statistics drawn', async () => (await colourSpot(stats, '#0495E3')).count > 200
      && (await colourSpot(stats, '#FFCA18')).count > 200);
    await screenshot('live-stats-window');

    // A new home corner in the match: the window follows the game's next delivery.
    const before = corners(shown);
    await control(demo, 'match', { game: GAME_ID, action: 'comment', kind: 'corner', side: 'home' });
    const next = await waitFor('the new corner in the window\'s data', async () => {
      const data = await inlet.call('main', 'get_live_stats_data');
      return corners(data) > before && data;
    });
    assert.equal(corners(next), before + 1);
    await screenshot('live-stats-window-updated');

    // Closing hides the window and saves its outer place and size; a new right-click shows the same
    // window at the same size.
    const statsOuter = await outerGeometry(statsWindow);
    await closeRequest(closeTool, statsWindow);
    await waitForNoWindow('Match stats');
    const saved = await waitFor('the saved place', () => readSettings()?.value.live_stats_width && readSettings().value);
    assert.deepEqual([saved.live_stats_width, saved.live_stats_height], [statsOuter.width, statsOuter.height]);
    assert.equal(await rightClickStatisticsButton(gameWindow), statsWindow);
    await waitFor('the statistics window at its size again', async () => {
      const again = await geometry(statsWindow);
      return again.width === 520 && again.height === 380;
    }, { timeoutMs: 15000 });
    // The user moves it down to the screen's bottom edge, where it stays until the program is quit:
    // a window that came back taller than it was would not fit there.
    const shownOuter = await outerGeometry(statsWindow);
    const [, screenHeight] = (await runTool('xdotool', ['getdisplaygeometry'])).trim().split(/\s+/).map(Number);
    await moveWindow(statsWindow, shownOuter.x, screenHeight - shownOuter.height - 4);
    const statsAtQuit = await waitFor('the statistics window at the bottom of the screen', async () => {
      const outer = await outerGeometry(statsWindow);
      return outer.y + outer.height === screenHeight - 4 && geometry(statsWindow);
    }, { timeoutMs: 15000 });

    // The added-time label (gold) opens the prediction window with the pauses of the second half.
    const detailsWindow = await clickAddedTimeLabel(gameWindow);
    assert.equal(await property(detailsWindow, 'WM_CLASS'), MAIN_CLASS);
    const details = await geometry(detailsWindow);
    assert.deepEqual([details.width, details.height], [750, 400]);
    const request = await inlet.call('main', 'get_prediction_details_data');
    assert.match(request.totalLabel, /^\+\d+:\d\d$/);
    assert.ok(Array.isArray(request.rawPayload.commentaries) && request.rawPayload.commentaries.length > 5);
    // The header and every other pause in yellow: the page recomputed the lines.
    await waitFor('the pauses listed', async () => (await colourSpot(details, '#ffca18')).count > 300);
    await screenshot('prediction-details-window');

    const detailsOuter = await outerGeometry(detailsWindow);
    const detailsClosed = await geometry(detailsWindow);
    await closeRequest(closeTool, detailsWindow);
    await waitFor('the prediction window\'s place saved', () => readSettings()?.value.prediction_popup_width === detailsOuter.width);
    await closeRequest(closeTool, await waitForWindow('Tarvik Skelmar'));
    assert.equal(await running.exited, 0, 'exit code after closing the main window');
    return { stats: statsAtQuit, details: detailsClosed };
  });

  // Started again: each window opens with the client place and size it had when it was closed: the
  // prediction window when it was hidden, the statistics window when the program was quit.
  await withSignedInProgram({ probe, resourceDir, serviceBaseUrl }, async ({ demo, running, inlet, token, list }) => {
    const { gameWindow } = await openGameCard({ demo, inlet, token, list });
    const statsWindow = await rightClickStatisticsButton(gameWindow);
    const stats = await settledGeometry('the statistics window where it was when the program was quit', statsWindow,
      closedAt.stats);
    await waitFor('the statistics drawn after the restart', async () => (await colourSpot(stats, '#0495E3')).count > 200);
    await screenshot('live-stats-window-restarted');
    const detailsWindow = await clickAddedTimeLabel(gameWindow);
    const details = await settledGeometry('the prediction window where it was closed before the restart', detailsWindow,
      closedAt.details);
    await waitFor('the pauses listed after the restart', async () => (await colourSpot(details, '#ffca18')).count > 300);
    await screenshot('prediction-details-window-restarted');
    assert.deepEqual(await windowsTitled('Match stats'), [statsWindow]);
    await closeRequest(closeTool, await waitForWindow('Tarvik Skelmar'));
    assert.equal(await running.exited, 0, 'exit code after closing the main window');
  });
});
