// Real-window test: signed in against the demo service with a game open, the game's odds window
// (called through the inlet as the main window, since no page of the program opens it) is an
// undecorated, always-on-top window with the overlay identity that shows the game's odds from the
// demo feed; its own close button closes it and saves its place under the game's slot, and the
// next opening puts it back there. The overlay settings window opens as one plain window.
// Runs under xvfb-run inside tests/tools/with-keyring.sh.
// Usage: node odds_window_demo.test.mjs <command_inlet_probe> <x11_close_request> <resource dir> <service base URL>
import assert from 'node:assert/strict';

import { realWindowTest } from './diagnostics.mjs';
import {
  clickRevealedButton, closeRequest, colourCount, geometry, grab, isColour, moveWindow, property, screenshot, waitFor,
  waitForNoWindow, waitForWindow,
} from './desktop_tools.mjs';
import { readSettings, withSignedInProgram } from './demo_session.mjs';

const [probe, closeTool, resourceDir, serviceBaseUrl] = process.argv.slice(2);
const OVERLAY_CLASS = 'WM_CLASS(STRING) = "TarvikSkelmar.Overlay.v2", "TarvikSkelmar.Overlay.v2"';
const MAIN_CLASS = 'WM_CLASS(STRING) = "TarvikSkelmar.Main.v2", "TarvikSkelmar.Main.v2"';
const ODDS_TITLE = 'Tarvik Skelmar Odds';
const ROW_COLOUR = '#b0b0b8';

// Pixels of the odds rows' colour in a window: its text is painted.
async function rowPixels(win) {
  const area = await grab(win);
  let count = 0;
  for (let y = 0; y < area.height; y++) {
    for (let x = 0; x < area.width; x++) if (isColour(area.at(x, y), ROW_COLOUR, 24)) count++;
  }
  return count;
}

// The close button sits at the right end of the drag bar and shows while the pointer moves over it.
async function clickCloseButton(win) {
  await clickRevealedButton(win.x + win.width - 18, win.y + 15);
}

realWindowTest('the odds window of an open game, its place per slot, and the overlay settings window', { timeout: 900000 }, async () => {
  await withSignedInProgram({ probe, resourceDir, serviceBaseUrl }, async ({ running, inlet, token, list }) => {
    const game = list.games.find((g) => g.live && typeof g.g_id === 'string' && g.g_id.startsWith('/'));
    assert.ok(game, 'the demo has a game in play');
    assert.equal(await inlet.call('main', 'open_game', {
      serverBaseUrl: serviceBaseUrl, token, gameUrl: game.g_id, gameId: game.id, ht: game.ht, at: game.at, piId: game.pi_id,
    }), null);

    const openOdds = () => inlet.call('main', 'open_odds_window', {
      gameId: game.id, slotId: 0, gameUrl: game.g_id, ht: game.ht, at: game.at, posX: 0, posY: 0, width: 0, height: 0,
    });
    // Refused from a page outside the program: the game window acts only on itself.
    await assert.rejects(inlet.call(`game-${game.id}`, 'open_odds_window', {
      gameId: game.id, slotId: 0, gameUrl: game.g_id, posX: 0, posY: 0, width: 0, height: 0,
    }), /Not allowed from this window\./);

    assert.equal(await openOdds(), null);
    const oddsId = await waitForWindow(ODDS_TITLE);
    assert.equal(await property(oddsId, 'WM_CLASS'), OVERLAY_CLASS);
    assert.match(await property(oddsId, '_MOTIF_WM_HINTS'), /= 0x2, 0x0,/, 'no window decorations');
    assert.match(await property(oddsId, '_NET_WM_STATE'), /_NET_WM_STATE_ABOVE/, 'always on top');
    assert.deepEqual(await geometry(oddsId), { x: 260, y: 260, width: 300, height: 150 }, 'the default place of slot 0');
    await waitFor('the game\'s odds rows in the odds window', async () => (await rowPixels(await geometry(oddsId))) > 150);
    await screenshot('odds-window');

    // Its settings popover (the button left of minimize and close): the window grows to show all of
    // it, and gives the room back when it closes.
    const placed = await geometry(oddsId);
    await clickRevealedButton(placed.x + placed.width - 70, placed.y + 15);
    const grown = await waitFor('the odds window grown for its settings', async () => {
      const g = await geometry(oddsId);
      return g.height > 150 ? g : null;
    });
    // its three rows of controls under the drag bar need 162 px: 156 px left the last row to scroll to
    assert.ok(grown.height >= 160 && grown.width === 300, JSON.stringify(grown));
    await screenshot('odds-window-settings');
    await clickRevealedButton(placed.x + placed.width - 70, placed.y + 15);
    await waitFor('the odds window back at its size', async () => (await geometry(oddsId)).height === 150);

    // The user moves it and closes it with its own close button: the place is saved under slot 0.
    await moveWindow(oddsId, 420, 330);
    await waitFor('the odds window at its new place', async () => {
      const g = await geometry(oddsId);
      return g.x === 420 && g.y === 330;
    });
    await clickCloseButton(await geometry(oddsId));
    await waitForNoWindow(ODDS_TITLE);
    const saved = await waitFor('the saved place of the odds window',
      () => readSettings()?.value.odds_window_geom_by_slot?.['0']);
    assert.equal(saved, '420,330,300,150');
    assert.equal(readSettings().value.odds_detached, false);

    // Opened again, it comes back where it was closed.
    assert.equal(await openOdds(), null);
    const againId = await waitForWindow(ODDS_TITLE);
    assert.deepEqual(await geometry(againId), { x: 420, y: 330, width: 300, height: 150 });
    await waitFor('the odds rows again', async () => (await rowPixels(await geometry(againId))) > 150);

    // The overlay settings window: one plain window, raised by a second call.
    assert.equal(await inlet.call('main', 'open_overlay_settings_window'), null);
    const settingsId = await waitForWindow('Game Windows Settings');
    assert.equal(await property(settingsId, 'WM_CLASS'), MAIN_CLASS);
    assert.equal(await inlet.call('main', 'open_overlay_settings_window'), null);
    await waitFor('still one overlay settings window', async () => (await waitForWindow('Game Windows Settings')) === settingsId);
    await waitFor('the overlay settings form painted', async () => (await colourCount(await geometry(settingsId))) >= 4);
    await screenshot('overlay-settings-window');

    await closeRequest(closeTool, await waitForWindow('Tarvik Skelmar'));
    assert.equal(await running.exited, 0, 'exit code after closing the main window');
  });
});
