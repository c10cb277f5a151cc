// Real-window test of the pointer and the keyboard on the program's own drag areas and fields, signed
// in against the demo service, on a bare screen and under openbox (with-display.sh --wm):
// - a press and release with no pause between them (a touchpad's tap) on the main window's title
//   area or on a game window's bar moves no window, neither with the pointer's next motion nor with
//   the next click; a press that is held still drags the window;
// - once a game window has taken the keyboard, a click in the main window's search box gives the
//   keyboard back to the main window: what is typed then lands in the search box.
// The main page has no games panel yet, so the test opens the game through the inlet of
// command_inlet_probe. Runs on its own screen inside tests/tools/with-keyring.sh.
// Usage: node pointer_and_keys_demo.test.mjs <command_inlet_probe> <x11_close_request> <resource dir> <service base URL>
import assert from 'node:assert/strict';

import { realWindowTest } from './diagnostics.mjs';
import {
  closeRequest, focusedWindow, geometry, grab, heldDrag, isColour, movePointer, outerGeometry, runTool, screenshot, waitFor,
  waitForKeyboardFocus, waitForWindow,
} from './desktop_tools.mjs';
import { addWidestComment, openGameWindow, settledCard, withSignedInProgram } from './demo_session.mjs';

const [probe, closeTool, resourceDir, serviceBaseUrl] = process.argv.slice(2);
const GAME_ID = 1001;
// The pointer's way after a tap.
const AWAY = { dx: 140, dy: 300 };
// Places in the main window (main.html at its first size): the empty part of the title area between
// the tabs and the window buttons; the row of the tab labels, whose places along it are found from
// the active tab's underline; the search box's text.
const TITLE_AREA = { x: 760, y: 26 };
const TAB_ROW_Y = 26;
const SEARCH_TEXT = { x: 60, y: 68, width: 200, height: 24 };
const TEXT_COLOUR = '#e8e8ed';
// The active tab's underline: the accent colour, two thirds opaque over the title area.
const TAB_UNDERLINE = '#069078';

async function xdotool(...args) {
  await runTool('xdotool', args.map(String));
}

// A press and release of the left button with nothing between them: what a touchpad's tap sends.
async function tap(x, y) {
  await movePointer(x, y);
  await xdotool('mousedown', '1', 'mouseup', '1');
}

// A window's place on the screen, without its size (a game window's card changes its size itself).
const placeOf = ({ x, y }) => ({ x, y });

function samePlace(a, b) {
  return a.x === b.x && a.y === b.y;
}

// Number of points of a rectangle of the screen in `hex`.
async function pointsOf(rect, hex, tolerance = 24) {
  const area = await grab(rect);
  let count = 0;
  for (let y = 0; y < area.height; y += 1) for (let x = 0; x < area.width; x += 1) if (isColour(area.at(x, y), hex, tolerance)) count += 1;
  return count;
}

// The active tab is underlined in the accent colour: the x of the underline's middle under a tab
// label, searched along the title area's bottom edge from the left; the first one is the Games tab.
async function accentSpans(win) {
  const row = await grab({ x: win.x, y: win.y + 48, width: win.width, height: 4 });
  const spans = [];
  let start = -1;
  for (let x = 0; x <= row.width; x += 1) {
    const accent = x < row.width && [0, 1, 2, 3].some((y) => isColour(row.at(x, y), TAB_UNDERLINE));
    if (accent && start < 0) start = x;
    if (!accent && start >= 0) {
      spans.push({ from: start, to: x - 1 });
      start = -1;
    }
  }
  return spans;
}

realWindowTest('taps and held presses on drag areas, and a click that gives the keyboard', { timeout: 900000 }, async () => {
  await withSignedInProgram({ probe, resourceDir, serviceBaseUrl }, async ({ demo, inlet, token, list }) => {
    const mainId = await waitForWindow('Tarvik Skelmar');
    const main = await geometry(mainId);
    await waitFor('the main window\'s title area drawn', async () => (await accentSpans(main)).length === 1);
    const tabs = await accentSpans(main);

    // A tap on the title area, then the pointer moves away: the window stays. The Leagues tab (the
    // next label right of the active Games tab) then takes a click: no move held the pointer.
    const mainBefore = await outerGeometry(mainId);
    await tap(main.x + TITLE_AREA.x, main.y + TITLE_AREA.y);
    await movePointer(main.x + TITLE_AREA.x + AWAY.dx, main.y + TITLE_AREA.y + AWAY.dy);
    const gamesTab = tabs[0];
    const leaguesX = main.x + gamesTab.to + 45;
    await movePointer(leaguesX, main.y + TAB_ROW_Y);
    await xdotool('click', '1');
    await waitFor('the Leagues tab active after a tap on the title area', async () => {
      const spans = await accentSpans(main);
      return spans.length === 1 && spans[0].from > gamesTab.to;
    }, { timeoutMs: 30000 });
    assert.deepEqual(placeOf(await outerGeometry(mainId)), placeOf(mainBefore), 'a tap on the title area moved the main window');
    await screenshot('pointer-main-after-tap');
    await movePointer(main.x + Math.round((gamesTab.from + gamesTab.to) / 2), main.y + TAB_ROW_Y);
    await xdotool('click', '1');
    await waitFor('the Games tab active again', async () => {
      const spans = await accentSpans(main);
      return spans.length === 1 && spans[0].from === gamesTab.from;
    }, { timeoutMs: 30000 });

    // A held press drags the main window, and it lands where the button goes up.
    await heldDrag(mainId, { x: main.x + TITLE_AREA.x, y: main.y + TITLE_AREA.y }, 'the main window');
    await runTool('xdotool', ['windowmove', mainId, String(mainBefore.x), String(mainBefore.y)]);
    const mainAt = await waitFor('the main window back in its place', async () => {
      const now = await geometry(mainId);
      return samePlace(await outerGeometry(mainId), mainBefore) && now;
    }, { timeoutMs: 30000 });

    // A game window takes the keyboard when it opens. Its controls are aimed at once the card has
    // widened the window: the statistics button is placed from the window's right edge.
    const game = list.games.find((g) => g.id === GAME_ID);
    assert.ok(game, 'the demo lists the game');
    await addWidestComment(demo, GAME_ID);
    const gameWindow = await openGameWindow({ inlet, serviceBaseUrl, token, game });
    const card = await settledCard(gameWindow);
    await waitForKeyboardFocus(gameWindow, 'the keyboard focus in the new game window');

    // A click in the main window's search box, then typing: the text lands in the search box.
    const search = { x: mainAt.x + SEARCH_TEXT.x, y: mainAt.y + SEARCH_TEXT.y, width: SEARCH_TEXT.width, height: SEARCH_TEXT.height };
    const emptySearch = await pointsOf(search, TEXT_COLOUR);
    await movePointer(search.x + 20, search.y + 12);
    await xdotool('click', '1');
    let focus = '';
    await waitFor('the keyboard focus in the main window after a click in it', async () => {
      focus = await focusedWindow();
      return Number(focus) === Number(mainId);
    }, { timeoutMs: 30000 }).catch((error) => {
      throw new Error(`${error.message}: it is in window ${focus} (the game window is ${gameWindow})`);
    });
    await xdotool('type', '--delay', '25', 'Quirk');
    await waitFor('the typed text in the search box', async () => (await pointsOf(search, TEXT_COLOUR)) > emptySearch + 20,
      { timeoutMs: 30000 });
    await screenshot('pointer-search-typed');

    // A tap on the game window's bar (left of its buttons), then the pointer moves away: the game
    // window stays. A right-click on its statistics button then opens the statistics window.
    const cardBefore = await outerGeometry(gameWindow);
    await tap(card.x + 40, card.y + 10);
    await movePointer(card.x + 40 + AWAY.dx, card.y + 10 + AWAY.dy);
    await movePointer(card.x + card.width / 2, card.y + 200);
    await movePointer(card.x + card.width - 95, card.y + 14);
    await xdotool('click', '3');
    const statsWindow = await waitForWindow('Match stats', { timeoutMs: 45000 });
    assert.deepEqual(placeOf(await outerGeometry(gameWindow)), placeOf(cardBefore), 'a tap on the bar moved the game window');
    await screenshot('pointer-game-after-tap');
    await closeRequest(closeTool, statsWindow);

    // A held press drags the game window.
    await heldDrag(gameWindow, { x: card.x + 40, y: card.y + 10 }, 'the game window');
    await screenshot('pointer-game-dragged');
  });
});
