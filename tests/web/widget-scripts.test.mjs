// The scripts that the program evaluates in the statistics widget pages, on the demo service's
// widget stand-in in Chromium, in the order the program evaluates them, with a stand-in bridge that
// records the two momentum reports: header hiding, isolation behind a curtain with its report,
// the fallback on a page without a widget, the zoom tracker, and the match-data window's curtain.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { startDemoService } from '../../demo/service.mjs';
import { WIDGET_PAGE_SCRIPTS, bundleScript } from '../../tools/bundle.mjs';
import { CHROMIUM_ARGS, CHROMIUM_PATH, isLoopbackUrl, waitUntil } from './harness.mjs';

const haveBrowser = existsSync(CHROMIUM_PATH);
const SCRIPTS = Object.fromEntries(WIDGET_PAGE_SCRIPTS.map((script) => [script.name, bundleScript(script)]));
const FRAGMENT = 'layout:(colorTheme:(colors:(away:%23FFCA18,background:%2300143C,base:%23ffffff,home:%230495E3,' +
  'primary:%23FD2954),formula:solid)),matches:(matchId:50112233,sportId:1,uniqueTournamentId:23755),' +
  'settings:(matchId:50112233),sidebar:(selected:styling),widget:(name:match.momentum)';

let demo;
let browser;
before(async () => {
  if (!haveBrowser) return;
  demo = await startDemoService({ port: 0, speed: 0 });
  const { chromium } = await import('playwright-core');
  browser = await chromium.launch({ executablePath: CHROMIUM_PATH, args: CHROMIUM_ARGS, headless: true });
});
after(async () => { await browser?.close(); await demo?.close(); });

// The stand-in of the bridge in the program's private world: it records each report.
function installRecorder() {
  window.__reports = [];
  window.tarvik = { invoke: (name, args) => { window.__reports.push({ name, args, at: performance.now() }); return Promise.resolve(null); } };
}

async function openWidgetPage({ path = '/sportradar/widgets-demo', early = false, clock = false } = {}) {
  const context = await browser.newContext({ viewport: { width: 800, height: 500 } });
  await context.route('**/*', (route) => (isLoopbackUrl(route.request().url()) ? route.continue() : route.abort()));
  const page = await context.newPage();
  await page.addInitScript(installRecorder);
  if (early) await page.addInitScript(SCRIPTS['sir-momentum-hide-header-early.js']);
  // The page's own time stands still from its first script on; the test moves it on with runFor.
  if (clock) await page.clock.pauseAt(new Date('2026-03-14T15:00:00Z'));
  await page.goto(`${demo.baseUrl}${path}#${FRAGMENT}`);
  return { page, context };
}

const reports = (page, name) => page.evaluate((n) => window.__reports.filter((r) => r.name === n), name);
const displayOf = (page, selector) => page.$eval(selector, (e) => getComputedStyle(e).display);
const hasElement = (page, id) => page.evaluate((i) => document.getElementById(i) !== null, id);

async function runLoadFinished(page, slot, zoom) {
  await page.evaluate(`window.__momentumSlotId = ${slot};`);
  await page.evaluate(`window.__momentumZoom = ${zoom};`);
  await page.evaluate(SCRIPTS['sir-momentum-zoom-tracker.js']);
  return page.evaluate(() => performance.now()).then(async (at) => {
    await page.evaluate(SCRIPTS['sir-momentum-widget-isolation.js']);
    return at;
  });
}

test('the momentum page: header hidden from the start, widget isolated, curtain lifted, one report', { skip: !haveBrowser }, async () => {
  const { page, context } = await openWidgetPage({ early: true, clock: true });
  try {
    await page.waitForSelector('.d-widget[data-sr-widget="match.momentum"] svg rect');
    assert.equal(await displayOf(page, 'div.d-header'), 'none');
    assert.equal(await displayOf(page, '.d-widget-title'), 'none');
    await runLoadFinished(page, 3, 1);
    assert.ok(await hasElement(page, '__momentum-curtain'), 'the curtain is up');
    // the first try 300 ms after the script (a start after 100 ms, then tries every 200 ms) finds the
    // widget; the curtain is lifted 400 ms later
    await page.clock.runFor(699);
    assert.deepEqual(await reports(page, 'momentum_processing_complete'), [], 'no report before the curtain is lifted');
    assert.ok(await hasElement(page, '__momentum-curtain'), 'the curtain is still up');
    await page.clock.runFor(1);
    const [report] = await reports(page, 'momentum_processing_complete');
    assert.deepEqual(report?.args, { slotId: 3 });
    assert.equal(await hasElement(page, '__momentum-curtain'), false);
    assert.equal(await displayOf(page, 'div.d-sidebar'), 'none');
    assert.equal(await page.$eval('.d-widget', (e) => getComputedStyle(e).position), 'fixed');
    assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), 'rgb(0, 20, 60)');
    for (const id of ['__momentum-reset-margin', '__momentum-exo2', '__momentum-hide-d-widget-title',
      '__momentum-srt-base-fill', '__momentum-d-content-height']) assert.ok(await hasElement(page, id), id);
    assert.equal(await page.evaluate(() => document.querySelectorAll('link[href^="http"]').length), 0, 'no font service');
    // the fallback after five seconds reports nothing more
    await page.clock.runFor(10000);
    assert.equal((await reports(page, 'momentum_processing_complete')).length, 1);
    await page.screenshot({ path: 'tests/web/screenshots/momentum-isolated.png' });
  } finally { await context.close(); }
});

test('Ctrl+wheel steps the zoom and reports it; the plain wheel is left alone', { skip: !haveBrowser }, async () => {
  const { page, context } = await openWidgetPage();
  try {
    await page.evaluate('window.__momentumSlotId = null;');
    await page.evaluate(SCRIPTS['sir-momentum-zoom-tracker.js']);
    assert.equal(await page.evaluate(() => window.__momentumZoom), 1);
    await page.mouse.move(400, 250);
    await page.mouse.wheel(0, 100);
    await page.keyboard.down('Control');
    await page.mouse.wheel(0, -100);
    await page.mouse.wheel(0, -100);
    await page.mouse.wheel(0, 100);
    await page.keyboard.up('Control');
    const saved = await waitUntil(async () => { const r = await reports(page, 'save_momentum_zoom'); return r.length === 3 && r; },
      'three zoom reports');
    const zooms = saved.map((r) => r.args.zoom);
    assert.equal(zooms[0], 1.2);
    assert.ok(Math.abs(zooms[1] - 1.44) < 1e-12);
    assert.ok(Math.abs(zooms[2] - 1.2) < 1e-12);
    assert.deepEqual(saved.map((r) => r.args.slotId), [0, 0, 0]);
  } finally { await context.close(); }
});

test('a page without a widget keeps its curtain until the fallback, then reports once', { skip: !haveBrowser }, async () => {
  await fetch(`${demo.baseUrl}/__control/widgets`, { method: 'POST', body: JSON.stringify({ layout: 'no-widget' }) });
  const { page, context } = await openWidgetPage({ clock: true });
  try {
    await runLoadFinished(page, 1, 10);
    await page.clock.runFor(5099);
    assert.ok(await hasElement(page, '__momentum-curtain'));
    assert.equal((await reports(page, 'momentum_processing_complete')).length, 0);
    await page.clock.runFor(2);
    assert.equal(await hasElement(page, '__momentum-curtain'), false);
    assert.deepEqual((await reports(page, 'momentum_processing_complete')).map((r) => r.args), [{ slotId: 1 }]);
    assert.equal(await page.evaluate(() => window.__momentumIsolationDone), undefined);
  } finally {
    await context.close();
    await fetch(`${demo.baseUrl}/__control/widgets`, { method: 'POST', body: JSON.stringify({ layout: 'normal' }) });
  }
});

test('the match-data curtain: up once on a widget page, lifted for good by the hiding script', { skip: !haveBrowser }, async () => {
  const { page, context } = await openWidgetPage({ clock: true });
  try {
    const curtains = () => page.evaluate(() => document.querySelectorAll('#__stats-curtain').length);
    await page.evaluate(SCRIPTS['sir-curtain.js']);
    await page.evaluate(SCRIPTS['sir-curtain.js']);
    assert.equal(await curtains(), 1);
    assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).visibility), 'hidden');
    await page.evaluate(SCRIPTS['sir-show-only-d-widget.js']);
    for (const selector of ['div.d-header', 'div.d-widget-title', 'div.d-sidebar']) assert.equal(await displayOf(page, selector), 'none');
    await page.clock.runFor(999);
    assert.equal(await curtains(), 1);
    await page.clock.runFor(2);
    assert.equal(await curtains(), 0);
    await page.evaluate(SCRIPTS['sir-curtain.js']);
    assert.equal(await curtains(), 0, 'no curtain after the release');
  } finally { await context.close(); }
});

test('on a page outside the widget site the curtain script only takes a curtain away', { skip: !haveBrowser }, async () => {
  const { page, context } = await openWidgetPage({ path: '/elsewhere/widgets-demo' });
  try {
    await page.evaluate(() => {
      const style = document.createElement('style');
      style.id = '__stats-curtain';
      document.head.appendChild(style);
    });
    await page.evaluate(SCRIPTS['sir-curtain.js']);
    assert.equal(await hasElement(page, '__stats-curtain'), false);
    await page.evaluate(SCRIPTS['sir-curtain.js']);
    assert.equal(await hasElement(page, '__stats-curtain'), false);
  } finally { await context.close(); }
});

test('without a head the early style goes to the root element', { skip: !haveBrowser }, async () => {
  const { page, context } = await openWidgetPage();
  try {
    await page.evaluate(() => document.head.remove());
    await page.evaluate(SCRIPTS['sir-momentum-hide-header-early.js']);
    assert.equal(await page.evaluate(() => document.getElementById('__momentum-hide-header-title').parentElement.tagName), 'HTML');
  } finally { await context.close(); }
});
