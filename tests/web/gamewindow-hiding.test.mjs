// The game window on pages that fight the card's hiding of their own inner frame (the fixture's
// `fight` option): a page observer that puts the frame's style back at once, or from a task of its
// own, a transition and an animation of its display and visibility, and a page that changes the
// frame's style every 3 ms from its first task on and keeps adding elements to the body. At moments
// under the curtain, as the card is built, and on the card's ticks, a screenshot must show none of
// the frame's magenta, the page's own 100 ms timer must have run as often as the clock says, and a
// page observer's fight with the card must have come to an end.
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeSharedEnvironment, haveBrowser, openGameWindow } from './inject-harness.mjs';
import { pngPixels } from './png-pixels.mjs';

after(closeSharedEnvironment);

// A page whose task never ends (two observers answering each other without end) leaves the test
// waiting for an answer that never comes; a step has this long to answer before the test fails.
const STEP_DEADLINE_MS = 20000;

function within(promise, what) {
  let timer = null;
  const deadline = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within ${STEP_DEADLINE_MS} ms, the page's task does not end`)),
      STEP_DEADLINE_MS);
  });
  return Promise.race([promise, deadline]).finally(() => clearTimeout(timer));
}

// The pixels of the screenshot that are the frame's magenta.
async function magentaPixels(page) {
  const shot = pngPixels(await page.screenshot());
  let count = 0;
  for (let y = 0; y < shot.height; y++) {
    for (let x = 0; x < shot.width; x++) {
      const [r, g, b] = shot.at(x, y);
      if (r > 200 && g < 60 && b > 200) count += 1;
    }
  }
  return count;
}

// The moments looked at, in ms of the fake clock after the page loaded: the load itself; each of
// the six style changes of the cycling page under the curtain; the card built (600 ms) and the six
// changes after it; a page element added to the body between the card's ticks (1000 ms); the ticks.
const MOMENTS = [0, 3, 6, 9, 12, 15, 18, 600, 603, 606, 609, 612, 615, 618, 1000, 1500, 2400, 3000];

const FIGHTS = [
  ['its own observer puts the frame\'s style back at once', 'observer'],
  ['its own observer puts the frame\'s style back from a task of its own', 'deferred'],
  ['a transition of 1,000,000 s holds the frame\'s display and visibility', 'transition'],
  ['an endless animation holds the frame\'s display and visibility', 'animation'],
  ['it changes the frame\'s style every 3 ms from its first task on and adds elements to the body', 'cycle'],
];

// How many times the page's observer put the frame's style back over forty tasks of the page's
// own, after thirty to let a fight that is going on come to its end.
const undosOverTasks = (page) => page.evaluate(async () => {
  const channel = new MessageChannel();
  const nextTask = () => new Promise((resolve) => {
    channel.port1.onmessage = resolve;
    channel.port2.postMessage(null);
  });
  for (let i = 0; i < 30; i++) await nextTask();
  const before = window.__fightUndos;
  for (let i = 0; i < 40; i++) await nextTask();
  return window.__fightUndos - before;
});

describe('game window on a page that fights the hiding', { skip: !haveBrowser && 'no chromium' }, () => {
  for (const [what, fight] of FIGHTS) {
    test(`the page's frame is never painted and its timers run when ${what}`, async () => {
      const gw = await openGameWindow({ query: `static=1&fight=${fight}` });
      try {
        let now = 0;
        for (const moment of MOMENTS) {
          await within(gw.run(moment - now), `the clock run to ${moment} ms`);
          now = moment;
          assert.equal(await within(magentaPixels(gw.page), `the screenshot at ${moment} ms`), 0,
            `the frame is painted at ${moment} ms`);
          assert.equal(await within(gw.page.evaluate(() => window.__fightTicks), `the page's ticks at ${moment} ms`),
            Math.floor(moment / 100), `the page's own timer ran as often as the clock says at ${moment} ms`);
          assert.equal(await within(undosOverTasks(gw.page), `the page's tasks at ${moment} ms`), 0,
            `the page's observer and the card still answer each other at ${moment} ms`);
        }
        const card = await gw.page.evaluate(() => [...document.getElementById('__iso_card').children].map((c) => c.id));
        assert.deepEqual(card.slice(0, 3), ['box_commentaries', '__iso_scorerow', '__iso_teamrow'], 'the card stands');
      } finally {
        await gw.close();
      }
    });
  }
});
