// Real-window test of the statistics windows on the demo service's widget stand-in: the momentum
// dashboard opens hidden and shows the momentum widget without the site's header once its page has
// reported it (the program's own time limit is put off for the test), keeps a Ctrl+wheel zoom and its size across a close; the match-data window shows its
// widget bar, a widget click shows that widget without the site's header and sidebar, and its menu
// entry brings the bar back at the same place, as a close and reopen does. Sizes are checked on the
// client area, places and saved sizes on the outer frame, so that the test holds with a window
// manager (with-display.sh --wm) as without one.
// Nothing in the program opens these windows yet, so the test calls their commands as the main
// window through the inlet of command_inlet_probe. Runs under xvfb-run inside with-keyring.sh.
// Usage: node widget_windows_demo.test.mjs <command_inlet_probe> <x11_close_request> <resource dir> <service base URL>
import assert from 'node:assert/strict';

import { realWindowTest } from './diagnostics.mjs';
import {
  click, closeRequest, geometry, grab, isColour, outerGeometry, runTool, screenshot, waitFor, waitForNoWindow,
  settledGeometry, waitForWindow, windowsTitled,
} from './desktop_tools.mjs';
import { loggedRequests, readSettings, withSignedInProgram } from './demo_session.mjs';

const [probe, closeTool, resourceDir, serviceBaseUrl] = process.argv.slice(2);
// The program would show a dashboard that is still hidden after 6 s by itself; put off for ten
// minutes, a dashboard that shows was shown by its page's report.
process.env.TARVIK_PROBE_MOMENTUM_REVEAL_MS = String(10 * 60 * 1000);

const WIDGET_BAR_COLOUR = '#20202e';
const SITE_SIDEBAR_COLOUR = '#ffffff';
const SITE_HEADER_COLOUR = '#00143c';

async function ctrlWheel(x, y, button) {
  await runTool('xdotool', ['mousemove', '--sync', String(x), String(y)]);
  await runTool('xdotool', ['keydown', 'ctrl', 'click', String(button), 'keyup', 'ctrl']);
}

// The share of points on a 10 px grid of a part of a window that are white: the widget site's
// sidebar is a white column at the page's left.
async function whiteShare(win, { top, height, width }) {
  const area = await grab({ x: win.x, y: win.y + top, width, height });
  let white = 0;
  let all = 0;
  for (let y = 0; y < area.height; y += 10) {
    for (let x = 0; x < area.width; x += 10, all += 1) if (isColour(area.at(x, y), SITE_SIDEBAR_COLOUR, 4)) white += 1;
  }
  return white / all;
}

// The first row (from the window's top) whose pixel at column `dx` has the colour.
async function firstRowOf(win, dx, colour) {
  const area = await grab(win);
  for (let y = 0; y < area.height; y += 1) if (isColour(area.at(dx, y), colour, 3)) return y;
  return -1;
}

realWindowTest('momentum dashboard and match-data window on the widget stand-in', { timeout: 900000 }, async () => {
  await withSignedInProgram({ probe, resourceDir, serviceBaseUrl }, async ({ demo, inlet, token, list }) => {
    const game = list.games.find((g) => g.live && g.pi_id != null && typeof g.g_id === 'string' && g.g_id.startsWith('/'));
    assert.ok(game, 'a game in play with a match id');
    const matchId = Number(game.pi_id);
    assert.equal(await inlet.call('main', 'open_game', {
      serverBaseUrl: serviceBaseUrl, token, gameUrl: game.g_id, gameId: game.id, ht: game.ht, at: game.at, piId: matchId,
    }), null);
    assert.equal(await inlet.call('main', 'get_game_pi_id', { gameId: game.id }), matchId);

    // The dashboard opens hidden and shows once its page reports the widget isolated.
    assert.equal(await inlet.call('main', 'open_momentum_dashboard', { matchId, gameId: game.id }), null);
    assert.deepEqual(await windowsTitled('Momentum'), [], 'created hidden');
    const momentumId = await waitForWindow('Momentum');
    const dashboard = await geometry(momentumId);
    assert.deepEqual([dashboard.width, dashboard.height], [800, 500]);
    const dashboardOuter = await outerGeometry(momentumId);
    assert.deepEqual([dashboardOuter.x, dashboardOuter.y], [500, 400]);
    await waitFor('the isolated widget (no white sidebar)',
      async () => (await whiteShare(dashboard, { top: 60, height: 400, width: 200 })) < 0.05);
    const widgetPage = loggedRequests(demo, '/sportradar/widgets-demo');
    assert.ok(widgetPage.length >= 1, 'the widget page was loaded');
    await screenshot('momentum-dashboard');

    // Ctrl+wheel away from the user zooms in one step; the program stores it for the slot.
    await ctrlWheel(dashboard.x + 400, dashboard.y + 250, 4);
    const zoomed = await waitFor('the stored zoom', () => readSettings()?.value.momentum_by_slot?.['0']?.zoom);
    assert.equal(zoomed, 1.2);
    await screenshot('momentum-dashboard-zoomed');

    // Closing stores the place and size (height less 45); reopening restores the same size.
    await closeRequest(closeTool, momentumId);
    await waitForNoWindow('Momentum');
    const saved = await waitFor('the saved dashboard', () => readSettings()?.value.momentum_by_slot?.['0']?.width && readSettings().value.momentum_by_slot['0']);
    assert.deepEqual(saved, { x: 500, y: 400, width: dashboardOuter.width, height: dashboardOuter.height - 45, zoom: 1.2 });
    // Reopened (three times: a size that grew would grow on each), the dashboard has its size again.
    for (let round = 1; round <= 3; round += 1) {
      assert.equal(await inlet.call('main', 'open_momentum_dashboard', { matchId, gameId: game.id }), null);
      const reopened = await waitForWindow('Momentum');
      await settledGeometry(`the reopened dashboard's size, round ${round}`, reopened, dashboard);
      await closeRequest(closeTool, reopened);
      await waitForNoWindow('Momentum');
    }

    // The match-data window shows its widget bar for the match.
    assert.equal(await inlet.call('main', 'open_general_statistics_window', { matchId }), null);
    const statsId = await waitForWindow('Match Data');
    const stats = await geometry(statsId);
    assert.equal(stats.width, 900);
    assert.equal(stats.height, 650);
    const barTop = await waitFor('the widget bar', async () => {
      const y = await firstRowOf(stats, 4, WIDGET_BAR_COLOUR);
      return y > 0 ? y : undefined;
    });
    await screenshot('match-data-widget-bar');

    // A click on "Match Stats" (first of four columns) shows that widget without the site's header
    // and sidebar.
    const before = loggedRequests(demo, '/sportradar/widgets-demo').length;
    await click(stats.x + 12 + 100, stats.y + barTop + 26);
    await waitFor('the widget page', () => loggedRequests(demo, '/sportradar/widgets-demo').length > before);
    // Behind the curtain the page shows nothing at all; once it is lifted, the widget's dark page
    // fills the window from the top, with no white sidebar.
    await waitFor('the widget without the site header and sidebar', async () =>
      isColour((await grab(stats)).at(450, barTop + 4), SITE_HEADER_COLOUR) &&
      (await whiteShare(stats, { top: barTop + 60, height: 400, width: 200 })) < 0.05);
    await screenshot('match-data-widget');

    // The menu entry builds the window afresh on the widget bar at the same place and size.
    await click(stats.x + 40, stats.y + Math.round(barTop / 2));
    await waitFor('the rebuilt widget bar', async () => {
      const ids = await windowsTitled('Match Data');
      if (ids.length !== 1 || ids[0] === statsId) return false;
      return (await firstRowOf(stats, 4, WIDGET_BAR_COLOUR)) === barTop;
    });
    await settledGeometry('the rebuilt window\'s size', (await windowsTitled('Match Data'))[0], stats);
    await screenshot('match-data-back-to-bar');
    // Twice more, and a close (which hides it) and reopen: the same place and size each time.
    for (let round = 1; round <= 2; round += 1) {
      const before = (await windowsTitled('Match Data'))[0];
      await click(stats.x + 40, stats.y + Math.round(barTop / 2));
      await waitFor(`the window rebuilt, round ${round}`, async () => {
        const ids = await windowsTitled('Match Data');
        return ids.length === 1 && ids[0] !== before;
      });
      await settledGeometry(`the rebuilt window's size, round ${round}`, (await windowsTitled('Match Data'))[0], stats);
    }
    await closeRequest(closeTool, await waitForWindow('Match Data'));
    await waitForNoWindow('Match Data');
    assert.equal(await inlet.call('main', 'open_general_statistics_window', { matchId }), null);
    await settledGeometry('the reopened window\'s size', await waitForWindow('Match Data'), stats);
  });
});
