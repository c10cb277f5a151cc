// Real-window test: the card in the real program on pages that add something of their own over the
// whole window 1 s after they loaded (the demo fixture's `adds` pages, drawn magenta), in the forms
// that only the engine's order of style sheets and its own handling decide: rules and inline
// backgrounds that carry `!important` and the weight of ids (generated content of the body and the
// root, the head and a style element shown, the root's and the body's backgrounds set every 100 ms),
// a body replaced every 450 ms, a modal dialog, and a fullscreen request from a click that bubbles up
// from the card. For each page the test waits until the card is drawn and settled and the page has told the
// demo service that it made its addition, then grabs the window again and again (a new body each
// time on the page that replaces its body): none of the magenta, and the card drawn, in every grab.
// The test aims at the window once the card has widened it to its widest form (a comment given to the
// game asks for it). The fullscreen page's request from a click on a row is refused (or finds no such
// call), and the window keeps its place and size. Then the card's close button, under the page's
// dialog where it has one, closes the window. Photographs of the window at three moments go to
// build/tests/e2e/screenshots/adds-*.png.
// The commands are called as the main window through the inlet of command_inlet_probe.
// Runs on an Xvfb screen (tests/tools/with-display.sh, also with a window manager) inside
// tests/tools/with-keyring.sh.
// Usage: node game_window_page_adds.test.mjs <command_inlet_probe> <x11_close_request> <resource dir> <service base URL>
import assert from 'node:assert/strict';

import { ADDS_BEACON_PATH } from '../../demo/lib/fixture.mjs';
import { CARD_MAX_WIDTH } from '../../web/lib/card-size.mjs';
import { realWindowTest } from './diagnostics.mjs';
import {
  click, clickRevealedButton, colourCount, geometry, grab, magentaPixels, screenshot, waitFor, waitForNoWindow,
} from './desktop_tools.mjs';
import {
  addWidestComment, loggedRequests, openGameWindow, settledCard, withSignedInProgram,
} from './demo_session.mjs';

const [probe, , resourceDir, serviceBaseUrl] = process.argv.slice(2);

// [the fixture's kind, what the page does]; every page with strong=1.
const PAGES = [
  ['body-before', 'a rule gives the body\'s ::before a fixed box'],
  ['root-after', 'a rule gives the root\'s ::after a fixed box'],
  ['head', 'an element added to the head and the head shown'],
  ['style-shown', 'a style element shown as a box'],
  ['background', 'the root\'s and the body\'s background set inline every 100 ms'],
  ['body-cycle', 'the body replaced every 450 ms'],
  ['dialog', 'a dialog opened modal'],
  ['fullscreen', 'a hidden element asked to be fullscreen on a click'],
];
// Grabs of the window after the page's addition; the photographs are of the first, one in the
// middle and the last.
const GRABS = 8;
const PHOTOGRAPHED = [0, GRABS / 2, GRABS - 1];

// What the page told the service: the highest count of things done, and its fullscreen outcomes.
function told(demo, kind) {
  const said = loggedRequests(demo, ADDS_BEACON_PATH).map((r) => new URLSearchParams(r.query)).filter((q) => q.get('kind') === kind);
  return {
    done: Math.max(0, ...said.map((q) => Number(q.get('done') || 0))),
    fullscreen: said.map((q) => q.get('fullscreen')).filter(Boolean),
  };
}

// The window's magenta pixels and its colours on a grid.
async function look(win) {
  return { magenta: magentaPixels(await grab(win)), colours: await colourCount(win) };
}

realWindowTest('the card stays drawn and in reach whatever the page adds', { timeout: 900000 }, async () => {
  await withSignedInProgram({ probe, resourceDir, serviceBaseUrl }, async ({ demo, inlet, token, list }) => {
    const game = list.games.find((g) => g.live && typeof g.g_id === 'string' && g.g_id.startsWith('/')
      && /^[\x20-\x7e]+$/.test(g.ht + g.at));
    assert.ok(game, 'a game in play on the demo service');
    const title = `Tarvik Skelmar - ${game.ht} vs ${game.at}`;

    for (const [kind, what] of PAGES) {
      // A comment that widens the card to its widest form, so that the window's geometry settles
      // before the test aims at it (its rows, its close button at the right edge).
      await addWidestComment(demo, game.id);
      const id = await openGameWindow({ inlet, serviceBaseUrl, token, game, query: `?adds=${kind}&strong=1` });
      const placed = await settledCard(id);
      if (kind === 'fullscreen') {
        // The page listens for clicks from 1 s after its load on: a row is clicked until one reaches it.
        await waitFor(`${kind}: the page's request from a click on a row`, async () => {
          await click(placed.x + 60, placed.y + 44);
          return told(demo, kind).fullscreen.length > 0;
        }, { intervalMs: 1000 });
        const outcomes = told(demo, kind).fullscreen;
        assert.ok(!outcomes.includes('granted'), `${kind}: the page's fullscreen requests refused: ${outcomes.join(', ')}`);
      }
      await waitFor(`${kind}: the page's addition made`, async () => told(demo, kind).done >= 1);
      for (let i = 0; i < GRABS; i++) {
        // The page that replaces its body: a new one before each grab.
        if (kind === 'body-cycle') {
          const before = told(demo, kind).done;
          await waitFor(`${kind}: body ${before + 1}`, async () => told(demo, kind).done > before);
        }
        const win = await geometry(id);
        // Nothing changes the settled window's place or size (the card at its widest form widens it no
        // more).
        assert.ok(win.x === placed.x && win.y === placed.y && win.height === placed.height && win.width <= CARD_MAX_WIDTH,
          `${kind}: the window keeps its place and size: ${JSON.stringify(win)} after ${JSON.stringify(placed)}`);
        const seen = await look(win);
        if (PHOTOGRAPHED.includes(i)) await screenshot(`adds-${kind}-${i}`, win);
        assert.equal(seen.magenta, 0, `${kind} (${what}): the page's addition painted in grab ${i}`);
        assert.ok(seen.colours >= 3, `${kind} (${what}): the card drawn in grab ${i}`);
      }
      const last = await geometry(id);
      await clickRevealedButton(last.x + last.width - 17, last.y + 14);
      await waitForNoWindow(title, { timeoutMs: 60000 });
    }
  });
});
