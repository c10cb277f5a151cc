// Match events in the card: the window colour of the newest event, team-sensitive mode, the
// program's icons, event sounds once per incident, the statistics grid and its window's payload,
// and the added-time label.
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  addRow, closeSharedEnvironment, haveBrowser, iconReply, openGameWindow, rewriteNewestRow, setRows, shownRows, soundData, until,
} from './inject-harness.mjs';

after(closeSharedEnvironment);

const backdrop = (gw) => gw.page.evaluate(() => document.getElementById('__iso_bg').style.background);

const setClock = (gw, text) => gw.page.evaluate((t) => { document.querySelector("span[data-push='clock']").textContent = t; }, text);

describe('game window events', { skip: !haveBrowser && 'no chromium' }, () => {
  test('the window takes the colour of the newest event', async () => {
    const gw = await openGameWindow({ cache: { event_colors: { dangerous_attack: '#000080', msg_corner: '00143C', msg_goal: 'bad;colour' } } });
    try {
      await gw.run(600);
      const cases = [
        [{ time: "68'00\"", icon: 'msg_goal', text: 'Goal for Arsenal' }, 'rgb(28, 149, 167)'],
        [{ time: "68'10\"", icon: 'msg_penalty', text: 'Possible penalty for Arsenal' }, 'rgb(140, 86, 27)'],
        [{ time: "68'20\"", icon: 'msg_awaydanger', text: 'Dangerous attack by Chelsea' }, 'rgb(0, 9, 97)'],
        [{ time: "68'30\"", icon: 'msg_corner', text: 'Corner for Chelsea' }, 'transparent'],
        [{ time: "68'40\"", icon: null, text: 'Throw in for Chelsea' }, 'rgb(0, 20, 60)'],
        [{ time: "68'50\"", icon: 'msg_commentary', text: 'Shot on target by Chelsea' }, 'rgb(2, 91, 152)'],
      ];
      for (const [row, want] of cases) {
        await addRow(gw, row);
        await gw.run(900);
        assert.equal(await backdrop(gw), want, row.text);
      }
    } finally {
      await gw.close();
    }
  });

  test('team-sensitive mode: the newest event tints its team\'s half and rows move into their halves', async () => {
    const gw = await openGameWindow({ cache: { commentary_team_sensitive: true, event_color_opacity: 1 } });
    try {
      await gw.run(600);
      await setRows(gw, [
        { time: "68'00\"", icon: 'msg_corner', text: 'Corner for Chelsea' },
        { time: "67'00\"", icon: 'msg_goal', text: 'Goal for Arsenal (B. Saka)' },
        { time: "66'00\"", icon: 'msg_whistle', text: 'Drinks break' },
      ]);
      await gw.run(900);
      const seen = await gw.page.evaluate(() => [...document.querySelectorAll('#box_commentaries li')].map((li) => ({
        shown: li.querySelector('.comment_data').textContent,
        full: li.querySelector('.comment_data').getAttribute('data-ft'),
        justify: getComputedStyle(li).justifyContent,
        pads: [getComputedStyle(li).paddingLeft !== '0px', getComputedStyle(li).paddingRight !== '0px'],
      })));
      assert.deepEqual(seen, [
        { shown: 'Corner', full: 'Corner for Chelsea', justify: 'flex-end', pads: [true, false] },
        { shown: 'Goal', full: 'Goal for Arsenal (B. Saka)', justify: 'flex-start', pads: [false, true] },
        { shown: 'Drinks break', full: 'Drinks break', justify: 'center', pads: [false, false] },
      ]);
      assert.equal(await backdrop(gw), 'linear-gradient(to right, rgb(0, 20, 60) 0px, rgb(0, 20, 60) 50%, rgb(15, 177, 126) 50%, rgb(15, 177, 126) 100%)');
      // The side is still found from the full text on later passes, and a rewrite by the page is followed.
      await rewriteNewestRow(gw, 'Corner for Chelsea (second in a row)');
      await gw.run(900);
      assert.deepEqual(await gw.page.evaluate(() => {
        const d = document.querySelector('#box_commentaries li .comment_data');
        return [d.textContent, d.getAttribute('data-ft')];
      }), ['Corner', 'Corner for Chelsea (second in a row)']);
      // Switched off: the alignment goes (the card's own, from the row's start) and the rows get their
      // full text back.
      await gw.setAnswer('cache', { commentary_team_sensitive: false });
      await gw.run(1500);
      assert.deepEqual(await gw.page.evaluate(() => [...document.querySelectorAll('#box_commentaries li')].slice(0, 2)
        .map((li) => [li.querySelector('.comment_data').textContent, getComputedStyle(li).justifyContent, getComputedStyle(li).paddingLeft])),
      [['Corner for Chelsea (second in a row)', 'flex-start', '0px'], ['Goal for Arsenal (B. Saka)', 'flex-start', '0px']]);
    } finally {
      await gw.close();
    }
  });

  test('the program\'s icons replace the page\'s in every icon form', async () => {
    const gw = await openGameWindow({ game: 1026, cache: { icon_type: 'png' } });
    try {
      await gw.run(600);
      const seen = await gw.page.evaluate(() => [...document.querySelectorAll('#box_commentaries li')].map((li) => {
        const icon = li.querySelector(".comment_icon, .event_icon, [class*='icon']");
        if (!icon) return 'none';
        const img = icon.tagName === 'IMG' ? icon : icon.querySelector('img');
        const image = getComputedStyle(icon).backgroundImage;
        const url = img ? img.getAttribute('src') : image === 'none' ? '' : image;
        return url.includes('data:image/png;base64,') ? 'ours' : url.includes('data:image/svg+xml;base64') ? 'page-data' : url || 'empty';
      }));
      const counts = seen.reduce((m, v) => ({ ...m, [v]: (m[v] || 0) + 1 }), {});
      assert.ok(counts.ours > 10, JSON.stringify(counts));
      // The page's own data icons name no event, and an event without a shipped icon keeps the page's.
      assert.deepEqual(Object.keys(counts).filter((k) => !['ours', 'page-data', 'empty'].includes(k) && !k.includes('/msg_var.')), [],
        JSON.stringify(seen));
      assert.equal((await gw.calls('get_event_icons')).length, 1, 'asked once per format');
      await gw.run(1500 * 3);
      assert.equal((await gw.calls('get_event_icons')).length, 1);
    } finally {
      await gw.close();
    }
  });

  test('a row whose event the list shows for the first time gets the program\'s icon without a new text of any sheet of the card\'s', async () => {
    // A new text of a sheet has the engine style every row again (in the program, whose sheets of the
    // card's are at the user level, the whole document): the icons' rules are written with the icons.
    const gw = await openGameWindow({});
    try {
      await gw.run(600);
      await gw.run(900);
      const sheets = () => gw.page.evaluate(() => Object.fromEntries([...document.querySelectorAll('style[id^="__iso_sheet_"]')]
        .map((style) => [style.id, style.textContent])));
      const before = await sheets();
      const events = await gw.page.evaluate(() => [...document.querySelectorAll('#box_commentaries [data-iso-icon]')]
        .map((icon) => icon.getAttribute('data-iso-icon')));
      const fresh = Object.keys(iconReply('svg')).find((key) => key.startsWith('msg_') && !events.includes(key));
      assert.ok(fresh, `an event of the program's icons that the list does not show: ${[...new Set(events)]}`);
      await addRow(gw, { time: "68'00\"", icon: fresh, text: 'A row of an event not shown before' });
      await gw.run(900);
      const icon = await gw.page.evaluate(() => {
        const el = document.querySelector('#box_commentaries li .comment_icon');
        return { event: el.getAttribute('data-iso-icon'), ours: getComputedStyle(el).backgroundImage.startsWith('url("data:image/svg+xml') };
      });
      assert.deepEqual(icon, { event: fresh, ours: true }, 'the new row shows the program\'s icon of its event');
      assert.deepEqual(await sheets(), before, 'no sheet of the card\'s written anew');
    } finally {
      await gw.close();
    }
  });

  test('the commentary delivery names the page\'s own icons, not the ones the card painted over them', async () => {
    const gw = await openGameWindow({ scraper: true });
    try {
      await gw.run(600);
      await gw.page.evaluate(() => {
        // The page writes a new icon into the newest row after the card painted it.
        const icon = document.querySelector('#box_commentaries li .comment_icon');
        icon.setAttribute('style', "background-image: url('/icons/msg_redcard.svg');");
      });
      await gw.run(600);
      await gw.clearCalls();
      await gw.run(1500);
      const painted = await gw.page.evaluate(() => [...document.querySelectorAll('#box_commentaries li .comment_icon')]
        .map((icon) => getComputedStyle(icon).backgroundImage));
      assert.ok(painted.filter((image) => image.includes('data:image/svg+xml')).length > 10, 'the card painted its icons');
      const deliveries = await gw.calls('push_commentary');
      assert.ok(deliveries.length > 0, 'delivered');
      const rows = deliveries.at(-1).args.payload.commentaries;
      assert.equal(rows.length, painted.length);
      assert.deepEqual(rows.filter((row) => row.iconStyle.includes('data:')), []);
      assert.ok(rows.filter((row) => /url\(['"]?[^)]*\/msg_\w+\.svg/.test(row.iconStyle)).length > 10, JSON.stringify(rows.slice(0, 3)));
      assert.equal(rows[0].iconStyle, "background-image: url('/icons/msg_redcard.svg');", 'what the page wrote last');
      // With the list's next change the card paints the program's icon of the event the page wrote.
      await addRow(gw, { time: "90'", icon: 'msg_corner', text: 'Corner for Chelsea' });
      await gw.run(600);
      const shown = await gw.page.evaluate(() => [...document.querySelectorAll('#box_commentaries li .comment_icon')]
        .slice(0, 2).map((icon) => getComputedStyle(icon).backgroundImage));
      const ours = iconReply('svg');
      assert.deepEqual(shown, [`url("${ours.msg_corner}")`, `url("${ours.msg_redcard}")`]);
    } finally {
      await gw.close();
    }
  });

  test('event sounds: once per incident, none for the rows already there, odds announcements', async () => {
    const sounds = Object.fromEntries(['event 3', 'event 4', 'event 5', 'event 6', 'event 7', 'event 8'].map((n) => [n, soundData(n)]));
    const gw = await openGameWindow({
      odds: { o_h: 2, o_d: 3, o_a: 4, rt: '' },
      sounds,
      cache: { master_volume: 1.4, sound_selections: { msg_goal: 'event 3', corner: 'event 4', msg_commentary: 'None',
        msg_homedanger: 'event 8', rt: 'event 5', suspended: 'event 6', var_active: 'event 7', msg_yellowcard: 'event 9' } },
    });
    const played = async () => (await gw.played()).map((p) => p.sound);
    try {
      await gw.run(600 + 900 * 2);
      assert.deepEqual(await played(), [], 'the rows present when the window opens never sound');
      const asks = (await gw.calls('get_event_sounds')).map((c) => c.args.names.sort());
      assert.deepEqual(asks[0], ['event 3', 'event 4', 'event 5', 'event 6', 'event 7', 'event 8', 'event 9']);
      assert.equal(asks.length, 2, 'asked again on the next settings read while "event 9" is missing');

      await addRow(gw, { time: "68'00\"", icon: 'msg_goal', text: 'Goal for Arsenal' });
      await gw.run(900);
      await rewriteNewestRow(gw, 'Goal for Arsenal (B. Saka)');
      await gw.run(900);
      await addRow(gw, { time: "68'00\"", icon: 'msg_corner', text: 'Corner for Arsenal' });
      await gw.run(900);
      await addRow(gw, { time: "68'30\"", icon: 'msg_commentary', text: 'Corner for Chelsea' });
      await gw.run(900);
      await addRow(gw, { time: "68'40\"", icon: 'msg_awaydanger', text: 'Dangerous attack by Chelsea' });
      await gw.run(900);
      await addRow(gw, { time: '', icon: null, text: 'Drop ball' });
      await gw.run(900);
      assert.deepEqual(await played(), ['event 3', 'event 4', 'event 4', 'event 8'],
        'goal once despite the rewrite; a corner in the same second; the text decides past a silent icon; away follows home');
      assert.ok((await gw.played()).every((p) => p.volume === 1), 'master volume 1.4 plays at 1');

      await gw.setAnswer('odds', { o_h: 2, o_d: 3, o_a: 4, rt: '3' });
      await gw.run(1000);
      await gw.setAnswer('odds', { o_h: 2, o_d: 3, o_a: 4, rt: '' });
      await gw.run(1000);
      await gw.setAnswer('odds', { o_h: 2, o_d: 3, o_a: 4, rt: '4', susp_on: true });
      await gw.run(1000);
      await gw.setAnswer('odds', { o_h: 2, o_d: 3, o_a: 4, rt: '4' });
      await gw.run(1000);
      await gw.setAnswer('odds', { o_h: 2, o_d: 3, o_a: 4, rt: '4', susp_on: true, var: true });
      await gw.run(1000);
      assert.deepEqual((await played()).slice(4), ['event 5', 'event 5', 'event 6', 'event 7'],
        'stoppage at 3 and at 4; suspended, false, true within 4 s is one suspension; VAR starts');

      // A choice the core cannot supply stays silent.
      await addRow(gw, { time: "69'00\"", icon: 'msg_yellowcard', text: 'Yellow Card for B. White (Arsenal)' });
      await gw.run(900);
      assert.equal((await played()).length, 8);

      // Sounds switched off: nothing plays, but the incident is remembered.
      await gw.setAnswer('cache', { enabled_sounds: false, sound_selections: { msg_goal: 'event 3' } });
      await gw.run(1500);
      await addRow(gw, { time: "70'00\"", icon: 'msg_goal', text: 'Goal for Chelsea' });
      await gw.run(900);
      await gw.setAnswer('cache', { enabled_sounds: true, sound_selections: { msg_goal: 'event 3' } });
      await gw.run(1500);
      await rewriteNewestRow(gw, 'Goal for Chelsea (C. Palmer)');
      await gw.run(900);
      assert.equal((await played()).length, 8);
    } finally {
      await gw.close();
    }
  });

  test('statistics grid, its windows and the payload of the statistics window', async () => {
    const gw = await openGameWindow({ slotId: 3, cache: { commentary_stats_hidden: { throwIns: true },
      commentary_show_stats_by_slot: { 1: true } } });
    const grid = () => gw.page.evaluate(() => Object.fromEntries([...document.querySelectorAll('#__iso_statgrid > div')]
      .map((cell) => [cell.title, [...cell.querySelectorAll('span')].map((s) => s.textContent).filter((t) => t !== '').join(':')])));
    try {
      await gw.run(600);
      await setRows(gw, [
        { time: "67'00\"", icon: 'msg_corner', text: 'Corner for Arsenal' },
        { time: "62'00\"", icon: 'msg_corner', text: 'Corner for Chelsea' },
        { time: "61'00\"", icon: 'msg_corner', text: 'Corner for Chelsea' },
        { time: '', icon: 'msg_corner', text: 'Corner for Arsenal' },
        { time: "50'00\"", icon: 'msg_awaydanger', text: 'Dangerous attack' },
        { time: "40'00\"", icon: 'msg_dangerousfreekick', text: 'Dangerous free kick for Arsenal' },
        { time: "30'00\"", icon: 'msg_corner', text: 'Corner for Arsenal after a Chelsea clearance' },
        { time: "20'00\"", icon: 'msg_penalty', text: 'Possible penalty for Arsenal' },
      ]);
      await gw.run(900);
      assert.equal(await gw.page.evaluate(() => getComputedStyle(document.getElementById('stats_wrapper')).display), 'none');
      await gw.clearCalls();
      await gw.page.mouse.move(100, 14);
      await gw.page.click('#__stats_toggle');
      assert.deepEqual((await gw.calls('set_app_cache')).map((c) => c.args), [{ payload: { commentary_show_stats_by_slot: { 3: true } } }]);
      assert.deepEqual((await gw.cache()).commentary_show_stats_by_slot, { 1: true, 3: true }, 'the other slots stay in the store');
      assert.equal(await gw.page.evaluate(() => getComputedStyle(document.getElementById('stats_wrapper')).display), 'flex');
      assert.deepEqual(await grid(gw), {
        shotsOnTarget: '0:0', shotsOffTarget: '0:0', shotsOnWoodwork: '0:0', corners: '2:2', freeKicks: '1:0', goalKicks: '0:0',
        penalties: '1:0', dangerousAttacks: '0:1',
      });
      assert.equal(await gw.page.evaluate(() => document.querySelectorAll('#stats_wrapper [data-stat]')
        .length === [...document.querySelectorAll('#stats_wrapper [data-stat]')].filter((c) => getComputedStyle(c).display === 'none').length), true,
      'the page\'s own cells are hidden');
      await gw.page.click('#__iso_statwin button[data-window="5"]');
      const five = await grid(gw);
      assert.equal(five.corners, '2:1', 'a row without a time counts in every window of the grid');
      assert.equal(five.penalties, '0:0');
      assert.equal(await gw.page.evaluate(() => getComputedStyle(document.querySelector('#__iso_statwin button[data-window="5"]'))
        .backgroundColor), 'rgba(0, 212, 170, 0.25)');

      // Whether the right-click's context menu was cancelled: the card stops the event before any
      // listener of the page's could look at it, so the test notes the cancel itself.
      await gw.page.evaluate(() => {
        const cancel = Event.prototype.preventDefault;
        Event.prototype.preventDefault = function noted() {
          if (this.type === 'contextmenu') window.__menuCancelled = true;
          return cancel.call(this);
        };
      });
      await gw.page.click('#__stats_toggle', { button: 'right' });
      assert.equal(await gw.page.evaluate(() => window.__menuCancelled), true, 'no context menu');
      const [open] = await gw.calls('open_live_stats_window');
      const { icons, ...payload } = open.args.payload;
      assert.deepEqual(payload, {
        gameId: 1001, home: 'Arsenal', away: 'Chelsea', score: '1 - 0', source: 'wh',
        windows: {
          5: { corners: { home: 1, away: 1 } },
          10: { corners: { home: 1, away: 2 } },
          15: { corners: { home: 1, away: 2 } },
          30: { corners: { home: 1, away: 2 }, dangerousAttacks: { home: 0, away: 1 }, freeKicks: { home: 1, away: 0 } },
          all: { corners: { home: 2, away: 2 }, dangerousAttacks: { home: 0, away: 1 }, freeKicks: { home: 1, away: 0 },
            penalties: { home: 1, away: 0 } },
        },
      });
      assert.deepEqual(Object.keys(icons).sort(), ['corners', 'dangerousAttacks', 'freeKicks', 'goalKicks', 'penalties',
        'shotsOffTarget', 'shotsOnTarget', 'shotsOnWoodwork', 'throwIns']);
      await gw.run(900);
      assert.ok((await gw.calls('update_live_stats_window')).length >= 1, 'kept up to date once opened');
    } finally {
      await gw.close();
    }
  });

  test('added time: prediction in gold, announced time in green, details on a click', async () => {
    const gw = await openGameWindow({ odds: { o_h: 2, o_d: 3, o_a: 4, rt: '' } });
    const label = () => gw.page.evaluate(() => {
      const el = document.getElementById('__iso_added');
      return [el.textContent, el.style.color, el.style.display];
    });
    try {
      await gw.run(600);
      await setClock(gw, '1st Half - 30:00');
      await setRows(gw, [
        { time: "29'10\"", icon: 'msg_corner', text: 'Corner for Arsenal' },
        { time: "28'00\"", icon: 'msg_yellowcard', text: 'Yellow Card for B. White (Arsenal)' },
        { time: "27'00\"", icon: 'msg_throwin', text: 'Throw in for Chelsea' },
        { time: '20:00', icon: 'msg_goalkick', text: 'Goal kick for Chelsea' },
        { time: "20'00\"", icon: 'msg_goalkick', text: 'Goal kick for Chelsea' },
      ]);
      await gw.run(900);
      assert.deepEqual(await label(), ['+9:10', 'rgb(236, 198, 113)', 'inline']);

      await gw.setAnswer('cache', { overlay_added_time_gap_seconds: 120 });
      await gw.run(1500);
      assert.equal((await label())[0], '+9:10', 'gaps of 130 and 420 s still count');
      await gw.setAnswer('cache', { overlay_added_time_gap_seconds: 10 });
      await gw.run(1500);
      assert.equal((await label())[0], '+10:00');

      // The clock point reads minutes and seconds: 23:45 is 1425 s.
      await setClock(gw, '1st Half - 23:45');
      await setRows(gw, [{ time: "22'00\"", icon: 'msg_corner', text: 'Corner for Arsenal' }]);
      await gw.run(900);
      assert.equal((await label())[0], '+1:45');

      await setClock(gw, '1st Half - 44:10');
      await gw.run(900);
      assert.equal((await label())[0], '+1:45', 'the last prediction carries past minute 44');

      await gw.setAnswer('odds', { o_h: 2, o_d: 3, o_a: 4, rt: '3' });
      await gw.run(1800); // a poll, then a tick
      assert.deepEqual(await label(), ['+3', 'rgb(0, 200, 83)', 'inline']);

      await gw.clearCalls();
      await gw.page.click('#__iso_added');
      assert.deepEqual((await gw.calls('open_prediction_details_window')).map((c) => c.args), [{
        payload: { gameId: 1001, totalLabel: '+3', lines: [],
          rawPayload: { clock: '1st Half - 44:10', commentaries: [{ time: "22'00\"", comment: 'Corner for Arsenal' }] } },
      }]);
    } finally {
      await gw.close();
    }
  });

  test('page text stays text: markup in rows, team names like "constructor", odd icons and times', async () => {
    const gw = await openGameWindow({ cache: { commentary_team_sensitive: true,
      sound_selections: { msg_goal: 'event 3' } }, sounds: { 'event 3': soundData('event 3') } });
    try {
      await gw.page.evaluate(() => {
        document.querySelector('.teamNameWrapperA .team_name').textContent = 'constructor';
        document.querySelector('.teamNameWrapperB .team_name').textContent = '__proto__';
      });
      await gw.run(600);
      await setRows(gw, [
        { time: '<b>12</b>', icon: 'msg_goal', text: '<img src=x onerror="window.__hit=1"> Goal for constructor' },
        { time: '', icon: '../icons/msg_corner.svg?v=2#', text: 'Corner for __proto__' },
        { time: "9'", icon: 'Constructor', text: 'toString valueOf' },
      ]);
      await gw.run(900 * 2);
      const seen = await gw.page.evaluate(() => ({
        texts: [...document.querySelectorAll('#box_commentaries li .comment_data')].map((d) => d.textContent),
        elements: document.querySelectorAll('#box_commentaries li .comment_data *').length,
        hit: window.__hit === 1,
        justify: [...document.querySelectorAll('#box_commentaries li')].map((li) => getComputedStyle(li).justifyContent),
      }));
      assert.deepEqual(seen.texts, ['<img src=x onerror="window.__hit=1"> Goal', 'Corner', 'toString valueOf']);
      assert.equal(seen.elements, 0);
      assert.equal(seen.hit, false);
      assert.deepEqual(seen.justify, ['flex-start', 'flex-end', 'center']);
      assert.deepEqual(gw.errors, []);
    } finally {
      await gw.close();
    }
  });

  // Writes rows into the page's list in one go, as a page that renders its list does; with `keep`
  // the rows are put after those the list holds.
  const writeRows = (gw, rows, { keep = false } = {}) => gw.page.evaluate(([list, kept]) => {
    const ul = document.querySelector('#box_commentaries ul');
    if (!kept) ul.textContent = '';
    for (const { time, icon, text } of list) {
      const li = document.createElement('li');
      li.className = 'commentary-item';
      li.innerHTML = '<span class="time"></span><span class="comment_icon"></span><span class="comment_data"></span>';
      li.children[0].textContent = time;
      li.children[1].setAttribute('style', `background-image: url("/fixture-assets/icons/${icon}.svg");`);
      li.children[2].textContent = text;
      ul.appendChild(li);
    }
  }, [rows, keep]);

  // A page that keeps its newest row last: the card's newest row is the list's last, for the
  // window's colour, the newest comment's size, the event sounds and the prediction's rows.
  test('a list kept newest last: its last row is the newest for the colour, the size, the sounds and the prediction', async () => {
    const gw = await openGameWindow({
      odds: { o_h: 2, o_d: 3, o_a: 4, rt: '' },
      sounds: { 'event 3': soundData('event 3'), 'event 4': soundData('event 4') },
      cache: { event_colors: { msg_goal: '#ff0000', msg_corner: '#0000ff', msg_throwin: '#00ff00' }, event_color_opacity: 1,
        overlay_latest_scale: 1.5, sound_selections: { msg_goal: 'event 3', corner: 'event 4' } },
    });
    const zoomed = () => gw.page.evaluate(() => [...document.querySelectorAll('#__iso_card #box_commentaries li')]
      .filter((li) => getComputedStyle(li).zoom !== '1').map((li) => li.querySelector('.comment_data').textContent));
    try {
      await gw.run(600);
      await writeRows(gw, [{ time: "60'00\"", icon: 'msg_throwin', text: 'Throw in for Chelsea' },
        { time: "61'00\"", icon: 'msg_throwin', text: 'Throw in for Arsenal' },
        { time: "62'00\"", icon: 'msg_corner', text: 'Corner for Arsenal' }]);
      await gw.run(900 * 2);
      assert.equal(await backdrop(gw), 'rgb(0, 0, 255)', 'the colour of the last row, the newest');
      assert.deepEqual(await zoomed(), ['Corner for Arsenal'], 'the newest comment\'s size');
      assert.deepEqual(await gw.played(), [], 'the rows present when the window opens never sound');

      await writeRows(gw, [{ time: "63'00\"", icon: 'msg_goal', text: 'Goal for Arsenal' }], { keep: true });
      await gw.run(900);
      assert.equal(await backdrop(gw), 'rgb(255, 0, 0)');
      assert.deepEqual(await zoomed(), ['Goal for Arsenal']);
      assert.deepEqual((await gw.played()).map((p) => p.sound), ['event 3'], 'the new row at the end sounds');

      await gw.page.click('#__iso_added');
      const details = (await gw.calls('open_prediction_details_window')).at(-1).args.payload;
      assert.deepEqual(details.rawPayload.commentaries.map((c) => c.time), ["63'00\"", "62'00\"", "61'00\"", "60'00\""],
        'the prediction\'s rows newest first');
    } finally {
      await gw.close();
    }
  });

  // A list kept newest last scrolls with its newest rows: the card opens at its end and stays there
  // as rows arrive, one or several at a time; once the user has scrolled up, new rows leave their
  // view where it is; once they scroll back to the end, the card follows it again.
  for (const lines of [6, 10]) {
    test(`a list kept newest last shows its newest ${lines} rows as rows arrive, and the user's place once they scroll up`, async () => {
      const gw = await openGameWindow({ query: 'static=1&newest=last', cache: { overlay_lines: lines } });
      let added = 0;
      const arrive = async (count) => {
        for (let i = 0; i < count; i++, added++) {
          await addRow(gw, { time: `85'${String(added).padStart(2, '0')}"`, icon: 'msg_ballsafe',
            text: added % 3 === 0 ? 'A long comment on the play in the middle of the pitch that takes two lines in the card' : 'Ball safe' },
          { last: true });
        }
        await gw.run(900);
        return gw.page.evaluate(shownRows);
      };
      const newest = (seen, what) => assert.deepEqual([seen.shown, seen.whole, seen.firstWhole], [lines, lines, seen.rows - lines],
        `the newest ${lines} rows, whole: ${what}`);
      const scrollTop = () => gw.page.evaluate(() => document.querySelector('#__iso_card #box_commentaries').scrollTop);
      // The user turns the wheel over the list; the scroll is done when the area stands still where it went.
      const wheel = async (dy, reached, what) => {
        const box = await gw.page.locator('#__iso_card #box_commentaries').boundingBox();
        await gw.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
        await gw.page.mouse.wheel(0, dy);
        let last = null;
        await until(async () => {
          const top = await scrollTop();
          const still = top === last && reached(top);
          last = top;
          return still;
        }, what, 10000);
      };
      try {
        await gw.run(600);
        await gw.run(900);
        newest(await gw.page.evaluate(shownRows), 'on opening');
        newest(await arrive(1), 'after a new row');
        newest(await arrive(3), 'after three new rows in one tick');

        const end = await scrollTop();
        await wheel(-200, (top) => top <= end - 150, 'the user\'s scroll up');
        await gw.run(900);
        const place = await gw.page.evaluate(shownRows);
        assert.ok(place.firstWhole < place.rows - lines - 2, `the user's view is away from the end (${place.firstWhole})`);
        for (const count of [1, 2]) {
          const seen = await arrive(count);
          assert.deepEqual([seen.firstWhole, seen.firstTop, seen.rows], [place.firstWhole, place.firstTop, place.rows + added - 4],
            `${count} new row(s) leave the user's view where it is`);
        }

        await wheel(100000, (top) => top > end, 'the user\'s scroll back to the end');
        newest(await arrive(1), 'after the user scrolled back to the end');
      } finally {
        await gw.close();
      }
    });
  }

  // A page whose style sheet draws each row's event icon from the row's class, and that rewrites a
  // row's class and text together; the page's own rows as the test keeps them: [event, team].
  const CLASS_ICON_SHEET = ['msg_corner', 'msg_throwin', 'msg_goalkick'].map((key) => `#box_commentaries li.ev_${key} .comment_icon`
    + `{background-image:url("/fixture-assets/icons/${key}.svg");width:18px;height:18px;display:inline-block}`).join('\n');
  const EVENT_TEXT = { msg_corner: 'Corner for', msg_throwin: 'Throw in for', msg_goalkick: 'Goal kick for' };
  const EVENT_STAT = { msg_corner: 'corners', msg_throwin: 'throwIns', msg_goalkick: 'goalKicks' };
  // Writes the rows' classes and texts as the page does: the row's class and its text element's text,
  // the row element and its icon element kept; `only` writes just the class or just the text.
  const writeClassRows = (gw, rows, only = 'both') => gw.page.evaluate(([list, sheet, texts, what]) => {
    if (!document.getElementById('class-icons')) {
      const style = document.createElement('style');
      style.id = 'class-icons';
      style.textContent = sheet;
      document.head.appendChild(style);
      document.querySelector('#box_commentaries ul').textContent = '';
    }
    const ul = document.querySelector('#box_commentaries ul');
    while (ul.children.length > list.length) ul.lastElementChild.remove();
    list.forEach(([key, team], i) => {
      let li = ul.children[i];
      if (!li) {
        li = document.createElement('li');
        li.innerHTML = '<span class="time"></span><span class="comment_icon"></span><span class="comment_data"></span>';
        li.children[0].textContent = (80 - i) + "'";
        ul.appendChild(li);
      }
      if (what !== 'text') li.className = 'commentary-item ev_' + key;
      if (what !== 'class') li.querySelector('.comment_data').textContent = texts[key] + ' ' + team;
    });
  }, [rows, CLASS_ICON_SHEET, EVENT_TEXT, only]);
  // A fresh count of the page's rows: the event of the row's class, the team of its text.
  const recount = (rows) => {
    const counts = { corners: [0, 0], throwIns: [0, 0], goalKicks: [0, 0] };
    for (const [key, team] of rows) counts[EVENT_STAT[key]][team === 'Arsenal' ? 0 : 1] += 1;
    return Object.fromEntries(Object.entries(counts).map(([stat, [home, away]]) => [stat, home + ':' + away]));
  };
  const statGrid = (gw) => gw.page.evaluate(() => Object.fromEntries(['corners', 'throwIns', 'goalKicks'].map((stat) => {
    const cell = document.querySelector(`#__iso_statgrid > div[data-iso-stat="${stat}"]`);
    return [stat, cell ? [...cell.querySelectorAll('span')].map((s) => s.textContent).filter((t) => t !== '').join(':') : '0:0'];
  })));

  test('a row whose event the page draws from the row\'s class: counts equal a fresh recount after the page rewrites class and text', async () => {
    const gw = await openGameWindow({ cache: { commentary_show_stats_by_slot: { 3: true } } });
    const KEYS = ['msg_corner', 'msg_throwin', 'msg_goalkick'];
    let rows = Array.from({ length: 20 }, (_, i) => [KEYS[i % 3], i % 2 ? 'Chelsea' : 'Arsenal']);
    try {
      await gw.run(600);
      await writeClassRows(gw, rows);
      await gw.run(900);
      assert.deepEqual(await statGrid(gw), recount(rows), 'the rows as first drawn');
      assert.ok(await gw.page.evaluate(() => document.querySelectorAll('#box_commentaries li [data-iso-icon]').length === 20),
        'the card painted its icons over the page\'s');
      const steps = [
        ['15 rows rewritten, class and text together', 'both', (r, i) => (i < 15 ? ['msg_throwin', i % 3 ? 'Chelsea' : 'Arsenal'] : r)],
        ['the class alone changes the event', 'class', (r, i) => (i % 4 === 0 ? ['msg_corner', r[1]] : r)],
        ['the text alone changes the team', 'text', (r, i) => (i % 5 === 1 ? [r[0], r[1] === 'Arsenal' ? 'Chelsea' : 'Arsenal'] : r)],
        ['rewritten back, class and text together', 'both', (r, i) => (i < 15 ? [KEYS[i % 3], i % 2 ? 'Chelsea' : 'Arsenal'] : r)],
      ];
      for (const [what, only, change] of steps) {
        const next = rows.map(change);
        // A write of only the class keeps the text the page shows, and the other way round.
        rows = only === 'class' ? next.map((r, i) => [r[0], rows[i][1]]) : only === 'text' ? next.map((r, i) => [rows[i][0], r[1]]) : next;
        await writeClassRows(gw, rows, only);
        await gw.run(900);
        assert.deepEqual(await statGrid(gw), recount(rows), what);
      }
    } finally {
      await gw.close();
    }
  });

  // A list drawn anew with more rows than the card follows one by one: the card reads the new list
  // whole, a slice at a time, and forgets the rows taken away.
  test('a list of 5,000 rows drawn anew with other events: counts equal a fresh recount, every icon painted', async () => {
    const ROWS = 5000;
    const gw = await openGameWindow({ cache: { commentary_show_stats_by_slot: { 3: true } } });
    const KEYS = ['msg_corner', 'msg_throwin', 'msg_goalkick'];
    const first = Array.from({ length: ROWS }, (_, i) => [KEYS[i % 3], i % 2 ? 'Chelsea' : 'Arsenal']);
    const anew = Array.from({ length: ROWS }, (_, i) => [KEYS[i % 7 === 0 ? 0 : 1 + (i % 2)], i % 5 ? 'Arsenal' : 'Chelsea']);
    const allIn = async (what) => {
      await until(async () => {
        await gw.run(300);
        return gw.page.evaluate(() => document.querySelector('#box_commentaries li[data-iso-wait]') === null);
      }, what);
      await gw.run(900);
    };
    try {
      await gw.run(600);
      await writeClassRows(gw, first);
      await allIn('the first list in the card');
      assert.deepEqual(await statGrid(gw), recount(first), 'the rows as first drawn');
      // The page draws its list anew: new elements, with the page's own classes and texts.
      await gw.page.evaluate(([rows, texts]) => {
        const ul = document.querySelector('#box_commentaries ul');
        ul.replaceChildren(...rows.map(([key, team], i) => {
          const li = document.createElement('li');
          li.className = 'commentary-item ev_' + key;
          li.innerHTML = '<span class="time"></span><span class="comment_icon"></span><span class="comment_data"></span>';
          li.children[0].textContent = (80 - (i % 80)) + "'";
          li.children[2].textContent = texts[key] + ' ' + team;
          return li;
        }));
      }, [anew, EVENT_TEXT]);
      await allIn('the list drawn anew in the card');
      assert.deepEqual(await statGrid(gw), recount(anew), 'the list drawn anew');
      assert.equal(await gw.page.evaluate(() => document.querySelectorAll('#box_commentaries li [data-iso-icon]').length), ROWS,
        'the card painted its icon on every new row');
    } finally {
      await gw.close();
    }
  });

  // A change inside a list of a row's own is a change of the row.
  test('a change inside a list nested in a row is read as a change of that row', async () => {
    const gw = await openGameWindow({ cache: { commentary_show_stats_by_slot: { 3: true } } });
    try {
      await gw.run(600);
      await setRows(gw, [{ time: "70'00\"", icon: 'msg_corner', text: 'Corner for' }]);
      await gw.page.evaluate(() => {
        const inner = document.createElement('ul');
        inner.innerHTML = '<li>Arsenal</li>';
        document.querySelector('#box_commentaries li .comment_data').appendChild(inner);
      });
      await gw.run(900);
      assert.equal((await statGrid(gw)).corners, '1:0');
      await gw.page.evaluate(() => { document.querySelector('#box_commentaries li li').textContent = 'Chelsea'; });
      await gw.run(900);
      assert.equal((await statGrid(gw)).corners, '0:1', 'the corner is Chelsea\'s');
    } finally {
      await gw.close();
    }
  });

  // A list of 512 rows, every ninth a corner (57 in all, alternately Arsenal's and Chelsea's), the
  // others balls made safe; one row every 10 s of match time from 90:00 down. Newest first or last.
  const LONG_LIST = Array.from({ length: 512 }, (_, i) => {
    const seconds = 5400 - 10 * i;
    const time = Math.floor(seconds / 60) + "'" + String(seconds % 60).padStart(2, '0') + '"';
    if (i % 9 !== 4) return { time, icon: 'msg_ballsafe', text: 'Ball safe' };
    return { time, icon: 'msg_corner', text: 'Corner for ' + ((i - 4) / 9 % 2 === 0 ? 'Arsenal' : 'Chelsea') };
  });

  for (const order of ['newest first', 'newest last']) {
    test(`every row of a long list counts and can be scrolled to, and the counts follow its changes (${order})`, async () => {
      const gw = await openGameWindow({ cache: { commentary_show_stats_by_slot: { 3: true } } });
      const grid = () => gw.page.evaluate(() => Object.fromEntries([...document.querySelectorAll('#__iso_statgrid > div')]
        .map((cell) => [cell.title, [...cell.querySelectorAll('span')].map((s) => s.textContent).filter((t) => t !== '').join(':')])));
      const payload = async () => (await gw.calls()).filter((c) => /^(open|update)_live_stats_window$/.test(c.name)).at(-1).args.payload;
      try {
        await gw.run(600);
        await writeRows(gw, order === 'newest first' ? LONG_LIST : [...LONG_LIST].reverse());
        await gw.run(900);
        await gw.page.click('#__stats_toggle', { button: 'right' });
        assert.equal((await grid()).corners, '29:28', 'all 57 corners in the grid');
        const first = await payload();
        assert.deepEqual(first.windows.all.corners, { home: 29, away: 28 }, 'all 57 corners in the payload');
        assert.deepEqual(first.windows[5].corners, { home: 2, away: 1 }, 'the corners of the last 5 minutes');
        await gw.page.click('#__iso_statwin button[data-window="5"]');
        assert.equal((await grid()).corners, '2:1', 'the grid\'s 5 minutes');
        await gw.page.click('#__iso_statwin button[data-window="all"]');

        // The newest rows, wherever the list keeps them, are laid out and can be scrolled to.
        const reach = await gw.page.evaluate((newestLast) => {
          const box = document.querySelector('#__iso_card #box_commentaries');
          const rows = [...box.querySelectorAll('li')];
          const newest = newestLast ? rows.slice(-112) : rows.slice(0, 112);
          const farthest = newestLast ? rows.at(-1) : rows[0];
          farthest.scrollIntoView({ block: 'nearest' });
          const view = box.getBoundingClientRect();
          const at = farthest.getBoundingClientRect();
          return { unlaid: newest.filter((li) => li.getBoundingClientRect().height === 0).length,
            inView: at.height > 0 && at.top >= view.top - 0.5 && at.bottom <= view.bottom + 0.5, scrolls: box.scrollHeight > box.clientHeight };
        }, order === 'newest last');
        assert.deepEqual(reach, { unlaid: 0, inView: true, scrolls: true });

        // A new corner for Arsenal, a Chelsea corner taken away, an Arsenal corner far down the list
        // turned into a throw-in by the page: each changes the counts by one.
        await gw.page.evaluate((newestLast) => {
          const ul = document.querySelector('#box_commentaries ul');
          const li = document.createElement('li');
          li.className = 'commentary-item';
          li.innerHTML = '<span class="time">90\'10"</span><span class="comment_icon" '
            + 'style="background-image: url(&quot;/fixture-assets/icons/msg_corner.svg&quot;);"></span>'
            + '<span class="comment_data">Corner for Arsenal</span>';
          if (newestLast) ul.appendChild(li);
          else ul.insertBefore(li, ul.firstElementChild);
          const corners = [...ul.children].filter((row) => /Corner for/.test(row.textContent));
          const inOrder = newestLast ? corners.reverse() : corners;
          inOrder.find((row) => /Chelsea/.test(row.textContent)).remove();
          const far = inOrder.at(-1);
          far.querySelector('.comment_icon').setAttribute('style', 'background-image: url("/fixture-assets/icons/msg_throwin.svg");');
          far.querySelector('.comment_data').textContent = far.querySelector('.comment_data').textContent.replace('Corner', 'Throw in');
        }, order === 'newest last');
        await gw.run(900);
        const after = await grid();
        assert.deepEqual([after.corners, after.throwIns], ['29:27', '1:0']);
        assert.deepEqual((await payload()).windows.all.corners, { home: 29, away: 27 });
      } finally {
        await gw.close();
      }
    });
  }
});
