// The sign-in page's start-up update in Chromium with a stand-in bridge and a fake clock: the
// overlay over an inert form, the install and its watchdog, the 24-hour same-version rule with its
// attempt record, and every way back to a normal sign-in.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, waitUntil } from './harness.mjs';

const KEY = 'tarvik_startup_update_attempt';
const HOUR = 3600 * 1000;
const START = new Date('2025-03-01T12:00:00Z');
const TEXTS = {
  title: { en: 'Updating', pt: 'A atualizar', es: 'Actualizando' },
  to: { en: 'Updating to version 2.2.17...', pt: 'A atualizar para a versão 2.2.17...', es: 'Actualizando a la versión 2.2.17...' },
  hint: {
    en: 'The app restarts by itself when the update is installed.',
    pt: 'A app reinicia sozinha quando a atualização estiver instalada.',
    es: 'La app se reinicia sola cuando la actualización esté instalada.',
  },
  failed: { en: 'Could not update right now. You can log in as usual.' },
  checkFailed: { en: 'Could not check for updates. You can log in as usual.' },
};
const OFFER = { value: { version: '2.2.17', current_version: '2.2.16', notes: null } };

let env;
before(async () => { env = await startEnvironment(); });
after(async () => { await env.close(); });

function deferred() {
  let resolve;
  const promise = new Promise((done) => { resolve = done; });
  return { promise, resolve };
}

function answers(overrides = {}) {
  return {
    get_app_cache: { value: { language: null } },
    get_saved_login: { value: { username: 'ana', password: 'password1' } },
    get_app_version: { value: '2.2.16' },
    update_check: OFFER,
    update_install: () => new Promise(() => {}),  // a successful install never answers
    update_cancel: { value: 'cancelled' },
    login: { value: { status: 'success', session_id: 'S-1', expires_in: 0 } },
    set_app_cache: { value: null },
    ...overrides,
  };
}

const overlayShown = (page) => page.evaluate(() => getComputedStyle(document.getElementById('startupUpdateOverlay')).display === 'flex');
const formInert = (page) => page.evaluate(() => document.getElementById('app').hasAttribute('inert'));
const record = (page) => page.evaluate((k) => JSON.parse(localStorage.getItem(k)), KEY);
const statusText = (page) => page.textContent('#loginStatus');
// Runs the page's due timers, then lets one turn of its event loop pass (a message, which the fake
// clock does not hold back).
const settleTasks = async (page) => {
  await page.clock.runFor(0);
  await page.evaluate(() => new Promise((done) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => done();
    channel.port2.postMessage(null);
  }));
};

// Opens the page with its clock standing at START (it moves only when a test runs it); `stored` is
// put in local storage before the page's own load.
async function open(overrides = {}, stored) {
  // With a record to store, the first load's check never answers: its start-up flow would otherwise
  // write its own record over the stored one whenever it ends after the test's write.
  const first = stored === undefined ? overrides : { ...overrides, update_check: () => new Promise(() => {}) };
  const app = await env.open({ answers: answers(first), clock: 'paused', clockTime: START });
  if (stored !== undefined) {
    await app.page.evaluate(([k, v]) => localStorage.setItem(k, JSON.stringify(v)), [KEY, stored]);
    await app.restart({ answers: answers(overrides) });
  }
  await app.bridge.waitForCalls('update_check');
  return app;
}

async function waitForOverlay(app) {
  await app.bridge.waitForCalls('update_install');
  await waitUntil(() => overlayShown(app.page), 'the update overlay');
}

test('an offered update installs behind an overlay that keeps every sign-in action away', async () => {
  const install = deferred();
  const app = await open({ update_install: () => install.promise });
  const { page } = app;
  try {
    await waitForOverlay(app);
    assert.deepEqual(app.bridge.callsOf('update_check'), [{ timeoutSecs: 8 }]);
    assert.deepEqual(app.bridge.callsOf('update_install'), [{ downloadTimeoutSecs: 120 }]);
    assert.equal(await page.textContent('#startupUpdateTitle'), TEXTS.title.en);
    assert.equal(await page.textContent('#startupUpdateMessage'), TEXTS.to.en);
    assert.equal(await page.textContent('#startupUpdateHint'), TEXTS.hint.en);
    const written = await record(page);
    assert.equal(written.version, '2.2.17');
    assert.equal(written.at, START.getTime(), 'written now');
    assert.equal(await formInert(page), true);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'startupUpdateOverlay');
    await app.screenshot('signin-startup-update');

    // Enter in the password field and the sign-in buttons do nothing.
    await page.evaluate(() => { document.getElementById('emailToggleBtn').click(); });
    await page.evaluate(() => document.getElementById('password').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    await page.evaluate(() => { for (const id of ['loginBtn', 'oauthBtn', 'pelvinorBtn', 'registerBtn']) document.getElementById(id).click(); });
    await page.mouse.click(262, 400);
    await settleTasks(page);
    for (const selector of ['#loginStatus', '#registerStatus']) assert.equal(await page.textContent(selector), '', selector);
    for (const name of ['login', 'get_machine_id', 'open_main_window']) assert.deepEqual(app.bridge.callsOf(name), [], name);

    // The install fails: the form comes back with the failure note.
    install.resolve({ error: 'The update\'s signature does not match the download.' });
    await waitUntil(async () => !(await overlayShown(page)), 'the overlay to go');
    assert.equal(await formInert(page), false);
    assert.equal(await statusText(page), TEXTS.failed.en);
    assert.equal(await page.getAttribute('#loginStatus', 'class'), 'error');
    assert.deepEqual(await record(page), written, 'the record stays');
  } finally {
    await app.close();
  }
});

test('the same version is forced at most once a day; another version at once', async () => {
  const cases = [
    { name: 'same version 10 h ago', stored: { version: '2.2.17', at: START.getTime() - 10 * HOUR }, forced: false },
    { name: 'same version 25 h ago', stored: { version: '2.2.17', at: START.getTime() - 25 * HOUR }, forced: true },
    { name: 'an older version 1 h ago', stored: { version: '2.2.15', at: START.getTime() - HOUR }, forced: true },
    { name: 'unreadable record', stored: 'not an object', forced: true },
  ];
  for (const c of cases) {
    const app = await open({}, c.stored);
    try {
      await app.bridge.waitForAnswers('update_check');
      await settleTasks(app.page);
      if (c.forced) {
        await waitForOverlay(app);
        assert.equal((await record(app.page)).at, START.getTime(), `${c.name}: the record is renewed`);
      } else {
        assert.equal(await overlayShown(app.page), false, c.name);
        assert.deepEqual(app.bridge.callsOf('update_install'), [], c.name);
        assert.deepEqual(await record(app.page), c.stored, c.name);
      }
    } finally {
      await app.close();
    }
  }
});

test('a record of the running version is dropped even when the check then fails', async () => {
  const app = await open({ get_app_version: { value: '2.2.17' }, update_check: { error: 'offline' } },
    { version: '2.2.17', at: START.getTime() - HOUR });
  try {
    await app.bridge.waitForAnswers('update_check');
    await waitUntil(async () => (await statusText(app.page)) === TEXTS.checkFailed.en, 'the check-failed note');
    assert.equal(await app.page.getAttribute('#loginStatus', 'class'), '');
    assert.equal(await record(app.page), null);
    assert.deepEqual(app.bridge.callsOf('update_install'), []);
  } finally {
    await app.close();
  }
});

test('the watchdog cancels a download that runs too long; after "too_late" the page waits for the install', async () => {
  const cases = [
    { cancel: { value: 'cancelled' }, waits: false },
    { cancel: { error: 'Command update_cancel not found' }, waits: false },
    { cancel: { value: 'too_late' }, waits: true },
  ];
  for (const c of cases) {
    const install = deferred();
    const app = await open({ update_install: () => install.promise, update_cancel: c.cancel });
    const { page } = app;
    try {
      await waitForOverlay(app);
      await page.clock.runFor(149000);
      await settleTasks(page);
      assert.deepEqual(app.bridge.callsOf('update_cancel'), [], 'not before 150 s');
      await page.clock.runFor(1000);
      await app.bridge.waitForAnswers('update_cancel');
      if (c.waits) {
        await settleTasks(page);
        assert.equal(await overlayShown(page), true, 'too_late: the overlay stays');
        install.resolve({ error: 'The new version could not be started.' });
      } else {
        await waitUntil(async () => !(await overlayShown(page)), 'the overlay to go at once');
        assert.equal(await statusText(page), TEXTS.failed.en);
        install.resolve({ error: 'cancelled' });  // the later rejection changes nothing
      }
      await app.bridge.waitForAnswers('update_install');
      await settleTasks(page);
      assert.equal(await overlayShown(page), false);
      assert.equal(await formInert(page), false);
      assert.equal(await statusText(page), TEXTS.failed.en);
      assert.equal(app.bridge.callsOf('update_cancel').length, 1);
    } finally {
      await app.close();
    }
  }
});

test('a sign-in started during the check, or storage that keeps nothing, means no forced update', async () => {
  const check = deferred();
  let app = await open({ update_check: () => check.promise });
  try {
    await app.page.click('#emailToggleBtn');
    await app.page.click('#loginBtn');
    check.resolve(OFFER);
    await app.bridge.waitForAnswers('update_check');
    await settleTasks(app.page);
    assert.equal(await overlayShown(app.page), false);
    assert.deepEqual(app.bridge.callsOf('update_install'), []);
  } finally {
    await app.close();
  }

  const failing = deferred();
  app = await open({ update_check: () => failing.promise });
  try {
    await app.page.click('#emailToggleBtn');
    await app.page.fill('#username', '');
    await app.page.click('#loginBtn');
    const shown = await statusText(app.page);
    failing.resolve({ error: 'offline' });
    await app.bridge.waitForAnswers('update_check');
    await settleTasks(app.page);
    assert.equal(await statusText(app.page), shown, 'no check-failed note once a sign-in started');
  } finally {
    await app.close();
  }

  const held = deferred();
  app = await open({ update_check: () => held.promise });
  try {
    await app.page.evaluate(() => { Storage.prototype.setItem = () => { throw new Error('quota'); }; });
    held.resolve(OFFER);
    await app.bridge.waitForAnswers('update_check');
    await settleTasks(app.page);
    assert.equal(await overlayShown(app.page), false);
    assert.deepEqual(app.bridge.callsOf('update_install'), []);
  } finally {
    await app.close();
  }
});

test('the overlay keeps the language of the start, and the flow runs once per page load', async () => {
  const check = deferred();
  const app = await open({ get_app_cache: { value: { language: 'pt' } }, update_check: () => check.promise });
  const { page } = app;
  try {
    await page.click('.lang-btn[data-lang="es"] >> nth=0');
    check.resolve(OFFER);
    await waitForOverlay(app);
    assert.equal(await page.textContent('#startupUpdateTitle'), TEXTS.title.pt);
    assert.equal(await page.textContent('#startupUpdateMessage'), TEXTS.to.pt);
    assert.equal(await page.textContent('#startupUpdateHint'), TEXTS.hint.pt);
    await settleTasks(page);
    assert.equal(app.bridge.callsOf('update_check').length, 1);
    assert.equal(app.bridge.callsOf('update_install').length, 1);
  } finally {
    await app.close();
  }
});
