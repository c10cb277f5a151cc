// The game window on pages that fight the card's hiding of their own parts (the fixture's `fight`
// option). The frame, the body's first child: a page observer that puts its style back at once, or
// from a task of its own, a transition and an animation of its display and visibility, a page that
// changes its style every 3 ms from its first task on and keeps adding elements to the body, and
// pages that take its `slot` and `style` off (three times in one task, every 3 ms, or from an
// observer of their own). Elements the page adds once the card is built: to the body with an id
// that begins as the card's own ids do, and to the root element beside the body (its style then
// taken off every 3 ms). At moments under the curtain, as the card is built, and on the card's
// ticks, a screenshot must show none of the magenta, the page's own 100 ms timer must have run as
// often as the clock says, a page observer's fight with the card must have come to an end, and the
// card must have changed the magenta elements no more often than the page did, but for a first
// hiding of each.
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeSharedEnvironment, haveBrowser, openGameWindow } from './inject-harness.mjs';
import { magentaPixels } from './png-pixels.mjs';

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

// Runs the clock through the moments; at each, none of the magenta is painted, the page's timer has
// run on time and no page observer answers the card any more.
async function neverPainted(gw, moments) {
  let now = 0;
  for (const moment of moments) {
    await within(gw.run(moment - now), `the clock run to ${moment} ms`);
    now = moment;
    assert.equal(await within(magentaPixels(gw.page), `the screenshot at ${moment} ms`), 0,
      `the page's magenta is painted at ${moment} ms`);
    assert.equal(await within(gw.page.evaluate(() => window.__fightTicks), `the page's ticks at ${moment} ms`),
      Math.floor(moment / 100), `the page's own timer ran as often as the clock says at ${moment} ms`);
    assert.equal(await within(undosOverTasks(gw.page), `the page's tasks at ${moment} ms`), 0,
      `the page's observer and the card still answer each other at ${moment} ms`);
  }
  const card = await gw.page.evaluate(() => [...document.getElementById('__iso_card').children].map((c) => c.id));
  assert.deepEqual(card.slice(0, 3), ['box_commentaries', '__iso_scorerow', '__iso_teamrow'], 'the card stands');
}

// The card changes a magenta element (its style, slot or id, or where it is) at most twice to hide
// it, and after that no more often than the page changes it: it answers no change twice and starts
// no fight of its own.
const FIRST_HIDINGS_PER_PART = 2;

async function changesKeptInBounds(t, gw, parts) {
  const { page, other } = await gw.page.evaluate(() => ({ page: window.__fightPageChanges, other: window.__fightOtherChanges }));
  t.diagnostic(`changes to the magenta elements: the page's ${page}, the card's ${other}`);
  assert.ok(other <= page + FIRST_HIDINGS_PER_PART * parts,
    `the card changed the magenta elements ${other} times, the page ${page} times`);
}

describe('game window on a page that fights the hiding', { skip: !haveBrowser && 'no chromium' }, () => {
  for (const [what, fight] of FIGHTS) {
    test(`the page's frame is never painted and its timers run when ${what}`, async (t) => {
      const gw = await openGameWindow({ query: `static=1&fight=${fight}` });
      try {
        await neverPainted(gw, MOMENTS);
        await changesKeptInBounds(t, gw, 1);
      } finally {
        await gw.close();
      }
    });
  }
});

// The moments of the fights that go on for longer, in ms of the fake clock: under the curtain, the
// card built (600 ms) and just after, the page's element added (1000 ms) and just after, the card's
// ticks (every 900 ms from 600 ms on) and just after, and on to 10 s.
const LONG_MOMENTS = [0, 300, 600, 650, 700, 1000, 1003, 1050, 1500, 1510, 2400, 2410, 3000, 5000, 10000];
// When every magenta element of the page exists.
const ALL_ADDED_MS = 1000;

const FIGHTS_BACK = [
  ['it takes the frame\'s slot and style off three times in one task, every 100 ms', 'strip-burst', 1],
  ['it takes the frame\'s slot and style off every 3 ms', 'strip-cycle', 1],
  ['its own observer takes the frame\'s slot and style off at once', 'strip-observer', 1],
  ['it adds an element to the body whose id begins as the card\'s own ids do', 'prefix-id', 2],
  ['it adds an element to the root element beside the body', 'root', 2],
  ['it adds an element to the root element and takes its style off every 3 ms', 'root-strip', 2],
];

describe('game window on a page that takes the hiding off its parts', { skip: !haveBrowser && 'no chromium' }, () => {
  for (const [what, fight, parts] of FIGHTS_BACK) {
    test(`the page's magenta is never painted, without a fight between the two, when ${what}`, async (t) => {
      const bare = await openGameWindow({ query: `static=1&fight=${fight}`, card: false });
      try {
        await within(bare.run(ALL_ADDED_MS), `the clock run to ${ALL_ADDED_MS} ms without the card`);
        assert.ok(await within(magentaPixels(bare.page), 'the screenshot without the card') > 0,
          'without the card the page\'s magenta shows');
      } finally {
        await bare.close();
      }
      const gw = await openGameWindow({ query: `static=1&fight=${fight}` });
      try {
        await neverPainted(gw, LONG_MOMENTS);
        await changesKeptInBounds(t, gw, parts);
      } finally {
        await gw.close();
      }
    });
  }
});
