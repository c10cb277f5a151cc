// Real-window test: on a screen without a compositor (Xvfb under openbox) a transparent window shows
// black, so a game window whose newest event has the no-colour value draws its own background colour
// there instead of going black. Signed in against the demo service, a game window open, the settings
// then give every event the no-colour value and the commentary text a colour of its own (the sign
// that the card has read them); the card's empty lower part must keep the card's colour.
// Runs on an Xvfb screen with openbox (tests/tools/with-display.sh --wm) inside tests/tools/with-keyring.sh.
// Usage: node game_window_no_compositor_demo.test.mjs <command_inlet_probe> <x11_close_request> <resource dir>
//        <service base URL>
import assert from 'node:assert/strict';

import { realWindowTest } from './diagnostics.mjs';
import { geometry, grab, isColour, screenshot, waitFor } from './desktop_tools.mjs';
import { openGameWindow, withSignedInProgram } from './demo_session.mjs';
import { COMMENT_EVENT_KEYS, NO_COLOUR_VALUE } from '../../web/lib/event-keys.mjs';
import { CARD_BASE_COLOUR } from '../../web/lib/colours.mjs';

const [probe, , resourceDir, serviceBaseUrl] = process.argv.slice(2);
// The commentary text's colour once the card has read the settings.
const TEXT_COLOUR = '#00ff00';

// Pixels of `colour` in the card's commentary area (its upper part).
async function pixelsOf(win, colour) {
  const area = await grab({ x: win.x + 8, y: win.y + 30, width: win.width - 16, height: 200 });
  let count = 0;
  for (let y = 0; y < area.height; y += 2) for (let x = 0; x < area.width; x += 2) if (isColour(area.at(x, y), colour, 40)) count++;
  return count;
}

// The colours of the card's empty lower part, below its rows and its scoreboard, as [r, g, b].
async function lowerPartColours(win) {
  const area = await grab({ x: win.x + 20, y: win.y + win.height - 120, width: win.width - 40, height: 80 });
  const seen = new Map();
  for (let y = 0; y < area.height; y += 8) for (let x = 0; x < area.width; x += 8) seen.set(area.at(x, y).join(','), area.at(x, y));
  return [...seen.values()];
}

const allCardColour = (colours) => colours.every((rgb) => isColour(rgb, CARD_BASE_COLOUR));

realWindowTest('without a compositor the no-colour event keeps the card colour', { timeout: 900000 }, async () => {
  await withSignedInProgram({ probe, resourceDir, serviceBaseUrl }, async ({ inlet, token, list }) => {
    const game = list.games.find((g) => g.live && typeof g.g_id === 'string' && g.g_id.startsWith('/') && /^[\x20-\x7e]+$/.test(g.ht + g.at));
    assert.ok(game, 'the demo games list has a game in play');
    const win = await geometry(await openGameWindow({ inlet, serviceBaseUrl, token, game }));
    await waitFor('the card drawn in its own colour', async () =>
      allCardColour(await lowerPartColours(win)));

    const eventColours = Object.fromEntries(COMMENT_EVENT_KEYS.map((key) => [key, NO_COLOUR_VALUE]));
    assert.equal(await inlet.call('main', 'set_app_cache', {
      payload: { event_colors: eventColours, overlay_commentary_color: TEXT_COLOUR },
    }), null);
    await waitFor('the commentary text in the colour of the settings', async () => (await pixelsOf(win, TEXT_COLOUR)) > 50);
    await screenshot('game_window_no_compositor');
    // The card paints again within a second of a change; a black part would stay black.
    const colours = await lowerPartColours(win);
    assert.ok(allCardColour(colours),
      `the card's lower part keeps the card colour ${CARD_BASE_COLOUR}, not black: ${colours.map((c) => `rgb(${c})`).join(' ')}`);
  });
});
