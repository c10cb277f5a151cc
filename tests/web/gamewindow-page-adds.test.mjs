// The game window on pages that add something of their own over the whole window 1 s after they
// loaded (the fixture's `adds` option, drawn magenta): generated content of the root and the body,
// what they put into or show of the head, backgrounds of the root and the body, a new body (once,
// and every 450 ms), a modal dialog, a popover inside a part the card shows, a fullscreen element
// asked for by a click that bubbles up from the card. Each row is looked at without the card (the
// page's addition shows, or takes the fullscreen) and with it: at moments before, as and after the
// page adds it, between the card's ticks and on them, a screenshot shows none of the magenta; and
// the card keeps its clicks and keys: a click on a row, a press on the title bar (the window drag),
// the settings button, a key on the settings popover's slider and the close button each reach the
// card. The page's rules here carry no `!important` (their `!important` forms are outweighed only at
// the user level, which the page harness cannot load: the real-window test shows those).
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeSharedEnvironment, haveBrowser, openGameWindow, until } from './inject-harness.mjs';
import { clickOn, popoverDisplay } from './page-clicks.mjs';
import { magentaPixels } from './png-pixels.mjs';

after(closeSharedEnvironment);

// [what the page does, the fixture's kind, what shows of it without the card]
const PAGE_ADDS = [
  ['a style rule gives the body\'s ::before a fixed box over the window', 'body-before', 'painted'],
  ['a style rule gives the body\'s ::after a fixed box over the window', 'body-after', 'painted'],
  ['a style rule gives the root\'s ::before a fixed box over the window', 'root-before', 'painted'],
  ['a style rule gives the root\'s ::after a fixed box over the window', 'root-after', 'painted'],
  ['it adds an element to the head and shows the head', 'head', 'painted'],
  ['it shows a style element of the head as a box', 'style-shown', 'painted'],
  ['it shows a script element of the head as a box', 'script-shown', 'painted'],
  ['it sets the root\'s and the body\'s background inline every 100 ms', 'background', 'painted'],
  ['it replaces its body by a new one', 'new-body', 'painted'],
  ['it replaces its body by a new one every 450 ms', 'body-cycle', 'painted'],
  ['it opens a dialog modal', 'dialog', 'painted'],
  ['it shows a popover inside the score', 'popover', 'painted'],
  ['it asks for a hidden element to be fullscreen on a click that bubbles up from the card', 'fullscreen', 'fullscreen'],
];

// Moments in ms of the fake clock after the load: under the curtain, the card built (600 ms), the
// page's addition (1000 ms) and the new bodies of the cycling page (every 450 ms from then on), the
// card's ticks (every 900 ms from 600 ms on) and between them, and on to 5 s.
const MOMENTS = [0, 600, 1000, 1100, 1450, 1500, 1900, 2350, 2400, 2800, 3250, 5000];
const ADDED_MS = 1000;

async function noMagentaAt(gw, moments, from) {
  let now = from;
  for (const moment of moments) {
    await gw.run(moment - now);
    now = moment;
    assert.equal(await magentaPixels(gw.page), 0, `the page's addition is painted at ${moment} ms`);
  }
  return now;
}

// A click on a row, a press on the title bar, the settings button, a key on the popover's slider
// and the close button, in that order: each must reach the card, and the card's commands follow.
async function cardTakesInput(gw, kind) {
  const { page } = gw;
  // A click that reaches the fullscreen page's document makes it ask again; the card leaves the
  // fullscreen before the next input.
  const settled = async (what) => {
    if (kind !== 'fullscreen') return;
    await until(() => page.evaluate(() => document.fullscreenElement === null), `no element of the page fullscreen after ${what}`);
  };
  await gw.clearCalls();
  await clickOn(page, '#__iso_card li');
  if (kind === 'fullscreen') await until(() => page.evaluate(() => window.__addsDone >= 1), 'the page\'s fullscreen request from the click');
  await settled('the click on a row');
  await page.mouse.move(100, 14);
  await page.mouse.down();
  await page.mouse.up();
  await settled('the press on the title bar');
  await clickOn(page, '#__iso_cog');
  assert.equal(await popoverDisplay(page), 'block', 'the settings button opened the popover');
  await page.focus('#__iso_lines');
  const lines = await page.evaluate(() => Number(document.getElementById('__iso_lines').value));
  await page.keyboard.press('ArrowRight');
  await clickOn(page, '#__iso_close');
  const sent = (await gw.calls()).map((c) => [c.name, c.args]);
  assert.deepEqual(sent.filter(([name]) => name === 'iso_start_drag'), [['iso_start_drag', { label: 'game-1001' }]],
    'the press on the title bar starts the window drag');
  assert.deepEqual(sent.filter(([name]) => name === 'set_app_cache'), [['set_app_cache', { payload: { overlay_lines: lines + 1 } }]],
    'the key on the popover\'s slider changes the comments shown');
  assert.deepEqual(sent.filter(([name]) => name === 'iso_close_window'), [['iso_close_window', { label: 'game-1001' }]],
    'the close button closes the window');
}

describe('game window on a page that adds something over the whole window', { skip: !haveBrowser && 'no chromium' }, () => {
  for (const [what, kind, bare] of PAGE_ADDS) {
    test(`nothing of it is drawn and the card keeps its clicks and keys when ${what}`, async () => {
      const page = await openGameWindow({ query: `static=1&adds=${kind}`, card: false });
      try {
        await page.run(ADDED_MS);
        if (bare === 'fullscreen') {
          await clickOn(page.page, '#box_commentaries li');
          await until(() => page.page.evaluate(() => document.fullscreenElement !== null),
            'without the card, the page\'s element fullscreen');
        } else {
          assert.ok(await magentaPixels(page.page) > 0, 'without the card the page\'s addition shows');
        }
      } finally {
        await page.close();
      }

      const gw = await openGameWindow({ query: `static=1&adds=${kind}` });
      try {
        const now = await noMagentaAt(gw, MOMENTS, 0);
        await cardTakesInput(gw, kind);
        await noMagentaAt(gw, [now + 450, now + 900, now + 2000], now);
        if (kind === 'fullscreen') {
          assert.equal(await gw.page.evaluate(() => document.fullscreenElement), null, 'no element of the page fullscreen');
        }
      } finally {
        await gw.close();
      }
    });
  }
});
