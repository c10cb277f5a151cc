// The card on a screen without a compositor: the no-colour state, transparent elsewhere, keeps the
// window's own colour there (a transparent window would show black), and follows the screen when
// a compositor starts or stops.
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { addRow, closeSharedEnvironment, haveBrowser, openGameWindow } from './inject-harness.mjs';

after(closeSharedEnvironment);

const backdrop = (gw) => gw.page.evaluate(() => document.getElementById('__iso_bg').style.background);
const setComposited = (gw, composited) => gw.page.evaluate((c) => { window.__screenComposited = c; }, composited);

describe('game window without a compositor', { skip: !haveBrowser && 'no chromium' }, () => {
  test('the no-colour event draws the window colour where the screen does not composite', async () => {
    const half = (colour) => `linear-gradient(to right, rgb(0, 20, 60) 0px, rgb(0, 20, 60) 50%, ${colour} 50%, ${colour} 100%)`;
    const cases = [
      // [team-sensitive, composited, backdrop]
      [false, false, 'rgb(0, 20, 60)'],
      [false, true, 'transparent'],
      [true, false, half('rgb(0, 20, 60)')],
      [true, true, half('transparent')],
    ];
    for (const [teamSensitive, composited, want] of cases) {
      const gw = await openGameWindow({ cache: { commentary_team_sensitive: teamSensitive, event_colors: { msg_corner: '#00143c' } } });
      try {
        await gw.run(600);
        await addRow(gw, { time: "68'30\"", icon: 'msg_corner', text: 'Corner for Chelsea' });
        await setComposited(gw, !composited);
        await gw.run(900);
        await setComposited(gw, composited);
        await gw.run(900);
        assert.equal(await backdrop(gw), want, `team-sensitive ${teamSensitive}, composited ${composited}`);
      } finally {
        await gw.close();
      }
    }
  });
});
