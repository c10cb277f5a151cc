// Real-window test: in the commentary window of a game in its second half, every click on the
// added-time prediction (gold) opens the prediction window, quick clicks and slow ones alike, while
// the window's page keeps taking the game window's deliveries. (WebKitGTK drops a click whose target
// node was replaced between press and release: a page that wrote the label again on every delivery
// lost most clicks.) Runs under with-display.sh inside tests/tools/with-keyring.sh.
// Usage: node commentary_prediction_demo.test.mjs <command_inlet_probe> <x11_close_request> <resource dir> <service base URL>
import assert from 'node:assert/strict';

import { realWindowTest } from './diagnostics.mjs';
import { closeRequest, geometry, grab, isColour, runTool, screenshot, waitFor, waitForWindow, windowsTitled } from './desktop_tools.mjs';
import { openGameWithCommentaryWindow, withSignedInProgram } from './demo_session.mjs';

const [probe, closeTool, resourceDir, serviceBaseUrl] = process.argv.slice(2);
const COMMENTARY_TITLE = 'Tarvik Skelmar Commentary';
const DETAILS_TITLE = 'Added time prediction';
const PREDICTION_COLOUR = '#ecc671';
const GAME_ID = 1001;  // in its second half in the demo's match, with pauses in its commentary
const PLACE = { x: 1200, y: 60, width: 340, height: 700 };

// The mean position of the prediction's gold pixels in the window (its clock line).
async function predictionSpot(win) {
  const area = await grab(win);
  let count = 0; let sx = 0; let sy = 0;
  for (let y = 0; y < area.height; y++) {
    for (let x = 0; x < area.width; x++) {
      if (isColour(area.at(x, y), PREDICTION_COLOUR, 20)) { count++; sx += x; sy += y; }
    }
  }
  return count < 15 ? null : { x: win.x + Math.round(sx / count), y: win.y + Math.round(sy / count) };
}

async function xdotool(...args) {
  await runTool('xdotool', args.map(String));
}

// A click as a user makes it: press, `holdMs` with the button down, release.
async function clickAt({ x, y }, holdMs) {
  await xdotool('mousemove', '--sync', x + 30, y + 30);
  await xdotool('mousemove', '--sync', x, y);
  await xdotool('mousedown', 1);
  await new Promise((resolve) => setTimeout(resolve, holdMs));
  await xdotool('mouseup', 1);
}

realWindowTest('every click on the commentary window\'s added-time prediction opens the prediction window', { timeout: 300000 }, async () => {
  await withSignedInProgram({ probe, resourceDir, serviceBaseUrl }, async ({ running, inlet, token, list }) => {
    const game = list.games.find((g) => g.id === GAME_ID);
    assert.ok(game, 'the demo lists the game');
    const commentaryId = await openGameWithCommentaryWindow({
      inlet, serviceBaseUrl, token, game, title: COMMENTARY_TITLE, place: PLACE });
    // The prediction sits below the comment list, whose height is cut to end on a whole row: a new
    // row can move it, so its place is read again before each click.
    const prediction = () => waitFor('the prediction in the commentary window',
      async () => (await predictionSpot(await geometry(commentaryId))) || undefined)
      .catch(async (error) => { await screenshot('commentary-window-no-prediction'); throw error; });
    await prediction();
    await screenshot('commentary-window-prediction');

    // Quick clicks and clicks held down a while: each one shows the prediction window, which is
    // closed (hidden by its close policy) before the next.
    const holds = [30, 30, 30, 30, 400, 400, 400];
    for (const [i, holdMs] of holds.entries()) {
      await clickAt(await prediction(), holdMs);
      const details = await waitForWindow(DETAILS_TITLE, { timeoutMs: 20000 }).catch(() => null);
      assert.ok(details, `click ${i + 1} of ${holds.length} (held ${holdMs} ms) opened no prediction window`);
      if (i === 0) await screenshot('commentary-prediction-window');
      await closeRequest(closeTool, details);
      await waitFor('the prediction window closed', async () => (await windowsTitled(DETAILS_TITLE)).length === 0);
    }

    await closeRequest(closeTool, await waitForWindow('Tarvik Skelmar'));
    assert.equal(await running.exited, 0, 'exit code after closing the main window');
  });
});
