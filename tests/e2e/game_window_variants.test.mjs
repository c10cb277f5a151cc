// Real-window test: the game window's card in the real program on the demo fixture's variant pages,
// the ways real bookmaker sites differ from the plain fixture (a plain-link commentary tab, parts
// that arrive late or are drawn again (also in their very place inside the card), a view mounted
// again, nested rows in team-sensitive mode, icons sized from outside the list, clocks without the
// dash, 500 rows (also drawn anew every 2 s), rows decorated by the page). Each page is opened in a
// game window, shown for a while and photographed (build/tests/e2e/screenshots/variant-*.png), then
// closed. The page of the plain-link variant is loaded once, not again and again.
// The commands are called as the main window through the inlet of command_inlet_probe.
// Runs under xvfb-run inside tests/tools/with-keyring.sh.
// Usage: node game_window_variants.test.mjs <command_inlet_probe> <resource dir> <service base URL>
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';

import { colourCount, geometry, waitFor, waitForNoWindow, waitForWindow } from './desktop_tools.mjs';
import { loggedRequests, withSignedInProgram } from './demo_session.mjs';

const [probe, resourceDir, serviceBaseUrl] = process.argv.slice(2);

// [name, page options, how long the page is shown, settings: t team-sensitive mode, s statistics shown]
const VARIANTS = [
  ['tablink', 'tablink=1', 9000, ''],
  ['tablink-lazy-list', 'tablink=1&tab=lazy&tabwait=1500', 7000, ''],
  ['late-parts', 'parts=late', 7000, ''],
  ['rerender', 'parts=rerender', 7000, ''],
  ['replace-in-card', 'parts=replace', 7000, 's'],
  ['spa-remount', 'mount=spa&remount=3000', 9000, ''],
  ['nested-team-sensitive', 'nested=1', 7000, 't'],
  ['icons-outer', 'iconsize=outer', 7000, ''],
  ['clock-plain', 'clock=plain', 6000, ''],
  ['clock-endash', 'clock=endash', 6000, ''],
  ['rows-500', 'rows=500', 7000, ''],
  ['rows-500-drawn-anew', 'rows=500&relist=2000', 7000, ''],
  ['row-decorations', 'decor=1', 6000, ''],
  ['row-decorations-team-sensitive', 'decor=1', 6000, 't'],
];

// The statistics shown or hidden in every slot, whichever the game window is given.
function statsInEverySlot(shown) {
  return Object.fromEntries(Array.from({ length: 32 }, (_, slot) => [slot, shown]));
}

// A photograph of one window, when the run keeps screenshots.
async function photograph(name, rect) {
  const dir = process.env.TARVIK_E2E_SCREENSHOTS;
  if (!dir) return;
  mkdirSync(dir, { recursive: true });
  await promisify(execFile)('import', ['-window', 'root', '-crop', `${rect.width}x${rect.height}+${rect.x}+${rect.y}`, '+repage',
    path.join(dir, `variant-${name}.png`)]);
}

test('the card in the real program on the variant pages', { timeout: 300000 }, async () => {
  await withSignedInProgram({ probe, resourceDir, serviceBaseUrl }, async ({ demo, inlet, token, list }) => {
    const game = list.games.find((g) => g.live && typeof g.g_id === 'string' && g.g_id.startsWith('/')
      && /^[\x20-\x7e]+$/.test(g.ht + g.at));
    assert.ok(game, 'a game in play on the demo service');
    const title = `Tarvik Skelmar - ${game.ht} vs ${game.at}`;

    for (const [name, query, showMs, settings] of VARIANTS) {
      await inlet.call('main', 'set_app_cache', { payload: { commentary_team_sensitive: settings.includes('t'),
        commentary_show_stats_by_slot: statsInEverySlot(settings.includes('s')) } });
      const loadsBefore = loggedRequests(demo, game.g_id).length;
      assert.equal(await inlet.call('main', 'open_game', {
        serverBaseUrl: serviceBaseUrl, token, gameUrl: `${game.g_id}?${query}`, gameId: game.id, ht: game.ht, at: game.at,
        piId: game.pi_id,
      }), null, name);
      const id = await waitForWindow(title);
      await waitFor(`${name}: the page to paint`, async () => (await colourCount(await geometry(id))) >= 3);
      await new Promise((resolve) => setTimeout(resolve, showMs));
      await photograph(name, await geometry(id));
      // The program loads the page, and once more when the window still shows nothing after
      // 600 ms; a page that reloaded itself again and again would have many more loads.
      const loads = loggedRequests(demo, game.g_id).length - loadsBefore;
      assert.ok(loads >= 1 && loads <= 2, `${name}: ${loads} page loads`);
      await inlet.call('main', 'close_game_window', { gameId: game.id });
      await waitForNoWindow(title);
    }
  });
});
