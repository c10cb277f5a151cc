// The card follows the settings record, its popover writes only the keys an outside page may
// write, and the window is sized to the card: automatic height, automatic width, the height lent
// to the popover.
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  AFTER_PAINT_MS, addRow, closeSharedEnvironment, haveBrowser, openGameWindow, resizeWindow, shownRows,
} from './inject-harness.mjs';

after(closeSharedEnvironment);

const OUTSIDE_PAGE_KEYS = ['overlay_lines', 'iso_bg_opacity', 'overlay_latest_scale', 'iso_auto_height', 'iso_auto_width',
  'commentary_show_stats_by_slot'];

const sizeCalls = async (gw) => (await gw.calls('set_overlay_window_size')).map((c) => c.args);

describe('game window settings and size', { skip: !haveBrowser && 'no chromium' }, () => {
  test('settings are read, checked and applied, and read again every 1.5 s', async () => {
    const gw = await openGameWindow({
      slotId: 3,
      cache: {
        overlay_lines: 2, iso_bg_opacity: 1.7, overlay_latest_scale: 1.5, overlay_added_time_gap_seconds: 5,
        overlay_score_color: '#ff0000', overlay_teams_color: 'red;}html{display:none', overlay_clock_color: '<b>x</b>',
        overlay_commentary_size: 15, overlay_section_order: 'odds, comments,bogus,odds', overlay_show_clock: false,
        commentary_show_stats_by_slot: { 3: true, 4: false }, iso_auto_width: 'yes',
      },
    });
    try {
      await gw.run(600);
      const seen = await gw.page.evaluate(() => {
        const card = document.getElementById('__iso_card');
        const order = Object.fromEntries([...card.children].map((c) => [c.id, c.style.getPropertyValue('order')]));
        return {
          lines: window.__isoLines, opacity: window.__isoOpacity, gap: window.__addedGap, autoWidth: window.__isoAutoWidth,
          user: document.getElementById('__iso_sheet_settings').textContent,
          latest: document.getElementById('__iso_sheet_latest').textContent,
          order,
          clock: getComputedStyle(document.querySelector("span[data-push='clock']")).display,
          stats: getComputedStyle(document.getElementById('stats_wrapper')).display,
          scoreColour: getComputedStyle(document.querySelector('.topScore')).color,
          rowSize: getComputedStyle(document.querySelector('#box_commentaries li .comment_data')).fontSize,
        };
      });
      assert.equal(seen.lines, 3, 'overlay_lines 2 shows 3 rows');
      assert.equal(seen.opacity, 1, 'iso_bg_opacity 1.7 counts as 1');
      assert.equal(seen.gap, 10, 'a gap of 5 s counts as 10');
      assert.equal(seen.autoWidth, true, 'a value of the wrong type keeps the current one');
      assert.equal(seen.latest, '#box_commentaries li:first-child,.commentary-content li:first-child{zoom:1.5 !important;}');
      assert.ok(!seen.user.includes('display:none') && !seen.user.includes('<b>'), 'colours that are not colours never reach CSS');
      assert.equal(seen.scoreColour, 'rgb(255, 0, 0)');
      assert.equal(seen.rowSize, '15px');
      assert.deepEqual(seen.order, { box_commentaries: '1', __iso_scorerow: '3', __iso_teamrow: '2', stats_wrapper: '5' },
        'odds 0, comments 1, the shared row 2, clock 3, stats 5');
      assert.equal(seen.clock, 'none');
      assert.equal(seen.stats, 'flex', 'the stored statistics state of this slot');

      await gw.setAnswer('cache', { overlay_lines: 80, overlay_section_order: null });
      await gw.run(1500);
      const again = await gw.page.evaluate(() => ({
        lines: window.__isoLines,
        order: [...document.getElementById('__iso_card').children].map((c) => c.style.getPropertyValue('order')),
        stats: getComputedStyle(document.getElementById('stats_wrapper')).display,
      }));
      assert.equal(again.lines, 50, '80 shows 50');
      assert.deepEqual(again.order, ['', '', '', ''], 'a stored null removes every order');
      assert.equal(again.stats, 'flex', 'no entry for this slot: the statistics state is unchanged');
    } finally {
      await gw.close();
    }
  });

  // Rows of one and of two lines, so that the rows differ in height.
  const MORE_ROWS = Array.from({ length: 8 }, (_, i) => ({ time: `70'${i}0"`, icon: 'msg_ballsafe',
    text: i % 3 === 0 ? 'A long comment on the play in the middle of the pitch that takes two lines in the card' : 'Ball safe' }));

  // The card shows exactly the set number of rows, each whole, whatever the layout, the statistics,
  // the odds bar, the text sizes, the spacing between rows and the newest comment's size; the newest
  // rows, also after a new row: the list's first on a list kept newest first, scrolled to the top,
  // and its last on a list kept newest last (its rows oldest first, new rows put at the end).
  const LIMIT_CASES = [];
  for (const teamSensitive of [false, true]) {
    for (const stats of [false, true]) {
      for (const odds of [false, true]) LIMIT_CASES.push({ teamSensitive, stats, odds, newest: 'first' });
    }
  }
  LIMIT_CASES.push({ teamSensitive: false, stats: false, odds: false, newest: 'last' },
    { teamSensitive: true, stats: true, odds: true, newest: 'last' });
  for (const { teamSensitive, stats, odds, newest } of LIMIT_CASES) {
    const layout = `${teamSensitive ? 'team-sensitive' : 'default'} layout, statistics ${stats ? 'shown' : 'hidden'}, `
      + `odds ${odds ? 'shown' : 'none'}${newest === 'last' ? ', a list kept newest last' : ''}`;
    test(`the comment limit shows exactly the set number of whole rows, the newest: ${layout}`, async () => {
      const base = { commentary_team_sensitive: teamSensitive, commentary_show_stats_by_slot: { 3: stats },
        commentary_odds_preferences: { mo_fair: true, wh_match_odds: true } };
      const gw = await openGameWindow({ query: `static=1&newest=${newest}`, cache: { ...base, overlay_lines: 6 },
        odds: odds ? { o_h: '1.02', o_d: '26', o_a: '70', o_h_w: '1,05', o_d_w: '21', o_a_w: '60' } : null });
      const last = newest === 'last';
      const newestShown = async (lines, what) => {
        const seen = await gw.page.evaluate(shownRows);
        assert.ok(seen.rows > lines, `${layout}: more rows than shown (${seen.rows})`);
        assert.deepEqual([seen.shown, seen.whole, seen.firstWhole], [lines, lines, last ? seen.rows - lines : 0], `${layout}, ${what}`);
      };
      try {
        await gw.run(600);
        for (const row of MORE_ROWS) await addRow(gw, row, { last });
        for (const [size, spacing, scale] of [[13, 0, 1], [9, 6, 1], [13, 6, 1.5], [20, 12, 1], [24, 6, 1.25]]) {
          for (const lines of [6, 10]) {
            await gw.setAnswer('cache', { ...base, overlay_lines: lines, overlay_commentary_size: size, overlay_time_size: size,
              overlay_comment_spacing: spacing, overlay_latest_scale: scale });
            await gw.run(1500);
            await gw.run(900);
            await newestShown(lines, `text ${size}px, spacing ${spacing}px, newest ×${scale}: ${lines} rows set`);
          }
          await addRow(gw, { time: `80'${size}"`, icon: 'msg_corner', text: `Corner for Arsenal at ${size}px` }, { last });
          await gw.run(900);
          await newestShown(10, `text ${size}px: after a new row`);
        }
        assert.equal(await gw.page.evaluate(() => document.querySelectorAll('#__iso_card #box_commentaries li').length),
          (await gw.page.evaluate(shownRows)).rows, 'every comment stays in the list');
      } finally {
        await gw.close();
      }
    });
  }

  // On a long list the limit reads the boxes of the rows it shows, not of every row; on a list kept
  // newest last those are its last rows.
  for (const newest of ['first', 'last']) {
    test(`the comment limit on a list of 2,000 rows that came in slices, newest ${newest}: the set rows, whole, from their boxes alone`,
      async () => {
        const gw = await openGameWindow({ query: `static=1&rows=2000&newest=${newest}`, cache: { overlay_lines: 7, overlay_comment_spacing: 6 } });
        try {
          await gw.run(600);
          for (let tick = 0; tick < 4; tick++) await gw.run(900);
          const seen = await gw.page.evaluate(shownRows);
          assert.ok(seen.rows >= 2000, `every row is in the card (${seen.rows})`);
          assert.deepEqual([seen.shown, seen.whole, seen.firstWhole], [7, 7, newest === 'first' ? 0 : seen.rows - 7]);
          await gw.page.evaluate(() => {
            window.__rowBoxReads = 0;
            for (const name of ['getBoundingClientRect', 'getClientRects']) {
              const own = Element.prototype[name];
              Element.prototype[name] = function spied(...args) {
                if (this.tagName === 'LI') window.__rowBoxReads += 1;
                return own.apply(this, args);
              };
            }
          });
          await gw.run(900);
          const boxReads = await gw.page.evaluate(() => window.__rowBoxReads);
          assert.ok(boxReads > 0 && boxReads <= 2 * 7 + 2, `rows' boxes read on a tick: ${boxReads}`);
          assert.equal((await gw.page.evaluate(shownRows)).shown, 7);
        } finally {
          await gw.close();
        }
      });
  }

  test('the popover applies its values at once and writes one allowed key each', async () => {
    const gw = await openGameWindow({ cache: { overlay_lines: 10 }, viewport: { width: 360, height: 640 } });
    try {
      await gw.run(600);
      await gw.page.mouse.move(100, 14);
      await gw.page.click('#__iso_cog');
      const controls = await gw.page.evaluate(() => ({
        shown: getComputedStyle(document.getElementById('__iso_pop')).display,
        labels: document.getElementById('__iso_pop').innerText.split('\n').map((l) => l.trim()).filter(Boolean),
      }));
      assert.equal(controls.shown, 'block');
      assert.deepEqual(controls.labels, ['Comments shown: 10', 'Background opacity: 100%', 'Last comment size: 100%',
        'Auto-fit height to content', 'Auto-widen to fit long comments']);
      await gw.clearCalls();
      // The user's key moves a slider one step onto the value (the card answers the user's own
      // events only): the slider is set a step short of it first.
      const slide = async (id, value) => {
        await gw.page.evaluate(([i, v]) => {
          const el = document.getElementById(i);
          el.value = String(Number(v) - Number(el.step));
        }, [id, value]);
        await gw.page.focus('#' + id);
        await gw.page.keyboard.press('ArrowRight');
      };
      await slide('__iso_lines', '7');
      await slide('__iso_op', '35');
      await slide('__iso_latest', '150');
      await gw.page.click('#__iso_autoh');
      await gw.page.click('#__iso_autow');
      const writes = (await gw.calls('set_app_cache')).map((c) => c.args.payload);
      assert.deepEqual(writes, [{ overlay_lines: 7 }, { iso_bg_opacity: 0.35 }, { overlay_latest_scale: 1.5 },
        { iso_auto_height: true }, { iso_auto_width: false }]);
      for (const w of writes) assert.ok(Object.keys(w).every((k) => OUTSIDE_PAGE_KEYS.includes(k)));
      const applied = await gw.page.evaluate(() => ({
        lines: window.__isoLines, opacity: window.__isoOpacity, scale: window.__isoLatestScale,
        texts: ['__iso_lines_val', '__iso_op_val', '__iso_latest_val'].map((id) => document.getElementById(id).textContent),
        backdrop: document.getElementById('__iso_bg').style.background,
      }));
      assert.deepEqual(applied.texts, ['7', '35%', '150%']);
      assert.deepEqual([applied.lines, applied.opacity, applied.scale], [7, 0.35, 1.5]);
      assert.match(applied.backdrop, /, 0\.35\)/, 'the window colour takes the opacity at once');

      // The next read shows the store's state in the controls.
      await gw.run(1500);
      assert.deepEqual(await gw.page.evaluate(() => [document.getElementById('__iso_lines').value,
        document.getElementById('__iso_autow').checked]), ['7', false]);
    } finally {
      await gw.close();
    }
  });

  test('the popover borrows the height it needs and gives it back', async () => {
    const gw = await openGameWindow({ viewport: { width: 360, height: 200 } });
    try {
      await gw.run(600);
      await gw.clearCalls();
      await gw.page.mouse.move(100, 14);
      await gw.page.click('#__iso_cog');
      const need = await gw.page.evaluate(() => 34 + Math.ceil(document.getElementById('__iso_pop').scrollHeight) + 6);
      assert.deepEqual(await sizeCalls(gw), [{ label: 'game-1001', width: 360, height: need }]);
      await resizeWindow(gw, 360, need);
      await gw.page.click('#__iso_cog');
      assert.deepEqual((await sizeCalls(gw)).at(-1), { label: 'game-1001', width: 360, height: 200 });
      assert.equal(await gw.page.evaluate(() => getComputedStyle(document.getElementById('__iso_pop')).display), 'none');
    } finally {
      await gw.close();
    }
  });

  test('automatic height: grows at once, shrinks only after 20 s, stands aside while the popover is open', async () => {
    const gw = await openGameWindow({ cache: { iso_auto_height: true, iso_auto_width: false }, viewport: { width: 360, height: 640 } });
    try {
      await gw.run(600);
      await gw.run(900);
      const needed = await gw.page.evaluate(() => Math.ceil(document.getElementById('__iso_card').getBoundingClientRect().height + 46) + 5);
      assert.deepEqual(await sizeCalls(gw), [], `a 640px window does not shrink at once to ${needed}`);
      await gw.run(900 * 20);
      assert.deepEqual(await sizeCalls(gw), [], 'nor after 18 s of a smaller height');
      await gw.run(900 * 3);
      const shrink = await sizeCalls(gw);
      assert.deepEqual(shrink, [{ label: 'game-1001', width: 360, height: needed }], 'one shrink after 20 s');
      await resizeWindow(gw, 360, needed + 2);
      await gw.clearCalls();
      await gw.run(900 * 3);
      assert.deepEqual(await sizeCalls(gw), [], 'within 3px it fits');

      // Content grows: the window grows on the next tick.
      for (let i = 0; i < 3; i++) await addRow(gw, { time: "68'0" + i, icon: 'msg_corner', text: 'Corner for Chelsea' });
      await gw.page.evaluate(() => document.getElementById('stats_wrapper').style.setProperty('display', 'flex', 'important'));
      await gw.page.evaluate(() => { window.__isoStats = true; });
      await gw.run(900);
      const grown = await gw.page.evaluate(() => Math.ceil(document.getElementById('__iso_card').getBoundingClientRect().height + 46) + 5);
      assert.ok(grown > needed + 3);
      assert.deepEqual(await sizeCalls(gw), [{ label: 'game-1001', width: 360, height: grown }]);
    } finally {
      await gw.close();
    }
  });

  test('automatic width widens for a long comment up to 480 and stops after a hand resize', async () => {
    const gw = await openGameWindow({ cache: {}, viewport: { width: 360, height: 600 } });
    try {
      await gw.run(600);
      await gw.clearCalls();
      await addRow(gw, { time: "67'30\"", icon: 'msg_commentary', text: 'A very long comment that goes on and on about nothing at all, '.repeat(2) });
      await gw.run(900 + AFTER_PAINT_MS);
      assert.deepEqual(await sizeCalls(gw), [{ label: 'game-1001', width: 480, height: 600 }]);
      await resizeWindow(gw, 480, 600);
      assert.equal(await gw.page.evaluate(() => window.__isoUserW ?? false), false, 'the card\'s own change');
      await gw.clearCalls();
      await gw.run(900 * 2);
      assert.deepEqual(await sizeCalls(gw), [], 'never wider than 480');

      await gw.run(2600);
      await resizeWindow(gw, 400, 600);
      assert.equal(await gw.page.evaluate(() => window.__isoUserW), true, 'the user made it narrower');
      await gw.clearCalls();
      await gw.run(900 * 2);
      assert.deepEqual(await sizeCalls(gw), [], 'automatic width stopped');

      // Switching the setting on again in the popover starts it again.
      await gw.page.evaluate(() => { window.__isoAutoWidth = false; });
      await gw.page.mouse.move(100, 14);
      await gw.page.click('#__iso_cog');
      await gw.page.click('#__iso_autow');
      await gw.page.click('#__iso_cog');
      await gw.clearCalls();
      await gw.run(900);
      assert.deepEqual((await sizeCalls(gw)).filter((c) => c.width === 480), [{ label: 'game-1001', width: 480, height: 600 }]);
    } finally {
      await gw.close();
    }
  });
});
