// Real-window test: only the user's hand moves, sets and closes a game window, on whatever page it
// shows (the demo fixture's `adds` pages).
// 1. Nothing of the page before the card stands: pages whose root's or body's background is magenta
//    in a transition or an animation from their first style on, whose scoreboard comes 2 s after
//    they were parsed (so that the card stands only then). The test grabs the window again and again
//    from the moment it shows until the card is drawn, and a few times after: no grab shows magenta.
// 2. The page's own script drives every control of the card's (`drive`): with the card as it comes,
//    then with the settings popover that the user opened. The settings file keeps its card settings,
//    and the window its place and size; then the user's own click on the close button closes it.
// 3. The game's page replaced by a page of its site without a scoreboard (`leave`, then `look`): the
//    card's bar stands alone over the page once the card has not stood in time; the page tells the
//    service that its fonts and scroll bars are its own; the bar's drag moves the window and its close
//    button closes it.
// Photographs go to build/tests/e2e/screenshots/hand-*.png. The commands are called as the main
// window through the inlet of command_inlet_probe.
// Runs on an Xvfb screen (tests/tools/with-display.sh) inside tests/tools/with-keyring.sh.
// Usage: node game_window_user_hand.test.mjs <command_inlet_probe> <x11_close_request> <resource dir> <service base URL>
import assert from 'node:assert/strict';

import { ADDS_BEACON_PATH } from '../../demo/lib/fixture.mjs';
import { realWindowTest } from './diagnostics.mjs';
import {
  clickRevealedButton, colourCount, geometry, grab, heldDrag, magentaPixels, screenshot, waitFor, waitForNoWindow,
} from './desktop_tools.mjs';
import {
  addWidestComment, loggedRequests, openGameWindow, readSettings, settledCard, withSignedInProgram,
} from './demo_session.mjs';

const [probe, , resourceDir, serviceBaseUrl] = process.argv.slice(2);

// The pages whose root or body shows itself from its first style on: [kinds, what].
const FIRST_FRAME_PAGES = [
  ['transition,late-board', 'the body\'s background in a transition from magenta, started when the page is parsed'],
  ['fade-in,late-board', 'the body\'s background in an animation of magenta from its first style'],
  ['root-fade,late-board', 'the root\'s background in an animation of magenta from its first style'],
];
// Grabs of the card once drawn.
const GRABS_AFTER = 4;
// The settings that the card's controls write.
const CARD_SETTINGS = ['overlay_lines', 'iso_bg_opacity', 'overlay_latest_scale', 'iso_auto_height', 'iso_auto_width',
  'commentary_show_stats_by_slot'];
// Where the bar's buttons lie, from the window's top right: close, settings.
const CLOSE = { fromRight: 17, y: 14 };
const SETTINGS = { fromRight: 69, y: 14 };

// What the pages of `kinds` told the service: the values of `field` they sent, in order.
function told(demo, kinds, field) {
  return loggedRequests(demo, ADDS_BEACON_PATH).map((r) => new URLSearchParams(r.query))
    .filter((q) => q.get('kind') === kinds && q.has(field)).map((q) => q.get(field));
}
const doneCount = (demo, kinds) => Math.max(0, ...told(demo, kinds, 'done').map(Number));

// The card's settings as the settings file holds them.
function cardSettings() {
  const saved = readSettings();
  return Object.fromEntries(CARD_SETTINGS.map((key) => [key, saved ? saved.value[key] ?? null : null]));
}

realWindowTest('only the user moves, sets and closes a game window, on whatever page it shows', { timeout: 900000 }, async () => {
  await withSignedInProgram({ probe, resourceDir, serviceBaseUrl }, async ({ demo, inlet, token, list }) => {
    const game = list.games.find((g) => g.live && typeof g.g_id === 'string' && g.g_id.startsWith('/')
      && /^[\x20-\x7e]+$/.test(g.ht + g.at));
    assert.ok(game, 'a game in play on the demo service');
    const title = `Tarvik Skelmar - ${game.ht} vs ${game.at}`;
    const open = (query) => openGameWindow({ inlet, serviceBaseUrl, token, game, query });
    const close = async (win) => {
      await clickRevealedButton(win.x + win.width - CLOSE.fromRight, win.y + CLOSE.y);
      await waitForNoWindow(title, { timeoutMs: 60000 });
    };

    // 1. Nothing of the page before the card stands.
    for (const [kinds, what] of FIRST_FRAME_PAGES) {
      const name = kinds.split(',')[0];
      const id = await open(`?adds=${kinds}&strong=1`);
      let before = 0;
      let after = 0;
      const painted = [];
      await waitFor(`${name}: the card drawn, with ${GRABS_AFTER} grabs of it`, async () => {
        const win = await geometry(id);
        const magenta = magentaPixels(await grab(win));
        if (magenta > 0) painted.push(`grab ${before + after}: ${magenta} pixels`);
        // The card is drawn once its scoreboard has come back (the page tells the service) and the
        // window shows more than one colour.
        if (doneCount(demo, kinds) >= 2 && (await colourCount(win)) >= 3) after += 1;
        else before += 1;
        if (after === 1) await screenshot(`hand-${name}`, win);
        return after >= GRABS_AFTER;
      }, { intervalMs: 0 });
      process.stderr.write(`[test] ${name}: ${before} grabs before the card was drawn, ${after} after\n`);
      assert.deepEqual(painted, [], `${name} (${what}): the page drawn in the window`);
      await close(await geometry(id));
    }

    // 2. The page's script drives the card's controls; the user's hand alone acts.
    await addWidestComment(demo, game.id);
    const driven = await open('?adds=drive');
    const placed = await settledCard(driven);
    const settings = cardSettings();
    const drove = doneCount(demo, 'drive');
    await waitFor('three rounds of the page\'s driving', async () => doneCount(demo, 'drive') >= drove + 3);
    assert.deepEqual(await geometry(driven), placed, 'the window keeps its place and size while the page drives its card');
    assert.deepEqual(cardSettings(), settings, 'the card\'s settings as they were');
    // The user opens the settings; the page drives the popover's controls too.
    await clickRevealedButton(placed.x + placed.width - SETTINGS.fromRight, placed.y + SETTINGS.y);
    const opened = doneCount(demo, 'drive');
    await waitFor('three rounds of the page\'s driving with the settings open', async () => doneCount(demo, 'drive') >= opened + 3);
    await screenshot('hand-driven', placed);
    // The popover may have borrowed height for itself, at the user's click.
    const now = await geometry(driven);
    assert.deepEqual([now.x, now.y, now.width], [placed.x, placed.y, placed.width], 'the window keeps its place and width');
    assert.deepEqual(cardSettings(), settings, 'the card\'s settings as they were with the settings open');
    await close(placed);

    // 3. A page of the game's site without a scoreboard: the bar alone, the page's own look.
    const left = await open('?adds=leave');
    const looks = await waitFor('the page without a scoreboard telling what it draws', async () => {
      const said = told(demo, 'look', 'look');
      return said.length > 0 ? said.map((text) => JSON.parse(text)) : undefined;
    });
    for (const look of looks) {
      assert.ok(!look.body.includes('Tarvik'), `the page's body in its own font: ${look.body}`);
      assert.equal(look.serif, 'serif', 'the page\'s paragraph in the serif face its rule asks for');
      assert.equal(look.scrollbars, 'auto', 'the page\'s scroll bars its own');
    }
    const bare = await geometry(left);
    await screenshot('hand-no-scoreboard', bare);
    const dragged = await heldDrag(left, { x: bare.x + Math.round(bare.width / 2), y: bare.y + 10 }, 'the window of a page without a scoreboard');
    const moved = await geometry(left);
    assert.deepEqual({ x: moved.x, y: moved.y }, dragged, 'the window stays where it was dragged');
    await close(moved);
  });
});
