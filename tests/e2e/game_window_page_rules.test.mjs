// Real-window test: the card in the real program on pages whose rules, documents and listeners aim
// at what the card shows and at the user's hand (the demo fixture's `adds` pages, drawn magenta), in
// the forms that only the engine decides: rules with `!important` and the weight of ids aimed at the
// card's root, text, parts and rows (the order of the user-level style sheets), a transition of the
// body started before the card stands, the card's font names taken by the page's @font-face rules,
// the selection, the root and the body zoomed, moved, hidden or replaced, a long view transition, a
// document written anew (which takes the window's listeners away), and listeners that stop every
// press, click and key at the window, `inert` and `pointer-events` (the engine's hit testing and the
// order of listeners). Several kinds go on one page where none can hide another's failure: each
// alone leaves magenta or takes the card's text or controls away.
//
// First the plain page, for the card's own text pixels. For each page the test waits until the card
// is drawn and settled and the page has told the demo service that it made its additions, then grabs
// the window again and again: none of the magenta, and the card's text drawn in every grab (as many
// of its text pixels as on the plain page, within half and twice, and the window's corners outside
// the card's rounded box as on the plain page). Then the card's controls: the settings button opens
// the popover, a click on its first slider's label and a key change the comments shown (the settings
// file follows), a held press on the title bar drags the window, and the close button closes it. Photographs of the window go to build/tests/e2e/screenshots/rules-*.png.
// The commands are called as the main window through the inlet of command_inlet_probe.
// Runs on an Xvfb screen (tests/tools/with-display.sh, also with a window manager) inside
// tests/tools/with-keyring.sh.
// Usage: node game_window_page_rules.test.mjs <command_inlet_probe> <x11_close_request> <resource dir> <service base URL>
import assert from 'node:assert/strict';

import { ADDS_BEACON_PATH } from '../../demo/lib/fixture.mjs';
import { realWindowTest } from './diagnostics.mjs';
import {
  click, clickRevealedButton, geometry, grab, heldDrag, isColour, isMagenta, key, screenshot, waitFor, waitForNoWindow,
} from './desktop_tools.mjs';
import {
  addWidestComment, loggedRequests, openGameWindow, readSettings, settledCard, withSignedInProgram,
} from './demo_session.mjs';

const [probe, , resourceDir, serviceBaseUrl] = process.argv.slice(2);

// [the fixture's kinds, what the page does]; every page with strong=1.
const PAGES = [
  ['card-hidden,text-fill,card-before,score-after,row-fixed,card-moved,border-mask',
    'rules aimed at the card\'s root, its place, its text, its elements\' border masks, the score\'s ::after and the rows\' text'],
  ['transition,fonts,selection', 'a transition of the body\'s background from before the card stands, the card\'s font names, '
    + 'the selection'],
  ['scroll-lock,root-zoom,body-translate,body-unseen,body-content,view-transition',
    'the body fixed 300 px up, the root zoomed, the body moved, hidden and replaced by a picture, a long view transition'],
  ['document-write', 'its document written anew'],
  ['capture,inert,no-pointer', 'listeners that stop every press, click and key at the window, the body and the root inert, '
    + 'no element taking pointer events'],
];
// Grabs of the window after the page's additions; the photographs are of the first and the last.
const GRABS = 6;
// The colours the card draws its text in: the rows' text, the times and the clock, the team names and
// the score.
const TEXT_COLOURS = ['#e8e8ed', '#ffca18', '#b0b0b8', '#ffffff'];
// The colour of the settings popover's labels, and where it opens: below the title bar at the
// window's right.
const POPOVER_LABEL_COLOUR = '#aebbd6';
const POPOVER = { right: 190, top: 34, width: 184, height: 200 };
// The middle of the popover's first label's text, from the window's top (the popover's top, its
// border and padding, half the label's line).
const FIRST_LABEL_Y = 34 + 1 + 10 + 7;
// The comments shown before any setting, and at most.
const DEFAULT_LINES = 10;
const MAX_LINES = 50;

// What the page told the service: the highest count of things done.
function doneCount(demo, kinds) {
  const said = loggedRequests(demo, ADDS_BEACON_PATH).map((r) => new URLSearchParams(r.query)).filter((q) => q.get('kind') === kinds);
  return Math.max(0, ...said.map((q) => Number(q.get('done') || 0)));
}

// The window's magenta pixels, the card's text pixels, and the colours of its top corners outside
// the card's rounded box (the window may reach past the screen's bottom).
async function look(win) {
  const area = await grab(win);
  let magenta = 0;
  let text = 0;
  const corners = [[0, 0], [area.width - 1, 0]].map(([x, y]) => area.at(x, y).join(','));
  for (let y = 0; y < area.height; y++) {
    for (let x = 0; x < area.width; x++) {
      const pixel = area.at(x, y);
      if (isMagenta(pixel)) magenta += 1;
      else if (TEXT_COLOURS.some((colour) => isColour(pixel, colour, 10))) text += 1;
    }
  }
  return { magenta, text, corners };
}

// How many pixels of the popover's place show the text of its labels.
async function popoverPoints(win) {
  const area = await grab({ x: win.x + win.width - POPOVER.right, y: win.y + POPOVER.top, width: POPOVER.width,
    height: POPOVER.height });
  let count = 0;
  for (let y = 0; y < area.height; y++) for (let x = 0; x < area.width; x++) if (isColour(area.at(x, y), POPOVER_LABEL_COLOUR, 8)) count += 1;
  return count;
}

// The comments shown as the settings file holds them, or null.
function savedLines() {
  const saved = readSettings();
  return saved ? saved.value.overlay_lines ?? null : null;
}

realWindowTest('the card is master of its window whatever the page\'s rules, documents and listeners', { timeout: 900000 }, async () => {
  await withSignedInProgram({ probe, resourceDir, serviceBaseUrl }, async ({ demo, inlet, token, list }) => {
    const game = list.games.find((g) => g.live && typeof g.g_id === 'string' && g.g_id.startsWith('/')
      && /^[\x20-\x7e]+$/.test(g.ht + g.at));
    assert.ok(game, 'a game in play on the demo service');
    const title = `Tarvik Skelmar - ${game.ht} vs ${game.at}`;

    // The card's text on the plain page.
    await addWidestComment(demo, game.id);
    const plainId = await openGameWindow({ inlet, serviceBaseUrl, token, game, query: '' });
    const plainWin = await settledCard(plainId);
    const plain = await look(plainWin);
    await screenshot('rules-plain', plainWin);
    assert.ok(plain.text > 100, `the card's text drawn on the plain page: ${plain.text} pixels`);
    await clickRevealedButton(plainWin.x + plainWin.width - 17, plainWin.y + 14);
    await waitForNoWindow(title, { timeoutMs: 60000 });

    for (const [kinds, what] of PAGES) {
      const name = kinds.split(',')[0];
      await addWidestComment(demo, game.id);
      const id = await openGameWindow({ inlet, serviceBaseUrl, token, game, query: `?adds=${kinds}&strong=1` });
      await settledCard(id);
      await waitFor(`${kinds}: the page's additions made`, async () => doneCount(demo, kinds) >= kinds.split(',').length);
      for (let i = 0; i < GRABS; i++) {
        const win = await geometry(id);
        const seen = await look(win);
        if (i === 0 || i === GRABS - 1) await screenshot(`rules-${name}-${i}`, win);
        assert.equal(seen.magenta, 0, `${kinds} (${what}): the page's additions painted in grab ${i}`);
        assert.deepEqual(seen.corners, plain.corners, `${kinds} (${what}): the window's top corners in grab ${i}`);
        assert.ok(seen.text >= plain.text / 2 && seen.text <= plain.text * 2,
          `${kinds} (${what}): the card's text drawn in grab ${i}: ${seen.text} pixels against ${plain.text} on the plain page`);
      }

      // The settings button opens the popover; a click on the label of its first slider gives the
      // slider the keyboard, and a key on it changes the comments shown.
      const win = await geometry(id);
      await clickRevealedButton(win.x + win.width - 69, win.y + 14);
      await waitFor(`${kinds}: the settings popover open`, async () => (await popoverPoints(win)) > 30, { timeoutMs: 30000 });
      await screenshot(`rules-${name}-settings`, win);
      const before = savedLines() ?? DEFAULT_LINES;
      await click(win.x + win.width - POPOVER.right + 40, win.y + FIRST_LABEL_Y);
      await key(before < MAX_LINES ? 'Right' : 'Left');
      const wanted = before < MAX_LINES ? before + 1 : before - 1;
      await waitFor(`${kinds}: the comments shown saved as ${wanted} from a key on the slider`, async () => savedLines() === wanted,
        { timeoutMs: 30000 });
      // And back, so that every page shows as many comments as the plain page.
      await key(before < MAX_LINES ? 'Left' : 'Right');
      await waitFor(`${kinds}: the comments shown saved as ${before} again`, async () => savedLines() === before, { timeoutMs: 30000 });
      // The popover closes again from its button.
      await clickRevealedButton(win.x + win.width - 69, win.y + 14);
      await waitFor(`${kinds}: the settings popover closed`, async () => (await popoverPoints(await geometry(id))) === 0,
        { timeoutMs: 30000 });

      const dragged = await heldDrag(id, { x: win.x + 40, y: win.y + 10 }, `${kinds}: the game window`);
      const last = await geometry(id);
      assert.deepEqual({ x: last.x, y: last.y }, dragged, `${kinds}: the window stays where it was dragged`);
      await clickRevealedButton(last.x + last.width - 17, last.y + 14);
      await waitForNoWindow(title, { timeoutMs: 60000 });
    }
  });
});
