// Real-window test: the game window's card in the real program on the demo fixture's variant pages,
// the ways real bookmaker sites differ from the plain fixture (a plain-link commentary tab, parts
// that arrive late or are drawn again (also in their very place inside the card), a view mounted
// again, nested rows in team-sensitive mode, icons sized from outside the list, clocks without the
// dash, 500 rows (also drawn anew every 2 s), 2,000 rows with the newest last and the statistics shown, rows decorated by the page). Each page is opened in a
// game window; the test waits until the card has painted and the window's scraper has delivered
// what the variant shows, again and again past the page's own timed changes (a tab handler that
// comes late, parts that arrive late, a view mounted again, a list drawn anew), then photographs the
// window (build/tests/e2e/screenshots/variant-*.png) and closes it. The page is loaded once (or
// once more when the window was still blank), not again and again.
// The commands are called as the main window through the inlet of command_inlet_probe.
// Runs under xvfb-run inside tests/tools/with-keyring.sh.
// Usage: node game_window_variants.test.mjs <command_inlet_probe> <resource dir> <service base URL>
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';

import { realWindowTest } from './diagnostics.mjs';
import { colourCount, geometry, runTool, waitFor, waitForNoWindow, waitForWindow } from './desktop_tools.mjs';
import { loggedRequests, withSignedInProgram } from './demo_session.mjs';

const [probe, resourceDir, serviceBaseUrl] = process.argv.slice(2);

// [name, page options, what a delivery from the page must hold, deliveries to see, settings: t
// team-sensitive mode, s statistics shown]. Each delivery carries the page's clock, which ticks every
// second, so a new clock is a new delivery; the scraper delivers every 1.5 s, so five clocks are six
// seconds of the page, past its own timed changes (the tab's handler after 3 s or the list 1.5 s
// after the tab, the late parts after 2.5 s, the view mounted again every 3 s, the list every 2 s).
const hasRows = (d) => d.commentaries.length > 0;
const withScore = (d) => d.score !== '' && hasRows(d);
const VARIANTS = [
  ['tablink', 'tablink=1', hasRows, 5, ''],
  ['tablink-lazy-list', 'tablink=1&tab=lazy&tabwait=1500', hasRows, 5, ''],
  ['late-parts', 'parts=late', withScore, 4, ''],
  ['rerender', 'parts=rerender', withScore, 4, ''],
  ['replace-in-card', 'parts=replace', (d) => withScore(d) && d.stats.length > 0, 4, 's'],
  ['spa-remount', 'mount=spa&remount=3000', hasRows, 5, ''],
  ['nested-team-sensitive', 'nested=1', hasRows, 3, 't'],
  ['icons-outer', 'iconsize=outer', (d) => d.commentaries.some((r) => r.iconStyle.includes('url(')), 3, ''],
  ['clock-plain', 'clock=plain', hasRows, 3, ''],
  ['clock-endash', 'clock=endash', hasRows, 3, ''],
  ['rows-500', 'rows=500', (d) => d.commentaries.length >= 500, 3, ''],
  ['rows-500-drawn-anew', 'rows=500&relist=2000', (d) => d.commentaries.length >= 500, 4, ''],
  ['rows-2000-newest-last', 'rows=2000&newest=last', (d) => d.commentaries.length >= 2000, 3, 's'],
  ['row-decorations', 'decor=1', hasRows, 3, ''],
  ['row-decorations-team-sensitive', 'decor=1', hasRows, 3, 't'],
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
  await runTool('import', ['-window', 'root', '-crop', `${rect.width}x${rect.height}+${rect.x}+${rect.y}`, '+repage',
    path.join(dir, `variant-${name}.png`)]);
}

realWindowTest('the card in the real program on the variant pages', { timeout: 900000 }, async () => {
  await withSignedInProgram({ probe, resourceDir, serviceBaseUrl }, async ({ demo, inlet, token, list }) => {
    const game = list.games.find((g) => g.live && g.live_clock_ticking && typeof g.g_id === 'string' && g.g_id.startsWith('/')
      && /^[\x20-\x7e]+$/.test(g.ht + g.at));
    assert.ok(game, 'a game in play, its clock running, on the demo service');
    const title = `Tarvik Skelmar - ${game.ht} vs ${game.at}`;

    for (const [name, query, holds, deliveries, settings] of VARIANTS) {
      await inlet.call('main', 'set_app_cache', { payload: { commentary_team_sensitive: settings.includes('t'),
        commentary_show_stats_by_slot: statsInEverySlot(settings.includes('s')) } });
      const loadsBefore = loggedRequests(demo, game.g_id).length;
      assert.equal(await inlet.call('main', 'open_game', {
        serverBaseUrl: serviceBaseUrl, token, gameUrl: `${game.g_id}?${query}`, gameId: game.id, ht: game.ht, at: game.at,
        piId: game.pi_id,
      }), null, name);
      const id = await waitForWindow(title);
      await waitFor(`${name}: the page to paint`, async () => (await colourCount(await geometry(id))) >= 3);
      // Deliveries of this page that hold what the variant shows, each with a clock of its own.
      const clocks = new Set();
      await waitFor(`${name}: ${deliveries} deliveries of the page's scoreboard`, async () => {
        const latest = await inlet.call('main', 'get_latest_commentary', { gameId: game.id });
        if (latest && latest.clock !== '' && holds(latest)) clocks.add(latest.clock);
        return clocks.size >= deliveries;
      });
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
