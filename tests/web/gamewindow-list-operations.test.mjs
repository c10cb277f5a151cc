// The page's own changes of a long commentary list cost about what they cost without the card: the
// card keeps nothing per row that the engine updates with each change of the document (a live
// range per measured row made each row the page moved cost as much again per row measured).
//
// Each operation is timed as the main thread's CPU time of the task that runs it, with the card and
// on the same page without it (its commentary shown, as the card shows it): the least of several
// runs of each, compared as a ratio, so that the machine's speed cancels out. Other work on the
// machine only ever adds to a run's time (a busy core's caches, a collection that falls in the
// task), and did so by up to half as much again on two shared cores: the medians of seven runs then
// came to over twice the page alone's about once in five. What is timed
// is the operation's own work and what the card does in the same task (its list observers), not the
// style and layout of the moved rows: those follow from how the card lays its rows out, which its
// benchmark weighs per new row. Before each run the card measures every row's width again (the
// fonts arrived), as it does after a change of the fonts, the settings or the window's size.
//
// A row that the page only moves is not read again by the card; one that the page changed while it
// was out of the list is.
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { autoWidthTarget } from '../../web/lib/card-size.mjs';
import { WIDEST_UNWRAPPED } from './card-list-width.mjs';
import { closeSharedEnvironment, haveBrowser, openGameWindow } from './inject-harness.mjs';

after(closeSharedEnvironment);

const ROWS = 5000;
const RUNS = 7;
// The card's list observers take their share of each change (a record per row moved, read once);
// one live object per row measured made the same operations cost ten and more times as much.
const MOST_RATIO = 2;

// The page's list replaced by `rows` rows: row n at the time n', with a corner's icon when `icon`, and
// the text `${names[n % names.length]} ${n}`, or at row `long` a longer text with `words` more words.
const WRITE_LIST = ({ rows, icon = false, names, long = -1, words = 0 }) => {
  const list = document.querySelector('#box_commentaries ul');
  const iconStyle = icon ? ' style="background-image: url(&quot;/fixture-assets/icons/msg_corner.svg&quot;);"' : '';
  let html = '';
  for (let n = 0; n < rows; n++) {
    const text = n === long ? `A longer comment ${long} down the list${' and more'.repeat(words)}` : `${names[n % names.length]} ${n}`;
    html += `<li class="commentary-item"><span class="time">${n}'</span><span class="comment_icon"${iconStyle}></span>`
      + `<span class="comment_data">${text}</span></li>`;
  }
  list.innerHTML = html;
};

// The lists the tests write with WRITE_LIST.
const ROWS_MOVED = 300;
const ROWS_ANEW = 2000;
const LISTS = {
  // Short rows, short enough that the card measures every one of them for the window's width.
  short: { rows: ROWS, names: ['Comment', 'Row'] },
  // Corners, each with its icon.
  corners: { rows: ROWS_MOVED, icon: true, names: ['Corner for Chelsea'] },
  // Corners with one longer row, and the same list drawn anew with its longer row elsewhere.
  longer: { rows: ROWS_ANEW, icon: true, names: ['Corner'], long: 300, words: 1 },
  longerElsewhere: { rows: ROWS_ANEW, icon: true, names: ['Corner kick'], long: 1500, words: 2 },
};

// The page's own changes of its list.
const REVERSE = () => {
  const list = document.querySelector('#box_commentaries ul');
  for (const row of [...list.children].reverse()) list.appendChild(row);
};
const REPLACE_WITH_COPIES = () => {
  const list = document.querySelector('#box_commentaries ul');
  list.replaceChildren(...[...list.children].map((row) => row.cloneNode(true)));
};

// The page's own operations on its list timed below, each laid out before its task ends.
const OPERATIONS = [['reverse', REVERSE], ['replace with copies', REPLACE_WITH_COPIES]]
  .map(([name, change]) => [name, `(${change})(), void document.body.offsetHeight`]);

// A spy that counts the reads of the rows' texts in window.__textReads.
const TEXT_READS_SPY = () => {
  window.__textReads = 0;
  const own = Object.getOwnPropertyDescriptor(Node.prototype, 'textContent');
  Object.defineProperty(Node.prototype, 'textContent', {
    configurable: true,
    get() {
      if (this.classList && this.classList.contains('comment_data')) window.__textReads += 1;
      return own.get.call(this);
    },
    set(value) {
      own.set.call(this, value);
    },
  });
};

// A window on the page with its list of ROWS rows in place, with or without the card, and the main
// thread's CPU time so far in ms, less its style recalculation and layout.
async function listWindow(card) {
  const gw = await openGameWindow({ card, query: 'static=1&tab=open' });
  const cdp = await gw.context.newCDPSession(gw.page);
  await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
  gw.cpu = async () => {
    const metrics = Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
    return (metrics.TaskDuration - metrics.RecalcStyleDuration - metrics.LayoutDuration) * 1000;
  };
  await gw.page.evaluate(WRITE_LIST, LISTS.short);
  await gw.run(600);
  for (let i = 0; i < 4; i++) await gw.run(900);
  return gw;
}

// One run of an operation in a window: the CPU time it took, its style and layout left out.
async function timedRun(gw, operation) {
  await gw.page.evaluate(() => document.fonts.dispatchEvent(new Event('loadingdone')));
  await gw.run(900);
  // What the card changed is laid out before the operation starts.
  await gw.page.evaluate(() => document.body.offsetHeight);
  const before = await gw.cpu();
  await gw.page.evaluate(operation);
  return await gw.cpu() - before;
}

describe('the page\'s own changes of a long list beside the card', { skip: !haveBrowser && 'no chromium' }, () => {
  test(`cost at most ${MOST_RATIO} times what they cost without the card, with ${ROWS} rows`, async () => {
    const without = await listWindow(false);
    const withCard = await listWindow(true);
    try {
      assert.equal(await withCard.page.evaluate(() => document.querySelectorAll('#__iso_card li:not([data-iso-wait])').length),
        ROWS, 'every row is in the card');
      for (const [name, operation] of OPERATIONS) {
        // The two windows take turns, so that a change of the machine's load falls on both.
        const times = { without: [], withCard: [] };
        for (let run = 0; run < RUNS; run++) {
          times.without.push(await timedRun(without, operation));
          times.withCard.push(await timedRun(withCard, operation));
        }
        const least = { withCard: Math.min(...times.withCard), without: Math.min(...times.without) };
        const ratio = least.withCard / least.without;
        assert.ok(ratio <= MOST_RATIO, `${name}: ${least.withCard.toFixed(0)} ms with the card, `
          + `${least.without.toFixed(0)} ms without: ${ratio.toFixed(2)} times`);
        if (process.env.LIST_TIMES) console.log(name, JSON.stringify(times, (k, v) => (typeof v === 'number' ? Math.round(v) : v)));
      }
    } finally {
      await without.close();
      await withCard.close();
    }
  });
});

describe('rows the page moves in its list', { skip: !haveBrowser && 'no chromium' }, () => {
  const CASES = [
    ['the page reverses its list: no row is read again', REVERSE, { mostReads: 10, icon: 'msg_corner' }],
    ['the page takes its last row out, makes it a goal and puts it on top: that row is read again', () => {
      const list = document.querySelector('#box_commentaries ul');
      const row = list.lastElementChild;
      row.remove();
      row.querySelector('.comment_icon').setAttribute('style', 'background-image: url("/fixture-assets/icons/msg_goal.svg");');
      row.querySelector('.comment_data').textContent = 'Goal for Arsenal';
      list.insertBefore(row, list.firstElementChild);
    }, { leastReads: 1, mostReads: 10, icon: 'msg_goal' }],
  ];
  for (const [name, change, want] of CASES) {
    test(name, async () => {
      const gw = await openGameWindow({ query: 'static=1&tab=open' });
      try {
        await gw.page.evaluate(WRITE_LIST, LISTS.corners);
        await gw.page.evaluate(TEXT_READS_SPY);
        await gw.run(600);
        for (let i = 0; i < 2; i++) await gw.run(900);
        const before = await gw.page.evaluate(() => window.__textReads);
        assert.ok(before >= ROWS_MOVED, `the card read every row once: ${before} reads`);
        await gw.page.evaluate(change);
        for (let i = 0; i < 2; i++) await gw.run(900);
        const reads = await gw.page.evaluate(() => window.__textReads) - before;
        assert.ok(reads <= want.mostReads && reads >= (want.leastReads ?? 0), `${reads} reads of the rows' texts after the change`);
        const icon = await gw.page.evaluate(() => document.querySelector('#__iso_card li .comment_icon').getAttribute('data-iso-icon'));
        assert.equal(icon, want.icon, 'the icon the card paints on the top row');
        assert.equal(await gw.page.evaluate(() => document.querySelectorAll('#__iso_card li [data-iso-icon]').length), ROWS_MOVED,
          'every row keeps its icon');
      } finally {
        await gw.close();
      }
    });
  }
});

// Spies that note, for each of the page's tasks from now on (timers and animation frames), the rows
// with a box when it ends, whether the list's scroll area stands at its end then, and how many times
// the rows' texts were read in it (by TEXT_READS_SPY's count, installed first); installed before the
// card starts, so that its tick is one of them.
const TASK_SPIES = () => {
  window.__tasks = [];
  window.__rowsShown = () => {
    let shown = 0;
    for (const row of document.querySelectorAll('#__iso_card #box_commentaries li')) if (row.getClientRects().length > 0) shown += 1;
    return shown;
  };
  const atEnd = () => {
    const area = document.querySelector('#__iso_card #box_commentaries');
    return !area || area.scrollHeight - area.clientHeight - area.scrollTop <= 1;
  };
  const asTask = (fn) => (...args) => {
    const readsBefore = window.__textReads;
    try {
      return typeof fn === 'function' ? fn(...args) : undefined;
    } finally {
      window.__tasks.push({ reads: window.__textReads - readsBefore, shown: window.__rowsShown(), atEnd: atEnd() });
    }
  };
  const timeout = window.setTimeout;
  window.setTimeout = (fn, ...rest) => timeout(asTask(fn), ...rest);
  const interval = window.setInterval;
  window.setInterval = (fn, ...rest) => interval(asTask(fn), ...rest);
  const frame = window.requestAnimationFrame;
  window.requestAnimationFrame = (fn) => frame(asTask(fn));
};

// What the card shows of its list: the rows with a box, the rows still held back, the rows with the
// program's icon, the height the line limit gives the list and the last width it asked the window for.
async function shownList(gw) {
  const seen = await gw.page.evaluate(() => ({
    rows: document.querySelectorAll('#__iso_card #box_commentaries li').length,
    shown: [...document.querySelectorAll('#__iso_card #box_commentaries li')].filter((r) => r.getClientRects().length > 0).length,
    waiting: document.querySelectorAll('#__iso_card li[data-iso-wait]').length,
    icons: document.querySelectorAll('#__iso_card li [data-iso-icon="msg_corner"]').length,
    limit: document.querySelector('#__iso_card #box_commentaries').style.maxHeight,
  }));
  seen.width = (await gw.calls('set_overlay_window_size')).map((c) => c.args.width).at(-1);
  return seen;
}

describe('a long list that the page puts anew in the card', { skip: !haveBrowser && 'no chromium' }, () => {
  const CASES = [
    ['replaced by copies of its rows', REPLACE_WITH_COPIES, { newTexts: false }],
    ['drawn anew with its longer row elsewhere', `(${WRITE_LIST})(${JSON.stringify(LISTS.longerElsewhere)})`, { newTexts: true }],
  ];
  for (const [name, change, want] of CASES) {
    test(`${name}: the rows come in and are read over several tasks, and end as one pass shows them`, async () => {
      const gw = await openGameWindow({ query: 'static=1&tab=open' });
      try {
        await gw.page.evaluate(WRITE_LIST, LISTS.longer);
        await gw.page.evaluate(TEXT_READS_SPY);
        await gw.page.evaluate(TASK_SPIES);
        await gw.run(600);
        for (let i = 0; i < 3; i++) await gw.run(900);
        const before = await shownList(gw);
        assert.equal(before.shown, ROWS_ANEW, 'every row is in the card before the change');
        assert.ok(before.width > 360, `the longer row widens the window: ${before.width}`);
        await gw.page.evaluate(() => {
          document.querySelector('#box_commentaries').style.setProperty('overflow-anchor', 'none');
          window.__tasks = [];
        });
        await gw.page.evaluate(change);
        // The list keeps its newest row last (the rows' times grow down the list): its last rows show
        // right after the page's change, the list is never empty, and its area stays at its end, also
        // where the engine does not keep the view on what it showed while rows come in above it (as
        // WebKitGTK does not).
        const rightAfter = await gw.page.evaluate(() => ({ shown: window.__rowsShown(),
          last: document.querySelector('#__iso_card #box_commentaries li:last-child').getClientRects().length > 0 }));
        assert.ok(rightAfter.shown > 0 && rightAfter.shown < ROWS_ANEW && rightAfter.last,
          `right after the change a slice of rows shows, the newest among them: ${JSON.stringify(rightAfter)}`);
        for (let i = 0; i < 3; i++) await gw.run(900);
        const tasks = await gw.page.evaluate(() => window.__tasks);
        const reads = tasks.map((t) => t.reads);
        const coming = tasks.map((t) => t.shown).filter((n) => n < ROWS_ANEW);
        assert.ok(coming.length >= 3 && coming[0] < ROWS_ANEW / 2,
          `the new rows come into the card's layout over several tasks: ${tasks.slice(0, 12).map((t) => t.shown)}`);
        const intake = tasks.slice(0, tasks.findIndex((t) => t.shown === ROWS_ANEW) + 1);
        assert.deepEqual(intake.filter((t) => !t.atEnd).map((t) => t.shown), [], 'the rows shown when the area left its end');
        assert.ok(Math.max(...reads) <= ROWS_ANEW / 4, `no task reads more than a quarter of the rows' texts: ${reads.filter(Boolean)}`);
        if (want.newTexts) assert.ok(reads.reduce((a, b) => a + b, 0) >= ROWS_ANEW, `every new text is read: ${reads.filter(Boolean)}`);
        const after = await shownList(gw);
        const widest = (await gw.page.evaluate(WIDEST_UNWRAPPED)).width;
        assert.deepEqual(after, { ...before, width: autoWidthTarget(widest, 360) ?? before.width },
          'every row shown with its icon, the same line limit, the window as wide as the widest row asks');
        if (!want.newTexts) assert.equal(after.width, before.width, 'copies leave the window\'s width');
      } finally {
        await gw.close();
      }
    });
  }
});
