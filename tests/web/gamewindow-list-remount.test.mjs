// A page that mounts its commentary list anew, again and again, as new elements: the commentary
// container replaced in its place (inside the card), the container's parent in the page replaced by a
// new one holding a new container, or only the list inside the container. The card follows the
// page's current list, and nothing of the card's keeps a list that the page has put away: after
// forced collections every replaced element is gone, in either order of the list.
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeSharedEnvironment, haveBrowser, openGameWindow, resizeWindow } from './inject-harness.mjs';
import { REMOUNTING_PAGE, startMounting } from './remounting-page.mjs';

after(closeSharedEnvironment);

const ROWS = 300;
const MOUNTS = 20;
const MOUNT_EVERY_MS = 500;

// Each order of the list, each way of mounting it anew; and with the window's width set by the
// user's hand before, after which the card no longer measures the rows for its width.
const CASES = [
  ...['last', 'first'].flatMap((order) => ['container', 'parent', 'list'].map((how) => ({ order, how, handWidth: false }))),
  { order: 'last', how: 'container', handWidth: true },
  { order: 'first', how: 'list', handWidth: true },
];

describe('a commentary list that the page mounts anew', { skip: !haveBrowser && 'no chromium' }, () => {
  for (const { order, how, handWidth } of CASES) {
    test(`newest ${order}, the ${how} replaced ${MOUNTS} times${handWidth ? ', the width set by hand' : ''}: `
      + 'the card shows the current list and keeps no old one', async () => {
      const gw = await openGameWindow();
      try {
        await gw.page.evaluate(REMOUNTING_PAGE, { order, how, rows: ROWS });
        await gw.run(600);
        await gw.run(900);
        if (handWidth) await resizeWindow(gw, 400, 640);
        await gw.page.evaluate(startMounting, { every: MOUNT_EVERY_MS, mounts: MOUNTS });
        await gw.run(MOUNTS * MOUNT_EVERY_MS);
        // Two of the card's ticks after the last mount.
        await gw.run(1800);
        // The newest row shows where the list keeps it: the area scrolled to its end, or at its top.
        const shown = await gw.page.evaluate((newestLast) => {
          const box = document.querySelector('#__iso_card #box_commentaries');
          const end = box.scrollHeight - box.clientHeight;
          return { current: box === window.__currentBox(), rows: box.querySelectorAll('li').length,
            newest: box.querySelector((newestLast ? 'li:last-child' : 'li:first-child') + ' .comment_data').textContent,
            scrolled: end > 0 && Math.abs(box.scrollTop - (newestLast ? end : 0)) <= 1 };
        }, order === 'last');
        assert.deepEqual(shown, { current: true, rows: ROWS, newest: 'The newest comment',
          scrolled: true }, 'the card shows the page\'s current list from its newest row');
        await gw.collectedMemory();
        const kept = await gw.page.evaluate(() => window.__replaced.filter((ref) => ref.deref() !== undefined).length);
        const replaced = await gw.page.evaluate(() => window.__replaced.length);
        assert.equal(replaced, how === 'parent' ? 2 * MOUNTS : MOUNTS, 'every mount put elements away');
        assert.equal(kept, 0, `elements the page put away that are still alive after forced collections: ${kept} of ${replaced}`);
      } finally {
        await gw.close();
      }
    });
  }
});
