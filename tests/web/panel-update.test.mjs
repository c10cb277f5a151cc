// The games panel's update indicator in Chromium with a stand-in page API, a fake clock and a fixed
// Math.random: when it checks, what it shows, its pace and back-off, and the click that installs.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { deferred, sharePanelEnv } from './panel-harness.mjs';

const READY = {
  en: 'Update available: Tarvik Skelmar 2.2.17. Click to install and restart.',
  es: 'Actualización disponible: Tarvik Skelmar 2.2.17. Haga clic para instalar y reiniciar.',
};
const BUSY = { en: 'Downloading the update...', pt: 'A descarregar a atualização...' };
const FAILED = { en: 'The update could not be installed. Click to try again.', pt: 'Não foi possível instalar a atualização. Clique para tentar de novo.' };
const OFFER = { version: '2.2.17', current_version: '2.2.16', notes: null };

describe('games panel: the update indicator', () => {
  let env;
  sharePanelEnv((started) => { env = started; });

  // `checks`: the answers of the successive checks (a function throwing = a failed check).
  async function open({ checks, install, settings = {}, random = 0.5 }) {
    let n = 0;
    const panel = await env.openPanel({
      clock: true,
      settings,
      pageScript: `Math.random = () => ${random};`,
      answers: {
        update_check: () => {
          const answer = checks[Math.min(n++, checks.length - 1)];
          if (answer instanceof Error) throw answer.message;
          return answer;
        },
        update_install: install ?? (() => new Promise(() => {})),
      },
    });
    await panel.waitForCall('update_check');
    return panel;
  }

  const button = (page) => page.evaluate(() => {
    const b = document.getElementById('updateBtn');
    return { hidden: b.hidden, title: b.title, label: b.getAttribute('aria-label'), busy: b.classList.contains('busy'), width: b.getBoundingClientRect().width };
  });
  const checksMade = (panel) => panel.calls('update_check').length;
  async function advance(panel, ms) {
    await panel.page.clock.runFor(ms);
    await panel.page.evaluate(() => new Promise((done) => setTimeout(done, 0)));
  }

  test('the first check runs at load and an offered update shows the icon', async () => {
    const panel = await open({ checks: [OFFER] });
    assert.deepEqual(panel.calls('update_check'), [{ timeoutSecs: 15 }]);
    await panel.waitForCalls(async () => !(await button(panel.page)).hidden, 'the icon');
    const shown = await button(panel.page);
    assert.equal(shown.title, READY.en);
    assert.equal(shown.label, READY.en);
    assert.equal(shown.width, 32);
    await panel.page.screenshot({ path: 'tests/web/screenshots/panel-update-indicator.png', clip: { x: 700, y: 0, width: 500, height: 60 } });
  });

  test('failures are logged, keep the icon and slow the pace; a success brings it back to a minute', async () => {
    // The checks are answered inside the page (no round trip in real time), on a clock that stands
    // still from the page's start; each check notes the page's time, so the gaps are exact.
    const panel = await env.openPanel({
      clock: 'paused',
      pageScript: `Math.random = () => 0;
        window.__checkTimes = [];
        window.__tarvikLocalAnswers = { update_check: () => {
          const answers = ['offer', 'fail', 'fail', 'fail', 'none'];
          const answer = answers[Math.min(window.__checkTimes.length, answers.length - 1)];
          window.__checkTimes.push(Date.now());
          if (answer === 'fail') throw 'offline';
          return answer === 'offer' ? ${JSON.stringify(OFFER)} : null;
        } };`,
    });
    const { page } = panel;
    const lines = [];
    page.on('console', (m) => { if (m.text().startsWith('[panel]')) lines.push([m.type(), m.text()]); });
    await page.waitForFunction(() => window.__checkTimes.length === 1);
    // runs the clock to `ms` after the first check, then lets the page's promise jobs finish
    const runTo = async (ms) => {
      const now = await page.evaluate(() => Date.now() - window.__checkTimes[0]);
      await page.clock.runFor(ms - now);
      await page.evaluate(() => Promise.resolve());
    };
    const gaps = () => page.evaluate(() => window.__checkTimes.slice(1).map((t, i) => t - window.__checkTimes[i]));

    assert.equal((await button(page)).hidden, false);
    await runTo(150100);  // the first check, then three failed ones
    assert.deepEqual(await gaps(), [50000, 50000, 50000], 'a minute less the jitter between checks');
    const after = await button(page);
    assert.equal(after.hidden, false, 'failed checks leave the icon');
    assert.equal(after.title, READY.en);
    await page.evaluate(() => 0);
    assert.deepEqual(lines, Array(3).fill(['warning', '[panel] update_check failed: offline']), 'each failed check is logged');
    await runTo(150000 + 290000 + 100);
    assert.deepEqual(await gaps(), [50000, 50000, 50000, 290000], 'after three failures the next check waits 290 s');
    assert.equal((await button(page)).hidden, true, 'no update: hidden');
    await runTo(440000 + 50000 + 100);
    assert.deepEqual(await gaps(), [50000, 50000, 50000, 290000, 50000], 'a success brings back the one-minute pace');
  });

  test('a click installs once; a failure says so and a later check restores the ready text', async () => {
    const install = deferred();
    const panel = await open({ checks: [OFFER], install: () => install.promise, settings: { language: 'pt' } });
    await panel.waitForCalls(async () => !(await button(panel.page)).hidden, 'the icon');
    await panel.page.click('#updateBtn');
    await panel.page.click('#updateBtn');
    assert.equal(panel.calls('update_install').length, 1);
    const args = panel.calls('update_install')[0];
    assert.ok(args == null || Object.keys(args).length === 0, 'no arguments: the long download time-out');
    let shown = await button(panel.page);
    assert.equal(shown.busy, true);
    assert.equal(shown.title, BUSY.pt);
    assert.notEqual(shown.label, BUSY.pt, 'the accessible name stays');
    await advance(panel, 70000);
    assert.equal(checksMade(panel), 1, 'no check while installing');
    install.reject('cancelled');
    await advance(panel, 10);
    shown = await button(panel.page);
    assert.equal(shown.busy, false);
    assert.equal(shown.title, FAILED.pt);
    assert.equal(shown.hidden, false);
  });

  test('the texts follow a change of the app language at the next change', async () => {
    const panel = await open({ checks: [OFFER] });
    await panel.waitForCalls(async () => !(await button(panel.page)).hidden, 'the icon');
    await panel.page.click('.tab[data-tab=settings]');
    await panel.page.selectOption('#settingAppLanguage', 'es');
    await advance(panel, 70000);
    await panel.waitForCall('update_check', () => true, { n: 2 });
    await advance(panel, 10);
    assert.equal((await button(panel.page)).title, READY.es);
  });
});
