// The card's start on a long commentary list: the rows come into the card's layout a slice at a
// time, the automatic width is measured a slice of rows per task, and what the card shows once the
// slices are done is what one pass over the whole list gives: every row shown, the window as wide as
// the widest row unwrapped (with a row that changed while the slices ran), the line limit as high
// as the rows it counts.
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { teamSidePaddings } from '../../web/lib/event-recognition.mjs';
import { WIDEST_UNWRAPPED } from './card-list-width.mjs';
import { closeSharedEnvironment, haveBrowser, openGameWindow } from './inject-harness.mjs';

after(closeSharedEnvironment);

const ROWS = 2000;
const DEEP_ROW = 1900;
const CHANGED_ROW = 10;

// The page's list replaced, before the card starts, by ROWS short rows and one longer row deep in
// the list; spies that note, per task, the rows shown when the card's tasks end and the widths read.
const LONG_LIST = ({ rows, deep }) => {
  const list = document.querySelector('#box_commentaries ul');
  const home = document.querySelector('.teamNameWrapperA').textContent.trim();
  let html = '';
  for (let n = 0; n < rows; n++) {
    const text = n === deep ? 'A longer comment deep down the list, on one' : n % 2 ? 'Row ' + n : home + ' ' + n;
    html += `<li class="commentary-item"><span class="time">${n}'</span><span class="comment_icon"></span>`
      + `<span class="comment_data">${text}</span></li>`;
  }
  list.innerHTML = html;
  // A task ends at the microtask checkpoint after it: reads of one task are counted together.
  window.__widthReads = [];
  let inTask = false;
  const own = Object.getOwnPropertyDescriptor(Element.prototype, 'scrollWidth');
  Object.defineProperty(Element.prototype, 'scrollWidth', {
    configurable: true,
    get() {
      if (this.tagName === 'LI') {
        if (!inTask) {
          inTask = true;
          window.__widthReads.push(0);
          queueMicrotask(() => {
            inTask = false;
            if (window.__afterWidthTask) window.__afterWidthTask();
          });
        }
        window.__widthReads[window.__widthReads.length - 1] += 1;
      }
      return own.get.call(this);
    },
  });
};

describe('the card on a long commentary list', { skip: !haveBrowser && 'no chromium' }, () => {
  test('the rows come into the card a slice at a time and all of them are shown', async () => {
    const gw = await openGameWindow({ viewport: { width: 360, height: 640 } });
    try {
      await gw.page.evaluate(LONG_LIST, { rows: ROWS, deep: DEEP_ROW });
      // The rows with a box at the end of each task from the card's start on; and, at the end of the
      // first task that shows rows, whether the list's last row (its newest: the times grow down the
      // list) shows and the line limit is set.
      await gw.page.evaluate(() => {
        window.__shownAfterTask = [];
        const note = () => {
          const rows = document.querySelectorAll('#__iso_card #box_commentaries li');
          if (rows.length === 0) return;
          let shown = 0;
          for (const row of rows) if (row.getClientRects().length > 0) shown += 1;
          if (shown > 0 && !window.__firstShown) {
            const container = document.querySelector('#__iso_card #box_commentaries');
            window.__firstShown = { newest: rows[rows.length - 1].getClientRects().length > 0,
              limited: getComputedStyle(container).maxHeight !== 'none' };
          }
          window.__shownAfterTask.push(shown);
        };
        const timeout = window.setTimeout;
        window.setTimeout = (fn, ...rest) => timeout((...args) => {
          try {
            return typeof fn === 'function' ? fn(...args) : undefined;
          } finally {
            note();
          }
        }, ...rest);
      });
      await gw.run(600);
      await gw.run(900);
      const shown = await gw.page.evaluate(() => window.__shownAfterTask);
      assert.ok(shown.length > 0, 'the card started');
      assert.ok(shown[0] < ROWS / 2, `the card's first task lays out a slice of the rows, not all ${ROWS}: ${shown.slice(0, 8)}`);
      assert.ok(shown.filter((n) => n > 0 && n < ROWS).length >= 3, `rows came in over several tasks: ${shown.slice(0, 12)}`);
      assert.equal(shown.at(-1), ROWS, 'every row is shown in the end');
      assert.equal(await gw.page.evaluate(() => document.querySelectorAll('#__iso_card li[data-iso-wait]').length), 0);
      assert.deepEqual(await gw.page.evaluate(() => window.__firstShown), { newest: true, limited: true },
        'the first rows in are the newest, and the line limit is set from them');
    } finally {
      await gw.close();
    }
  });

  test('the automatic width is measured a slice per task and ends at the widest row, one changed meanwhile too', async () => {
    const gw = await openGameWindow({ viewport: { width: 360, height: 640 } });
    try {
      await gw.page.evaluate(LONG_LIST, { rows: ROWS, deep: DEEP_ROW });
      // After the first task of measurements a row measured in it gets longer, before the next.
      await gw.page.evaluate((changed) => {
        window.__afterWidthTask = () => {
          window.__afterWidthTask = null;
          document.querySelectorAll('#box_commentaries li')[changed].querySelector('.comment_data').textContent =
            'A comment the page made longer while it measured';
        };
      }, CHANGED_ROW);
      await gw.run(600);
      for (let i = 0; i < 4; i++) await gw.run(900);
      const reads = await gw.page.evaluate(() => window.__widthReads);
      const total = reads.reduce((a, b) => a + b, 0);
      assert.ok(total >= ROWS, `every row measured: ${total} reads`);
      assert.ok(reads.length >= 4 && Math.max(...reads) <= ROWS / 4,
        `measured in several tasks, none reading more than a quarter of the rows: ${reads}`);
      const widest = await gw.page.evaluate(WIDEST_UNWRAPPED);
      assert.equal(widest.at, CHANGED_ROW, 'the row changed while the card measured is the widest');
      assert.ok(widest.width + 42 > 360 && widest.width + 42 < 480,
        `the fixture's widest row widens the window below its widest form: ${widest.width}`);
      const widths = (await gw.calls('set_overlay_window_size')).map((c) => c.args.width);
      assert.equal(widths.at(-1), widest.width + 42, `the window's width after the slices: ${widths}`);
    } finally {
      await gw.close();
    }
  });

  test('team-sensitive mode lays the rows out by side from the first row\'s box once it has one', async () => {
    const gw = await openGameWindow({ viewport: { width: 360, height: 640 }, cache: { commentary_team_sensitive: true } });
    try {
      await gw.page.evaluate(LONG_LIST, { rows: ROWS, deep: DEEP_ROW });
      await gw.run(600);
      for (let i = 0; i < 3; i++) await gw.run(900);
      const seen = await gw.page.evaluate(() => {
        const rows = [...document.querySelectorAll('#__iso_card #box_commentaries li')];
        const box = rows[0].getBoundingClientRect();
        return { box: { left: box.left, right: box.right, width: box.width }, half: window.innerWidth / 2,
          homePaddings: [...new Set(rows.filter((_, n) => n % 2 === 0 && n !== 1900).map((r) => getComputedStyle(r).paddingRight))] };
      });
      const want = teamSidePaddings(seen.box, seen.half);
      assert.match(want.home, /^\d+px$/, 'the first row has a box');
      assert.deepEqual(seen.homePaddings, [want.home], 'every home row is laid out from the first row\'s box');
    } finally {
      await gw.close();
    }
  });
});
