// Real-window test: in the commentary window of a game in its second half, every click on the
// added-time prediction (gold) opens the prediction window, quick clicks and slow ones alike, while
// the window's page keeps taking the game window's deliveries, and also when a new comment lands
// while the button is held and moves the prediction away from under the pointer. (WebKitGTK drops a
// click whose target node was replaced between press and release: a page that wrote the label again
// on every delivery lost most clicks. A click whose press and release hit different nodes goes to
// their common ancestor: a page that listened for clicks on the label lost those whose label a new
// row had moved.) Runs under with-display.sh inside tests/tools/with-keyring.sh.
// Usage: node commentary_prediction_demo.test.mjs <command_inlet_probe> <x11_close_request> <resource dir> <service base URL>
import assert from 'node:assert/strict';

import { realWindowTest } from './diagnostics.mjs';
import { closeRequest, geometry, grab, isColour, runTool, screenshot, waitFor, waitForWindow, windowsTitled } from './desktop_tools.mjs';
import {
  control, latestDelivery, openGameWithCommentaryWindow, waitForNewDelivery, withSignedInProgram,
} from './demo_session.mjs';

const [probe, closeTool, resourceDir, serviceBaseUrl] = process.argv.slice(2);
const COMMENTARY_TITLE = 'Tarvik Skelmar Commentary';
const DETAILS_TITLE = 'Added time prediction';
const PREDICTION_COLOUR = '#ecc671';
const GAME_ID = 1001;  // in its second half in the demo's match, with pauses in its commentary
const PLACE = { x: 1200, y: 60, width: 340, height: 700 };

// Comments taller than the list's viewport, the second taller than the first: the list grows to
// show the newest whole, so each moves the prediction below the list down by many rows.
const SPELL = 'A long spell of possession in midfield, passed from side to side and back again. ';
const TALL_COMMENTS = [SPELL.repeat(9), SPELL.repeat(14)];

// The prediction's gold pixels in the window: the mean position (its clock line) and the rows
// they span, in screen coordinates; null while fewer than 15 show.
async function predictionSpot(win) {
  const area = await grab(win);
  let count = 0; let sx = 0; let sy = 0; let top = Infinity; let bottom = -Infinity;
  for (let y = 0; y < area.height; y++) {
    for (let x = 0; x < area.width; x++) {
      if (!isColour(area.at(x, y), PREDICTION_COLOUR, 20)) continue;
      count++; sx += x; sy += y;
      top = Math.min(top, y); bottom = Math.max(bottom, y);
    }
  }
  if (count < 15) return null;
  return { x: win.x + Math.round(sx / count), y: win.y + Math.round(sy / count), top: win.y + top, bottom: win.y + bottom };
}

async function xdotool(...args) {
  await runTool('xdotool', args.map(String));
}

realWindowTest('every click on the commentary window\'s added-time prediction opens the prediction window', { timeout: 600000 }, async () => {
  await withSignedInProgram({ probe, resourceDir, serviceBaseUrl }, async ({ demo, running, inlet, token, list }) => {
    const game = list.games.find((g) => g.id === GAME_ID);
    assert.ok(game, 'the demo lists the game');
    // The match stands still: no comment of its own lands between reading the prediction's place and
    // pressing there. Its clock moves only when the test moves it, by hand, while a button is held:
    // a new delivery of the game window that the commentary window's page takes under the press.
    let { clock } = await control(demo, 'match', { game: GAME_ID, action: 'pause' });
    const commentaryId = await openGameWithCommentaryWindow({
      inlet, serviceBaseUrl, token, game, title: COMMENTARY_TITLE, place: PLACE });
    // The prediction sits below the comment list, whose height follows its rows and the settings'
    // sizes. Read once two readings in a row agree (the first deliveries and settings drawn), its
    // place moves afterwards only with the comments the test adds, and it is read again before
    // each click. (A reading takes seconds on a busy machine: one per click.)
    const predictionShown = (what, check = (spot) => spot) => waitFor(what, async () =>
      check(await predictionSpot(await geometry(commentaryId))) || undefined)
      .catch(async (error) => { await screenshot('commentary-window-prediction-not-as-awaited'); throw error; });
    let last = null;
    await predictionShown('the prediction in the commentary window at a settled place', (spot) => {
      const settled = spot !== null && last !== null && spot.x === last.x && spot.y === last.y;
      last = spot;
      return settled;
    });
    await screenshot('commentary-window-prediction');

    // Quick clicks, clicks held while a delivery reaches the page, and clicks held while a new
    // comment moves the prediction from under the pointer: each one shows the prediction window,
    // which is closed (hidden by its close policy) before the next.
    const clicks = [
      ...Array.from({ length: 4 }, () => ({ what: 'let go at once' })),
      ...Array.from({ length: 3 }, () => ({ delivery: true, what: 'held while a delivery reached the page' })),
      ...TALL_COMMENTS.map((comment) => ({ comment, what: 'held while a new comment moved the prediction away' })),
    ];
    for (const [i, click] of clicks.entries()) {
      const at = await predictionShown('the prediction in the commentary window');
      await xdotool('mousemove', '--sync', at.x + 30, at.y + 30);
      await xdotool('mousemove', '--sync', at.x, at.y);
      await xdotool('mousedown', 1);
      if (click.comment) {
        await control(demo, 'match', { game: GAME_ID, action: 'comment', kind: 'text', text: click.comment });
        await predictionShown('the new comment to move the prediction from under the held button',
          (spot) => spot !== null && (at.y < spot.top || at.y > spot.bottom));
        if (i === clicks.length - 1) await screenshot('commentary-prediction-moved-under-press');
      } else if (click.delivery) {
        const seen = await latestDelivery(inlet, game);
        await control(demo, 'match', { game: GAME_ID, action: 'clock', seconds: ++clock });
        await waitForNewDelivery('a delivery of the match clock moved under the held button', inlet, game, seen,
          { timeoutMs: 60000 });
      }
      await xdotool('mouseup', 1);
      const details = await waitForWindow(DETAILS_TITLE, { timeoutMs: 60000 }).catch(() => null);
      assert.ok(details, `click ${i + 1} of ${clicks.length} (${click.what}) opened no prediction window`);
      if (i === 0) await screenshot('commentary-prediction-window');
      await closeRequest(closeTool, details);
      await waitFor('the prediction window closed', async () => (await windowsTitled(DETAILS_TITLE)).length === 0);
    }

    await closeRequest(closeTool, await waitForWindow('Tarvik Skelmar'));
    assert.equal(await running.exited, 0, 'exit code after closing the main window');
  });
});
