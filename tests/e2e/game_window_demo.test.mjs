// Real-window test: signed in against the demo service, games opened with `open_game` from the main
// window show their scoreboard fixture page in frameless, always-on-top game windows placed by
// slot; closing one frees its slot and saves its place, so the next game takes that slot and opens
// where the closed one was, while the other game window stays as it was.
// The main page has no games panel yet, so the test calls the commands as the main window through
// the inlet of command_inlet_probe (the program with a command inlet on standard input).
// Runs on an Xvfb screen (tests/tools/with-display.sh) inside tests/tools/with-keyring.sh.
// Usage: node game_window_demo.test.mjs <command_inlet_probe> <x11_close_request> <resource dir> <service base URL>
import assert from 'node:assert/strict';
import net from 'node:net';

import { realWindowTest, writeFailureDiagnostics } from './diagnostics.mjs';
import {
  closeRequest, colourCount, geometry, moveWindow, property, screenshot, waitFor, waitForNoWindow, waitForWindow,
} from './desktop_tools.mjs';
import {
  CommandInlet, addWidestComment, control, loggedRequests, openEmailView, readSettings, settledCard, signInPageStarted,
  startDemoOnBuildAddress, startProgram, stopProgram, typeSignIn,
} from './demo_session.mjs';

const [probe, closeTool, resourceDir, serviceBaseUrl] = process.argv.slice(2);
const OVERLAY_CLASS = 'WM_CLASS(STRING) = "TarvikSkelmar.Overlay.v2", "TarvikSkelmar.Overlay.v2"';

const gameTitle = (game) => `Tarvik Skelmar - ${game.ht} vs ${game.at}`;
const GAME_PROXY_PORT = 8888;
const COMMENTARY_BRIDGE_PORT = 17889;

function listening(port) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1', () => { socket.destroy(); resolve(true); });
    socket.on('error', (error) => (error.code === 'ECONNREFUSED' ? resolve(false) : reject(error)));
  });
}

// The first line that the local listener on `port` answers to `request`.
function firstAnswerLine(port, request) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1', () => socket.write(request));
    let text = '';
    socket.setTimeout(30000, () => socket.destroy(new Error(`no answer on port ${port}`)));
    socket.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\r\n')) {
        socket.destroy();
        resolve(text.slice(0, text.indexOf('\r\n')));
      }
    });
    socket.on('error', reject);
  });
}

realWindowTest('game windows on the fixture page, their slots and saved places', { timeout: 900000 }, async () => {
  const demo = await startDemoOnBuildAddress(serviceBaseUrl);
  let running;
  try {
    running = startProgram(probe, resourceDir);
    const inlet = new CommandInlet(running.child);
    await openEmailView(await geometry(await waitForWindow('Login')), { ready: () => signInPageStarted(demo) });
    await typeSignIn('demo@tarvik.test', 'demo1234');
    await waitForWindow('Tarvik Skelmar');

    const session = await inlet.call('main', 'get_session');
    assert.equal(session.username, 'demo@tarvik.test');
    const token = session.session_id;
    const list = await inlet.call('main', 'fetch_games', { serverBaseUrl: serviceBaseUrl, token });
    // Games in play whose page is on the service; plain ASCII names keep the title search exact.
    const [first, second, third] = list.games.filter((g) =>
      g.live && typeof g.g_id === 'string' && g.g_id.startsWith('/') && /^[\x20-\x7e]+$/.test(g.ht + g.at));
    assert.ok(third, 'the demo games list has three games in play');

    // The first game's page carries a scoreboard in its cross-origin frame too, which delivers
    // through the commentary bridge.
    assert.equal(await listening(COMMENTARY_BRIDGE_PORT), false,
      `port ${COMMENTARY_BRIDGE_PORT} is taken by another program; the commentary bridge needs it free`);
    await control(demo, 'page', { game: first.id, xframe: 'scoreboard' });
    await addWidestComment(demo, first.id);

    const open = (game) => inlet.call('main', 'open_game', {
      serverBaseUrl: serviceBaseUrl, token, gameUrl: game.g_id, gameId: game.id, ht: game.ht, at: game.at, piId: game.pi_id,
    });

    // The first game takes slot 0: a frameless overlay window on its scoreboard page.
    assert.equal(await open(first), null);
    const firstId = await waitForWindow(gameTitle(first));
    assert.equal(await property(firstId, 'WM_CLASS'), OVERLAY_CLASS);
    assert.match(await property(firstId, '_MOTIF_WM_HINTS'), /= 0x2, 0x0,/, 'no window decorations');
    assert.match(await property(firstId, '_NET_WM_STATE'), /_NET_WM_STATE_ABOVE/, 'always on top');
    // The window opens at its slot's place; its size is then the card's own (the game-window scripts
    // fit the window to the card), so only the place is fixed here.
    const place = async (id) => { const g = await geometry(id); return { x: g.x, y: g.y }; };
    assert.deepEqual(await place(firstId), { x: 500, y: 500 });

    const proxyInfo = loggedRequests(demo, '/api/user/proxy-info');
    assert.equal(proxyInfo.length, 1, 'the proxy assignment is asked once');
    assert.equal(proxyInfo[0].headers.authorization, `Bearer ${token}`);

    // The page is the game's fixture page, asked with the program's desktop identity, and it is
    // live in the window: its own script obeys the service's reload on its next update.
    const pageRequests = () => loggedRequests(demo, first.g_id);
    await waitFor('the scoreboard page request', () => pageRequests().length >= 1);
    const signInAgent = loggedRequests(demo, '/api/login')[0].headers['user-agent'];
    assert.equal(pageRequests()[0].headers['user-agent'], signInAgent);
    const before = pageRequests().length;
    await control(demo, 'match', { game: first.id, action: 'op', op: 'reload' });
    await waitFor('the page to reload itself', () => pageRequests().length > before);
    await waitFor('the game window to paint its page', async () => (await colourCount(await geometry(firstId))) >= 3);
    await screenshot('game-window');

    // The scraper delivers the page's scoreboard: the top frame by command, with the statistics rows.
    // The cross-origin frame's smaller scoreboard (the five newest rows, no statistics) delivers too,
    // through its own handler, but never replaces the top frame's fuller delivery.
    const top = await waitFor('commentary from the top frame', async () => {
      const latest = await inlet.call('main', 'get_latest_commentary', { gameId: first.id });
      return latest && latest.gameId === first.id && latest.commentaries.length > 5 && latest.stats.length > 0 && latest;
    }, { timeoutMs: 120000 });
    assert.deepEqual(top.teams, [first.ht, first.at]);
    assert.match(top.score, /^\d+ ?- ?\d+$/);
    assert.notEqual(top.clock, '');
    assert.ok(top.commentaries.every((row) => typeof row.comment === 'string' && row.comment.length > 0));
    // Across three later deliveries of the top frame (its clock moves on), with the frame's own
    // deliveries in between, every reading is still the top frame's.
    const clocks = new Set([top.clock]);
    await waitFor('three later deliveries of the top frame', async () => {
      const latest = await inlet.call('main', 'get_latest_commentary', { gameId: first.id });
      assert.ok(latest.stats.length > 0 && latest.commentaries.length > 5, 'the kept delivery stays the top frame\'s');
      clocks.add(latest.clock);
      return clocks.size > 3;
    }, { timeoutMs: 120000 });
    assert.ok(running.stderr().includes('[commentary] Bridge listening on http://127.0.0.1:17889'));
    assert.equal(await firstAnswerLine(COMMENTARY_BRIDGE_PORT,
      `POST /commentary/${first.id}/0 HTTP/1.1\r\nHost: 127.0.0.1:${COMMENTARY_BRIDGE_PORT}\r\nContent-Length: 2\r\n\r\n{}`),
    'HTTP/1.1 403 Forbidden', 'a delivery without the game\'s token is refused');
    assert.doesNotMatch(running.stderr(), /commentary\/-?\d+\/[0-9a-f]{16}/, 'no delivery token in the diagnostics');
    await screenshot('game-window-delivering');

    // The second game takes slot 1, one step down and right.
    assert.equal(await open(second), null);
    const secondId = await waitForWindow(gameTitle(second));
    assert.deepEqual(await place(secondId), { x: 530, y: 530 });
    assert.ok(running.stderr().includes('[commentary] Bridge already on 127.0.0.1:17889'), 'a later start finds the bridge');

    // The user moves the first window and closes it: slot 0 is free again and remembers the place
    // and the size, which is the card's once it has widened the window.
    await settledCard(firstId);
    await moveWindow(firstId, 240, 160);
    await waitFor('the first game window at its new place', async () => {
      const g = await geometry(firstId);
      return g.x === 240 && g.y === 160;
    });
    const closedSize = await geometry(firstId);
    await closeRequest(closeTool, firstId);
    await waitForNoWindow(gameTitle(first));
    const saved = await waitFor('the saved place of slot 0', () => readSettings()?.value.browser_coords?.['0'] && readSettings().value);
    assert.deepEqual(saved.browser_coords['0'].split(',').map(Number), [240, 160]);
    assert.equal(saved.browser_widths['0'], closedSize.width);
    assert.equal(saved.browser_heights['0'], closedSize.height);

    // The service now assigns an upstream proxy: the program starts its own game proxy, which turns
    // away a client without the program's per-run credential, and the third game's window opens in
    // the proxied web context, where loopback pages such as the fixture still load directly.
    assert.equal(await listening(GAME_PROXY_PORT), false,
      `port ${GAME_PROXY_PORT} is taken by another program; the game proxy needs it free`);
    await control(demo, 'proxy', { enabled: true, host: '127.0.0.1', port: 9, username: 'upstream-user', password: 'upstream-secret' });

    // The third game takes the freed slot 0 and opens at its saved place; the second is untouched.
    assert.equal(await open(third), null);
    const thirdId = await waitForWindow(gameTitle(third));
    assert.deepEqual(await place(thirdId), { x: 240, y: 160 });
    assert.deepEqual(await place(secondId), { x: 530, y: 530 });
    assert.equal(await firstAnswerLine(GAME_PROXY_PORT, 'CONNECT example.com:443 HTTP/1.1\r\nHost: example.com:443\r\n\r\n'),
      'HTTP/1.1 407 Proxy Authentication Required');
    await waitFor('the third game\'s page request', () => loggedRequests(demo, third.g_id).length >= 1);
    for (const secret of ['upstream-user', 'upstream-secret']) {
      assert.ok(!running.stderr().includes(secret), 'no proxy credential in the diagnostics');
    }
    await waitFor('the reopened slot to paint its page', async () => (await colourCount(await geometry(thirdId))) >= 3);
    await screenshot('game-windows-after-reopen');

    await closeRequest(closeTool, await waitForWindow('Tarvik Skelmar'));
    assert.equal(await running.exited, 0, 'exit code after closing the main window');
  } catch (error) {
    if (running) await writeFailureDiagnostics(error);
    throw error;
  } finally {
    await stopProgram(running);
    await demo.close();
  }
});
