// Real-window test: a game window whose page request is lost on the way. The demo service holds the
// first request for the game's page without answering, as a request stuck in a proxy; the program
// sees the window still blank (or, when the load had not even started by then, its page not
// committed in time), loads the page again, and the card paints and delivers. That costs one more
// load of the page and one diagnostic line that names the game; two lines when the webview dropped
// the first navigation before its request went out (it does so now and then with a navigation asked
// for while its web process starts), so that the held request was the second navigation's. (A
// connection closed without an answer is not such a case: the network stack sends the request again
// itself.) The commands are called as the main window through the inlet of command_inlet_probe.
// Runs on an Xvfb screen inside tests/tools/with-keyring.sh.
// Usage: node game_page_lost_demo.test.mjs <command_inlet_probe> <resource dir> <service base URL>
import assert from 'node:assert/strict';

import { realWindowTest } from './diagnostics.mjs';
import { colourCount, geometry, screenshot, waitFor, waitForNoWindow, waitForWindow } from './desktop_tools.mjs';
import { control, loggedRequests, withSignedInProgram } from './demo_session.mjs';

const [probe, resourceDir, serviceBaseUrl] = process.argv.slice(2);

// The program's line about the game whose page it loads again.
const loadedAgain = (id) => new RegExp(`^\\[games\\] (the window of game ${id} was still blank [\\d.]+ s after its ` +
  `navigation|the page of game ${id} did not load within \\d+ s); loading it again$`);

realWindowTest('a game page whose request is held unanswered is loaded again', { timeout: 600000 }, async () => {
  await withSignedInProgram({ probe, resourceDir, serviceBaseUrl }, async ({ demo, running, inlet, token, list }) => {
    const game = list.games.find((g) => g.live && typeof g.g_id === 'string' && g.g_id.startsWith('/')
      && /^[\x20-\x7e]+$/.test(g.ht + g.at));
    assert.ok(game, 'a game in play on the demo service');
    const title = `Tarvik Skelmar - ${game.ht} vs ${game.at}`;

    await control(demo, 'route', { route: 'fixture', times: 1, hang: true });
    const stderrBefore = running.stderr().length;
    assert.equal(await inlet.call('main', 'open_game', {
      serverBaseUrl: serviceBaseUrl, token, gameUrl: game.g_id, gameId: game.id, ht: game.ht, at: game.at, piId: game.pi_id,
    }), null);
    const id = await waitForWindow(title);
    await waitFor('the page to paint', async () => (await colourCount(await geometry(id))) >= 3);
    // The window's scraper delivers only from the page itself, once it has loaded.
    await waitFor('a delivery of the page\'s scoreboard', async () => {
      const latest = await inlet.call('main', 'get_latest_commentary', { gameId: game.id });
      return Boolean(latest && latest.clock !== '');
    });
    await screenshot('game-page-loaded-again');
    const loads = loggedRequests(demo, game.g_id).length;
    assert.equal(loads, 2, `${loads} page loads`);
    const lines = running.stderr().slice(stderrBefore).split('\n').filter((l) => l.startsWith('[games]'));
    assert.ok(lines.length === 1 || lines.length === 2, `the program's lines about games: ${JSON.stringify(lines)}`);
    for (const line of lines) assert.match(line, loadedAgain(game.id));
    await inlet.call('main', 'close_game_window', { gameId: game.id });
    await waitForNoWindow(title);
  });
});
