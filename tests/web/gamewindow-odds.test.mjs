// The odds bar of the card, drawn from the odds record that get_game_odds answers: rows and
// fair prices, goals lines, badges, the suspension border, change effects, and odds values that
// are text (markup, "Suspended", decimal commas).
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { START_TIME, closeSharedEnvironment, haveBrowser, openGameWindow } from './inject-harness.mjs';

after(closeSharedEnvironment);

const ONLY_FT_GOALS = { bet365_match_odds: false, wh_match_odds: false, bet365_under_ft: true };

const bar = (gw) => gw.page.evaluate(() => {
  const el = document.getElementById('__odds_bar');
  if (!el) return null;
  return {
    shown: getComputedStyle(el).display !== 'none',
    rows: [...el.children].map((r) => r.textContent),
    colours: [...el.children].map((r) => getComputedStyle(r).color),
    inCard: el.parentElement && el.parentElement.id === '__iso_card',
  };
});

describe('game window odds bar', { skip: !haveBrowser && 'no chromium' }, () => {
  test('no record stored: a poll at 800 ms and every second, and no bar at all', async () => {
    const gw = await openGameWindow({ odds: null });
    try {
      await gw.run(2000);
      const polls = (await gw.calls('get_game_odds')).map((c) => [c.at - START_TIME, c.args]);
      assert.deepEqual(polls, [[800, { gameId: 1001 }], [1000, { gameId: 1001 }], [2000, { gameId: 1001 }]]);
      assert.equal(await bar(gw), null);
    } finally {
      await gw.close();
    }
  });

  test('book and fair 1X2 rows: prices as received, fair prices with the juice note in its own span', async () => {
    const gw = await openGameWindow({
      cache: { commentary_odds_preferences: { mo_fair: true, wh_match_odds: true } },
      odds: { o_h: '1.02', o_d: '26', o_a: '70', o_h_w: '1,05', o_d_w: 'Suspended', o_a_w: '' },
    });
    try {
      await gw.run(1500);
      const seen = await bar(gw);
      assert.deepEqual(seen.rows, ['1.02 | 26 | 70', 'ƒ 1.05 ·3.3% | 26.86 | 72.32', 'WH 1,05 | Suspended | -']);
      assert.equal(seen.inCard, true, 'the card took the bar in on its next tick');
      const structure = await gw.page.evaluate(() => {
        const fair = document.getElementById('__odds_bar').children[1];
        return [...fair.childNodes].map((n) => (n.nodeType === 3 ? 'text:' + n.nodeValue : n.className + ':' + n.textContent));
      });
      assert.deepEqual(structure, ['text:ƒ ', '__odds_v:1.05', '__odds_juice: ·3.3%', 'text: | ', '__odds_v:26.86', 'text: | ',
        '__odds_v:72.32']);
    } finally {
      await gw.close();
    }
  });

  test('goals lines: book and fair, under and over, settled lines dropped, the lead line', async () => {
    const cases = [
      ['under, both modes', { odds_mode: 'both', goals_side: 'under' }, { '2.5': { over: 1.8, under: 2 } },
        ['FT U: U2.5 - 2.00', 'ƒ FT U: U2.5 - 2.12 ·5.6%']],
      ['both sides', { odds_mode: 'both', goals_side: 'both' }, { '2.5': { over: '1.80', under: '2,00' } },
        ['FT U: U2.5 - 2.00', 'FT O: O2.5 - 1.80', 'ƒ FT U: U2.5 - 2.12 ·5.6%', 'ƒ FT O: O2.5 - 1.89']],
      ['no margin: raw only', { odds_mode: 'both' }, { '2.5': { over: 2.1, under: 2.1 } }, ['FT U: U2.5 - 2.10']],
      ['lines up to the goals so far are gone', {}, { '0.5': { over: 1.1, under: 6 }, '1.5': { over: 1.4, under: 2.8 },
        '2.5': { over: 2, under: 1.8 }, '3.5': { over: 3, under: 1.3 } }, ['FT U: U1.5 - 2.80 | U2.5 - 1.80']],
      ['lead line', { lead_line: true }, { '1.5': { over: 1.4, under: 2.8 }, '2.5': { over: 2, under: 1.8 }, '3.5': { over: 3, under: 1.3 } },
        ['LINE U1.5 - 2.80', 'FT U: U2.5 - 1.80 | U3.5 - 1.30']],
      ['text that is not JSON', {}, '{"2.5": {', []],
    ];
    const gw = await openGameWindow({ odds: null });
    try {
      await gw.run(600);
      for (const [what, prefs, lines, want] of cases) {
        await gw.setAnswer('cache', { commentary_odds_preferences: { ...ONLY_FT_GOALS, ...prefs } });
        await gw.setAnswer('odds', { mg_val: typeof lines === 'string' ? lines : JSON.stringify(lines) });
        await gw.run(2500); // a settings read, then a poll
        const seen = await bar(gw);
        assert.deepEqual(seen.rows, want.length ? want : ['Waiting for odds...'], what);
      }
    } finally {
      await gw.close();
    }
  });

  test('half-time rows only in the first half', async () => {
    const odds = { ht_h: 2.5, ht_d: 2.2, ht_a: 4.1, hg_val: { '0.5': { over: 1.6, under: 2.3 } } };
    const prefs = { bet365_match_odds: false, wh_match_odds: false, bet365_ht_odds: true, bet365_under_ht: true };
    for (const [game, want] of [[1005, ['HT: 2.5 | 2.2 | 4.1', 'HT U: U0.5 - 2.30']], [1001, ['Waiting for odds...']]]) {
      const gw = await openGameWindow({ game, odds, cache: { commentary_odds_preferences: prefs } });
      try {
        await gw.run(1000);
        assert.deepEqual((await bar(gw)).rows, want, `game ${game}`);
      } finally {
        await gw.close();
      }
    }
  });

  test('badges, the held suspension, its border and the published values', async () => {
    const prices = { o_h: 2.1, o_d: 3.3, o_a: 3.6, rt: ' 3 ' };
    const gw = await openGameWindow({
      odds: { ...prices, susp_on: '1' },
      cache: { commentary_odds_preferences: { susp_border: true, susp_border_px: 40 }, overlay_susp_border_color: '#00ff00' },
    });
    const state = () => gw.page.evaluate(() => ({
      rows: [...document.getElementById('__odds_bar').children].map((r) => r.textContent),
      suspended: window.__oddsSuspended,
      varOn: window.__oddsVar,
      rt: window.__oddsRt,
      border: document.getElementById('__iso_susp_frame')?.style.boxShadow ?? null,
    }));
    try {
      await gw.run(1000);
      assert.deepEqual(await state(), { rows: ['SUSPENDED'], suspended: true, varOn: false, rt: '3',
        border: 'rgb(0, 255, 0) 0px 0px 0px 15px inset' });
      await gw.setAnswer('odds', { ...prices, susp_on: '' });
      await gw.run(1000);
      const resumed = await state();
      assert.deepEqual(resumed.rows, ['2.1 | 3.3 | 3.6'], 'the prices show again at once');
      assert.equal(resumed.suspended, true, 'held for 4 s after the last suspended record');
      assert.notEqual(resumed.border, null);
      await gw.run(3000);
      const released = await state();
      assert.equal(released.suspended, false);
      assert.equal(released.border, null);
      await gw.setAnswer('odds', { ...prices, susp_on: true, var: 1 });
      await gw.run(1000);
      assert.deepEqual((await state()).rows, ['VAR'], 'VAR wins over the suspension');
      assert.equal((await state()).varOn, true);
    } finally {
      await gw.close();
    }
  });

  test('waiting, and an empty bar that takes no space', async () => {
    const off = { bet365_match_odds: false, wh_match_odds: false, ng_show: false, bet365_ht_odds: false, bet365_under_ft: false, bet365_under_ht: false };
    const cases = [
      ['every row on, nothing to show', null, ['Waiting for odds...'], true],
      ['every switch off', off, [], false],
      ['next goal only, one side unusable', { ...off, ng_show: true }, ['Waiting for odds...'], true],
    ];
    const gw = await openGameWindow({ odds: { ng_num: 2, ng_h: '1.90', ng_a: 'Suspended' } });
    try {
      await gw.run(600);
      for (const [what, prefs, rows, shown] of cases) {
        await gw.setAnswer('cache', prefs === null ? {} : { commentary_odds_preferences: prefs });
        await gw.run(2500); // a settings read, then a poll
        const seen = await bar(gw);
        assert.deepEqual([seen.rows, seen.shown], [rows, shown], what);
      }
      await gw.setAnswer('odds', { ng_num: 2, ng_h: '1.90', ng_a: '2,05' });
      await gw.run(1000);
      assert.deepEqual((await bar(gw)).rows, ['NG2: H 1.90 | A 2.05']);
    } finally {
      await gw.close();
    }
  });

  test('only a price that moved carries the change effect', async () => {
    const gw = await openGameWindow({ odds: { o_h: '2.10', o_d: '3.30', o_a: '3.60' },
      cache: { commentary_odds_preferences: { odds_fx: 'glow', wh_match_odds: false } } });
    const effects = () => gw.page.evaluate(() => [...document.querySelectorAll('#__odds_bar .__odds_v')]
      .map((s) => s.textContent + (s.classList.contains('__odds_glow') ? '*' : '')));
    try {
      await gw.run(1000);
      assert.deepEqual(await effects(), ['2.10', '3.30', '3.60'], 'nothing moved on the first drawing');
      await gw.setAnswer('odds', { o_h: '2.20', o_d: '3.30', o_a: '3.60' });
      await gw.run(1000);
      assert.deepEqual(await effects(), ['2.20*', '3.30', '3.60']);
      await gw.run(1000);
      assert.deepEqual(await effects(), ['2.20', '3.30', '3.60'], 'unchanged on the next poll');
    } finally {
      await gw.close();
    }
  });

  test('odds text stays text, and colours from the settings are checked', async () => {
    const gw = await openGameWindow({
      odds: { o_h: '<img src=x onerror="window.__hit=1">', o_d: '3.30', o_a: '"><b>4</b>', ng_num: '<i>2</i>' },
      cache: { overlay_odds_match_color: 'red;background:url(x)', overlay_odds_wh_color: '#ff0000',
        commentary_odds_preferences: { wh_match_odds: true } },
    });
    try {
      await gw.setAnswer('odds', { o_h: '<img src=x onerror="window.__hit=1">', o_d: '3.30', o_a: '"><b>4</b>', o_h_w: '2.00' });
      await gw.run(1000);
      const seen = await gw.page.evaluate(() => ({
        rows: [...document.getElementById('__odds_bar').children].map((r) => r.textContent),
        elements: document.querySelectorAll('#__odds_bar img, #__odds_bar b').length,
        hit: window.__hit === 1,
        colours: [...document.getElementById('__odds_bar').children].map((r) => r.style.color),
      }));
      assert.deepEqual(seen.rows, ['<img src=x onerror="window.__hit=1"> | 3.30 | "><b>4</b>', 'WH 2.00 | - | -']);
      assert.equal(seen.elements, 0);
      assert.equal(seen.hit, false);
      assert.deepEqual(seen.colours, ['rgb(255, 255, 255)', 'rgb(255, 0, 0)'], 'a colour that is not a colour gives the default');
    } finally {
      await gw.close();
    }
  });
});
