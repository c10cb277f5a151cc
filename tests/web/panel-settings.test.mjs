// The settings tab in Chromium: every change writes what the user changed,
// the restore from the stored settings, colours and themes, the event list,
// section order, the app language and the zoom.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { isDeepStrictEqual } from 'node:util';
import { deferred, gameRow, settingsStore, sharePanelEnv } from './panel-harness.mjs';

describe('games panel: the settings tab', () => {
  let env;
  sharePanelEnv((started) => { env = started; });

  const answers = { fetch_games: () => ({ games: [gameRow({ id: 1, ht: 'Home' })], total: 1, limit: 1000, offset: 0 }) };

  // The settings file holds `settings`, and the program announces each write.
  async function openSettings(settings = {}) {
    const panel = await env.openPanel({ answers, store: settingsStore(settings) });
    await panel.page.locator('#gamesList .row').first().waitFor();
    await panel.page.click('.tab[data-tab=settings]');
    return panel;
  }

  // The payloads of the settings saves (not those of the league selection or the favourites).
  const saves = (panel) => panel.calls('set_app_cache').map((a) => a.payload)
    .filter((p) => !('selected_leagues' in p) && !('favorite_games' in p));
  async function nextSave(panel, act) {
    const before = saves(panel).length;
    await act();
    await panel.waitForCalls(() => saves(panel).length > before, 'a settings save');
    // a change made while an earlier save runs is written by the save after it
    await panel.settle();
    return saves(panel).at(-1);
  }

  const setRange = (page, id, value) => page.$eval(`#${id}`, (el, v) => {
    el.value = v;
    el.dispatchEvent(new Event('input', { bubbles: true }));
  }, String(value));

  test('every change writes the bounded values of every control the user has set', async () => {
    const panel = await openSettings();
    const { page } = panel;
    const cases = [
      // [what the user does, payload key, value]
      [() => page.fill('#settingCommentSpacing', '0').then(() => page.press('#settingCommentSpacing', 'Tab')), 'overlay_comment_spacing', 0],
      [() => page.fill('#settingCommentarySize', '0').then(() => page.press('#settingCommentarySize', 'Tab')), 'overlay_commentary_size', 8],
      [() => page.fill('#settingOverlayLines', '4').then(() => page.press('#settingOverlayLines', 'Tab')), 'overlay_lines', 4],
      [() => page.fill('#settingOverlayLines', '').then(() => page.press('#settingOverlayLines', 'Tab')), 'overlay_lines', 10],
      [() => setRange(page, 'settingEventBgOpacity', 35), 'overlay_event_bg_opacity', 0.35],
      [() => page.fill('#settingLatestScale', '150').then(() => page.press('#settingLatestScale', 'Tab')), 'overlay_latest_scale', 1.5],
      [() => setRange(page, 'settingMasterVolume', 0), 'master_volume', 0],
      [() => page.uncheck('#settingShowClock'), 'overlay_show_clock', false],
      [() => page.uncheck('input[data-stat=corners]'), 'commentary_stats_hidden', { corners: true }],
      [() => page.uncheck('input[data-stat=penalties]'), 'commentary_stats_hidden', { corners: true, penalties: true }],
      [() => page.check('input[data-stat=corners]'), 'commentary_stats_hidden', { penalties: true }],
      [() => page.selectOption('#settingIconType', 'svg'), 'icon_type', 'svg'],
      [() => page.selectOption('#settingIconType', 'png'), 'icon_type', 'png'],
      [() => page.selectOption('#settingCommentaryLanguage', 'es'), 'commentary_language', 'es'],
    ];
    for (const [act, key, want] of cases) {
      const payload = await nextSave(panel, act);
      assert.deepEqual(payload[key], want, `${key} after ${act}`);
      assert.deepEqual(Object.keys(payload), [key], 'the key set, and no other: what an earlier save wrote is not written again');
    }
    assert.equal(await page.textContent('#settingEventBgOpacityLabel'), '35%');
    assert.equal(await page.textContent('#settingMasterVolumeLabel'), '0%');
    const odds = await nextSave(panel, async () => {
      await page.selectOption('#settingOddsMode', 'both');
    });
    assert.equal(odds.commentary_odds_preferences.odds_mode, 'both');
    const px = await nextSave(panel, () => page.fill('#settingSuspBorderPx', '40').then(() => page.press('#settingSuspBorderPx', 'Tab')));
    assert.equal(px.commentary_odds_preferences.susp_border_px, 15);
    // each completed save is announced to every window
    await panel.waitForCalls(() => panel.calls('overlay-settings-changed', 'emit').length >= saves(panel).length, 'the announcements');
    assert.deepEqual(panel.calls('overlay-settings-changed', 'emit')[0], {});
  });

  test('a failed save is logged and shown in the app language and announces nothing; the next save clears it', async () => {
    const panel = await openSettings();
    const { page } = panel;
    const lines = [];
    page.on('console', (m) => { if (m.text().startsWith('[panel]')) lines.push([m.type(), m.text()]); });
    const status = () => page.evaluate(() => {
      const line = document.getElementById('settingsSaveStatus');
      return line.hidden ? null : line.textContent;
    });
    assert.equal(await status(), null, 'nothing to say before a save failed');
    panel.setAnswer('set_app_cache', () => { throw 'disk full'; });
    const cases = [
      // [what the user does, the line in the language the page shows then]
      [() => page.uncheck('#settingShowClock'), 'The settings could not be saved.'],
      [() => page.selectOption('#settingAppLanguage', 'pt'), 'Não foi possível guardar as configurações.'],
      [() => page.selectOption('#settingAppLanguage', 'es'), 'No se pudieron guardar los ajustes.'],
    ];
    for (const [act, shown] of cases) {
      lines.length = 0;
      await nextSave(panel, act);
      await panel.settle();
      await page.waitForFunction(() => !document.getElementById('settingsSaveStatus').hidden);
      assert.equal(await status(), shown);
      assert.deepEqual(lines, [['warning', '[panel] saving the settings failed: disk full']]);
    }
    assert.equal(panel.calls('overlay-settings-changed', 'emit').length, 0, 'a failed save announces nothing');

    panel.setAnswer('set_app_cache', null);
    await nextSave(panel, () => page.check('#settingShowClock'));
    await panel.waitForCall('overlay-settings-changed', undefined, { kind: 'emit' });
    assert.equal(await status(), null, 'a save that succeeded clears the line');
    assert.equal(panel.calls('overlay-settings-changed', 'emit').length, 1);
  });

  test('a change of one control writes that control only: what the user never set keeps its stored value or none', async () => {
    const cases = [
      // [stored settings, what the user does, the saves written]
      [{}, [['settingOverlayLines', '6']], [{ overlay_lines: 6 }]],
      [{ overlay_odds_match_color: '#123456', overlay_commentary_size: 20, event_colors: { msg_goal: '#00ff00', throw_in: '#abcdef' } },
        [['settingOverlayLines', '6'], ['.ev-row[data-key=msg_corner] input[type=text]', '#ff00aa']],
        [{ overlay_lines: 6 }, { event_colors: { msg_goal: '#00ff00', throw_in: '#abcdef', msg_corner: '#ff00aa' } }]],
    ];
    for (const [stored, acts, want] of cases) {
      const panel = await openSettings(stored);
      const { page } = panel;
      for (const [target, value] of acts) {
        const selector = target.startsWith('setting') ? `#${target}` : target;
        await nextSave(panel, () => page.fill(selector, value).then(() => page.press(selector, 'Tab')));
      }
      assert.deepEqual(saves(panel), want, JSON.stringify(stored));
    }
  });

  test('the LIVE button reads the same word whether or not a language is stored', async () => {
    const words = [];
    for (const settings of [{}, { language: 'en' }]) {
      const panel = await openSettings(settings);
      words.push(await panel.page.textContent('#liveFilterText'));
    }
    assert.deepEqual(words, ['Live', 'Live']);
  });

  test('always on top follows the option at once', async () => {
    const panel = await openSettings();
    await nextSave(panel, () => panel.page.uncheck('#settingOverlayAlwaysOnTop'));
    assert.equal(saves(panel).at(-1).overlay_always_on_top, false);
    assert.deepEqual(panel.calls('set_overlay_always_on_top').at(-1), { alwaysOnTop: false });
  });

  test('the restore puts stored values into the controls and writes nothing back', async () => {
    const panel = await openSettings({
      overlay_commentary_size: 40, master_volume: 0, overlay_lines: 99, enabled_sounds: false, selected_timezone: 'Asia/Kathmandu',
      commentary_odds_preferences: { odds_pop: true, next_goal: true, under_count: 2 }, event_colors: { goal: '00ff00' },
      sound_selections: { rt: 'event 5', var_active: 'no such sound' }, overlay_section_order: 'stats,odds', overlay_teams_color: 'abc',
      commentary_stats_hidden: { corners: true }, language: 'pt', main_zoom: 1.5,
    });
    const { page } = panel;
    const values = await page.evaluate(() => ({
      size: document.getElementById('settingCommentarySize').value,
      lines: document.getElementById('settingOverlayLines').value,
      volume: document.getElementById('settingMasterVolume').value,
      volumeLabel: document.getElementById('settingMasterVolumeLabel').textContent,
      sounds: document.getElementById('settingEnableSounds').checked,
      zone: document.getElementById('settingTimezone').value,
      firstZone: document.getElementById('settingTimezone').options[0].textContent,
      fx: document.getElementById('settingOddsFx').value,
      lead: document.getElementById('settingLeadLine').checked,
      under: document.getElementById('settingUnderCount').value,
      goal: document.querySelector('.ev-row[data-key=msg_goal] input[type=text]').value,
      rt: document.querySelector('.ev-row[data-key=rt] select').value,
      varActive: document.querySelector('.ev-row[data-key=var_active] select').value,
      order: Array.from(document.querySelectorAll('#settingSectionOrder li'), (li) => li.dataset.key).join(','),
      teams: document.getElementById('settingTeamsColorHex').value,
      theme: document.getElementById('settingColorTheme').value,
      corners: document.querySelector('input[data-stat=corners]').checked,
      tabs: Array.from(document.querySelectorAll('.tab'), (t) => t.textContent).join(','),
      live: document.getElementById('liveFilterText').textContent,
    }));
    assert.deepEqual(values, {
      size: '24', lines: '10', volume: '0', volumeLabel: '0%', sounds: false, zone: 'Asia/Kathmandu', firstZone: 'Asia/Kathmandu (local)',
      fx: 'pop', lead: true, under: '2', goal: '#00ff00', rt: 'event 5', varActive: '', order: 'stats,odds,comments,score,clock,teams',
      teams: '#abc', theme: 'custom', corners: false, tabs: 'Jogos,Ligas,Favoritos,Configurações', live: 'Live',
    });
    assert.deepEqual(saves(panel), [], 'the restore writes nothing');
    const payload = await nextSave(panel, () => page.check('#settingShowTeams').then(() => page.uncheck('#settingShowTeams')));
    assert.deepEqual(payload, { overlay_show_teams: false }, 'the stored values stay as they are stored');
    // a stored zoom of 1.5: the first Ctrl + wheel step up gives 1.65
    await page.mouse.move(400, 400);
    await page.keyboard.down('Control');
    await page.mouse.wheel(0, -100);
    await page.keyboard.up('Control');
    const zoom = (await panel.waitForCall('save_main_zoom')).zoom;
    assert.ok(Math.abs(zoom - 1.65) < 1e-9, String(zoom));
    // the zoom keys set 1.25 in the program: the next step up goes on from there, and one down from 2
    const steps = [[1.25, -100, 1.375], [2, 100, 2 / 1.1]];
    for (const [[announced, deltaY, expected], n] of steps.map((step, i) => [step, i + 2])) {
      await panel.deliver('main-zoom-changed', { zoom: announced });
      await page.keyboard.down('Control');
      await page.mouse.wheel(0, deltaY);
      await page.keyboard.up('Control');
      const next = (await panel.waitForCall('save_main_zoom', () => true, { n })).zoom;
      assert.ok(Math.abs(next - expected) < 1e-9, `after ${announced}: ${next}`);
    }
  });

  test('event colours and sounds: typing, the popover, the preview', async () => {
    const panel = await openSettings();
    const { page } = panel;
    const goalHex = '.ev-row[data-key=msg_goal] input[type=text]';
    let payload = await nextSave(panel, () => page.fill(goalHex, 'abc'));
    assert.equal(payload.event_colors.msg_goal, '#aabbcc');
    const before = saves(panel).length;
    await page.fill(goalHex, 'ab');
    await page.fill('.ev-row[data-key=msg_corner] input[type=text]', 'f0a');
    await panel.waitForCalls(() => saves(panel).length > before, 'the corner save');
    assert.equal(saves(panel).length, before + 1, 'two hex digits save nothing');
    assert.equal(saves(panel).at(-1).event_colors.msg_corner, '#ff00aa');

    await page.click('.ev-row[data-key=msg_penalty] .swatch-btn');
    assert.equal(await page.isVisible('#evColorPickerPopover'), true);
    assert.equal(await page.inputValue('#evColorPickerHex'), '#ff3333');
    payload = await nextSave(panel, async () => {
      await page.fill('#evColorPickerHex', '#123456');
      await page.press('#evColorPickerHex', 'Enter');
    });
    assert.equal(payload.event_colors.msg_penalty, '#123456');
    assert.equal(await page.inputValue('.ev-row[data-key=msg_penalty] input[type=text]'), '#123456');
    await page.click('#panel-settings h2 >> nth=0');
    assert.equal(await page.isHidden('#evColorPickerPopover'), true);

    const sound = page.waitForRequest((r) => r.url().endsWith('/Sounds/event%205.mp3'));
    payload = await nextSave(panel, () => page.selectOption('.ev-row[data-key=rt] select', 'event 5'));
    assert.equal(payload.sound_selections.rt, 'event 5');
    await sound;
    payload = await nextSave(panel, () => page.selectOption('.ev-row[data-key=rt] select', 'None'));
    assert.equal(payload.sound_selections.rt, 'None');
    // Previews play through Web Audio, never through a media element (which could leave the page
    // stuck where there is no audio output).
    await page.evaluate(() => {
      window.__played = { media: 0, buffers: 0 };
      const mediaPlay = HTMLMediaElement.prototype.play;
      HTMLMediaElement.prototype.play = function (...args) { window.__played.media += 1; return mediaPlay.apply(this, args); };
      const start = AudioBufferSourceNode.prototype.start;
      AudioBufferSourceNode.prototype.start = function (...args) { window.__played.buffers += 1; return start.apply(this, args); };
    });
    const preview = page.waitForRequest((r) => r.url().endsWith('/Sounds/event%2012.mp3'));
    await page.selectOption('.ev-row[data-key=msg_goal] select', 'event 12');
    await page.click('.ev-row[data-key=msg_goal] .play-btn');
    await preview;
    await page.waitForFunction(() => window.__played.buffers >= 2, null, { timeout: 60000 });
    assert.equal(await page.evaluate(() => window.__played.media), 0, 'no media element plays a sound');
    await page.click('.ev-row[data-key=msg_goal] .play-btn');
    await page.waitForFunction(() => window.__played.buffers >= 3, null, { timeout: 60000 });
    assert.deepEqual(panel.errors, []);
  });

  test('colour themes, colour rows and the section order', async () => {
    const panel = await openSettings();
    const { page } = panel;
    assert.equal(await page.inputValue('#settingColorTheme'), 'default');
    let payload = await nextSave(panel, () => page.selectOption('#settingColorTheme', 'ocean'));
    assert.equal(payload.overlay_teams_color, '#9ec9e8');
    assert.equal(payload.overlay_odds_ng_color, '#b794f4');
    assert.equal(await page.inputValue('#settingColorTheme'), 'ocean');
    payload = await nextSave(panel, () => page.fill('#settingClockColorHex', '#000000'));
    assert.equal(payload.overlay_clock_color, '#000000');
    assert.equal(await page.inputValue('#settingColorTheme'), 'custom');
    assert.equal(await page.inputValue('#settingClockColor'), '#000000', 'six hex digits move the well');
    payload = await nextSave(panel, () => page.fill('#settingScoreColorHex', 'not a colour'));
    assert.equal(payload.overlay_score_color, null, 'a colour the settings would refuse is left out; the rest still saves');
    assert.equal(await page.getAttribute('#settingScoreColorHex', 'aria-invalid'), 'true');
    payload = await nextSave(panel, () => page.click('#settingColorReset'));
    assert.equal(payload.overlay_score_color, '#ffffff');
    assert.equal(await page.inputValue('#settingColorTheme'), 'default');

    payload = await nextSave(panel, () => page.locator('#settingSectionOrder li[data-key=clock]')
      .dragTo(page.locator('#settingSectionOrder li[data-key=comments]'), { targetPosition: { x: 20, y: 3 } }));
    assert.equal(payload.overlay_section_order, 'clock,comments,score,teams,odds,stats');
    assert.equal(await page.textContent('#settingSectionOrder li:first-child .pos'), '1.');
    payload = await nextSave(panel, () => page.locator('#settingSectionOrder li[data-key=clock]')
      .dragTo(page.locator('#settingSectionOrder li[data-key=stats]'), { targetPosition: { x: 20, y: 25 } }));
    assert.equal(payload.overlay_section_order, 'comments,score,teams,odds,stats,clock');
  });

  // A second announcement of the settings written, and the reads the page makes on it answered.
  async function announce(panel) {
    await panel.deliver('overlay-settings-changed', null);
    await panel.settle();
  }
  async function openStored(store) {
    const panel = await env.openPanel({ answers, store });
    await panel.page.locator('#gamesList .row').first().waitFor();
    await panel.page.click('.tab[data-tab=settings]');
    return panel;
  }
  const fillField = (page, selector, value) => page.fill(selector, value).then(() => page.press(selector, 'Tab'));

  test('a value another window writes is shown, and a later save of the tab leaves it alone', async () => {
    const cases = [
      // [what the tab sets first, or null; what a game window's settings popover writes alone;
      //  the control that shows that key, or null; what it shows then]
      [['#settingOverlayLines', '6'], { overlay_lines: 8 }, '#settingOverlayLines', '8'],
      [['#settingLatestScale', '120'], { overlay_latest_scale: 1.4 }, '#settingLatestScale', '140'],
      [null, { iso_bg_opacity: 0.4 }, null, null],
      [null, { iso_auto_height: true }, null, null],
      [null, { iso_auto_width: true }, null, null],
      [null, { commentary_show_stats_by_slot: { 3: true } }, null, null],
    ];
    for (const [tabSets, popoverWrites, control, shown] of cases) {
      const what = JSON.stringify(popoverWrites);
      const store = settingsStore({ commentary_show_stats_by_slot: { 1: false } });
      const panel = await openStored(store);
      const { page } = panel;
      if (tabSets) {
        await nextSave(panel, () => fillField(page, ...tabSets));
        await panel.settle();
      }
      await store.write(popoverWrites);
      await panel.settle();
      if (control) assert.equal(await page.inputValue(control), shown, `the tab shows ${what}`);
      const last = await nextSave(panel, () => page.uncheck('#settingShowClock'));
      assert.equal(last.overlay_show_clock, false, what);
      for (const key of Object.keys(popoverWrites)) assert.equal(key in last, false, `the tab writes no ${key} after ${what}`);
      for (const [key, value] of Object.entries(popoverWrites)) {
        assert.deepEqual(store.record[key], key === 'commentary_show_stats_by_slot' ? { 1: false, ...value } : value, `${key} stays as written`);
      }
      await panel.settle();
    }
  });

  test('a colour typed key by key keeps its text while each save is read back', async () => {
    const cases = [
      // [the text field, the stored key, the stored value at the end]
      ['.ev-row[data-key=msg_goal] input[type=text]', 'event_colors', { msg_goal: '#123456' }],
      ['#settingTeamsColorHex', 'overlay_teams_color', '#123456'],
    ];
    for (const [field, key, want] of cases) {
      const store = settingsStore({});
      const panel = await openStored(store);
      const { page } = panel;
      await page.fill(field, '');
      await announce(panel);
      for (const key of '#123456') {
        await page.keyboard.type(key);
        await panel.settle();
        await announce(panel);
      }
      assert.equal(await page.inputValue(field), '#123456', field);
      if (typeof want === 'string') assert.equal(store.record[key], want, field);
      else assert.equal(store.record[key].msg_goal, want.msg_goal, field);
    }
  });

  test('what the user typed and what other windows wrote both survive, however reads and writes interleave', async () => {
    const lines = '#settingOverlayLines';
    const goalHex = '.ev-row[data-key=msg_goal] input[type=text]';
    const prefs = { odds_mode: 'raw', under_count: 3, wh_match_odds: true };
    const cases = [
      // [what happens, the settings stored at the start, the steps in order, what the settings file
      //  holds at the end (those keys), what the controls show at the end, the reads the tab made]
      // Steps: ['type', field, text] leaves the field focused and the text uncommitted; ['commit',
      // field] presses Tab; ['set', field, text] does both; ['uncheck', box]; ['elsewhere', write]
      // is another window's write, announced; ['shows', control, value]; ['hold'] keeps the tab's
      // reads unanswered until ['release'].
      ['a save of the tab alone is read back once', { overlay_lines: 10 },
        [['set', lines, '6']], { overlay_lines: 6 }, { [lines]: '6' }, 1],
      ['lines typed while the read of an earlier save comes in', { overlay_lines: 10 },
        [['hold'], ['uncheck', '#settingShowClock'], ['type', lines, '25'], ['release'], ['commit', lines]],
        { overlay_lines: 25, overlay_show_clock: false }, { [lines]: '25' }, 2],
      ['the commentary size typed while the read of an earlier save comes in', { overlay_commentary_size: 13 },
        [['hold'], ['uncheck', '#settingShowClock'], ['type', '#settingCommentarySize', '20'], ['release'], ['commit', '#settingCommentarySize']],
        { overlay_commentary_size: 20 }, { '#settingCommentarySize': '20' }, 2],
      ['an odds preference typed while the read of an earlier save comes in', { commentary_odds_preferences: prefs },
        [['hold'], ['uncheck', '#settingShowClock'], ['type', '#settingUnderCount', '5'], ['release'], ['commit', '#settingUnderCount']],
        { commentary_odds_preferences: { ...prefs, under_count: 5 } }, { '#settingUnderCount': '5' }, 3],
      ['lines typed while a popover writes another key', { overlay_lines: 10 },
        [['type', lines, '25'], ['elsewhere', { overlay_latest_scale: 1.4 }], ['commit', lines]],
        { overlay_lines: 25, overlay_latest_scale: 1.4 }, { [lines]: '25', '#settingLatestScale': '140' }, 2],
      ['lines typed while a popover writes the lines', { overlay_lines: 10 },
        [['type', lines, '25'], ['elsewhere', { overlay_lines: 8 }], ['shows', lines, '25'], ['commit', lines]],
        { overlay_lines: 25 }, { [lines]: '25' }, 2],
      ['a popover writes between the save of the lines and its read-back', { overlay_lines: 10 },
        [['hold'], ['set', lines, '6'], ['elsewhere', { overlay_lines: 8 }], ['release'], ['uncheck', '#settingShowClock']],
        { overlay_lines: 8, overlay_show_clock: false }, { [lines]: '8' }, 3],
      ['an event colour written elsewhere since the last read, then another colour set', { event_colors: { msg_goal: '#111111', msg_corner: '#222222' } },
        [['hold'], ['elsewhere', { event_colors: { msg_goal: '#111111', msg_corner: '#333333' } }], ['type', goalHex, '#abcdef'], ['release']],
        { event_colors: { msg_goal: '#abcdef', msg_corner: '#333333' } },
        { [goalHex]: '#abcdef', '.ev-row[data-key=msg_corner] input[type=text]': '#333333' }, 3],
      ['the odds mode written by the overlay settings since the last read, then another preference set', { commentary_odds_preferences: prefs },
        [['hold'], ['elsewhere', { commentary_odds_preferences: { ...prefs, odds_mode: 'fair' } }], ['uncheck', '#settingOddsWh'], ['release']],
        { commentary_odds_preferences: { ...prefs, odds_mode: 'fair', wh_match_odds: false } }, { '#settingOddsMode': 'fair' }, 3],
    ];
    // every case runs, and the faults of all of them are told at the end
    const faults = [];
    const check = (actual, expected, what) => {
      if (!isDeepStrictEqual(actual, expected)) faults.push(`${what}: ${JSON.stringify(actual)}, not ${JSON.stringify(expected)}`);
    };
    for (const [what, stored, steps, want, shown, reads] of cases) {
      const store = settingsStore(stored);
      const panel = await openStored(store);
      const { page } = panel;
      await panel.settle();
      const readsBefore = store.reads;
      let release = null;
      for (const [step, target, value] of steps) {
        if (step === 'hold') release = store.holdReads();
        else if (step === 'release') release();
        else if (step === 'type') await page.fill(target, value);
        else if (step === 'commit') await page.press(target, 'Tab');
        else if (step === 'set') await fillField(page, target, value);
        else if (step === 'uncheck') await page.uncheck(target);
        else if (step === 'elsewhere') await store.write(target);
        else if (step === 'shows') check(await page.inputValue(target), value, `${what}: ${target} while typed in`);
        await panel.settle();
      }
      for (const [key, value] of Object.entries(want)) check(store.record[key], value, `${what}: ${key} stored`);
      for (const [control, value] of Object.entries(shown)) check(await page.inputValue(control), value, `${what}: ${control} shows`);
      check(store.reads - readsBefore, reads, `${what}: the reads`);
    }
    assert.deepEqual(faults, []);
  });

  test('while the stored settings are unknown no map is written whole; once they are read the change is merged into them', async () => {
    const stored = {
      event_colors: { msg_corner: '#111111', goal: '#00ff00' }, sound_selections: { rt: 'event 5' },
      commentary_stats_hidden: { penalties: true }, overlay_lines: 7,
    };
    const cases = [
      // [how the first read goes, what the user does, the map that must not be written whole, what it holds at the end]
      ['fails', (page) => page.fill('.ev-row[data-key=msg_goal] input[type=text]', '#123456'),
        'event_colors', { msg_corner: '#111111', goal: '#00ff00', msg_goal: '#123456' }],
      ['answers late', (page) => page.fill('.ev-row[data-key=msg_goal] input[type=text]', '#123456'),
        'event_colors', { msg_corner: '#111111', goal: '#00ff00', msg_goal: '#123456' }],
      ['fails', (page) => page.selectOption('.ev-row[data-key=msg_goal] select', 'event 12'),
        'sound_selections', { rt: 'event 5', msg_goal: 'event 12' }],
      ['answers late', (page) => page.uncheck('input[data-stat=corners]'),
        'commentary_stats_hidden', { penalties: true, corners: true }],
    ];
    for (const [firstRead, act, map, want] of cases) {
      const what = `${firstRead}: ${map}`;
      const store = settingsStore(stored);
      const late = deferred();
      let readable = firstRead !== 'fails';
      let reads = 0;
      const panel = await env.openPanel({
        store,
        answers: {
          ...answers,
          get_app_cache: () => {
            reads += 1;
            if (!readable) throw 'poisoned lock: another task failed inside';
            if (reads === 1) return late.promise.then(() => store.read());
            return store.read();
          },
        },
      });
      const { page } = panel;
      await page.click('.tab[data-tab=settings]');
      await act(page);
      if (firstRead === 'fails') await panel.settle();
      else await page.evaluate(() => 0);
      for (const save of saves(panel)) assert.equal(map in save, false, `${what}: no ${map} written while the settings are unknown`);
      assert.deepEqual(store.record[map], stored[map], what);
      assert.equal(await page.isVisible('#settingsHeldStatus'), true, `${what}: the tab says that a change waits`);
      // the settings become known: the late answer comes, or another window's write is announced
      if (firstRead === 'answers late') {
        late.resolve();
      } else {
        readable = true;
        await panel.deliver('overlay-settings-changed', null);
      }
      await panel.waitForCalls(() => saves(panel).some((save) => map in save), `${what}: the held write`);
      await panel.settle();
      assert.deepEqual(store.record[map], want, what);
      assert.equal(store.record.overlay_lines, 7, `${what}: the other stored values stay`);
      assert.equal(await page.inputValue('#settingOverlayLines'), '7', `${what}: the tab shows the stored values`);
      assert.equal(await page.isVisible('#settingsHeldStatus'), false, `${what}: nothing waits any more`);
    }
  });

  test('switching the app language renames the page at once', async () => {
    const panel = await openSettings();
    const { page } = panel;
    assert.equal(await page.textContent('#liveFilterText'), 'Live', 'the word of the language table before any language is applied');
    await nextSave(panel, () => page.selectOption('#settingAppLanguage', 'es'));
    assert.equal(await page.textContent('.tab[data-tab=settings]'), 'Ajustes');
    assert.equal(await page.textContent('.ev-row[data-key=msg_goal] .ev-name'), 'Gol');
    assert.equal(await page.textContent('.ev-row[data-key=msg_goal] option[value=None]'), 'Ninguno');
    assert.equal(await page.getAttribute('#searchInput', 'placeholder'), 'Buscar juegos...');
    await page.click('.tab[data-tab=favorites]');
    assert.equal(await page.textContent('#favList'), 'No hay juegos favoritos. Haz clic en la estrella de un juego para añadirlo.');
  });
});
