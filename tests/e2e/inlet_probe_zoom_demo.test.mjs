// Real-window test: the test program with the command inlet is the program. Signed in through it,
// the main window's zoom keys zoom the panel and the program keeps that zoom, so a Ctrl+wheel step
// after them zooms in from the keys' zoom, as in the program itself.
// Runs on an Xvfb screen (tests/tools/with-display.sh) inside tests/tools/with-keyring.sh.
// Usage: node inlet_probe_zoom_demo.test.mjs <command_inlet_probe> <x11_close_request> <resource dir> <service base URL>
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

import { geometry, key, waitFor, waitForWindow } from './desktop_tools.mjs';
import { loggedRequests, readSettings, withSignedInProgram } from './demo_session.mjs';

const [probe, closeTool, resourceDir, serviceBaseUrl] = process.argv.slice(2);
const run = promisify(execFile);
const mainZoom = () => readSettings()?.value.main_zoom;

test('through the inlet probe, Ctrl+wheel after the zoom keys zooms in from their zoom', { timeout: 600000 }, async () => {
  await withSignedInProgram({ probe, resourceDir, serviceBaseUrl }, async ({ demo, running }) => {
    // The panel asks for the games only after it has read its settings and listens to the keys'
    // zoom: keys and wheel before that would meet a page that has not yet started.
    const gamesRequests = () => loggedRequests(demo, '/api/all-games').length;
    const signInRequests = gamesRequests();
    await waitFor('the panel\'s own first request for the games', () => gamesRequests() > signInRequests);
    const main = await geometry(await waitForWindow('Tarvik Skelmar'));
    // Keys and the wheel go to the window under the pointer, with or without a window manager.
    await run('xdotool', ['mousemove', '--sync', String(main.x + main.width / 2), String(main.y + main.height / 2)]);
    await key('ctrl+plus');
    await key('ctrl+plus');
    await waitFor('the zoom of two Ctrl and plus steps kept', () => Math.abs((mainZoom() ?? 0) - 1.25) < 1e-9);

    await run('xdotool', ['keydown', 'ctrl', 'click', '4', 'keyup', 'ctrl']);
    // One wheel step up zooms in from the keys' zoom, never back down towards the page's own last value.
    await waitFor('a zoom other than the keys\' kept', () => Math.abs((mainZoom() ?? 1.25) - 1.25) > 1e-9);
    assert.ok(mainZoom() > 1.25, `zoom after the wheel step ${mainZoom()}`);

    await run(closeTool, [await waitForWindow('Tarvik Skelmar')]);
    assert.equal(await running.exited, 0, 'exit code after closing the main window');
  });
});
