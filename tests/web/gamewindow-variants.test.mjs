// The game window's card on scoreboard pages that behave like real sites rather than like the plain
// fixture: a commentary tab that is a plain link, parts that arrive late or are drawn again as new
// elements (also in their very place inside the card), a single-page site that mounts its view
// again, rows with nested markup, icons sized from outside the list, clocks without the dash, the
// automatic width measured only after a change (also of a list drawn anew), the page's row
// decorations, and failures inside the scripts' steps and timers made visible.
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  AFTER_PAINT_MS, GUARD_REPORT, closeSharedEnvironment, demoControl, haveBrowser, openGameWindow, until,
} from './inject-harness.mjs';

after(closeSharedEnvironment);

// Runs the fake clock in steps until the check holds: for page work that also waits on the network.
async function runUntil(gw, check, what, step = 300) {
  await until(async () => {
    await gw.run(step);
    return gw.page.evaluate(check);
  }, what, 10000);
}

// Where each part of the card is and how it is laid out.
const cardParts = (gw) => gw.page.evaluate(() => {
  const card = document.getElementById('__iso_card');
  return ['.topScore', "span[data-push='clock']", '#box_commentaries'].map((sel) => {
    const el = card.querySelector(sel);
    return el ? { sel, top: el.classList.contains('__iso_top'), position: getComputedStyle(el).position } : { sel, missing: true };
  });
});

describe('game window card on real-site page variants', { skip: !haveBrowser && 'no chromium' }, () => {
  test('a commentary tab that is a plain link is clicked without leaving the page', async () => {
    const gw = await openGameWindow({ query: 'tablink=1' });
    let loads = 0;
    gw.page.on('framenavigated', (frame) => { if (frame === gw.page.mainFrame()) loads += 1; });
    try {
      await gw.run(600);
      // A navigation would show within a moment; give it real time to start.
      await new Promise((resolve) => setTimeout(resolve, 700));
      await gw.run(900);
      assert.equal(loads, 0, 'the page was not replaced');
      assert.equal(new URL(gw.page.url()).searchParams.get('view'), null);
      assert.equal(await gw.page.evaluate(() => !!document.querySelector('#__iso_card #box_commentaries li')), true);
      assert.deepEqual(gw.errors, []);
    } finally {
      await gw.close();
    }
  });

  test('parts that arrive after isolation get the card\'s layout', async () => {
    const gw = await openGameWindow({ query: 'parts=late' });
    try {
      await gw.run(600);
      assert.deepEqual(await gw.page.evaluate(() => [...document.getElementById('__iso_card').children].map((c) => c.id)),
        ['__iso_scorerow', '__iso_teamrow', 'stats_wrapper'], 'built from the parts there at first');
      await gw.run(2500);
      await gw.run(900);
      assert.deepEqual(await cardParts(gw), [
        { sel: '.topScore', top: true, position: 'static' },
        { sel: "span[data-push='clock']", top: true, position: 'static' },
        { sel: '#box_commentaries', top: true, position: 'static' },
      ]);
    } finally {
      await gw.close();
    }
  });

  test('parts that the page draws again as new elements keep the card\'s layout', async () => {
    const gw = await openGameWindow({ query: 'parts=rerender&poll=1000' });
    try {
      await gw.run(600);
      await gw.page.evaluate(() => { window.__firstScore = document.querySelector('#__iso_card .topScore'); });
      await runUntil(gw, () => window.__sbRenders >= 2, 'the page to draw its score again');
      // The card gathers the new parts before the next paint, not only on its next tick.
      await gw.page.evaluate(() => {
        window.__SB_VARIANT_APPLY();
        window.__drawn = document.querySelector('.teams-row .topScore');
      });
      await gw.run(20);
      assert.equal(await gw.page.evaluate(() => !!window.__drawn && document.querySelector('#__iso_card .topScore') === window.__drawn), true);
      assert.deepEqual((await cardParts(gw)).slice(0, 2), [
        { sel: '.topScore', top: true, position: 'static' },
        { sel: "span[data-push='clock']", top: true, position: 'static' },
      ]);
    } finally {
      await gw.close();
    }
  });

  test('a part that the page replaces in its very place inside the card keeps the card\'s layout', async () => {
    // The site's style sheet lays its statistics block over the top of the scoreboard and its clock
    // at the top left; in the card both must stay in the column, below the commentary.
    // The page replaces its parts on each of its updates; here the test makes the update.
    const gw = await openGameWindow({ query: 'parts=replace&poll=0', cache: { commentary_show_stats_by_slot: { 3: true } } });
    try {
      await gw.run(600);
      await gw.run(900);
      await gw.page.evaluate(() => {
        window.__oldParts = ['#stats_wrapper', "span[data-push='clock']"].map((s) => document.querySelector('#__iso_card ' + s));
        window.__SB_VARIANT_APPLY();
      });
      // The card takes its parts again before the next paint.
      await gw.run(20);
      const seen = await gw.page.evaluate(() => {
        const card = document.getElementById('__iso_card');
        const rows = card.querySelector('#box_commentaries').getBoundingClientRect();
        return ['#stats_wrapper', "span[data-push='clock']"].map((sel, i) => {
          const el = card.querySelector(sel);
          const r = el.getBoundingClientRect();
          return { sel, renewed: el !== window.__oldParts[i], top: el.classList.contains('__iso_top'),
            position: getComputedStyle(el).position, belowRows: r.top >= rows.bottom - 1, shown: r.height > 0 };
        });
      });
      assert.deepEqual(seen, [
        { sel: '#stats_wrapper', renewed: true, top: true, position: 'static', belowRows: true, shown: true },
        { sel: "span[data-push='clock']", renewed: true, top: true, position: 'static', belowRows: true, shown: true },
      ]);
      // The card's statistics grid is drawn into the new block.
      assert.equal(await gw.page.evaluate(() => document.querySelector('#__iso_card #stats_wrapper #__iso_statgrid') !== null), true);
    } finally {
      await gw.close();
    }
  });

  test('a plain-link commentary tab is clicked again, without leaving the page, while the list is missing', async () => {
    // The list comes only when the page's own handler takes a click on the tab.
    const cases = [
      { name: 'handler attached after 1.5 s', query: 'tablink=1&tab=lazy&tabwait=1500', rows: true },
      { name: 'handler never attached', query: 'tablink=1&tab=lazy&tabwait=600000', rows: false },
    ];
    for (const c of cases) {
      const gw = await openGameWindow({ query: c.query });
      let loads = 0;
      gw.page.on('framenavigated', (frame) => { if (frame === gw.page.mainFrame()) loads += 1; });
      try {
        await gw.page.evaluate(() => {
          window.__tabClicks = [];
          document.addEventListener('click', (e) => { if (e.target.closest('a._commentary')) window.__tabClicks.push(e); }, true);
        });
        const shown = () => gw.page.evaluate(() => ({
          rows: document.querySelectorAll('#__iso_card #box_commentaries li').length, clicks: window.__tabClicks.length,
          // A click on a link navigates unless its default was prevented once the click was dispatched.
          followed: window.__tabClicks.filter((e) => !e.defaultPrevented).length,
        }));
        await gw.run(600);
        for (let i = 0; i < 30; i++) await gw.run(900);
        const settled = await shown();
        // Nine more seconds: no further clicks, whether the list came or never will.
        for (let i = 0; i < 10; i++) await gw.run(900);
        const later = await shown();
        assert.equal(settled.rows > 0, c.rows, `${c.name}: the list in the card`);
        assert.ok(settled.clicks >= 2 && settled.clicks <= 25, `${c.name}: ${settled.clicks} clicks`);
        assert.equal(later.clicks, settled.clicks, `${c.name}: the clicks have ended`);
        if (c.rows) assert.ok(settled.clicks <= 3, `${c.name}: no click after the list came (${settled.clicks})`);
        assert.equal(later.followed, 0, `${c.name}: every click was kept in the page`);
        assert.equal(loads, 0, `${c.name}: the page was not replaced`);
        assert.equal(new URL(gw.page.url()).searchParams.get('view'), null);
      } finally {
        await gw.close();
      }
    }
  });

  test('the page\'s decorations of its rows do not reach the card', async () => {
    // The page draws a dot over the left edge of each row, a rule under it, a glyph after its
    // time, a mark over the time's seconds (an element inside the time) and a chevron after its
    // text: in the card the dot would cover the first digit of each time. Rows of a kind that comes
    // after the card started and a style sheet that the page adds later decorate too.
    const decorated = [['row', '::before'], ['row', '::after'], ['.time', '::after'], ['.time .seconds', '::before'],
      ['.comment_data, .event_data', '::after'], ['.time .minute', '::after']];
    const rowsInView = (gw) => gw.page.evaluate((parts) => [...document.querySelectorAll('#__iso_card #box_commentaries li')]
      .slice(0, 8).map((li) => {
        const time = li.querySelector('.time');
        const r = time.getBoundingClientRect();
        const hit = document.elementFromPoint(r.left + 3, r.top + r.height / 2);
        return {
          id: li.getAttribute('data-id'),
          decorations: parts.map(([sel, pseudo]) => {
            const el = sel === 'row' ? li : li.querySelector(sel);
            return el ? sel + pseudo + ' ' + getComputedStyle(el, pseudo).content : sel + ' missing';
          }).filter((d) => !d.endsWith(' none')),
          timeOnTop: time.contains(hit),
        };
      }), decorated);
    for (const teamSensitive of [false, true]) {
      const gw = await openGameWindow({ query: 'static=1&decor=1', cache: { commentary_team_sensitive: teamSensitive } });
      try {
        await gw.run(600);
        await gw.run(900);
        // The page's dot, rule and glyphs are there, where the card has not taken them off.
        assert.deepEqual(await gw.page.evaluate(() => {
          const li = document.createElement('li');
          li.className = 'commentary-item';
          li.innerHTML = '<span class="time"><span class="minute">1</span><span class="seconds">2</span></span>'
            + '<span class="comment_data">x</span>';
          document.body.appendChild(li);
          const out = [[li, '::before'], [li.querySelector('.seconds'), '::before'], [li.querySelector('.time'), '::after']]
            .map(([el, pseudo]) => getComputedStyle(el, pseudo).content !== 'none');
          li.remove();
          return out;
        }), [true, true, true], 'the fixture decorates its rows');
        // A row whose time is of a kind the list did not hold before, and a sheet that decorates
        // the minutes, both after the card started.
        await gw.page.evaluate(() => {
          const list = document.querySelector('#box_commentaries ul');
          const row = list.firstElementChild.cloneNode(true);
          row.setAttribute('data-id', 'late-kind');
          row.querySelector('.time').classList.add('late');
          list.insertBefore(row, list.firstElementChild);
          const sheet = document.createElement('style');
          sheet.textContent = 'body.v-decor li.commentary-item .time .minute::after { content: "\'"; }';
          document.head.appendChild(sheet);
        });
        await gw.run(900);
        const rows = await rowsInView(gw);
        assert.equal(rows.length, 8);
        assert.equal(rows[0].id, 'late-kind');
        assert.deepEqual(rows.filter((r) => r.decorations.length > 0 || !r.timeOnTop), [],
          `team-sensitive ${teamSensitive}: rows with the page's decorations`);
      } finally {
        await gw.close();
      }
    }
  });

  test('rows that each carry a class of their own have their decorations taken off without reading each row', async () => {
    const ROWS = 1500;
    const gw = await openGameWindow({ query: `static=1&decor=1&rows=${ROWS}` });
    try {
      // Before the card starts: an id in each row's class, and a count of the pseudo-elements' styles read.
      await gw.page.evaluate(() => {
        document.querySelectorAll('#box_commentaries li').forEach((li, n) => li.classList.add('comment-' + n));
        window.__pseudoReads = 0;
        const read = window.getComputedStyle;
        window.getComputedStyle = function getComputedStyle(el, pseudo) {
          if (pseudo) window.__pseudoReads += 1;
          return read.call(window, el, pseudo);
        };
      });
      await gw.run(600);
      await gw.run(900);
      const seen = await gw.page.evaluate(() => {
        const rows = [...document.querySelectorAll('#__iso_card #box_commentaries li')];
        const decorated = rows.slice(0, 8).flatMap((li) => [[li, '::before'], [li.querySelector('.time'), '::after'],
          [li.querySelector('.time .seconds'), '::before'], [li.querySelector('.comment_data, .event_data'), '::after']])
          .filter(([el, pseudo]) => el && getComputedStyle(el, pseudo).content !== 'none').length;
        return { rows: rows.length, decorated, reads: window.__pseudoReads };
      });
      assert.ok(seen.rows >= ROWS, `${seen.rows} rows`);
      assert.equal(seen.decorated, 0, 'decorations in the rows in view');
      assert.ok(seen.reads < ROWS, `${seen.reads} pseudo-elements read for ${seen.rows} rows`);
    } finally {
      await gw.close();
    }
  });

  test('the rows of a long list are looked at for decorations a slice at a time, each markup once', async () => {
    // A list long enough to come into the card in slices, then drawn anew three times as long, three
    // copies of each row as the card left it (with its icons). The card's own style sheets, added as
    // its parts come into use, make no row be read again, and of the copies only one of each is read:
    // rows of the same markup have the same elements.
    const ROWS = 1500;
    const gw = await openGameWindow({ query: `static=1&decor=1&rows=${ROWS}` });
    try {
      // Before the card starts: a count of the rows whose elements are listed, in all and per task.
      await gw.page.evaluate(() => {
        window.__rowReads = { all: 0, task: 0, perTask: [] };
        const list = Element.prototype.querySelectorAll;
        Element.prototype.querySelectorAll = function querySelectorAll(selector) {
          if (this.localName === 'li' && selector === '*') {
            window.__rowReads.all += 1;
            window.__rowReads.task += 1;
          }
          return list.call(this, selector);
        };
        const asTask = (fn) => (...args) => {
          window.__rowReads.task = 0;
          try {
            return fn(...args);
          } finally {
            if (window.__rowReads.task > 0) window.__rowReads.perTask.push(window.__rowReads.task);
          }
        };
        for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame']) {
          const schedule = window[name];
          window[name] = (fn, ...rest) => schedule(typeof fn === 'function' ? asTask(fn) : fn, ...rest);
        }
      });
      const reads = () => gw.page.evaluate(() => {
        const seen = { all: window.__rowReads.all, perTask: window.__rowReads.perTask };
        window.__rowReads = { all: 0, task: 0, perTask: [] };
        return seen;
      });
      for (const [ms, n] of [[600, 1], [900, 4]]) for (let i = 0; i < n; i++) await gw.run(ms);
      const start = await reads();
      assert.equal(start.all, ROWS, 'each row of the list read once');
      assert.ok(Math.max(...start.perTask) <= ROWS / 3, `rows read per task: ${start.perTask}`);
      await gw.page.evaluate(() => {
        const list = document.querySelector('#box_commentaries ul');
        const rows = [...list.children];
        list.replaceChildren(...[...rows, ...rows, ...rows].map((row) => row.cloneNode(true)));
      });
      for (let i = 0; i < 4; i++) await gw.run(900);
      const anew = await reads();
      assert.equal(anew.all, ROWS, 'one row of each markup of the new list read');
      assert.ok(Math.max(...anew.perTask) <= ROWS / 3, `rows read per task: ${anew.perTask}`);
    } finally {
      await gw.close();
    }
  });

  test('an exception in a step of the card is told once in the console, and the other steps go on', async () => {
    const gw = await openGameWindow({ query: 'poll=1000', allowErrors: true });
    try {
      await gw.run(600);
      await gw.page.evaluate(() => {
        const measure = Element.prototype.getBoundingClientRect;
        Element.prototype.getBoundingClientRect = function getBoundingClientRect() {
          if (this.tagName === 'LI') throw new Error('layout unavailable');
          return measure.call(this);
        };
      });
      const before = await gw.page.evaluate(() => document.querySelector('#__iso_teamrow .topScore').textContent);
      for (let i = 0; i < 4; i++) await gw.run(900);
      assert.deepEqual(gw.errors, [`${GUARD_REPORT}applyCommentLimit: Error: layout unavailable`]);
      // The steps after it still run on every tick: the page's new score reaches the card.
      await demoControl(gw, 'match', { game: 1001, action: 'score', home: 6, away: 5 });
      await runUntil(gw, () => document.querySelector('#__iso_teamrow .topScore').textContent === '6 - 5', 'the new score');
      assert.notEqual(before, '6 - 5');
      assert.equal(gw.errors.length, 1, 'told once');
    } finally {
      await demoControl(gw, 'reset', {});
      await gw.close();
    }
  });

  test('an exception thrown in a timer callback reaches the page\'s error listeners', async () => {
    const gw = await openGameWindow({ allowErrors: true });
    try {
      await gw.page.evaluate(() => {
        window.__ownListener = [];
        window.addEventListener('error', (e) => window.__ownListener.push(e.message));
        setTimeout(() => { throw new Error('thrown in a timeout'); }, 100);
        requestAnimationFrame(() => { throw new Error('thrown in a frame'); });
        let n = 0;
        const id = setInterval(() => { n += 1; if (n === 2) { clearInterval(id); throw new TypeError('thrown in an interval'); } }, 300);
      });
      await gw.run(1000);
      await until(() => gw.errors.length >= 3, 'the page errors');
      assert.deepEqual([...gw.errors].sort(), ['Error: thrown in a frame', 'Error: thrown in a timeout',
        'TypeError: thrown in an interval']);
      assert.deepEqual((await gw.page.evaluate(() => window.__ownListener)).sort(), ['Uncaught Error: thrown in a frame',
        'Uncaught Error: thrown in a timeout', 'Uncaught TypeError: thrown in an interval']);
    } finally {
      await gw.close();
    }
  });

  test('a single-page site that mounts its view again: the card follows the page\'s current parts', async () => {
    const gw = await openGameWindow({ query: 'mount=spa&remount=3000&poll=1000' });
    try {
      await gw.run(600);
      await gw.page.evaluate(() => {
        const card = document.getElementById('__iso_card');
        window.__old = ['.topScore', "span[data-push='clock']", '#box_commentaries'].map((s) => card.querySelector(s));
        // Another score elsewhere on the page (a widget added at the end of the page) is not the card's.
        const decoy = document.createElement('div');
        decoy.className = 'topScore';
        decoy.textContent = '7 - 7';
        document.body.appendChild(decoy);
      });
      await gw.run(900);
      assert.equal(await gw.page.evaluate(() => document.querySelector('#__iso_card .topScore') === window.__old[0]), true,
        'a part still current stays in the card');
      await runUntil(gw, () => window.__sbMounts >= 2, 'the page to mount its view again');
      await gw.run(900);
      const seen = await gw.page.evaluate(() => {
        const card = document.getElementById('__iso_card');
        const now = ['.topScore', "span[data-push='clock']", '#box_commentaries'].map((s) => card.querySelector(s));
        return {
          replaced: now.map((el, i) => !!el && el !== window.__old[i]),
          oldGone: window.__old.map((el) => el.isConnected),
          scores: document.querySelectorAll('#__iso_card .topScore').length,
        };
      });
      assert.deepEqual(seen, { replaced: [true, true, true], oldGone: [false, false, false], scores: 1 });
      // The page keeps writing into its current view, which the card now shows.
      await demoControl(gw, 'match', { game: 1001, action: 'score', home: 4, away: 4 });
      await runUntil(gw, () => document.querySelector('#__iso_teamrow .topScore').textContent === '4 - 4', 'the new score in the card');
      assert.deepEqual(gw.errors, []);
    } finally {
      await demoControl(gw, 'reset', {});
      await gw.close();
    }
  });

  test('team-sensitive mode keeps the rows\' nested markup, and the page\'s later writes reach them', async () => {
    const gw = await openGameWindow({ query: 'nested=1&poll=1000', cache: { commentary_team_sensitive: true } });
    try {
      await gw.run(600);
      await gw.run(900);
      const rows = await gw.page.evaluate(() => [...document.querySelectorAll('#__iso_card #box_commentaries li')].map((li) => {
        const d = li.querySelector('.comment_data');
        return { spans: d.querySelectorAll('.ev').length, shown: d.textContent.replace(/\s+/g, ' ').trim(), full: d.getAttribute('data-ft') };
      }));
      assert.ok(rows.length > 10);
      assert.deepEqual(rows.filter((r) => r.spans !== 1), [], 'every row keeps its spans');
      const corner = rows.find((r) => /^Corner for /.test(r.full.replace(/\s+/g, ' ').trim()));
      assert.equal(corner.shown, 'Corner', 'a row with a team is still shortened');

      // A goal arrives; the page writes its scorer a moment later into the scorer's span.
      await demoControl(gw, 'match', { game: 1001, action: 'comment', kind: 'goal', side: 'home', time: "68'00\"", score: false });
      await runUntil(gw, () => /Goal/.test(document.querySelector('#__iso_card #box_commentaries li').textContent), 'the goal row');
      await demoControl(gw, 'match', { game: 1001, action: 'rewrite', scorer: 'B. Saka' });
      await runUntil(gw, () => /B\. Saka/.test(document.querySelector('#__iso_card #box_commentaries li .comment_data').getAttribute('data-ft')),
        'the scorer in the row');
      const goal = await gw.page.evaluate(() => {
        const d = document.querySelector('#__iso_card #box_commentaries li .comment_data');
        return { shown: d.textContent.replace(/\s+/g, ' ').trim(), scorer: d.querySelector('.scorer')?.textContent ?? null };
      });
      assert.equal(goal.shown, 'Goal');
      // Switched off, the row shows everything the page wrote, in the page's own spans.
      await gw.setAnswer('cache', { commentary_team_sensitive: false });
      await gw.run(1500);
      assert.deepEqual(await gw.page.evaluate(() => {
        const d = document.querySelector('#__iso_card #box_commentaries li .comment_data');
        return [d.textContent.replace(/\s+/g, ' ').trim(), d.querySelector('.scorer').textContent];
      }), ['Goal for Arsenal (B. Saka)', '(B. Saka)']);
    } finally {
      await demoControl(gw, 'reset', {});
      await gw.close();
    }
  });

  test('team-sensitive mode leaves a row alone that it does not shorten', async () => {
    const gw = await openGameWindow({ query: 'static=1&nested=1', cache: { commentary_team_sensitive: true } });
    try {
      await gw.run(600);
      const before = await gw.page.evaluate(() => {
        const li = document.querySelector('#__iso_card #box_commentaries li');
        const d = li.querySelector('.comment_data');
        d.innerHTML = '\n  <span class="ev">GOAL</span>\n  <span class="scorer"></span>\n';
        window.__row = d;
        return d.innerHTML;
      });
      await gw.run(900);
      // The page fills the scorer's span later.
      await gw.page.evaluate(() => { window.__row.querySelector('.scorer').textContent = '(B. Saka 67\')'; });
      await gw.run(900);
      const seen = await gw.page.evaluate(() => [window.__row.textContent.replace(/\s+/g, ' ').trim(), window.__row.getAttribute('data-ft')]);
      assert.equal(seen[0], 'GOAL (B. Saka 67\')');
      assert.equal(seen[1].replace(/\s+/g, ' ').trim(), 'GOAL (B. Saka 67\')');
      assert.notEqual(before, null);
    } finally {
      await gw.close();
    }
  });

  test('icons that the page sizes from outside the list have a size of their own in the card', async () => {
    const gw = await openGameWindow({ query: 'static=1&iconsize=outer' });
    try {
      await gw.run(600);
      await runUntil(gw, () => {
        const icon = document.querySelector('#__iso_card #box_commentaries li .comment_icon');
        return icon !== null && getComputedStyle(icon).backgroundImage.includes('data:image/svg+xml');
      }, 'the program\'s icons', 900);
      const sizes = await gw.page.evaluate(() => [...document.querySelectorAll('#__iso_card #box_commentaries li .comment_icon')]
        .slice(0, 20).map((el) => { const r = el.getBoundingClientRect(); return `${r.width}x${r.height}`; }));
      assert.deepEqual([...new Set(sizes)], ['18x18']);
      // A saved icon size still wins.
      await gw.setAnswer('cache', { overlay_icon_size: 24 });
      await gw.run(1500);
      assert.equal(await gw.page.evaluate(() => document.querySelector('#__iso_card #box_commentaries li .comment_icon')
        .getBoundingClientRect().width), 24);
    } finally {
      await gw.close();
    }
  });

  test('clocks without the dash before the time give the same added-time label', async () => {
    const labels = {};
    for (const clock of ['dash', 'plain', 'endash']) {
      const gw = await openGameWindow({ query: `static=1&clock=${clock}` });
      try {
        await gw.run(600);
        await gw.run(900);
        labels[clock] = await gw.page.evaluate(() => [document.querySelector("#__iso_scorerow span[data-push='clock']").textContent,
          document.getElementById('__iso_added').textContent]);
      } finally {
        await gw.close();
      }
    }
    assert.match(labels.plain[0], /^2nd Half \d+:\d\d$/);
    assert.match(labels.endash[0], /^2nd Half \u2013 \d+:\d\d$/);
    assert.notEqual(labels.dash[1], '+0:00');
    assert.deepEqual([labels.plain[1], labels.endash[1]], [labels.dash[1], labels.dash[1]]);
  });

  test('the automatic width measures only the rows that changed', async () => {
    const gw = await openGameWindow({ viewport: { width: 360, height: 600 } });
    try {
      await gw.run(600);
      await gw.run(900 + AFTER_PAINT_MS);
      const measures = () => gw.page.evaluate(() => window.__measures.length);
      await gw.page.evaluate(() => {
        window.__measures = [];
        new MutationObserver((records) => {
          // A measurement sets white-space on what it measures and then takes it away again.
          for (const r of records) if ((r.oldValue || '').includes('white-space')) window.__measures.push(r.target);
        }).observe(document.getElementById('box_commentaries'), { attributes: true, attributeFilter: ['style'], attributeOldValue: true,
          subtree: true });
      });
      await gw.run(900 * 3);
      assert.equal(await measures(), 0, 'nothing changed, nothing measured');
      await gw.page.evaluate(() => {
        const li = document.querySelector('#box_commentaries li');
        li.querySelector('.comment_data').textContent = 'A very long comment that goes on and on about nothing at all, '.repeat(2);
      });
      await gw.clearCalls();
      await gw.run(900);
      assert.equal(await measures(), 1, 'measured once after the change');
      assert.equal(await gw.page.evaluate(() => window.__measures[0] === document.querySelector('#box_commentaries li')), true,
        'only the changed row');
      assert.deepEqual((await gw.calls('set_overlay_window_size')).map((c) => c.args.width), [480]);
    } finally {
      await gw.close();
    }
  });

  // Reads of the layout or of computed styles made while the card handles a change of the list in
  // an animation frame, before the page is painted: each would lay out or style the new list once
  // more.
  const FRAME_READ_SPY = () => {
    window.__frameReads = [];
    window.__frames = 0;
    let inFrame = false;
    const raf = window.requestAnimationFrame;
    window.requestAnimationFrame = (fn) => raf((t) => {
      inFrame = true;
      window.__frames += 1;
      try {
        return fn(t);
      } finally {
        inFrame = false;
      }
    });
    const note = (what) => {
      if (inFrame) window.__frameReads.push(what);
    };
    for (const name of ['getBoundingClientRect', 'getClientRects']) {
      const own = Element.prototype[name];
      Element.prototype[name] = function spied(...args) {
        note(name);
        return own.apply(this, args);
      };
    }
    for (const [proto, names] of [[Element.prototype, ['clientWidth', 'clientHeight', 'scrollWidth', 'scrollHeight']],
      [HTMLElement.prototype, ['offsetWidth', 'offsetHeight', 'offsetTop', 'offsetLeft']]]) {
      for (const name of names) {
        const own = Object.getOwnPropertyDescriptor(proto, name);
        Object.defineProperty(proto, name, { configurable: true, get() { note(name); return own.get.call(this); } });
      }
    }
    const computed = window.getComputedStyle;
    window.getComputedStyle = (...args) => {
      note('getComputedStyle');
      return computed(...args);
    };
  };

  for (const [mode, cache, order = ''] of [['default settings', {}],
    ['team-sensitive mode with statistics', { commentary_team_sensitive: true, commentary_show_stats_by_slot: { 3: true } }],
    ['a list kept newest last', {}, '&newest=last']]) {
    test(`a list that the page draws anew is handled before the next paint without reading the layout (${mode})`, async () => {
      const gw = await openGameWindow({ query: `relist=2000&poll=0&frames=0${order}`, cache, viewport: { width: 360, height: 600 } });
      try {
        await gw.run(600);
        await gw.run(900);
        await gw.page.evaluate(FRAME_READ_SPY);
        const relists = await gw.page.evaluate(() => window.__sbRelists || 0);
        await gw.run(2000);
        const seen = await gw.page.evaluate(() => {
          const li = document.querySelector('#__iso_card #box_commentaries li');
          const icon = li.querySelector('[data-iso-icon]');
          return { relists: window.__sbRelists || 0, frames: window.__frames, reads: window.__frameReads,
            sides: li.getAttribute('data-iso-side'), icon: icon ? icon.getAttribute('data-iso-icon') : null };
        });
        assert.ok(seen.relists > relists && seen.frames > 0, 'the page drew its list anew and the card handled it in a frame');
        assert.deepEqual(seen.reads, [], 'no layout or style read in the frame');
        // The new rows got the card's icons and, in team-sensitive mode, their sides in that frame.
        assert.notEqual(seen.icon, null);
        assert.equal(seen.sides !== null, cache.commentary_team_sensitive === true);
      } finally {
        await gw.close();
      }
    });
  }

  test('a list that the page draws anew is not measured again where its rows are the same', async () => {
    // The page draws its list anew every 2 s (at 2 s and 4 s here); the card measures right after
    // the paint that follows each of its ticks (at 1.5 s, 2.4 s, 3.3 s, 4.2 s and 5.1 s).
    const gw = await openGameWindow({ query: 'relist=2000&poll=0&frames=0', viewport: { width: 360, height: 600 } });
    try {
      await gw.run(600);
      await gw.run(900 + AFTER_PAINT_MS);
      await gw.page.evaluate(() => {
        window.__measures = [];
        new MutationObserver((records) => {
          for (const r of records) if ((r.oldValue || '').includes('white-space')) window.__measures.push(r.target);
        }).observe(document.getElementById('box_commentaries'), { attributes: true, attributeFilter: ['style'], attributeOldValue: true,
          subtree: true });
        window.__firstRow = document.querySelector('#box_commentaries li');
      });
      const relists = await gw.page.evaluate(() => window.__sbRelists);
      await gw.run(900 * 3);
      assert.deepEqual(await gw.page.evaluate((n) => [(window.__sbRelists || 0) > n, window.__firstRow.isConnected], relists || 0), [true, false],
        'the page drew its list anew');
      assert.equal(await gw.page.evaluate(() => window.__measures.length), 0, 'the same rows, not measured again');
      // A row whose text differs is measured, alone.
      await gw.page.evaluate(() => {
        document.querySelector('#box_commentaries li .comment_data').textContent = 'A very long comment that goes on and on, '.repeat(3);
      });
      await gw.run(900);
      assert.deepEqual(await gw.page.evaluate(() => window.__measures.map((el) => el === document.querySelector('#box_commentaries li'))),
        [true]);
      assert.deepEqual((await gw.calls('set_overlay_window_size')).map((c) => c.args.width).slice(-1), [480]);
    } finally {
      await gw.close();
    }
  });
});
