// Real-window test: the program against the demo service, signed in by typing on the sign-in page.
// A wrong password shows the service's error and keeps the sign-in window, saving nothing; the
// right one opens the main window, closes the sign-in window, saves the user name with no password
// in the settings file and the password in the keyring; the next start signs in with the saved
// credentials alone. The account is a fresh one, whose configuration home does not exist yet.
// The sign-in window, which the user cannot resize, takes the height the account-creation view
// fits it to and its own size again on the way back.
// Runs on an Xvfb screen (tests/tools/with-display.sh) inside tests/tools/with-keyring.sh.
// Usage: node sign_in_demo.test.mjs <program> <x11_close_request> <resource dir> <service base URL>
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';

import { realWindowTest, writeFailureDiagnostics } from './diagnostics.mjs';
import {
  click, closeRequest, colourCount, fittedGeometry, geometry, grab, isColour, key, property, retype, screenshot, waitFor,
  movePointer, waitForKeyboardFocus, waitForNoWindow, waitForStillScreen, waitForWindow, windowsTitled,
} from './desktop_tools.mjs';
import {
  bothFieldsFilled, errorPixelsOnStatusLine, keyringPassword, loggedRequests, openEmailView, readSettings, signInPageStarted,
  startDemoOnBuildAddress, startProgram, stopProgram, typeSignIn, updateChecks, withProgram,
} from './demo_session.mjs';

const [program, closeTool, resourceDir, serviceBaseUrl] = process.argv.slice(2);
const MAIN_CLASS = 'WM_CLASS(STRING) = "TarvikSkelmar.Main.v2", "TarvikSkelmar.Main.v2"';
// The first view's "Create account" link and the account-creation view's "Sign in" link, in the
// sign-in window (English).
const REGISTER_LINK = { x: 312, y: 389 };
const SIGN_IN_LINK = { x: 340, y: 425 };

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
  await closeRequest(closeTool, main);
  assert.equal(await running.exited, 0, 'exit code after closing the main window');
}

realWindowTest('sign-in by e-mail against the demo service, then again from the saved sign-in', { timeout: 900000 }, async () => {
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
    await openEmailView(win, { ready: () => signInPageStarted(demo) });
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
    const boxColour = async () => (await grab({ x: main.x + 330, y: main.y + 134, width: 4, height: 4 })).at(1, 1);
    await waitFor('the settings tab with its drop-down list\'s box', async () => isColour(await boxColour(), '#12121a', 16))
      .catch(async (error) => { throw new Error(`${error.message}: the drop-down list's box is ${await boxColour()}, not dark`); });
    await waitForStillScreen('the settings tab drawn', main);
    await screenshot('main-settings');
    await click(main.x + 276, main.y + 146);
    await waitForStillScreen('the open list drawn', main);
    await screenshot('main-settings-open-list');
    await key('Escape');

    // The main window's zoom keys zoom the panel, and the zoom is kept.
    await key('ctrl+plus');
    await waitFor('the zoom from Ctrl and plus to be kept', () => Math.abs((readSettings()?.value.main_zoom ?? 0) - 1.1) < 1e-9);
    await waitForStillScreen('the zoomed panel drawn', main);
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
    const checks = updateChecks(demo);
    running = startProgram(program, resourceDir);
    const again = await geometry(await waitForWindow('Login'));
    assert.deepEqual([again.x, again.y], [win.x, win.y], 'the sign-in window returns to its saved position');
    await openEmailView(again, { ready: () => signInPageStarted(demo, checks) });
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
    if (running) await writeFailureDiagnostics(error);
    throw error;
  } finally {
    await stopProgram(running);
    await demo.close();
  }
});

// Without a window manager nobody but the program gives a window the keyboard focus: the sign-in
// window must take it when it shows, and the main window when it opens, so that keys reach them
// wherever the pointer rests.
realWindowTest('the sign-in and main windows take the keyboard focus on a screen without a window manager', { timeout: 600000 }, async () => {
  process.env.XDG_CONFIG_HOME = path.join(process.env.HOME, 'keyboard-focus', 'config');
  const corner = { x: 1919, y: 1079 };  // away from every window the program opens
  await movePointer(corner.x, corner.y);
  await withProgram({ probe: program, resourceDir, serviceBaseUrl }, async ({ demo, running }) => {
    const loginId = await waitForWindow('Login');
    const win = await geometry(loginId);
    assert.ok(corner.x >= win.x + win.width || corner.y >= win.y + win.height, 'the pointer rests outside the sign-in window');
    await waitForKeyboardFocus(loginId, 'the keyboard focus in the sign-in window, the pointer outside it');
    await openEmailView(win, { ready: () => signInPageStarted(demo) });
    // The click left the pointer over the window: typed with the pointer away from it, the keys must
    // still reach the focused field.
    await movePointer(corner.x, corner.y);
    await typeSignIn('demo@tarvik.test', 'demo1234');
    const mainId = await waitForWindow('Tarvik Skelmar');
    await waitForKeyboardFocus(mainId, 'the keyboard focus in the main window');
    await closeMainWindow(running);
  });
});

realWindowTest('the fixed-size sign-in window shrinks to the account-creation view and grows back', { timeout: 600000 }, async () => {
  process.env.XDG_CONFIG_HOME = path.join(process.env.HOME, 'register-view', 'config');
  await withProgram({ probe: program, resourceDir, serviceBaseUrl }, async ({ demo }) => {
    const loginId = await waitForWindow('Login');
    const win = await geometry(loginId);
    assert.deepEqual([win.width, win.height], [524, 600]);
    await waitFor('the sign-in page to paint', async () => (await colourCount(win)) >= 3);
    // The page fits the window to the bottom of the view's footer, well above the first view's height.
    await waitFor('the sign-in page\'s script to start', () => signInPageStarted(demo));
    await click(win.x + REGISTER_LINK.x, win.y + REGISTER_LINK.y);
    await waitFor('the account-creation view', async () => (await geometry(loginId)).height < 600);
    // the page fits the window to the view once its layout is done: the height then stays
    const fitted = await fittedGeometry('the fitted height of the account-creation view', loginId, ({ height }) => height < 600);
    await screenshot('sign-in-register-view');
    assert.deepEqual([fitted.x, fitted.y, fitted.width], [win.x, win.y, 524]);
    assert.ok(fitted.height > 450 && fitted.height < 590, `fitted height ${fitted.height}`);
    // The user still cannot resize it: its smallest and largest sizes are the size it has.
    const hints = await property(loginId, 'WM_NORMAL_HINTS');
    assert.match(hints, new RegExp(`minimum size: 524 by ${fitted.height}\\b`));
    assert.match(hints, new RegExp(`maximum size: 524 by ${fitted.height}\\b`));
    // Its "Sign in" link leads to the e-mail view, which has the window's first size.
    await click(win.x + SIGN_IN_LINK.x, win.y + SIGN_IN_LINK.y);
    await waitFor('the e-mail view\'s size', async () => (await geometry(loginId)).height === 600);
    assert.match(await property(loginId, 'WM_NORMAL_HINTS'), /maximum size: 524 by 600\b/);
  });
});
