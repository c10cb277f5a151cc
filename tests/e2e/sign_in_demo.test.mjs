// Real-window test: the program against the demo service, signed in by typing on the sign-in page.
// A wrong password shows the service's error and keeps the sign-in window, saving nothing; the
// right one opens the main window, closes the sign-in window, saves the user name with no password
// in the settings file and the password in the keyring; the next start signs in with the saved
// credentials alone. The account is a fresh one, whose configuration home does not exist yet.
// Runs on an Xvfb screen (tests/tools/with-display.sh) inside tests/tools/with-keyring.sh.
// Usage: node sign_in_demo.test.mjs <program> <x11_close_request> <resource dir> <service base URL>
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';

import { click, colourCount, geometry, grab, isColour, key, property, retype, screenshot, waitFor, waitForNoWindow, waitForWindow, windowsTitled } from './desktop_tools.mjs';
import {
  bothFieldsFilled, errorPixelsOnStatusLine, keyringPassword, loggedRequests, openEmailView, readSettings, startDemoOnBuildAddress,
  startProgram, stopProgram, typeSignIn,
} from './demo_session.mjs';

const [program, closeTool, resourceDir, serviceBaseUrl] = process.argv.slice(2);
const MAIN_CLASS = 'WM_CLASS(STRING) = "TarvikSkelmar.Main.v2", "TarvikSkelmar.Main.v2"';

// User name and password of each sign-in request the demo service received.
function loginAttempts(demo) {
  return loggedRequests(demo, '/api/login').map((r) => {
    const { username, password } = JSON.parse(r.body);
    return { username, password };
  });
}

// Closes the main window as a window manager's close button does; the program ends with code 0.
async function closeMainWindow(running) {
  const main = await waitForWindow('Tarvik Skelmar');
  await promisify(execFile)(closeTool, [main]);
  assert.equal(await running.exited, 0, 'exit code after closing the main window');
}

test('sign-in by e-mail against the demo service, then again from the saved sign-in', { timeout: 300000 }, async () => {
  // A fresh account: its configuration home does not exist until the program saves something.
  process.env.XDG_CONFIG_HOME = path.join(process.env.HOME, 'fresh-account', 'config');
  assert.ok(!existsSync(process.env.XDG_CONFIG_HOME));
  const demo = await startDemoOnBuildAddress(serviceBaseUrl);
  let running;
  try {
    running = startProgram(program, resourceDir);
    const loginId = await waitForWindow('Login');
    const win = await geometry(loginId);
    assert.equal(await property(loginId, 'WM_CLASS'), MAIN_CLASS);
    await openEmailView(win);
    await screenshot('sign-in-email-view');

    // A wrong password: the service refuses, the page shows its message in the error colour.
    await typeSignIn('demo@tarvik.test', 'not-the-password');
    await waitFor('the refused sign-in at the service', () => loginAttempts(demo).length === 1);
    assert.deepEqual(loginAttempts(demo)[0], { username: 'demo@tarvik.test', password: 'not-the-password' });
    await waitFor('the error on the status line', async () => (await errorPixelsOnStatusLine(win)) > 20);
    await screenshot('sign-in-wrong-password');
    assert.deepEqual(await windowsTitled('Login'), [loginId], 'the sign-in window stays');
    assert.deepEqual(await windowsTitled('Tarvik Skelmar'), [], 'no main window after a refused sign-in');
    assert.equal(readSettings()?.value.saved_username ?? null, null, 'nothing saved after a refused sign-in');
    assert.equal(await keyringPassword(), null, 'no password in the keyring after a refused sign-in');

    // The right password, typed over the wrong one in the password field, which keeps the focus.
    await retype('demo1234');
    await key('Return');
    const mainId = await waitForWindow('Tarvik Skelmar');
    await waitForNoWindow('Login');
    assert.equal(await property(mainId, 'WM_CLASS'), MAIN_CLASS);
    const main = await geometry(mainId);
    assert.deepEqual([main.width, main.height], [1200, 800], 'main window size without a saved one');
    await waitFor('the main window to paint its page', async () => (await colourCount(main)) >= 3);
    await screenshot('main-window');

    // The settings tab: its drop-down lists are drawn dark like the page, with readable text.
    await click(main.x + 421, main.y + 26);
    await new Promise((resolve) => setTimeout(resolve, 1500));
    await screenshot('main-settings');
    const selectBox = await grab({ x: main.x + 330, y: main.y + 134, width: 4, height: 4 });
    assert.ok(isColour(selectBox.at(1, 1), '#12121a', 16), `the drop-down list's box is dark: ${selectBox.at(1, 1)}`);
    await click(main.x + 276, main.y + 146);
    await new Promise((resolve) => setTimeout(resolve, 1500));
    await screenshot('main-settings-open-list');
    await key('Escape');

    // The main window's zoom keys zoom the panel, and the zoom is kept.
    await key('ctrl+plus');
    await waitFor('the zoom from Ctrl and plus to be kept', () => Math.abs((readSettings()?.value.main_zoom ?? 0) - 1.1) < 1e-9);
    await new Promise((resolve) => setTimeout(resolve, 1500));
    await screenshot('main-zoomed');
    await key('ctrl+0');
    await waitFor('the zoom from Ctrl and 0 to be kept', () => readSettings()?.value.main_zoom === 1);

    const saved = readSettings();
    assert.ok(saved, 'a settings file after signing in');
    assert.equal(saved.value.saved_username, 'demo@tarvik.test');
    assert.match(saved.text, /"saved_password": null/);
    assert.ok(!saved.text.includes('demo1234'), 'the password is nowhere in the settings file');
    assert.deepEqual(saved.value.login_window, { x: win.x, y: win.y, width: win.width, height: win.height },
      'the sign-in window position saved when it closed');
    // The keyring is written by a worker after the settings file (it may wait for the user first).
    await waitFor('the password in the keyring', async () => (await keyringPassword()) === 'demo1234');
    await closeMainWindow(running);

    // Next start: the page is filled from the settings file and the keyring, so Enter signs in.
    running = startProgram(program, resourceDir);
    const again = await geometry(await waitForWindow('Login'));
    assert.deepEqual([again.x, again.y], [win.x, win.y], 'the sign-in window returns to its saved position');
    await openEmailView(again);
    await waitFor('the saved sign-in in both fields', () => bothFieldsFilled(again));
    await screenshot('sign-in-prefilled');
    await key('Return');
    await waitForWindow('Tarvik Skelmar');
    await waitForNoWindow('Login');
    assert.deepEqual(loginAttempts(demo).slice(1), [
      { username: 'demo@tarvik.test', password: 'demo1234' },
      { username: 'demo@tarvik.test', password: 'demo1234' },
    ]);
    await closeMainWindow(running);
  } catch (error) {
    if (running) process.stderr.write(`[e2e] program diagnostics:\n${running.stderr()}\n`);
    throw error;
  } finally {
    stopProgram(running);
    await demo.close();
  }
});
