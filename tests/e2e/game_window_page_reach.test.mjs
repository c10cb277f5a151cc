// Real-window test: nothing a game window's page does reaches past its window. The demo fixture's
// `reach` pages act on the user's first click on the card (a row): they download a file named like
// one the user has (through a link, an inner frame and the page itself), open a file chooser, meet a
// server's request for credentials (a fetch, an image and an inner frame), ask to lock the pointer,
// focus a list whose popup a key then opens, go back in the window's history to its first blank
// page, navigate to about:blank, or to another site, or empty an inner frame (about:blank) and then
// navigate to another site; and a right-click on the card asks for the engine's menu. After each the
// test checks that the program answered (its line naming the window or the game), that a window that
// showed a blank page loaded its page again, that an emptied inner frame showed about:blank with no
// line of the program about it, that no new window shows on the screen (a chooser, a prompt, a menu, a list),
// that the user's files are as they were (the file of the same name kept, nothing added to the home
// or its downloads folder), that the window still shows its card, and that the card still hears
// the user: its title bar drags the window, and its close button closes it. A screenshot of the screen
// after each page's try goes to build/tests/e2e/screenshots/reach-<kind>.png.
// The commands are called as the main window through the inlet of command_inlet_probe.
// Runs on an Xvfb screen (tests/tools/with-display.sh) inside tests/tools/with-keyring.sh, whose
// home is the program's.
// Usage: node game_window_page_reach.test.mjs <command_inlet_probe> <x11_close_request> <resource dir> <service base URL>
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';

import { REACH_BEACON_PATH } from '../../demo/lib/fixture.mjs';
import { realWindowTest } from './diagnostics.mjs';
import {
  click, clickRevealedButton, colourCount, geometry, heldDrag, key, movePointer, moveWindow, runTool, screenshot,
  settledGeometry, shownWindows, waitFor, waitForNoWindow,
} from './desktop_tools.mjs';
import { addWidestComment, loggedRequests, openGameWindow, settledCard, withSignedInProgram } from './demo_session.mjs';

const [probe, , resourceDir, serviceBaseUrl] = process.argv.slice(2);

// What each page does, how the test sets it off (a click on a row, then a key; or a right-click),
// what the page must have seen, the program's line that tells it answered (after "[window] the page
// of 'game-<id>' " or "[games] the page of game <id> "), whether the window loads its page again, and
// what no line of the program may say meanwhile.
// Where each kind's window is put before the test aims at it.
const PLACE = { x: 200, y: 200 };
const LEFT_BLANK = '[games] the page of game ID went to a page of the about: kind, where the window has no card: '
  + 'loading the page it showed before again';
const OTHER_SITE = '[games] the page of game ID asked to show a page of another site (localhost): refused';
const KINDS = [
  { kind: 'downloads', line: "[window] the page of 'game-ID' started a download: cancelled before anything was written" },
  { kind: 'file', line: "[window] the page of 'game-ID' asked to choose a file: cancelled at once" },
  { kind: 'credentials', line: "[window] the page of 'game-ID' was asked for credentials by a server: none given",
    seen: ['fetch=401', 'image=error'] },
  { kind: 'pointer-lock', line: "[window] the page of 'game-ID' asked to lock the pointer: refused", seen: ['lock=error'] },
  { kind: 'list', key: 'space', line: "[window] the page of 'game-ID' opened the list of a choice: closed at once, nothing drawn" },
  { kind: 'menu', rightClick: true, seen: ['contextmenu'] },
  { kind: 'back', line: LEFT_BLANK, reloads: true },
  { kind: 'blank', line: LEFT_BLANK, reloads: true },
  { kind: 'other-site', line: OTHER_SITE },
  // An inner frame's about:blank is the page's own: shown in the frame, and no line of the program
  // takes it for the top frame's; the top frame's navigation to another site after it is refused
  // with its own line.
  { kind: 'frame-blank', seen: ['frame=about:blank'], line: OTHER_SITE, unsaid: /a page of the about: kind/ },
];

// The user's own file, named as the page's download names its file, and where a download would land.
const USER_FILE = 'victim.txt';
const USER_TEXT = 'precious user file\n';

// What the page told the service it did.
function told(demo, kind) {
  return loggedRequests(demo, REACH_BEACON_PATH).map((r) => new URLSearchParams(r.query))
    .filter((q) => q.get('kind') === kind).map((q) => q.get('did'));
}

// The files in the user's home and its downloads folder (not in the hidden folders the program and
// the keyring keep), with their contents.
function userFiles(home) {
  const files = {};
  for (const dir of [home, path.join(home, 'Downloads')]) {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      if (entry.name.startsWith('.') || !entry.isFile()) continue;
      files[path.join(dir, entry.name)] = readFileSync(path.join(dir, entry.name), 'utf8');
    }
  }
  return files;
}

realWindowTest('nothing a game window\'s page does reaches past its window', { timeout: 900000 }, async () => {
  const home = process.env.HOME;
  mkdirSync(path.join(home, 'Downloads'), { recursive: true });
  writeFileSync(path.join(home, USER_FILE), USER_TEXT);
  writeFileSync(path.join(home, 'Downloads', USER_FILE), USER_TEXT);
  const filesBefore = userFiles(home);

  await withSignedInProgram({ probe, resourceDir, serviceBaseUrl }, async ({ demo, running, inlet, token, list }) => {
    const game = list.games.find((g) => g.live && typeof g.g_id === 'string' && g.g_id.startsWith('/')
      && /^[\x20-\x7e]+$/.test(g.ht + g.at));
    assert.ok(game, 'a game in play on the demo service');
    const title = `Tarvik Skelmar - ${game.ht} vs ${game.at}`;

    for (const { kind, line, key: keyName, rightClick, seen = [], reloads = false, unsaid } of KINDS) {
      const saidBefore = running.stderr().length;
      // A comment that widens the card to its widest form, so that the window's geometry settles
      // before the test aims at it (its rows, its bar, its close button at the right edge).
      await addWidestComment(demo, game.id);
      const id = await openGameWindow({ inlet, serviceBaseUrl, token, game, query: `?reach=${kind}` });
      await settledCard(id);
      // A window of the game opens where the last one was dragged to: each is put back at one place,
      // so that the drags of all the kinds do not take it off the screen.
      await moveWindow(id, PLACE.x, PLACE.y);
      const placed = await settledGeometry(`${kind}: the window put at its place`, id, PLACE);
      const windowsBefore = new Set(await shownWindows());
      const row = { x: placed.x + 60, y: placed.y + 44 };
      if (rightClick) {
        await movePointer(row.x, row.y);
        await runTool('xdotool', ['click', '3']);
      } else {
        // The page listens for clicks once it has loaded: a row is clicked until one reaches it.
        await waitFor(`${kind}: the page acting on a click on a row`, async () => {
          if (told(demo, kind).includes('acted')) return true;
          await click(row.x, row.y);
          return false;
        }, { intervalMs: 1000 });
      }
      // The list's key only where the page could give its list the focus (a card may keep the page's
      // additions from taking any).
      let expectLine = Boolean(line);
      if (keyName) {
        const focused = await waitFor(`${kind}: the page telling whether its list took the focus`,
          async () => told(demo, kind).find((did) => did.startsWith('focused=')));
        expectLine = focused === 'focused=yes';
        if (expectLine) await key(keyName);
      }
      for (const what of seen) await waitFor(`${kind}: the page seeing ${what}`, async () => told(demo, kind).includes(what));
      if (expectLine) {
        const expected = line.replace('ID', String(game.id));
        await waitFor(`${kind}: the program's line "${expected}"`, async () => running.stderr().includes(expected));
      }
      if (reloads) {
        await waitFor(`${kind}: the window's page loaded again`,
          async () => told(demo, kind).filter((did) => did === 'loaded').length >= 2);
        await settledCard(id);
      }
      if (unsaid) assert.doesNotMatch(running.stderr().slice(saidBefore), unsaid, `${kind}: no line of the program says it`);

      // The window still shows the card, and nothing else shows on the screen.
      const win = await geometry(id);
      assert.ok(win.x === placed.x && win.y === placed.y, `${kind}: the window keeps its place: ${JSON.stringify(win)}`);
      assert.ok((await colourCount(win)) >= 3, `${kind}: the card drawn`);
      const added = (await shownWindows()).filter((w) => !windowsBefore.has(w));
      if (added.length) await screenshot(`reach-${kind}-window-shown`);
      assert.deepEqual(added, [], `${kind}: no window shown beside the game window`);
      assert.deepEqual(userFiles(home), filesBefore, `${kind}: the user's files as they were`);
      await screenshot(`reach-${kind}`);

      // The card still hears the user: its bar drags the window, its close button closes it.
      const dragged = await heldDrag(id, { x: win.x + 40, y: win.y + 10 }, `${kind}: the game window`);
      await clickRevealedButton(dragged.x + win.width - 17, dragged.y + 14);
      await waitForNoWindow(title, { timeoutMs: 60000 });
    }
    // No line of the window's page says it failed to load: a refused page is no failure of the game's.
    assert.doesNotMatch(running.stderr(), /\[games\] the page of game \d+ failed to load/);
  });
});
