import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { startDemo, until } from '../test-harness.mjs';

const CHROMIUM = '/usr/bin/chromium';
const haveBrowser = existsSync(CHROMIUM);

let t;
let token;
let browser;
before(async () => {
  t = await startDemo();
  if (haveBrowser) {
    const { chromium } = await import('playwright-core');
    browser = await chromium.launch({
      executablePath: CHROMIUM,
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
    });
  }
});
after(async () => { await browser?.close(); await t.demo.close(); });
beforeEach(async () => { await t.control('reset', {}); token = await t.login(); });

const pageUrl = gid => (gid.startsWith('http') ? gid : `${t.demo.baseUrl}${gid}`);
const games = async () => (await t.api('/api/all-games?limit=1000&offset=0', { token })).json();

async function openPage(url) {
  const context = await browser.newContext();
  await context.route('**/*', route => {
    const u = new URL(route.request().url());
    if (u.protocol === 'data:' || ['127.0.0.1', 'localhost', '[::1]'].includes(u.hostname)) return route.continue();
    return route.abort();
  });
  const page = await context.newPage();
  await page.goto(url);
  return { page, context };
}

test('every game page address in the games list leads to its scoreboard page', async () => {
  for (const g of (await games()).filter(x => x.g_id)) {
    const r = await fetch(pageUrl(g.g_id));
    assert.equal(r.status, 200, g.g_id);
    const html = await r.text();
    const esc = s => s.replace(/&/g, '&amp;');
    assert.ok(html.includes(`<div class="teamNameWrapperA"><span class="team_name" data-push="homeName">${esc(g.ht)}</span></div>`), `${g.id} home team`);
    assert.ok(html.includes(`data-push="awayName">${esc(g.at)}</span>`), `${g.id} away team`);
    for (const sel of ['id="box_commentaries"', 'class="topScore"', 'data-push="clock"', 'id="stats_wrapper"', 'class="_commentary"']) {
      assert.ok(html.includes(sel), `${g.id}: ${sel}`);
    }
  }
  const gone = await fetch(`${t.demo.baseUrl}/betting/en-gb/football/OB_EV1/nobody-v-nobody`);
  assert.equal(gone.status, 404);
  assert.doesNotMatch(await gone.text(), /teamNameWrapper|box_commentaries|topScore|data-push/);
});

test('clock texts and commentary in the page locale', async () => {
  const cases = [
    ['', /<span data-push="clock" class="clock">2nd Half - \d+:\d{2}<\/span>/, 'lang="en-GB"'],
    ['?locale=es-es', /<span data-push="clock" class="clock">2º Tiempo - \d+:\d{2}<\/span>/, 'lang="es-ES"'],
    ['?locale=pt-pt', /<span data-push="clock" class="clock">2ª Parte - \d+:\d{2}<\/span>/, 'lang="pt-PT"'],
    ['?locale=en-gb&clock=plain', /<span data-push="clock" class="clock">2nd Half \d+:\d{2}<\/span>/, 'lang="en-GB"'],
  ];
  const gid = (await games()).find(g => g.id === 1001).g_id;
  for (const [q, clock, lang] of cases) {
    const html = await (await fetch(pageUrl(gid) + q)).text();
    assert.match(html, clock, q);
    assert.ok(html.includes(lang), q);
  }
  const ht = await (await fetch(pageUrl((await games()).find(g => g.id === 1003).g_id) + '?locale=es-es')).text();
  assert.match(ht, /<span data-push="clock" class="clock">Descanso<\/span>/);
  assert.match(ht, /<span class="comment_data">Descanso<\/span>/);
});

test('commentary container layouts and the page without a scoreboard', async () => {
  const gid = (await games()).find(g => g.id === 1005).g_id;
  const cases = [
    ['layout=content', h => h.includes('class="commentary-content"') && !h.includes('id="box_commentaries"')],
    ['layout=sibling', h => /<div id="box_commentaries" class="box_commentaries"[^>]*><\/div><ul class="commentaries"><li/.test(h)],
    ['layout=none', h => !/teamNameWrapper|box_commentaries|topScore|data-push="clock"|stats_wrapper/.test(h)],
    ['stats=sparse', h => h.includes('data-translate-title="stats.attacks"') && h.includes('<div class="stat" data-stat="expectedGoals"></div>')],
    ['static=1', h => !h.includes('scoreboard.js')],
    ['frames=0', h => !h.includes('<iframe')],
    ['busy=top&busyafter=2500', h => h.includes(`<script>setTimeout(function () { navigator.sendBeacon("${t.demo.baseUrl}/fixture/busy?id=1005&where=top"); for (;;) {} }, 2500);</script>`)],
    ['busy=microtasks', h => h.includes('/fixture/busy?id=1005&where=microtasks"); (function next() { Promise.resolve().then(next); })(); }, 4000);</script>')],
    ['busy=frame&busyafter=2500', h => h.includes('/fixture/frames/stream?id=1005&amp;xframe=decoy&amp;busyafter=2500"') && !h.includes('for (;;)')],
    ['busy=top&busyafter=soon', h => h.includes('for (;;) {} }, 4000);')],
    ['busy=request&busyafter=2500', h => h.includes('/fixture/busy?id=1005&where=request"); for (;;) { var request = new XMLHttpRequest(); '
      + 'request.open(\'GET\', "/fixture/unanswered?id=1005&where=request", false); try { request.send(); } catch (e) {} } }, 2500);</script>')],
    ['busy=frame-request&busyafter=2500', h => h.includes('/fixture/frames/stream?id=1005&amp;xframe=decoy&amp;busy=frame-request&amp;busyafter=2500"')
      && !h.includes('XMLHttpRequest')],
    ['busy=confirm&busyafter=1500', h => h.includes("var answer = confirm('Stay signed in?'); ") && h.includes('&answer=') && h.includes('}, 1500);')],
  ];
  for (const [q, check] of cases) assert.ok(check(await (await fetch(`${pageUrl(gid)}?${q}`)).text()), q);
  const frame = await (await fetch(`${t.demo.crossOriginUrl}/fixture/frames/stream?id=1005&xframe=decoy&busyafter=2500`)).text();
  assert.ok(frame.includes(`navigator.sendBeacon("${t.demo.baseUrl}/fixture/busy?id=1005&where=frame"); for (;;) {} }, 2500);`), 'the busy inner frame');
  const waiting = await (await fetch(`${t.demo.crossOriginUrl}/fixture/frames/stream?id=1005&xframe=decoy&busy=frame-request&busyafter=2500`)).text();
  assert.ok(waiting.includes('"/fixture/unanswered?id=1005&where=frame-request", false)'), 'the waiting inner frame');
  await t.control('page', { game: 1005, layout: 'content' });
  assert.ok((await (await fetch(pageUrl(gid))).text()).includes('class="commentary-content"'), 'option set through the control API');
});

test('a busy page\'s beacon is answered and logged', async () => {
  const reply = await fetch(`${t.demo.baseUrl}/fixture/busy?id=1005&where=frame`, { method: 'POST', body: '' });
  assert.equal(reply.status, 204);
  assert.deepEqual(t.demo.ctx.requests.filter(r => r.path === '/fixture/busy').map(r => r.query), ['?id=1005&where=frame']);
});

test('a waiting page\'s request is logged on either origin and never answered', async () => {
  for (const [base, where] of [[t.demo.baseUrl, 'request'], [t.demo.crossOriginUrl, 'frame-request']]) {
    const abort = new AbortController();
    const reply = fetch(`${base}/fixture/unanswered?id=1005&where=${where}`, { signal: abort.signal }).then(() => 'answered', () => 'given up');
    await until(() => t.demo.ctx.requests.some(r => r.path === '/fixture/unanswered' && r.query === `?id=1005&where=${where}`), 5000,
      `the logged request of ${where}`);
    assert.equal(t.demo.ctx.hung.size, 1, `${where}: held open`);
    abort.abort();
    assert.equal(await reply, 'given up', where);
    await until(() => t.demo.ctx.hung.size === 0, 5000, `${where}: let go once its client went away`);
  }
});

test('event icons are served as SVG and PNG', async () => {
  const cases = [
    ['msg_goal.svg', 'image/svg+xml', b => b.toString().startsWith('<svg')],
    ['msg_goal_sw.png', 'image/png', b => b.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]))],
    ['msg_corner.png', 'image/png', b => b[1] === 0x50],
  ];
  for (const [file, type, check] of cases) {
    const r = await fetch(`${t.demo.baseUrl}/fixture-assets/icons/${file}`);
    assert.equal(r.status, 200, file);
    assert.equal(r.headers.get('content-type'), type, file);
    assert.ok(check(Buffer.from(await r.arrayBuffer())), file);
  }
  assert.equal((await fetch(`${t.demo.baseUrl}/fixture-assets/icons/msg_goal_sw.svg`)).status, 404);
});

test('the page in a browser: the markup the game window reads, and its frames', { skip: !haveBrowser && 'no chromium' }, async () => {
  const gid = (await games()).find(g => g.id === 1001).g_id;
  const { page, context } = await openPage(pageUrl(gid));
  try {
    const seen = await page.evaluate(() => {
      const rows = [...document.querySelectorAll('#box_commentaries ul li')];
      const stat = document.querySelector('#stats_wrapper [data-stat="corners"]');
      return {
        rows: rows.length,
        complete: rows.every(li => li.querySelector('.time') && li.querySelector('.comment_icon, .event_icon, [class*="icon"]') && li.querySelector('.comment_data')),
        time: rows[0].querySelector('.time').textContent,
        iconStyle: rows.find(li => li.querySelector('.comment_icon').getAttribute('style'))?.querySelector('.comment_icon').getAttribute('style'),
        home: document.querySelector('div.teamNameWrapperA').textContent.trim(),
        away: document.querySelector('div.teamNameWrapperB').textContent.trim(),
        score: document.querySelector('div.topScore').textContent,
        clock: document.querySelector("span[data-push='clock']").textContent,
        stat: stat && { title: stat.title, home: stat.querySelector('.stat-wrapper span.home').textContent, away: stat.querySelector('.stat-wrapper span.away').textContent, img: !!stat.querySelector('.img') },
        tab: !!document.querySelector('a._commentary'),
        hidden: getComputedStyle(document.getElementById('box_commentaries')).display,
      };
    });
    assert.ok(seen.rows > 50, 'the match so far');
    assert.ok(seen.complete, 'every row has a time, an icon and a text element');
    assert.match(seen.time, /^\d+'\d{2}"$/);
    assert.match(seen.iconStyle, /url\(.*\/fixture-assets\/icons\/msg_[a-z]+\.svg.*\)/);
    assert.deepEqual([seen.home, seen.away, seen.score], ['Arsenal', 'Chelsea', '1 - 0']);
    assert.match(seen.clock, /^2nd Half - \d+:\d{2}$/);
    assert.equal(seen.stat.title, 'Corners');
    assert.match(seen.stat.home, /^\d+$/);
    assert.ok(seen.stat.img && seen.tab);
    assert.equal(seen.hidden, 'none', 'the list shows after the commentary tab is clicked');
    await page.click('a._commentary');
    assert.notEqual(await page.evaluate(() => getComputedStyle(document.getElementById('box_commentaries')).display), 'none');

    const frames = page.frames().filter(f => f !== page.mainFrame());
    const origins = frames.map(f => new URL(f.url()).origin).sort();
    assert.deepEqual(origins, [t.demo.baseUrl, t.demo.crossOriginUrl].sort());
    assert.ok(await page.evaluate(() => !!document.getElementById('betslip-frame').contentDocument), 'same-origin frame is reachable');
    assert.ok(await page.evaluate(() => document.getElementById('stream-frame').contentDocument === null), 'cross-origin frame is not');
  } finally { await context.close(); }
});

test('the page updates its own nodes in place as the control API changes the match', { skip: !haveBrowser && 'no chromium' }, async () => {
  const gid = (await games()).find(g => g.id === 1005).g_id;
  const { page, context } = await openPage(`${pageUrl(gid)}?poll=100&tab=open`);
  try {
    await page.evaluate(() => {
      window.__ul = document.querySelector('#box_commentaries ul');
      window.__score = document.querySelector('.topScore');
      window.__clock = document.querySelector("span[data-push='clock']");
    });
    await t.control('speed', { speed: 0 });
    await t.control('match', { game: 1005, action: 'comment', kind: 'corner', side: 'home' });
    await page.waitForFunction(() => document.querySelector('#box_commentaries li .comment_data').textContent === 'Corner for Leeds United');
    await t.control('match', { game: 1005, action: 'comment', text: 'Possible penalty for Sunderland', side: 'away', time: "31'+1'", icon: 'msg_penalty' });
    await page.waitForFunction(() => document.querySelector('#box_commentaries li .time').textContent === "31'+1'");
    await t.control('match', { game: 1005, action: 'score', home: 3, away: 2 });
    await page.waitForFunction(() => document.querySelector('.topScore').textContent === '3 - 2');
    await t.control('match', { game: 1005, action: 'clock', seconds: 40 * 60 + 5 });
    await page.waitForFunction(() => document.querySelector("span[data-push='clock']").textContent === '1st Half - 40:05');
    const { row } = await t.control('match', { game: 1005, action: 'comment', kind: 'goal', side: 'away' });
    await page.waitForFunction(id => !!document.querySelector(`li[data-id="${id}"]`), row.id);
    await page.evaluate(id => { window.__goalRow = document.querySelector(`li[data-id="${id}"]`); }, row.id);
    await t.control('match', { game: 1005, action: 'rewrite', row: row.id, scorer: 'J. Test' });
    await page.waitForFunction(id => document.querySelector(`li[data-id="${id}"] .comment_data`).textContent === 'Goal for Sunderland (J. Test)', row.id);
    const same = await page.evaluate(id => ({
      ul: window.__ul === document.querySelector('#box_commentaries ul'),
      score: window.__score === document.querySelector('.topScore'),
      clock: window.__clock === document.querySelector("span[data-push='clock']"),
      row: window.__goalRow === document.querySelector(`li[data-id="${id}"]`),
      top: document.querySelector('#box_commentaries li').dataset.id === id,
      scoreText: document.querySelector('.topScore').textContent,
    }), row.id);
    assert.deepEqual(same, { ul: true, score: true, clock: true, row: true, top: true, scoreText: '3 - 3' });

    await t.control('match', { game: 1005, action: 'op', op: 'replace-score' });
    await page.waitForFunction(() => window.__score !== document.querySelector('.topScore') && document.querySelector('.topScore').textContent === '3 - 3');
    await t.control('match', { game: 1005, action: 'op', op: 'append-body-child' });
    await page.waitForFunction(() => !!document.querySelector('body > .promo-toast'));
  } finally { await context.close(); }
});

test('a page that keeps its newest row last: oldest first, a new row appended, also when it draws its list anew', { skip: !haveBrowser && 'no chromium' }, async () => {
  const gid = (await games()).find(g => g.id === 1005).g_id;
  for (const query of ['newest=last&rows=300', 'newest=last&relist=200']) {
    const { page, context } = await openPage(`${pageUrl(gid)}?poll=100&tab=open&${query}`);
    try {
      const times = await page.evaluate(() => [...document.querySelectorAll('#box_commentaries li .time')].map(t => t.textContent));
      assert.ok(times.length >= (query.includes('rows') ? 300 : 10), query);
      const seconds = times.map(t => { const m = /(\d+)'(\d*)/.exec(t); return m ? Number(m[1]) * 60 + Number(m[2] || 0) : null; }).filter(s => s !== null);
      assert.deepEqual(seconds, [...seconds].sort((a, b) => a - b), `oldest first (${query})`);
      await t.control('speed', { speed: 0 });
      const { row } = await t.control('match', { game: 1005, action: 'comment', kind: 'corner', side: 'home' });
      await page.waitForFunction(id => document.querySelector('#box_commentaries li:last-child')?.dataset.id === id, row.id);
    } finally { await context.close(); }
  }
});

test('the mixed-forms page carries every row form', { skip: !haveBrowser && 'no chromium' }, async () => {
  const gid = (await games()).find(g => g.id === 1026).g_id;
  const { page, context } = await openPage(`${pageUrl(gid)}?tab=open`);
  try {
    const forms = await page.evaluate(() => {
      const rows = [...document.querySelectorAll('#box_commentaries li')];
      const icon = li => li.querySelector('.comment_icon, .event_icon, [class*="icon"]');
      const times = rows.map(li => li.querySelector('.time, [class*="time"]')?.textContent ?? null);
      const icons = rows.map(li => {
        const el = icon(li);
        const style = el.getAttribute('style') ?? '';
        const img = el.tagName === 'IMG' ? el : el.querySelector('img');
        const computed = getComputedStyle(el).backgroundImage;
        return { style, img: img?.getAttribute('src') ?? null, computed, own: el.tagName };
      });
      return {
        times,
        icons,
        texts: rows.map(li => (li.querySelector('.comment_data') ? 'comment_data' : li.querySelector('.event_data') ? 'event_data' : 'none')),
        clock: document.querySelector("span[data-push='clock']").textContent,
      };
    });
    const t0 = forms.times;
    const timeForms = {
      wh: /^\d+'\d{2}"$/, plain: /^\d+'\d{2}$/, minute: /^\d+'$/, colon: /^\d+:\d{2}$/, curly: /^\d+\u2019\d{2}$/, bare: /^\d+$/, empty: /^$/,
    };
    for (const [name, re] of Object.entries(timeForms)) assert.ok(t0.some(x => x !== null && re.test(x)), `time form ${name}`);
    const ic = forms.icons;
    assert.ok(ic.some(i => /url\([^)]*msg_\w+\.svg/.test(i.style)), 'inline style, svg');
    assert.ok(ic.some(i => /url\([^)]*_sw\.png/.test(i.style)), 'inline style, _sw png');
    assert.ok(ic.some(i => i.img && i.own === 'SPAN'), 'image inside the icon element');
    assert.ok(ic.some(i => i.img && i.own === 'IMG'), 'the icon element is the image');
    assert.ok(ic.some(i => /url\(data:image/.test(i.style)), 'data URL');
    assert.ok(ic.some(i => !i.style && !i.img && /msg_\w+\.svg/.test(i.computed)), 'icon from the stylesheet only');
    for (const f of ['comment_data', 'event_data', 'none']) assert.ok(forms.texts.includes(f), `text form ${f}`);
    assert.match(forms.clock, /^1st Half \d+:\d{2}$/);
  } finally { await context.close(); }
});

test('the statistics widget stand-in reads the match id and widget from its fragment', async () => {
  const html = await (await fetch(`${t.demo.baseUrl}/sportradar/widgets-demo`)).text();
  for (const sel of ['class="d-header sr-demo-app sr-demoapp-theme-sr"', 'class="d-widget-title"', 'class="d-sidebar srm-selected-widgets"', 'class="srt-base-1"', 'class="d-content"', 'class="d-widget"']) {
    assert.ok(html.includes(sel), sel);
  }
  const cases = [['51450001', 'Quirk Athletic'], ['50112233', 'Arsenal'], ['50112234', 'Liverpool']];
  for (const [id, home] of cases) {
    const r = await fetch(`${t.demo.baseUrl}/widgets-api/match?matchId=${id}`);
    assert.equal(r.status, 200, id);
    const d = await r.json();
    assert.equal(d.home, home);
    assert.ok(Array.isArray(d.momentum) && Array.isArray(d.stats) && d.lineups.home.length > 0);
  }
  assert.equal((await fetch(`${t.demo.baseUrl}/widgets-api/match?matchId=1`)).status, 404);
  if (!haveBrowser) return;
  const frag = 'layout:(colorTheme:(colors:(away:%23FFCA18,background:%2300143C,base:%23ffffff,home:%230495E3,primary:%23FD2954),formula:solid)),matches:(matchId:50112233,sportId:1,uniqueTournamentId:23755),settings:(matchId:50112233),sidebar:(selected:styling),widget:(name:match.momentum)';
  const { page, context } = await openPage(`${t.demo.baseUrl}/sportradar/widgets-demo#${frag}`);
  try {
    await page.waitForSelector('.d-widget[data-sr-widget="match.momentum"] svg rect');
    assert.equal(await page.textContent('.d-widget-title'), 'Match Momentum');
  } finally { await context.close(); }
});

test('the widget stand-in takes a layout without a widget, the widgets route knob, and a stray "%"', async () => {
  const page = () => fetch(`${t.demo.baseUrl}/sportradar/widgets-demo`);
  await t.control('widgets', { layout: 'no-widget' });
  const bare = await (await page()).text();
  assert.ok(!/widget"|sr-|momentum|data-sr-widget/.test(bare.replace(/<title>[^<]*<\/title>/, '')), 'no widget candidate');
  await t.control('widgets', { layout: 'normal' });
  assert.ok((await (await page()).text()).includes('class="d-widget"'));
  await t.control('route', { route: 'widgets', status: 503, times: 1 });
  assert.equal((await page()).status, 503);
  assert.equal((await page()).status, 200);
  if (!haveBrowser) return;
  const { page: tab, context } = await openPage(`${t.demo.baseUrl}/sportradar/widgets-demo#matches:(matchId:50112233),widget:(name:a%zz)`);
  try {
    await tab.waitForSelector('.d-widget .sr-stats');
    assert.equal(await tab.textContent('.d-widget-title'), 'a%zz');
  } finally { await context.close(); }
});
