// The overlay settings window's page: the stored settings fill the form,
// every change saves the whole form (after the settings have arrived) with
// the games panel's other odds preferences kept, and announces the save.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { deferred, sharePanelEnv } from './panel-harness.mjs';

describe('overlay settings window', () => {
  let env;
  sharePanelEnv((started) => { env = started; });

  const STORED = {
    overlay_lines: 80, overlay_comment_spacing: 0, overlay_min_height: 1995, overlay_event_bg_opacity: 0.7,
    overlay_latest_scale: 1.2, overlay_show_score: false, overlay_teams_color: 'abc', overlay_clock_color: 'nope',
    icon_type: 'svg',
    commentary_odds_preferences: { under_count: 9, wh_match_odds: false, odds_mode: 'fair', susp_border_px: 2 },
  };

  async function openSettings(settings, answers = {}) {
    const win = await env.openPanel({ navigate: false, settings, answers: { set_app_cache: null, ...answers },
      viewport: { width: 410, height: 900 } });
    await win.page.goto(`${env.baseUrl}/overlay-settings.html`);
    return win;
  }

  const lastSave = (win) => win.calls('set_app_cache').at(-1).payload;

  test('the stored settings fill the form, clamped and checked', async () => {
    const win = await openSettings(STORED);
    const { page } = win;
    assert.equal(await page.title(), 'Quillomar Settings');
    await page.waitForFunction(() => document.getElementById('f-overlay_lines').value === '50');
    const values = await page.evaluate(() => Object.fromEntries(Array.from(document.querySelectorAll('input, select'),
      (el) => [el.id, el.type === 'checkbox' ? el.checked : el.value])));
    assert.equal(values['f-overlay_comment_spacing'], '0');
    assert.equal(values['f-overlay_event_bg_opacity'], '70');
    assert.equal(values['f-overlay_latest_scale'], '120');
    assert.equal(values['f-overlay_min_height'], '1995');
    assert.equal(values['f-overlay_show_score'], false);
    assert.equal(values['f-overlay_show_teams'], true);
    assert.equal(values['t-overlay_teams_color'], '#abc');
    assert.equal(values['f-overlay_teams_color'], '#aabbcc');
    assert.equal(values['t-overlay_clock_color'], '#b0b0b8');
    assert.equal(values['f-icon_type'], 'svg');
    assert.equal(values['f-under_count'], '5');
    assert.equal(values['f-wh_match_odds'], false);
    assert.equal(await page.getAttribute('#t-overlay_score_color', 'placeholder'), '#ffffff');
    assert.equal(await page.getAttribute('.step img', 'src'), '/Images/down.svg');
    assert.equal(win.calls('set_app_cache').length, 0, 'reading saves nothing');
  });

  test('each change saves the whole form in order, keeps the other odds preferences and announces it', async () => {
    const win = await openSettings(STORED);
    const { page } = win;
    await page.waitForFunction(() => document.getElementById('f-overlay_lines').value === '50');

    await page.fill('#f-overlay_lines', 'abc');
    await page.press('#f-overlay_lines', 'Tab');
    await win.waitForCall('set_app_cache');
    let payload = lastSave(win);
    assert.equal(Object.keys(payload).length, 29);
    assert.equal(Object.keys(payload)[0], 'overlay_lines');
    assert.equal(Object.keys(payload)[28], 'commentary_odds_preferences');
    assert.equal(payload.overlay_lines, 3);
    assert.equal(payload.overlay_show_score, false);
    assert.deepEqual(payload.commentary_odds_preferences, { under_count: 5, wh_match_odds: false, odds_mode: 'fair',
      susp_border_px: 2, bet365_match_odds: true, bet365_ht_odds: true, bet365_under_ft: true, bet365_under_ht: true });
    await win.waitForCall('overlay-settings-changed', undefined, { kind: 'emit' });

    const steps = page.locator('#f-overlay_min_height').locator('xpath=..').locator('.step');
    await steps.nth(1).click();
    await win.waitForCall('set_app_cache', undefined, { n: 2 });
    assert.equal(lastSave(win).overlay_min_height, 2000);

    const spacing = page.locator('#f-overlay_comment_spacing').locator('xpath=..').locator('.step');
    await spacing.nth(1).click();
    await win.waitForCall('set_app_cache', undefined, { n: 3 });
    assert.equal(lastSave(win).overlay_comment_spacing, 1);

    await page.locator('#f-overlay_event_bg_opacity').fill('35');
    await win.waitForCall('set_app_cache', undefined, { n: 4 });
    assert.equal(lastSave(win).overlay_event_bg_opacity, 0.35);
    assert.ok((await page.textContent('#f-overlay_event_bg_opacity ~ .percent')) === '35%');

    await page.fill('#t-overlay_odds_wh_color', 'abcd');
    await page.press('#t-overlay_odds_wh_color', 'Tab');
    await page.fill('#t-overlay_odds_ht_color', 'fa0');
    await page.press('#t-overlay_odds_ht_color', 'Tab');
    await win.waitForCall('set_app_cache', undefined, { n: 5 });
    assert.equal(lastSave(win).overlay_odds_wh_color, '#b0b0b8', 'four digits are refused');
    assert.equal(lastSave(win).overlay_odds_ht_color, '#fa0');
    assert.equal(await page.inputValue('#f-overlay_odds_ht_color'), '#ffaa00');
    await win.settle();
    assert.equal(win.calls('set_app_cache').length, 5);
  });

  test('a failed save is logged and shown and announces nothing; the next save clears it', async () => {
    const win = await openSettings(STORED, { set_app_cache: () => { throw 'disk full'; } });
    const { page } = win;
    const lines = [];
    page.on('console', (m) => { if (m.text().startsWith('[overlay-settings]')) lines.push([m.type(), m.text()]); });
    const status = () => page.evaluate(() => {
      const line = document.getElementById('saveStatus');
      return line.hidden ? null : line.textContent;
    });
    await page.waitForFunction(() => document.getElementById('f-overlay_lines').value === '50');
    assert.equal(await status(), null, 'nothing to say before a save failed');
    await page.uncheck('#f-overlay_show_teams');
    await win.waitForCall('set_app_cache');
    await win.settle();
    await page.waitForFunction(() => !document.getElementById('saveStatus').hidden);
    assert.equal(await status(), 'The settings could not be saved.');
    assert.deepEqual(lines, [['warning', '[overlay-settings] saving the settings failed: disk full']]);
    assert.equal(win.calls('overlay-settings-changed', 'emit').length, 0, 'a failed save announces nothing');

    win.setAnswer('set_app_cache', null);
    await page.check('#f-overlay_show_teams');
    await win.waitForCall('overlay-settings-changed', undefined, { kind: 'emit' });
    assert.equal(await status(), null, 'a save that succeeded clears the line');
    assert.equal(win.calls('set_app_cache').length, 2);
  });

  test('nothing is saved before the stored settings have arrived', async () => {
    const answer = deferred();
    const win = await openSettings(undefined, { get_app_cache: () => answer.promise });
    const { page } = win;
    await page.fill('#f-overlay_lines', '20');
    await page.press('#f-overlay_lines', 'Tab');
    await page.evaluate(() => 0);  // the change is handled
    assert.equal(win.calls('set_app_cache').length, 0);
    answer.resolve(STORED);
    await page.waitForFunction(() => document.getElementById('f-overlay_lines').value === '50');
    await page.fill('#f-overlay_lines', '20');
    await page.press('#f-overlay_lines', 'Tab');
    assert.equal((await win.waitForCall('set_app_cache')).payload.overlay_lines, 20);
  });
});
