// The games tab's filters in Chromium: the dropdown, its operators and
// arrows, LIVE, the view toggle, hide odds, and saved filters kept in local storage.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { gameRow, rowTexts, sharePanelEnv } from './panel-harness.mjs';

describe('games panel: filters and saved filters', () => {
  let env;
  sharePanelEnv((started) => { env = started; });

  const GAMES = [
    gameRow({ id: 1, ht: 'Level', live: true, score_home: 1, score_away: 1, open_h: 2.6, open_a: 2.9, live_clock: '50:00', o_h: 2.5 }),
    gameRow({ id: 2, ht: 'Leader', live: true, score_home: 2, score_away: 1, open_h: 1.6, open_a: 5.0, live_clock: '70:00' }),
    gameRow({ id: 3, ht: 'Blank', live: false, league: 'Serie A' }),
    gameRow({ id: 4, ht: 'Away', live: true, score_home: 0, score_away: 3, open_h: 1.5, open_a: 6, ht_score_home: 0, ht_score_away: 1, live_clock: '20:00' }),
  ];
  const answers = { fetch_games: () => ({ games: GAMES, total: GAMES.length, limit: 1000, offset: 0 }) };
  const homes = async (page) => (await rowTexts(page)).map((r) => r.split('|')[2].split(' ')[0]);

  async function open(opts = {}) {
    const panel = await env.openPanel({ answers, ...opts });
    await panel.page.locator('#gamesList .row').nth(3).waitFor();
    await panel.page.click('#filtersBtn');
    return panel;
  }

  test('filters narrow the list; operators cycle; the mark follows; right-click clears', async () => {
    const { page } = await open();
    const cases = [
      // [what the user does, homes shown]
      [async () => page.fill('#filterGoalDiff', '0'), ['Away', 'Leader', 'Level']],
      [async () => page.click('#filterGoalDiffOp'), ['Level']],
      [async () => page.click('#filterGoalDiffOp'), ['Level']],
      [async () => page.click('#filterGoalDiffOp'), ['Away', 'Leader', 'Level']],
      [async () => page.fill('#filterGoalDiff', ''), ['Away', 'Leader', 'Level', 'Blank']],
      [async () => page.fill('#filterExactScore', '2 : 1'), ['Leader']],
      [async () => page.fill('#filterExactScore', '2-1-0'), ['Away', 'Leader', 'Level', 'Blank']],
      [async () => page.fill('#filterExactScore', ''), ['Away', 'Leader', 'Level', 'Blank']],
      [async () => page.fill('#filterWinOdd', '1.8'), ['Leader']],
      [async () => page.click('#filterWinOp'), ['Away']],
      [async () => page.fill('#filterLoseOdd', '5'), ['Away']],
      [async () => page.fill('#filterLoseOdd', '1.4'), []],
      [async () => page.fill('#filterLoseOdd', ''), ['Away']],
      [async () => page.fill('#filterWinOdd', ''), ['Away', 'Leader', 'Level', 'Blank']],
      [async () => page.fill('#filterDrawOdd', '2.5'), []],
      [async () => page.click('#filterDrawOp'), ['Level']],
      [async () => page.fill('#filterDrawOdd', ''), ['Away', 'Leader', 'Level', 'Blank']],
      [async () => page.fill('#filterMinMinute', '45'), ['Leader', 'Level']],
      [async () => page.fill('#filterMinMinute', ''), ['Away', 'Leader', 'Level', 'Blank']],
      [async () => page.click('label:has(#filterStateAway)'), ['Away']],
      [async () => page.click('label:has(#filterStateDraw)'), ['Away', 'Level']],
      [async () => page.fill('#filterHtExactScore', '0x1'), ['Away']],
    ];
    for (const [act, want] of cases) {
      await act();
      assert.deepEqual(await homes(page), want, String(act));
    }
    assert.equal(await page.getAttribute('#filtersBtn', 'class'), 'btn filters-btn active');
    await page.click('#filterGoalDiffOp');
    assert.equal(await page.textContent('#filterGoalDiffOp'), '=');
    await page.click('#filtersBtn', { button: 'right' });
    assert.deepEqual(await homes(page), ['Away', 'Leader', 'Level', 'Blank']);
    assert.equal(await page.getAttribute('#filtersBtn', 'class'), 'btn filters-btn');
    assert.equal(await page.textContent('#filterDrawOp'), '≤', 'clearing sets the opening-odds operators back');
    assert.equal(await page.textContent('#filterGoalDiffOp'), '=', 'and keeps the goal-difference operators');
    // arrows step within the bounds
    await page.click('#filterMinMinute + .arrows button[title=Up]');
    assert.equal(await page.inputValue('#filterMinMinute'), '0');
    await page.click('#filterWinOdd + .arrows button[title=Up]');
    await page.click('#filterWinOdd + .arrows button[title=Up]');
    assert.equal(await page.inputValue('#filterWinOdd'), '1.1');
    // a click outside closes the dropdown
    await page.click('#gamesSummary');
    assert.equal(await page.isHidden('#filtersDropdown'), true);
  });

  test('saved filters: save, replace by name, apply, delete, kept across a reload', async () => {
    const panel = await open();
    const { page } = panel;
    const chips = () => page.$$eval('#savedFiltersBar .apply', (b) => b.map((x) => x.textContent));
    assert.equal(await page.textContent('#savedFiltersBar'), 'Sem filtros guardados — cria um no painel de filtros');
    await page.click('#saveFilterBtn');
    assert.deepEqual(await chips(), [], 'a blank name saves nothing');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'saveFilterName');

    await page.fill('#filterGoalDiff', '0');
    await page.click('#filterGoalDiffOp');
    await page.fill('#saveFilterName', '  Level games ');
    await page.press('#saveFilterName', 'Enter');
    await page.fill('#filterGoalDiff', '');
    await page.fill('#filterExactScore', '0-3');
    await page.fill('#saveFilterName', 'Blowout');
    await page.click('#saveFilterBtn');
    await page.fill('#filterExactScore', '');
    await page.fill('#filterGoalDiff', '1');
    await page.fill('#saveFilterName', 'Level games');
    await page.click('#saveFilterBtn');
    assert.deepEqual(await chips(), ['Level games', 'Blowout'], 'the same name replaces in place');

    await page.reload();
    await page.locator('#gamesList .row').nth(3).waitFor();
    assert.deepEqual(await chips(), ['Level games', 'Blowout']);
    await page.click('#savedFiltersBar .apply >> text=Blowout');
    assert.deepEqual(await homes(page), ['Away']);
    assert.equal(await page.inputValue('#filterExactScore'), '0-3');
    assert.equal(await page.textContent('#filterGoalDiffOp'), '=');
    await page.click('#savedFiltersBar .apply >> text=Level games');
    assert.deepEqual(await homes(page), ['Leader'], 'the newer snapshot under that name: goal difference = 1');
    assert.equal(await page.inputValue('#filterExactScore'), '', 'a restore empties what the snapshot left blank');
    await page.click('#savedFiltersBar .saved-chip:first-child .del');
    assert.deepEqual(await chips(), ['Blowout']);
    const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('savedFilters')));
    assert.deepEqual(stored.map((e) => e.name), ['Blowout']);
  });

  test('LIVE, the view toggle and hide odds; the view and hide odds survive a reload', async () => {
    const { page } = await open({ storage: { savedFilters: '{not json' } });
    assert.equal(await page.textContent('#savedFiltersBar'), 'Sem filtros guardados — cria um no painel de filtros', 'unreadable saved filters read as none');
    await page.click('#gamesSummary');
    await page.click('#liveFilter');
    assert.deepEqual(await homes(page), ['Away', 'Leader', 'Level']);
    await page.click('#liveFilter');
    await page.click('#viewToggle');
    assert.deepEqual(await page.$$eval('#gamesList .folder-head .name', (n) => n.map((x) => x.textContent)), ['Premier League', 'Serie A']);
    await page.click('#gamesList .folder-head >> nth=0');
    assert.equal(await page.locator('#gamesList .folder-body').first().isHidden(), true);
    await page.click('#filtersBtn');
    await page.check('#filterHideOdds');
    assert.equal(await page.locator('#gamesList .odd').first().isHidden(), true);
    await page.reload();
    await page.locator('#gamesList .folder-head').first().waitFor();
    assert.equal(await page.isChecked('#filterHideOdds'), true);
    assert.equal(await page.evaluate(() => [localStorage.getItem('folderView'), localStorage.getItem('hideOdds')].join()), '1,1');
    assert.equal(await page.locator('#liveFilter').getAttribute('class'), 'btn live-btn', 'LIVE starts off');
  });
});
