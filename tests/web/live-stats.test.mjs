// The live-statistics window's page in Chromium with a stand-in bridge and a fake clock: waiting
// line, header, windows, rows and bars, the payload's texts as text, checked icons, and the
// start-up polls for a payload that was sent before the page listened.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, waitUntil } from './harness.mjs';

const WAITING = 'À espera de dados…';
const LABELS = ['Shots on target', 'Shots off target', 'Shots on woodwork', 'Corners', 'Free kicks', 'Goal kicks',
  'Throw-ins', 'Penalties', 'Dangerous attacks'];
// A 1 x 1 PNG.
const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

function payload(overrides = {}) {
  return {
    gameId: 1001, home: 'Arsenal', away: 'Chelsea', score: '2 - 1', source: 'wh',
    icons: { corners: PNG },
    windows: {
      5: { corners: { home: 1 } },
      10: { corners: { home: 1, away: 2 } },
      15: { corners: { home: 2, away: 1 }, shotsOnTarget: { home: 1, away: 7 } },
      30: { corners: { home: 3, away: 1 } },
      all: { corners: { home: 5, away: 3 }, throwIns: { home: 4, away: 4 }, penalties: { away: 1 } },
    },
    ...overrides,
  };
}

let env;
before(async () => { env = await startEnvironment(); });
after(async () => { await env.close(); });

async function openPanel(answers = {}) {
  return env.open({ pagePath: '/stats-panel.html', label: 'live-stats', viewport: { width: 520, height: 380 }, clock: true,
    answers: { get_live_stats_data: { value: null }, ...answers } });
}

// What the page shows: the waiting line, or the header, sub-line, buttons and rows.
function shown(page) {
  return page.evaluate(() => {
    const waiting = document.querySelector('.waiting');
    if (waiting) return { waiting: waiting.textContent };
    const text = (sel) => document.querySelector(sel)?.textContent;
    return {
      header: [text('.header .home'), text('.header .score'), text('.header .away')],
      subline: text('.subline'),
      buttons: [...document.querySelectorAll('.windows button')].map((b) => b.textContent + (b.classList.contains('active') ? '*' : '')),
      rows: [...document.querySelectorAll('.row')].map((row) => ({
        label: row.querySelector('.label .text').textContent,
        home: row.querySelector('.count.home').textContent,
        away: row.querySelector('.count.away').textContent,
        bar: [row.querySelector('.bar .home').style.width, row.querySelector('.bar .away').style.width],
        icon: row.querySelector('.icon').style.backgroundImage,
      })),
    };
  });
}

test('without data: the waiting line, eight calls in the first four seconds, then no more', async () => {
  const app = await openPanel();
  try {
    assert.deepEqual(await shown(app.page), { waiting: WAITING });
    await app.page.clock.runFor(4000);
    await app.bridge.waitForAnswers('get_live_stats_data', 8);
    await app.page.clock.runFor(10000);
    await app.page.evaluate(() => new Promise((done) => setTimeout(done, 0)));
    assert.equal(app.bridge.callsOf('get_live_stats_data').length, 8, 'one call at load and seven polls');
    // A null payload is ignored as well.
    await app.bridge.emit('live-stats-data', null);
    assert.deepEqual(await shown(app.page), { waiting: WAITING });
    assert.deepEqual(app.pageErrors, []);
  } finally {
    await app.close();
  }
});

test('a payload by event: header, windows, nine rows with counts and bars; the selection survives new data', async () => {
  const app = await openPanel();
  try {
    await app.bridge.waitForAnswers('get_live_stats_data', 1);
    await app.bridge.emit('live-stats-data', payload());
    const all = await shown(app.page);
    assert.deepEqual(all.header, ['Arsenal', '2 - 1', 'Chelsea']);
    assert.equal(all.subline, 'Todo o jogo');
    assert.deepEqual(all.buttons, ['5', '10', '15', '30', 'All*']);
    assert.deepEqual(all.rows.map((r) => r.label), LABELS);
    const corners = all.rows[3];
    assert.deepEqual([corners.home, corners.away, corners.bar], ['5', '3', ['63%', '37%']]);
    assert.match(corners.icon, /^url\("data:image\/png;base64,/);
    assert.deepEqual(all.rows.map((r) => r.bar), [
      ['50%', '50%'], ['50%', '50%'], ['50%', '50%'], ['63%', '37%'], ['50%', '50%'], ['50%', '50%'], ['50%', '50%'],
      ['0%', '100%'], ['50%', '50%'],
    ]);
    assert.equal(all.rows[0].icon, '', 'a stat without an icon shows none');

    const colours = await app.page.evaluate(() => {
      const colour = (sel) => getComputedStyle(document.querySelector(sel)).color;
      const bg = (sel) => getComputedStyle(document.querySelector(sel)).backgroundColor;
      return [colour('.header .home'), colour('.header .score'), colour('.header .away'), colour('.count.home'),
        colour('.count.away'), bg('.bar .home'), bg('.bar .away')];
    });
    assert.deepEqual(colours, ['rgb(4, 149, 227)', 'rgb(0, 212, 170)', 'rgb(255, 202, 24)', 'rgb(126, 200, 240)',
      'rgb(255, 217, 104)', 'rgb(4, 149, 227)', 'rgb(255, 202, 24)']);
    await app.screenshot('live-stats-all');
    // The carried font is used, and nothing was asked of any other host.
    assert.equal(await app.page.evaluate(async () => {
      await document.fonts.ready;
      return [...document.fonts].some((face) => face.family.replace(/"/g, '') === 'Exo 2' && face.status === 'loaded');
    }), true);
    assert.deepEqual(app.blocked, []);

    await app.page.click('.windows button[data-window="15"]');
    const last15 = await shown(app.page);
    assert.equal(last15.subline, 'Últimos 15 min');
    assert.deepEqual(last15.buttons, ['5', '10', '15*', '30', 'All']);
    assert.deepEqual([last15.rows[0].home, last15.rows[0].away, last15.rows[0].bar], ['1', '7', ['13%', '87%']]);
    assert.deepEqual([last15.rows[3].home, last15.rows[3].away, last15.rows[3].bar], ['2', '1', ['67%', '33%']]);

    // Another game's update: the page follows it in place (the buttons stay the nodes a click may
    // have pressed) and keeps the selected window.
    await app.page.evaluate(() => { window.__buttons = [...document.querySelectorAll('.windows button')]; });
    await app.bridge.emit('live-stats-data', payload({ home: 'Leeds', away: 'Everton', score: '0 - 0',
      windows: { 5: {}, 10: {}, 15: { corners: { home: 1, away: 2 } }, 30: {}, all: {} } }));
    const next = await shown(app.page);
    assert.deepEqual(next.header, ['Leeds', '0 - 0', 'Everton']);
    assert.equal(next.subline, 'Últimos 15 min');
    assert.deepEqual([next.rows[3].home, next.rows[3].away, next.rows[3].bar], ['1', '2', ['33%', '67%']]);
    assert.equal(await app.page.evaluate(() => window.__buttons.every((b, i) => document.querySelectorAll('.windows button')[i] === b)),
      true, 'the same button nodes');
    await app.page.click('.windows button[data-window="5"]');
    assert.deepEqual((await shown(app.page)).rows.map((r) => r.home + '/' + r.away), LABELS.map(() => '0/0'));
    assert.deepEqual(app.pageErrors, []);
  } finally {
    await app.close();
  }
});

test('a page loaded after the payload was sent finds it with one of its polls, then stops polling', async () => {
  const app = await openPanel({
    get_live_stats_data: (args, { count }) => ({ value: count < 3 ? null : payload({ home: '', score: null, away: undefined }) }),
  });
  try {
    // each poll period's call answered and handled before the page's time moves on
    await waitUntil(async () => {
      await app.page.clock.runFor(500);
      await app.bridge.waitForAnswers('get_live_stats_data', app.bridge.callsOf('get_live_stats_data').length);
      return (await shown(app.page)).header;
    }, 'the polled payload drawn');
    const drawn = await shown(app.page);
    assert.deepEqual(drawn.header, ['Home', '', 'Away'], 'missing names read Home and Away');
    const calls = app.bridge.callsOf('get_live_stats_data').length;
    assert.equal(calls, 3);
    await app.page.clock.runFor(5000);
    assert.equal(app.bridge.callsOf('get_live_stats_data').length, calls, 'no poll once data is shown');
    // The program's refresh script asks again; a null answer changes nothing.
    app.bridge.answer('get_live_stats_data', { value: null });
    await app.page.evaluate(() => typeof window.__refreshLiveStats === 'function' && window.__refreshLiveStats());
    await app.bridge.waitForAnswers('get_live_stats_data', calls + 1);
    assert.deepEqual((await shown(app.page)).header, ['Home', '', 'Away']);
  } finally {
    await app.close();
  }
});

test('team names and icons from the payload never become markup or leave their URL', async () => {
  const app = await openPanel();
  try {
    await app.bridge.waitForAnswers('get_live_stats_data', 1);
    const hostileIcons = {
      shotsOnTarget: 'javascript:alert(1)',
      shotsOffTarget: 'data:text/html;base64,PHNjcmlwdD48L3NjcmlwdD4=',
      shotsOnWoodwork: 'data:image/png;base64,AAAA"); background: red; x: url("',
      corners: PNG,
      freeKicks: 'data:image/svg+xml;base64,PHN2Zy8+',
      goalKicks: { toString: 'x' },
    };
    await app.bridge.emit('live-stats-data', payload({ home: '<b id="injected">x</b>', away: '<img src=x onerror="window.__hit=1">',
      score: '<i>1</i>', icons: hostileIcons }));
    const drawn = await shown(app.page);
    assert.deepEqual(drawn.header, ['<b id="injected">x</b>', '<i>1</i>', '<img src=x onerror="window.__hit=1">']);
    assert.equal(await app.page.evaluate(() => document.querySelectorAll('#injected, img, i').length), 0);
    assert.deepEqual(drawn.rows.slice(0, 6).map((r) => r.icon !== ''), [false, false, false, true, true, false]);
    assert.equal(await app.page.evaluate(() => window.__hit), undefined);
    assert.deepEqual(app.pageErrors, []);
  } finally {
    await app.close();
  }
});
