// The form controls of every page are drawn by the page, never by the desktop theme: WebKitGTK
// draws a native select, check box, radio button, range or colour well in the GTK theme's light
// colours whatever the page's colours are (light text on a light select, white squares for check
// boxes). Each page is opened with its controls present, and every control must have no native
// appearance, and a select or field readable text on its own background.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { gameRow, sharePanelEnv } from './panel-harness.mjs';

// What each control of the page looks like, as the checks need it.
function controlsOf(page) {
  return page.evaluate(() => {
    const rgba = (text) => {
      const m = /rgba?\(([^)]+)\)/.exec(text);
      if (!m) return null;
      const [r, g, b, a = 1] = m[1].split(',').map(Number);
      return { r, g, b, a };
    };
    const selector = 'select, input[type=checkbox], input[type=radio], input[type=range], input[type=color], ' +
      'input[type=number], input[type=text], input[type=search]';
    return Array.from(document.querySelectorAll(selector), (el) => {
      const style = getComputedStyle(el);
      // the background the control's text is drawn on: its own, or the nearest one behind it
      let behind = el;
      while (behind && rgba(getComputedStyle(behind).backgroundColor)?.a === 0) behind = behind.parentElement;
      return {
        what: el.tagName.toLowerCase() + (el.type && el.tagName === 'INPUT' ? '[' + el.type + ']' : '') + (el.id ? '#' + el.id : ''),
        appearance: style.appearance || style.webkitAppearance,
        checked: el.checked === true,
        colour: rgba(style.color),
        background: rgba(style.backgroundColor),
        textBackground: behind ? rgba(getComputedStyle(behind).backgroundColor) : null,
      };
    });
  });
}

// The contrast ratio of two opaque colours (WCAG).
function contrast(a, b) {
  const channel = (v) => {
    const s = v / 255;
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  };
  const luminance = (c) => 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

function checkControls(controls, page) {
  assert.ok(controls.length > 0, `${page}: no controls found`);
  for (const c of controls) {
    const kind = c.what.replace(/#.*/, '');
    if (!/^input\[(number|text|search)\]$/.test(kind)) {
      assert.equal(c.appearance, 'none', `${page}: ${c.what} is drawn by the theme`);
    }
    if (kind === 'select') assert.ok(c.background && c.background.a > 0, `${page}: ${c.what} has no background of its own`);
    if (kind === 'select' || /^input\[(number|text|search)\]$/.test(kind)) {
      const on = c.textBackground;
      assert.ok(on && contrast(c.colour, on) >= 4.5, `${page}: ${c.what} text ${JSON.stringify(c.colour)} on ${JSON.stringify(on)}`);
    }
    if (kind === 'input[checkbox]' || kind === 'input[radio]') {
      // an unchecked box is a dark box on the dark page, a checked one is filled
      const b = c.background;
      assert.ok(b && b.a > 0 && (c.checked || Math.max(b.r, b.g, b.b) < 128), `${page}: ${c.what} background ${JSON.stringify(b)}`);
    }
  }
}

describe('form controls of every page', () => {
  let env;
  sharePanelEnv((started) => { env = started; });

  const identity = { __OVERLAY_GAME_ID: 7, __OVERLAY_SLOT_ID: 1, __OVERLAY_GAME_URL: 'https://example.test/game',
    __OVERLAY_HT: 'Home', __OVERLAY_AT: 'Away' };
  const pages = [
    ['the games panel with its settings tab', async () => {
      const panel = await env.openPanel({
        answers: { fetch_games: () => ({ games: [gameRow({ id: 1, ht: 'Home' })], total: 1, limit: 1000, offset: 0 }) },
      });
      await panel.page.locator('#gamesList .row').first().waitFor();
      await panel.page.click('.tab[data-tab=settings]');
      return panel.page;
    }],
    ['the overlay settings window', async () => {
      const win = await env.openPanel({ navigate: false, answers: { set_app_cache: null }, viewport: { width: 410, height: 900 } });
      await win.page.goto(`${env.baseUrl}/overlay-settings.html`);
      await win.page.waitForSelector('#f-icon_type');
      return win.page;
    }],
    ['the odds window with its popover', async () => {
      const pageScript = `Object.assign(window, ${JSON.stringify({ ...identity, __ODDS_ONLY: true })});`;
      const win = await env.openPanel({ navigate: false, pageScript, viewport: { width: 300, height: 300 } });
      await win.page.goto(`${env.baseUrl}/commentary-overlay.html`);
      await win.page.waitForSelector('.popover input[type=checkbox]', { state: 'attached' });
      return win.page;
    }],
    ['the commentary window with its popovers', async () => {
      const pageScript = `Object.assign(window, ${JSON.stringify(identity)});`;
      const win = await env.openPanel({ navigate: false, pageScript, viewport: { width: 340, height: 600 } });
      await win.page.goto(`${env.baseUrl}/commentary-overlay.html`);
      await win.page.waitForSelector('.popover input[type=range]', { state: 'attached' });
      return win.page;
    }],
  ];

  for (const [name, open] of pages) {
    test(name, async () => {
      const page = await open();
      checkControls(await controlsOf(page), name);
    });
  }
});
