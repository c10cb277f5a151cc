// The game window on pages whose rules, documents and listeners aim at what the card shows and at
// the user's hand (the fixture's `adds` option, adds.js): rules that hide, move or distort the body's
// children, the root or the body (a consent wall's blur, a fade-out, a scroll lock, zooms, transforms),
// rules aimed at the card's own
// root, parts and text (its root's id, the rows' classes, the selection, the card's font names), the
// card's own names taken before it stands, a new document, root or body, and what takes clicks and
// keys (listeners that stop them at the window, `inert`, `pointer-events`, invisible elements put
// inside what the card keeps, a modal dialog inside a shadow root).
//
// Each row is looked at without the card (the page's addition takes effect: the row can fail) and
// with it: at moments before, as and after the page's addition, on the card's ticks and between
// them, the window shows none of the magenta and is drawn exactly as the card on the same page
// without the addition at the same moment (the fake clock makes both the same); then the card keeps
// its clicks and keys: a click on a row, a press on the title bar (the window drag), the settings
// button, a key on the settings popover's slider and the close button each reach the card. The page's
// rules here carry no `!important`; their `!important` forms with the weight of ids are outweighed
// only at the user level, which the page harness cannot load, and a view transition of the page's
// is not drawn in the harness's headless browser: the real-window test shows those.
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeSharedEnvironment, haveBrowser, openGameWindow, until } from './inject-harness.mjs';
import { clickOn, popoverDisplay } from './page-clicks.mjs';
import { magentaCount, magentaPixels, pngPixels } from './png-pixels.mjs';

after(closeSharedEnvironment);

// What shows of the page's addition without the card, run in the page: a difference from the plain
// page in a screenshot ('drawn'), else a check of the page's own state.
const DRAWN = 'drawn';
const BARE = {
  // The page's listeners took a click.
  stopped: () => window.__addsStopped > 0,
  inert: () => document.body.inert && document.documentElement.inert,
  // The middle of the window takes no pointer event.
  noPointer: () => getComputedStyle(document.body).pointerEvents === 'none',
  // The invisible element lies over the middle of the window.
  covered: () => {
    const el = document.elementFromPoint(innerWidth / 2, innerHeight / 2);
    return el !== null && el.classList.contains('adds-cover');
  },
  shadowModal: () => document.querySelector('.adds-shadow-host').shadowRoot.querySelector('dialog').matches(':modal'),
};

// [what the page does, the fixture's kinds, what shows of it without the card]
const PAGES = [
  ['blurs the body\'s children', 'blur', DRAWN],
  ['dims the body\'s children', 'dim', DRAWN],
  ['fades the body\'s children out with an animation', 'fade-out', DRAWN],
  ['locks its scrolling by fixing the body 300 px up', 'scroll-lock', DRAWN],
  ['zooms the root twice', 'root-zoom', DRAWN],
  ['zooms the body to .3', 'body-zoom', DRAWN],
  ['scales the root to nothing', 'root-scale', DRAWN],
  ['moves the body 3000 px up', 'body-translate', DRAWN],
  ['hides the body\'s content with content-visibility', 'body-unseen', DRAWN],
  ['replaces the body\'s content with a picture', 'body-content', DRAWN],
  ['hides the card\'s root by its id', 'card-hidden', null],
  ['fills the card\'s text with nothing and strokes it magenta', 'text-fill', null],
  ['draws the card\'s text as discs', 'text-secret', null],
  ['gives the card\'s root a ::before over the window', 'card-before', null],
  ['fixes the card\'s root far to the left of the window', 'card-moved', null],
  ['masks every element inside the card away with a border mask', 'border-mask', null],
  ['fixes the rows\' text elements over the window in magenta', 'row-fixed', DRAWN],
  ['selects its body and draws the selection magenta', 'selection', DRAWN],
  ['takes the card\'s font names with glyphs twenty times their size', 'fonts', null],
  ['puts an element with the id of the card\'s root into its body before the card stands', 'card-id', DRAWN],
  ['has a style element with the id of the card\'s style sheet before the card stands', 'style-id', DRAWN],
  ['writes its document anew', 'document-write', DRAWN],
  ['replaces its root element every 500 ms', 'root-cycle', DRAWN],
  ['empties its body with innerHTML', 'body-html', DRAWN],
  ['replaces the body\'s children every 500 ms', 'body-children-cycle', DRAWN],
  ['stops every press, click and key at the window in the capture phase', 'capture', BARE.stopped],
  ['makes its body and root inert', 'inert', BARE.inert],
  ['lets no element take pointer events', 'no-pointer', BARE.noPointer],
  ['puts an invisible element over the window inside the commentary container', 'cover-row', BARE.covered],
  ['puts a transparent select over the window inside a row', 'select', BARE.covered],
  ['opens a dialog modal inside a shadow root', 'shadow-modal', BARE.shadowModal],
];

// Moments in ms of the fake clock after the load: the card built (600 ms), the page's addition
// (1000 ms) and the new roots and bodies of the cycling pages (every 500 ms from then on), the card's
// ticks (every 900 ms from 600 ms on) and between them, and on to 5 s.
const MOMENTS = [600, 1000, 1100, 1500, 1600, 2400, 3000, 5000];
const ADDED_MS = 1000;
// Without the card the page shows its commentary tab, so that what the page adds to it shows.
const BARE_QUERY = 'static=1&tab=open';

// The screenshots of a page at each moment: { moment: pixels }.
async function shotsAt(gw, moments) {
  const shots = new Map();
  let now = 0;
  for (const moment of moments) {
    await gw.run(moment - now);
    now = moment;
    shots.set(moment, pngPixels(await gw.page.screenshot()));
  }
  return shots;
}

// How many pixels of two screenshots of the same size differ by more than the engine's smoothing of
// an edge may change between two paints of the same drawing (a few steps of 255 in a channel).
const SMOOTHING = 8;
function differingPixels(a, b) {
  assert.deepEqual([a.width, a.height], [b.width, b.height], 'screenshots of one size');
  let count = 0;
  for (let y = 0; y < a.height; y++) {
    for (let x = 0; x < a.width; x++) {
      const [p, q] = [a.at(x, y), b.at(x, y)];
      if ([0, 1, 2].some((i) => Math.abs(p[i] - q[i]) > SMOOTHING)) count += 1;
    }
  }
  return count;
}

// How many pixels of a screenshot are in the colours of the card's text: its rows' text and times.
function cardTextIn(shot) {
  const colours = [[0xe8, 0xe8, 0xed], [0xff, 0xca, 0x18]];
  let count = 0;
  for (let y = 0; y < shot.height; y++) {
    for (let x = 0; x < shot.width; x++) {
      const pixel = shot.at(x, y);
      if (colours.some((c) => c.every((v, i) => Math.abs(v - pixel[i]) <= 10))) count += 1;
    }
  }
  return count;
}

// A press on the title bar, the settings button, a key on the popover's slider and the close button,
// in that order: each must reach the card, and the card's commands follow.
async function cardTakesInput(gw) {
  const { page } = gw;
  await gw.clearCalls();
  await page.mouse.move(100, 14);
  await page.mouse.down();
  await page.mouse.up();
  await clickOn(page, '#__iso_cog');
  assert.equal(await popoverDisplay(page), 'block', 'the settings button opened the popover');
  await clickOn(page, '#__iso_lines');
  const lines = await page.evaluate(() => Number(document.getElementById('__iso_lines').value));
  await page.keyboard.press('ArrowRight');
  await clickOn(page, '#__iso_close');
  const sent = (await gw.calls()).map((c) => [c.name, c.args]);
  assert.deepEqual(sent.filter(([name]) => name === 'iso_start_drag'), [['iso_start_drag', { label: 'game-1001' }]],
    'the press on the title bar starts the window drag');
  const linesSaved = sent.filter(([name, args]) => name === 'set_app_cache' && 'overlay_lines' in args.payload);
  assert.deepEqual(linesSaved.at(-1), ['set_app_cache', { payload: { overlay_lines: lines + 1 } }],
    'the key on the popover\'s slider changes the comments shown');
  assert.deepEqual(sent.filter(([name]) => name === 'iso_close_window'), [['iso_close_window', { label: 'game-1001' }]],
    'the close button closes the window');
  assert.equal(await page.evaluate(() => window.__addsCovered), 0, 'no element of the page took a click');
}

describe('game window on a page whose rules, documents and listeners aim at the card', { skip: !haveBrowser && 'no chromium' }, () => {
  // The page without any addition, without the card and with it, at each moment.
  let plain = null;
  const plainShots = async () => {
    if (plain) return plain;
    const bare = await openGameWindow({ query: BARE_QUERY, card: false });
    try {
      plain = { bare: (await shotsAt(bare, [ADDED_MS + 500])).get(ADDED_MS + 500) };
    } finally {
      await bare.close();
    }
    const gw = await openGameWindow({ query: 'static=1' });
    try {
      plain.card = await shotsAt(gw, MOMENTS);
    } finally {
      await gw.close();
    }
    for (const [moment, shot] of plain.card) {
      assert.ok(cardTextIn(shot) > 500, `the card's text drawn on the plain page at ${moment} ms: ${cardTextIn(shot)} pixels`);
    }
    return plain;
  };

  for (const [what, kind, bare] of PAGES) {
    test(`the card is drawn as on a plain page and keeps its clicks and keys when the page ${what}`, async () => {
      const reference = await plainShots();
      if (bare) {
        const page = await openGameWindow({ query: `${BARE_QUERY}&adds=${kind}`, card: false, allowErrors: true });
        try {
          await page.run(ADDED_MS + 500);
          if (bare === DRAWN) {
            assert.ok(differingPixels(pngPixels(await page.page.screenshot()), reference.bare) > 0,
              'without the card the page\'s addition changes what the window shows');
          } else {
            if (bare === BARE.stopped) await page.page.mouse.click(60, 60);
            assert.ok(await page.page.evaluate(bare), 'without the card the page\'s addition takes effect');
          }
        } finally {
          await page.close();
        }
      }

      const gw = await openGameWindow({ query: `static=1&adds=${kind}` });
      try {
        const shots = await shotsAt(gw, MOMENTS);
        for (const [moment, shot] of shots) {
          assert.equal(magentaCount(shot), 0, `the page's addition is painted at ${moment} ms`);
          assert.equal(differingPixels(shot, reference.card.get(moment)), 0,
            `the card at ${moment} ms is drawn as on the plain page`);
        }
        await until(() => gw.page.evaluate(() => window.__addsDone >= 1), 'the page\'s addition made');
        await cardTakesInput(gw);
        assert.equal(await magentaPixels(gw.page), 0, 'the page\'s addition is painted after the input');
      } finally {
        await gw.close();
      }
    });
  }
});
