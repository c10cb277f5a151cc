// The game window's card on the scoreboard fixture: the curtain, the isolation attempts, the card
// assembled from the page's own nodes and kept together, the title bar and its window commands.
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeSharedEnvironment, demoControl, haveBrowser, openGameWindow, resizeWindow, until } from './inject-harness.mjs';
import { popoverDisplay } from './page-clicks.mjs';

after(closeSharedEnvironment);

const curtainUp = (gw) => gw.page.evaluate(() => {
  const root = getComputedStyle(document.documentElement);
  return root.visibility === 'hidden' && root.opacity === '0';
});
// What a page where the card does not stand shows of its own: its fonts and its scroll bars (the
// card's font family and `scrollbar-width: none` belong to the card alone).
const pageOwnLook = (gw) => gw.page.evaluate(() => [document.body, document.querySelector('.site-header'),
  document.querySelector('h1,h2,p,li')].map((el) => {
  const style = getComputedStyle(el);
  return { font: style.fontFamily, scrollbars: style.scrollbarWidth };
}));
// The card's bar alone over the page: its buttons, whether it is marked alone, and where it lies.
const barAlone = (gw) => gw.page.evaluate(() => {
  const bar = document.getElementById('__iso_bar');
  if (!bar) return null;
  const box = bar.getBoundingClientRect();
  return { parent: bar.parentNode === document.body, alone: bar.hasAttribute('data-alone'),
    buttons: [...bar.children].map((b) => b.id), top: box.top, width: box.width, height: box.height };
});

describe('game window card', { skip: !haveBrowser && 'no chromium' }, () => {
  test('the curtain hides the raw page until the card is built', async () => {
    const gw = await openGameWindow();
    try {
      assert.equal(await curtainUp(gw), true, 'up before the first attempt');
      await gw.run(599);
      assert.equal(await curtainUp(gw), true, 'still up 1 ms before the first attempt');
      await gw.run(1);
      assert.equal(await curtainUp(gw), false, 'down as soon as the card is built');
      assert.deepEqual(gw.errors, []);
    } finally {
      await gw.close();
    }
  });

  for (const [what, odds] of [['without odds', null], ['with the odds bar already drawn', { o_h: '2.10', o_d: '3.30', o_a: '3.60' }]]) {
    test(`a page without scoreboard markup (${what}): 80 attempts, one report, the raw page after 4 s`, async () => {
      const gw = await openGameWindow({ query: 'static=1&layout=none', odds });
      try {
        const state = () => gw.page.evaluate(() => ({ attempts: window.__isoT, card: !!document.getElementById('__iso_card') }));
        await gw.run(600 + 3 * 300);
        assert.deepEqual(await state(), { attempts: 4, card: false });
        assert.equal((await gw.calls('dbg_log')).length, 0, 'no report before the fifth failure');
        await gw.run(300);
        const [report, ...more] = await gw.calls('dbg_log');
        assert.equal(more.length, 0);
        assert.match(report.args.msg, /^\[iso\] isolation FAILING on http:\/\/127\.0\.0\.1:\d+\/betting\/\S+layout=none\S*\n\[iso\] KEEP matches: #box_commentaries=0 {2}\.commentary-content=0 {2}\.teamNameWrapperA=0 {2}\.teamNameWrapperB=0 {2}\.topScore=0 {2}span\[data-push='clock'\]=0 {2}#stats_wrapper=0 {2}a\._commentary=0\n\[iso\] readyState=complete body children=\d+$/);
        assert.equal(await curtainUp(gw), true, 'blank while the attempts go on');
        assert.equal(await barAlone(gw), null, 'no bar while the curtain is up');
        await gw.run(4000 - 1500);
        assert.equal(await curtainUp(gw), false, 'the raw page shows after 4 s');
        // The window stays the user's: the card's bar stands alone over the page with its drag area,
        // minimise and close; the page keeps its own fonts and scroll bars.
        assert.deepEqual(await barAlone(gw), { parent: true, alone: true, buttons: ['__iso_min', '__iso_close'], top: 0, width: 360,
          height: 28 });
        for (const look of await pageOwnLook(gw)) {
          assert.deepEqual(look, { font: 'Arial, Helvetica, sans-serif', scrollbars: 'auto' }, 'the page\'s own look');
        }
        await gw.run(79 * 300);
        assert.deepEqual(await state(), { attempts: 80, card: false });
        await gw.run(3000);
        assert.deepEqual(await state(), { attempts: 80, card: false }, 'no attempt after the 80th');
        assert.equal((await gw.calls('dbg_log')).length, 1, 'exactly one report');
        assert.equal(await gw.page.evaluate(() => getComputedStyle(document.querySelector('.site-header')).display !== 'none'), true,
          'the page is left as the bookmaker made it');
      } finally {
        await gw.close();
      }
    });
  }

  test('markup that arrives late is isolated at the next attempt', async () => {
    const gw = await openGameWindow({ query: 'static=1&layout=none' });
    try {
      await gw.run(600 + 2 * 300);
      await gw.page.evaluate(() => {
        const main = document.getElementById('main');
        const board = document.createElement('div');
        board.innerHTML = '<div class="teamNameWrapperA">Late FC</div><div class="topScore">0 - 0</div>'
          + '<div class="teamNameWrapperB">Slow Town</div><span data-push="clock">1st Half - 12:00</span>'
          + '<div id="box_commentaries"><ul><li><span class="time">11\'58"</span><span class="comment_data">Corner for Late FC</span></li></ul></div>';
        main.appendChild(board);
      });
      await gw.run(300);
      const card = await gw.page.evaluate(() => [...document.getElementById('__iso_card').children].map((c) => c.id));
      assert.deepEqual(card, ['box_commentaries', '__iso_scorerow', '__iso_teamrow']);
      assert.equal(await gw.page.evaluate(() => window.__isoT), 3);
      assert.equal(await curtainUp(gw), false);
    } finally {
      await gw.close();
    }
  });

  test('the card is made of the page\'s own nodes, moved, and everything else is hidden', async () => {
    const gw = await openGameWindow({ odds: { o_h: '2.10', o_d: '3.30', o_a: '3.60' } });
    try {
      const before = await gw.page.evaluate(() => {
        window.__pageNodes = ['#box_commentaries', '.topScore', "span[data-push='clock']", '.teamNameWrapperA', '.teamNameWrapperB',
          '#stats_wrapper'].map((s) => document.querySelector(s));
        return window.__pageNodes.length;
      });
      assert.equal(before, 6);
      await gw.run(600 + 900);
      const card = await gw.page.evaluate(() => {
        const c = document.getElementById('__iso_card');
        const visible = (el) => el.getClientRects().length > 0;
        return {
          children: [...c.children].map((e) => e.id),
          clockRow: [...document.getElementById('__iso_scorerow').children].map((e) => e.getAttribute('data-push') || e.id),
          teamRow: [...document.getElementById('__iso_teamrow').children].map((e) => e.className.split(' ')[0] || e.id),
          sameNodes: window.__pageNodes.every((n) => c.contains(n)),
          copies: document.querySelectorAll('.topScore').length + document.querySelectorAll('#box_commentaries').length,
          bodyShown: [...document.body.children].filter(visible).map((e) => e.id),
          vs: document.getElementById('__iso_vs').textContent,
          vsShown: visible(document.getElementById('__iso_vs')),
          classes: [document.querySelector('#box_commentaries').classList.contains('__iso_top'),
            document.getElementById('bottomContainer').classList.contains('__iso_anc')],
          sheet: !!document.getElementById('__iso_sheet_card'),
        };
      });
      assert.deepEqual(card.children, ['box_commentaries', '__iso_scorerow', '__iso_teamrow', '__odds_bar', 'stats_wrapper']);
      assert.deepEqual(card.clockRow, ['clock', '__iso_added']);
      assert.deepEqual(card.teamRow, ['teamNameWrapperA', 'topScore', '__iso_vs', 'teamNameWrapperB']);
      assert.equal(card.sameNodes, true, 'the live nodes themselves, so the page keeps updating them');
      assert.equal(card.copies, 2, 'never copies');
      assert.deepEqual(card.bodyShown.sort(), ['__iso_bar', '__iso_bg', '__iso_card']);
      assert.equal(card.vs, 'v');
      assert.equal(card.vsShown, false, 'no "v" while a score shows');
      assert.deepEqual(card.classes, [true, true]);
      assert.equal(card.sheet, true, 'the card\'s style sheet in the page');
      assert.deepEqual(gw.errors, []);
    } finally {
      await gw.close();
    }
  });

  test('the page\'s inner frames lose their boxes, those there before the card and those added after, and a resize leaves their documents\' layout alone', async () => {
    const gw = await openGameWindow();
    try {
      // Frames sized in percent of the window, as a page sizes a frame that fills a column; each
      // counts the resize events of its document (each one a new layout of it at another size).
      const addFrame = (id) => gw.page.evaluate((frameId) => {
        const frame = document.createElement('iframe');
        frame.id = frameId;
        frame.style.cssText = 'width: 100%; height: 50%';
        frame.srcdoc = '<p>frame</p><script>window.resizes = 0; addEventListener("resize", () => { window.resizes += 1; });<\/script>';
        document.body.appendChild(frame);
        return new Promise((resolve) => frame.addEventListener('load', resolve, { once: true }));
      }, id);
      await addFrame('before');
      await gw.run(600 + 900);
      await addFrame('after');
      await gw.run(900);
      // The size each frame's document is laid out at, and the resize events it has seen.
      const layouts = () => gw.page.evaluate(() => ['before', 'after'].map((id) => {
        const inner = document.getElementById(id).contentWindow;
        return { id, viewport: [inner.innerWidth, inner.innerHeight], resizes: inner.resizes };
      }));
      const hiddenLayouts = await layouts();
      for (const [width, height] of [[480, 700], [300, 520]]) {
        await resizeWindow(gw, width, height);
        await gw.run(900);
        assert.deepEqual(await layouts(), hiddenLayouts, `after the resize to ${width} x ${height}: the frames' documents keep their size`);
      }
      const boxes = await gw.page.evaluate(() => ['before', 'after'].map((id) => {
        const frame = document.getElementById(id);
        return { id, hiding: frame.style.getPropertyValue('display'), boxes: frame.getClientRects().length };
      }));
      for (const frame of boxes) assert.deepEqual(frame, { id: frame.id, hiding: 'none', boxes: 0 }, 'hidden without a box');
      assert.equal(await gw.page.evaluate(() => document.getElementById('__iso_card').contains(document.getElementById('box_commentaries'))),
        true, 'the card is built around them');
    } finally {
      await gw.close();
    }
  });

  // What a page may do to the style of an element that the card hid: each kind of change, to an
  // inner frame and to another element, those hidden by the isolation and by the card's sweep.
  const STYLE_CHANGES = [
    ['moves it into the window and makes it visible', "el.style.left = '0px'; el.style.top = '0px'; el.style.visibility = 'visible';"],
    ['sets its display', "el.style.display = 'block';"],
    ['sets its display with priority important', "el.style.setProperty('display', 'block', 'important');"],
    ['replaces its whole style text', "el.style.cssText = 'position: static; display: block';"],
    ['removes its style attribute', "el.removeAttribute('style');"],
    ['writes its style attribute', "el.setAttribute('style', 'display: inline-block !important');"],
  ];

  // The bodies the card hides parts in: one where the card's own shadow root leaves the page's
  // children out (the hiding style need not come back), and one that the page gave a shadow root of
  // its own before the card came, where the style is what hides them and is put back at once.
  const BODIES = [
    ['a body the card gates', '', false],
    ['a body with a shadow root of the page\'s own', "document.body.attachShadow({ mode: 'open' }).innerHTML = '<slot></slot>';", true],
  ];

  for (const [body, ownRoot, styleHides] of BODIES) {
    test(`a part the card hid stays hidden whatever the page does to its style, before anything is drawn again, in ${body}`, async () => {
      const gw = await openGameWindow();
      try {
        await gw.page.evaluate((code) => {
          new Function(code)();
          const frame = document.createElement('iframe');
          frame.id = 'page-frame';
          frame.style.cssText = 'width: 300px; height: 200px';
          document.body.appendChild(frame);
        }, ownRoot);
        await gw.run(600 + 900);
        await gw.page.evaluate(() => {
          const late = document.createElement('iframe');
          late.id = 'late-frame';
          document.body.appendChild(late);
          const banner = document.createElement('div');
          banner.id = 'late-banner';
          banner.textContent = 'A banner the page adds later';
          document.body.appendChild(banner);
        });
        await gw.run(900);
        // Inner frames and other elements, hidden at isolation (a page element inside the body) and
        // by the sweep of the body's children (added after the card was built).
        const targets = ['#page-frame', '.site-header', '#late-frame', '#late-banner'];
        for (const [what, change] of STYLE_CHANGES) {
          for (const selector of targets) {
            // The page's change, then what the engine would draw once the page's task is over: a
            // mutation observer's answer comes at the end of that task, before any drawing.
            const seen = await gw.page.evaluate(async ([sel, code]) => {
              const el = document.querySelector(sel);
              new Function('el', code)(el);
              await null;
              return { hiding: el.style.getPropertyValue('display') + ' ' + el.style.getPropertyPriority('display'),
                boxes: el.getClientRects().length };
            }, [selector, change]);
            assert.equal(seen.boxes, 0, `the page ${what}: ${selector} shows`);
            if (styleHides) assert.equal(seen.hiding, 'none important', `the page ${what}: ${selector} lost its hiding`);
          }
        }
        const card = await gw.page.evaluate(() => [...document.getElementById('__iso_card').children].map((c) => c.id));
        assert.deepEqual(card.slice(0, 3), ['box_commentaries', '__iso_scorerow', '__iso_teamrow'], 'the card still stands');
      } finally {
        await gw.close();
      }
    });
  }

  test('the card holds together while the page changes: new body children, parts rendered elsewhere', async () => {
    const gw = await openGameWindow();
    try {
      await gw.run(600);
      await gw.page.evaluate(() => {
        const toast = document.createElement('div');
        toast.className = 'promo-toast';
        toast.textContent = 'Bet Builder!';
        document.body.appendChild(toast);
        // The page renders a new score elsewhere and drops the clock from the card.
        document.querySelector('#__iso_card .topScore').remove();
        const fresh = document.createElement('div');
        fresh.className = 'topScore';
        fresh.textContent = '2 - 0';
        document.getElementById('topContainer').appendChild(fresh);
        document.getElementById('topContainer').appendChild(document.querySelector("span[data-push='clock']"));
      });
      await gw.run(900);
      const seen = await gw.page.evaluate(() => ({
        toast: document.querySelector('.promo-toast').getClientRects().length,
        score: document.querySelector('#__iso_teamrow .topScore')?.textContent,
        clockInCard: !!document.querySelector("#__iso_scorerow span[data-push='clock']"),
      }));
      assert.deepEqual(seen, { toast: 0, score: '2 - 0', clockInCard: true });
    } finally {
      await gw.close();
    }
  });

  test('the page\'s own script keeps updating the moved nodes', async () => {
    const gw = await openGameWindow({ game: 1005, query: 'poll=200' });
    try {
      await gw.run(600);
      await demoControl(gw, 'match', { game: 1005, action: 'comment', kind: 'corner', side: 'home', time: "24'10\"" });
      await demoControl(gw, 'match', { game: 1005, action: 'score', home: 1, away: 0 });
      await until(async () => {
        await gw.run(200);
        return gw.page.evaluate(() => document.querySelector('#__iso_card #box_commentaries li .comment_data').textContent
          === 'Corner for Leeds United' && document.querySelector('#__iso_teamrow .topScore').textContent === '1 - 0');
      }, 'the page to write the new row and score into the card');
    } finally {
      await gw.close();
    }
  });

  for (const [layout, container] of [['content', '.commentary-content'], ['sibling', '#box_commentaries']]) {
    test(`commentary in the "${layout}" layout`, async () => {
      const gw = await openGameWindow({ query: `static=1&layout=${layout}` });
      try {
        await gw.run(600);
        const seen = await gw.page.evaluate((sel) => {
          const box = document.querySelector('#__iso_card ' + sel);
          return { inCard: !!box, rows: box ? box.querySelectorAll('li').length : 0, firstChild: document.getElementById('__iso_card').firstElementChild === box };
        }, container);
        assert.equal(seen.inCard, true);
        assert.equal(seen.firstChild, true);
        assert.ok(seen.rows > 5, `the rows are in the card (${seen.rows})`);
      } finally {
        await gw.close();
      }
    });
  }

  // Rows that are flex containers in a block-flow list are all laid out again by WebKit whenever one
  // of them changes; the card's list holds them as a column of flex items instead. A list inside a
  // row is the page's own and keeps its layout.
  test('the card\'s list lays its rows out as a column of flex items, in every layout, and leaves lists inside rows alone', async () => {
    for (const [layout, container] of [['plain', '#box_commentaries'], ['content', '.commentary-content'],
      ['sibling', '#box_commentaries']]) {
      const gw = await openGameWindow({ query: layout === 'plain' ? 'static=1' : `static=1&layout=${layout}` });
      try {
        await gw.run(600);
        const seen = await gw.page.evaluate((sel) => {
          const list = document.querySelector('#__iso_card ' + sel + ' ul');
          const inner = document.createElement('ul');
          inner.innerHTML = '<li>a</li><li>b</li>';
          list.querySelector('li .comment_data').appendChild(inner);
          const style = (el) => getComputedStyle(el).display + ' ' + getComputedStyle(el).flexDirection;
          const rows = [...list.children].map((row) => row.getBoundingClientRect());
          const listBox = list.getBoundingClientRect();
          return {
            list: style(list),
            inner: getComputedStyle(inner).display,
            fullWidth: rows.every((r) => r.left === listBox.left && r.width === listBox.width),
            stacked: rows.every((r, i) => i === 0 || r.top >= rows[i - 1].bottom - 0.5),
            rows: rows.length,
          };
        }, container);
        assert.equal(seen.list, 'flex column', layout);
        assert.equal(seen.inner, 'block', `${layout}: a list inside a row`);
        assert.ok(seen.rows > 5 && seen.fullWidth && seen.stacked, `${layout}: the rows one under the other, as wide as the list: ${JSON.stringify(seen)}`);
      } finally {
        await gw.close();
      }
    }
  });

  test('pages that differ: a list filled only when its tab opens, Spanish and Portuguese pages', async () => {
    const cases = [
      ['tab=lazy', 1001, (s) => s.rows > 5 && s.added.startsWith('+')],
      ['static=1&locale=es-es', 1001, (s) => s.clock.startsWith('2º Tiempo') && /^\+\d+:\d\d$/.test(s.added) && s.rows > 5],
      ['static=1&locale=pt-pt', 1005, (s) => s.clock.startsWith('1ª Parte') && /^\+\d+:\d\d$/.test(s.added) && s.rows > 5],
    ];
    for (const [query, game, check] of cases) {
      const gw = await openGameWindow({ game, query });
      try {
        await gw.run(600);
        await gw.run(900);
        const seen = await gw.page.evaluate(() => ({
          rows: document.querySelectorAll('#__iso_card #box_commentaries li').length,
          clock: document.querySelector("#__iso_scorerow span[data-push='clock']").textContent,
          added: document.getElementById('__iso_added').textContent,
        }));
        assert.ok(check(seen), `${query}: ${JSON.stringify(seen)}`);
        assert.deepEqual(gw.errors, []);
      } finally {
        await gw.close();
      }
    }
  });

  test('the scripts return at once in inner frames, also one holding a scoreboard', async () => {
    const gw = await openGameWindow({ game: 1026, query: 'static=1' });
    try {
      await gw.run(600 + 900);
      const frame = gw.page.frames().find((f) => f.url().includes('/fixture/frames/stream'));
      assert.ok(frame, 'the cross-origin frame loaded');
      const inFrame = await frame.evaluate(() => ({
        scoreboard: !!document.querySelector('.mini-scoreboard #box_commentaries'),
        ours: document.querySelectorAll('[id^="__iso"],[id^="__odds"]').length,
        classes: document.querySelectorAll('.__iso_top,.__iso_anc').length,
        globals: typeof window.__isoT,
      }));
      assert.deepEqual(inFrame, { scoreboard: true, ours: 0, classes: 0, globals: 'undefined' });
      assert.equal(await gw.page.evaluate(() => !!document.getElementById('__iso_card')), true);
    } finally {
      await gw.close();
    }
  });

  test('without the page API the card is still built, and nothing is sent', async () => {
    const gw = await openGameWindow({ bridge: false });
    try {
      await gw.run(600 + 900 * 3);
      const seen = await gw.page.evaluate(() => ({
        card: !!document.getElementById('__iso_card'),
        curtain: getComputedStyle(document.documentElement).visibility === 'hidden',
        bar: [...document.getElementById('__iso_bar').children].map((b) => b.id),
        odds: !!document.getElementById('__odds_bar'),
      }));
      assert.deepEqual(seen, { card: true, curtain: false, bar: ['__stats_toggle', '__iso_cog', '__iso_min', '__iso_close'], odds: false });
      await gw.page.click('#__iso_close', { force: true });
      await gw.page.click('#__iso_min', { force: true });
      assert.deepEqual(gw.errors, []);
    } finally {
      await gw.close();
    }
  });

  for (const [mode, cache] of [['default settings', {}],
    ['team-sensitive mode with statistics', { commentary_team_sensitive: true, commentary_show_stats_by_slot: { 3: true } }]]) {
    test(`a tick that finds nothing changed writes no style or class (${mode})`, async () => {
      const gw = await openGameWindow({ cache });
      try {
        await gw.run(600);
        await gw.run(900 * 2);
        await gw.page.evaluate(() => {
          window.__writes = [];
          const name = (el) => el.tagName.toLowerCase() + (el.id ? '#' + el.id : '') + (el.className ? '.' + String(el.className).split(' ')[0] : '');
          new MutationObserver((records) => {
            for (const r of records) {
              window.__writes.push(name(r.target) + ' ' + r.attributeName + ': ' + r.oldValue + ' -> ' + r.target.getAttribute(r.attributeName));
            }
          }).observe(document.documentElement, { attributes: true, attributeFilter: ['style', 'class'], attributeOldValue: true,
            subtree: true });
        });
        await gw.run(900 * 3);
        assert.deepEqual(await gw.page.evaluate(() => window.__writes), []);
      } finally {
        await gw.close();
      }
    });
  }

  test('title bar: buttons under the mouse, drag, minimise, close', async () => {
    const gw = await openGameWindow({ gameId: 1001 });
    try {
      await gw.run(600);
      const look = () => gw.page.evaluate(() => ({
        bar: getComputedStyle(document.getElementById('__iso_bar')).backgroundColor,
        opacity: [...document.getElementById('__iso_bar').children].map((b) => getComputedStyle(b).opacity),
        titles: [...document.getElementById('__iso_bar').children].map((b) => [b.textContent, b.title]),
      }));
      // The buttons fade in and out in a short transition, which runs on the browser's own clock.
      const settled = (opacity, bar) => until(async () => {
        const seen = await look();
        return seen.opacity.every((o) => o === opacity) && seen.bar === bar ? seen : null;
      }, `the bar's buttons at opacity ${opacity} on the background ${bar}`);
      const rest = await settled('0', 'rgba(0, 0, 0, 0)');
      assert.deepEqual(rest.titles, [
        ['▤', 'Left-click: show/hide stats. Right-click: open stats window.'], ['⚙', 'Settings'], ['–', 'Minimize'], ['✕', 'Close'],
      ]);
      await gw.page.mouse.move(100, 14);
      await settled('1', 'rgba(255, 202, 24, 0.08)');

      await gw.clearCalls();
      await gw.page.mouse.down();
      await gw.page.mouse.up();
      await gw.page.mouse.down({ button: 'right' });
      await gw.page.mouse.up({ button: 'right' });
      await gw.page.click('#__iso_min');
      await gw.page.click('#__iso_close');
      const sent = (await gw.calls()).map((c) => [c.name, c.args]);
      assert.deepEqual(sent, [
        ['iso_start_drag', { label: 'game-1001' }],
        ['iso_minimize_window', { label: 'game-1001' }],
        ['iso_close_window', { label: 'game-1001' }],
      ], 'a press on a button starts no drag; a right press starts none either');

      await gw.page.mouse.move(200, 300);
      await settled('0', 'rgba(0, 0, 0, 0)');
    } finally {
      await gw.close();
    }
  });

  test('a page\'s script is never the user: its events on the card\'s controls write no setting and move, close or open no window', async () => {
    // The fixture page drives every control of the card's it finds every 500 ms, as a script can
    // (adds=drive). Without the automatic width, whose requests of a wider window come on every tick
    // of the harness (its window keeps its size): a window command here is the page's doing.
    const gw = await openGameWindow({ query: 'static=1&adds=drive', cache: { commentary_show_stats_by_slot: { 3: true }, iso_auto_width: false } });
    try {
      await gw.run(600);
      // The user opens the settings, so that the popover's controls are there for the page to drive.
      await gw.page.mouse.move(100, 14);
      await gw.page.click('#__iso_cog');
      const state = () => gw.page.evaluate(() => ({
        popover: getComputedStyle(document.getElementById('__iso_pop')).display,
        stats: getComputedStyle(document.getElementById('stats_wrapper')).display,
        window: document.querySelector('#__iso_statwin button[data-selected]').dataset.window,
        settings: [window.__isoLines, window.__isoOpacity, window.__isoLatestScale, window.__isoAutoHeight, window.__isoAutoWidth],
        boxes: ['__iso_autoh', '__iso_autow'].map((id) => document.getElementById(id).checked),
      }));
      const before = await state();
      assert.equal(before.popover, 'block');
      await gw.clearCalls();
      const rounds = () => gw.page.evaluate(() => window.__addsDone);
      const roundsBefore = await rounds();
      await gw.run(1500);
      assert.ok(await rounds() >= roundsBefore + 3, 'the page drove the card\'s controls three times more');
      assert.deepEqual(await state(), before, 'the card as it was');
      const acted = (await gw.calls()).filter((c) => !['get_app_cache', 'get_game_odds', 'get_event_icons', 'get_event_sounds',
        'dbg_log', 'update_live_stats_window'].includes(c.name));
      assert.deepEqual(acted, [], 'no setting written and no window command sent');
      // The user's own hand still works.
      await gw.page.click('#__iso_close');
      assert.deepEqual((await gw.calls('iso_close_window')).map((c) => c.args), [{ label: 'game-1001' }]);
    } finally {
      await gw.close();
    }
  });

  test('without a game id the bar falls back on the page API\'s own window calls', async () => {
    const gw = await openGameWindow({ gameId: null });
    try {
      await gw.run(600);
      await gw.page.mouse.move(100, 14);
      await gw.page.mouse.down();
      await gw.page.mouse.up();
      await gw.page.click('#__iso_min');
      await gw.page.click('#__iso_close');
      assert.deepEqual((await gw.calls()).map((c) => c.name).filter((n) => n.startsWith('window.') || n.startsWith('iso_')),
        ['window.startDragging', 'window.close']);
    } finally {
      await gw.close();
    }
  });
  test('a button of the card answers a press and release on it even when the page puts a new body in place between them', async () => {
    const gw = await openGameWindow();
    try {
      await gw.run(900);
      const { page } = gw;
      const cog = await page.evaluate(() => {
        const r = document.getElementById('__iso_cog').getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
      });
      await gw.clearCalls();
      await page.mouse.move(cog.x, cog.y);
      await page.mouse.down();
      // The page's new body; the card stands in it before the release.
      await page.evaluate(() => document.documentElement.replaceChild(document.createElement('body'), document.body));
      await until(() => page.evaluate(() => document.getElementById('__iso_cog') !== null
        && document.body.contains(document.getElementById('__iso_cog'))), 'the card standing in the new body');
      await page.mouse.up();
      assert.equal(await popoverDisplay(page), 'block', 'the settings button opened the popover once');
    } finally {
      await gw.close();
    }
  });
});
