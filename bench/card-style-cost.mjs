#!/usr/bin/env node
// Benchmark: what the game window card's style sheets cost the engine when the page draws its
// commentary list anew, and when it adds a row in place, in Debian's Chromium and in WebKitGTK (the
// program's engine). The card stands on the demo's scoreboard page (lists of 500 and 2,000 rows, the
// newest row first or last, default settings and team-sensitive mode with statistics) in Chromium;
// once it has taken every row in, the page as the card left it is kept without any script, with the
// card's sheets: in WebKitGTK at the user level of the view where the card sets them there
// (card_webkit_view). In that page the benchmark draws the list anew as new elements from the rows'
// markup, and adds a copy of the newest row at the newest end, 15 times each, and times the style
// and then the layout that each change causes, forced at once, wall-clock in the page. The card's
// script does not run there: the figures are the engine's work for the card's sheets and layout
// (the card's own script, and what it writes into the new rows, is in gamewindow-tick.mjs).
// It is not a test: it asserts nothing.
//
//   node bench/card-style-cost.mjs [rows,...] [chromium|webkit] [--view=PATH] [--against=CHECKOUT]
//
// Run it on cores of its own. --against holds this checkout's card against the card of another
// checkout of the project (with its node modules), e.g. one made with `git worktree add`: the two
// cards take turns on the same cores, three times each per case, and the figures of each are the
// medians of all its turns, with their ratio.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { startDemoService } from '../demo/service.mjs';
import * as ownBundle from '../tools/bundle.mjs';
import { iconReply } from '../tests/web/icon-reply.mjs';
import { gameWindowSheet, messageServer } from './card-webkit-run.mjs';

const args = process.argv.slice(2).filter((a) => !a.startsWith('--'));
const ROW_COUNTS = String(args[0] || '500,2000').split(',').map((n) => Math.max(1, Number(n) || 500));
const ENGINES = ['chromium', 'webkit'].filter((engine) => !args[1] || args[1] === engine);
const VIEW = (process.argv.find((a) => a.startsWith('--view=')) || '').slice('--view='.length) || 'build/bench/card_webkit_view';
const AGAINST = (process.argv.find((a) => a.startsWith('--against=')) || '').slice('--against='.length);
// The turns each card takes per case, when two are held against each other.
const TURNS = AGAINST ? 3 : 1;
const CHROMIUM = '/usr/bin/chromium';
const GAME = 1001;
const ROUNDS = 15;
const SETTINGS = [
  ['default settings', {}],
  ['team-sensitive mode and statistics shown', { commentary_team_sensitive: true, commentary_show_stats_by_slot: { 0: true } }],
];
// The card's later sheets in the order the program ranks them after its whole sheet, where the card
// sets its sheets at the user level (the page keeps them as style elements of these ids otherwise).
const LATER_SHEETS = ['decorations', 'icons', 'sides', 'latest', 'settings'];
const SHEET_ID = '__iso_sheet_';

// The card standing on the page in Chromium, every row taken in: the document without its scripts
// (the page's linked sheets written into it), the list's rows' markup, the card's own style elements
// by id, and whether the newest row is the last.
async function cardSnapshot(browser, pageUrl, cache, scripts) {
  const page = await browser.newPage({ viewport: { width: 360, height: 640 } });
  try {
    await page.addInitScript(`(() => { if (window.top !== window) return;
      const icons = ${JSON.stringify(iconReply('svg'))}; const cache = ${JSON.stringify(cache)};
      window.tarvik = { invoke(name) {
        if (name === 'get_app_cache') return Promise.resolve(JSON.parse(JSON.stringify(cache)));
        if (name === 'get_event_icons') return Promise.resolve(icons);
        return Promise.resolve(null);
      } }; })();`);
    await page.addInitScript(`window.__ISOLATE_SCRAPER=true; window.__commentaryGameId=${GAME}; window.__commentarySlotId=0;\n`
      + scripts['isolation.js'] + '\n' + scripts['odds-inject.js']);
    await page.goto(pageUrl);
    await page.waitForFunction(() => document.querySelector('#__iso_card #box_commentaries li')
      && !document.querySelector('li[data-iso-wait]'), null, { timeout: 60000 });
    // The card's measurements, icons and sides after the last slice of rows.
    await page.waitForTimeout(3000);
    const snapshot = await page.evaluate(() => {
      const root = document.documentElement.cloneNode(true);
      for (const el of root.querySelectorAll('script')) el.remove();
      const linked = new Map([...document.querySelectorAll('link[rel="stylesheet"]')].map((link) => {
        let text = '';
        try {
          text = [...link.sheet.cssRules].map((rule) => rule.cssText).join('\n');
        } catch {
          // A sheet of another origin: its rules are not the page's to read.
        }
        return [link.href, text];
      }));
      for (const link of root.querySelectorAll('link[rel="stylesheet"]')) {
        const style = document.createElement('style');
        style.textContent = linked.get(link.href) || '';
        link.replaceWith(style);
      }
      const sheets = {};
      for (const style of root.querySelectorAll('style[id^="__iso"]')) sheets[style.id] = style.textContent;
      const list = document.querySelector('#__iso_card #box_commentaries ul');
      return { html: '<!DOCTYPE html>' + root.outerHTML, rows: [...list.children].map((li) => li.outerHTML).join(''),
        count: list.children.length, sheets };
    });
    return { ...snapshot, newestLast: pageUrl.includes('newest=last') };
  } finally {
    await page.close();
  }
}

// Run in the page kept from the card: the card's later sheets set at the user level where asked,
// then the list drawn anew and a row added, timed; the figures are posted to `reportUrl`.
const MEASURE = `(${async function measure(later, rows, newestLast, rounds, reportUrl) {
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  for (const [slot, text] of later) {
    window.webkit.messageHandlers.cardSheet.postMessage(JSON.stringify({ slot, text }));
  }
  for (let i = 0; i < 5; i++) await frame();
  const list = document.querySelector('#__iso_card #box_commentaries ul');
  const timed = (change, styled) => {
    change();
    const t1 = performance.now();
    void getComputedStyle(styled()).color;
    const t2 = performance.now();
    void document.body.offsetHeight;
    return { style: t2 - t1, layout: performance.now() - t2 };
  };
  const figures = { redraw: [], added: [] };
  for (let round = 0; round < rounds; round++) {
    await frame();
    const template = document.createElement('template');
    template.innerHTML = rows;
    figures.redraw.push(timed(() => list.replaceChildren(template.content), () => list.lastElementChild.lastElementChild || list));
    await frame();
    const newest = newestLast ? list.lastElementChild : list.firstElementChild;
    const row = newest.cloneNode(true);
    figures.added.push(timed(() => (newestLast ? list.appendChild(row) : list.insertBefore(row, newest)),
      () => row.lastElementChild || row));
    row.remove();
  }
  await fetch(reportUrl, { method: 'POST', mode: 'no-cors', body: JSON.stringify(figures) });
}})`;

// The page to measure in an engine: where the card sets its sheets at the user level (it keeps
// them as style elements of SHEET_ID ids in the page harness), WebKitGTK gets them at that level,
// the whole sheet as the program loads it and the later ones in their places after it.
function measuredPage(snapshot, engine, server) {
  const userLevel = engine === 'webkit' && (SHEET_ID + 'card') in snapshot.sheets;
  let html = snapshot.html;
  const later = [];
  if (userLevel) {
    html = html.replace(/<style id="__iso_sheet_([a-z]+)">[\s\S]*?<\/style>/g, (all, name) => {
      if (LATER_SHEETS.includes(name)) later.push([1 + LATER_SHEETS.indexOf(name), snapshot.sheets[SHEET_ID + name]]);
      return '';
    });
  }
  const script = `<script>addEventListener('load', () => ${MEASURE}(${JSON.stringify(later)}, `
    + `${JSON.stringify(snapshot.rows)}, ${snapshot.newestLast}, ${ROUNDS}, ${JSON.stringify(server.url + 'report')}));</script>`;
  return html.replace('</body>', () => script + '</body>');
}

async function measureInChromium(browser, server) {
  const page = await browser.newPage({ viewport: { width: 360, height: 640 } });
  try {
    const report = server.wait('report', 120000);
    await page.goto(server.url + 'page');
    return JSON.parse(await report);
  } finally {
    await page.close();
  }
}

async function measureInWebKit(server, sheet) {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'card-style-'));
  const sheetFile = path.join(dir, 'card.css');
  writeFileSync(sheetFile, sheet);
  const report = server.wait('report', 120000);
  const child = spawn('bash', ['tests/tools/with-display.sh', VIEW, server.url + 'page', '--sheet', sheetFile],
    { detached: true, stdio: 'ignore' });
  try {
    return JSON.parse(await report);
  } finally {
    try {
      process.kill(-child.pid, 'SIGTERM');
    } catch {
      // It has ended already.
    }
    rmSync(dir, { recursive: true, force: true });
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const mean = (values) => values.reduce((sum, v) => sum + v, 0) / values.length;
const ms = (v) => v.toFixed(1);

// Medians, and means in brackets: WebKitGTK gives the page its clock in whole milliseconds, and the
// mean of many such times is the one that holds below a millisecond.
function print(engine, name, card, snapshot, figures) {
  const part = (list, key) => `${ms(median(list.map((f) => f[key])))} (${ms(mean(list.map((f) => f[key])))})`;
  console.log(`[bench] ${engine}, ${name}, ${snapshot.count} rows, ${card.name}: list drawn anew: style`
    + ` ${part(figures.redraw, 'style')} ms, layout ${part(figures.redraw, 'layout')} ms; a row added: style`
    + ` ${part(figures.added, 'style')} ms, layout ${part(figures.added, 'layout')} ms (medians of`
    + ` ${figures.redraw.length}, means in brackets)`);
}

// The card of a checkout: its scripts and the sheets the program loads with a game window.
async function cardOf(bundle, name) {
  const scripts = Object.fromEntries(bundle.GAME_WINDOW_SCRIPTS.map((script) => [script.name, bundle.bundleScript(script)]));
  return { name, scripts, sheet: await gameWindowSheet(bundle) };
}

if (!existsSync(CHROMIUM)) {
  console.log('[bench] card style cost: skipped, no chromium');
  process.exit(0);
}
const demo = await startDemoService({ port: 0, speed: 0 });
const server = await messageServer();
const { chromium } = await import('playwright-core');
const browser = await chromium.launch({ executablePath: CHROMIUM, args: ['--headless', '--no-sandbox', '--disable-gpu'] });
try {
  const state = await (await fetch(`${demo.baseUrl}/__control/state`)).json();
  const gid = state.games.find((g) => g.id === GAME).g_id;
  const cards = [await cardOf(ownBundle, 'this card')];
  if (AGAINST) {
    const bundle = await import(pathToFileURL(path.join(path.resolve(AGAINST), 'tools/bundle.mjs')).href);
    cards.push(await cardOf(bundle, `the card of ${AGAINST}`));
  }
  for (const rowCount of ROW_COUNTS) {
    for (const order of ['first', 'last']) {
      for (const [settingsName, cache] of SETTINGS) {
        const url = `${demo.baseUrl}${gid}?rows=${rowCount}&poll=100000&frames=0&newest=${order}`;
        const snapshots = [];
        for (const card of cards) snapshots.push(await cardSnapshot(browser, url, cache, card.scripts));
        const name = `newest row ${order}, ${settingsName}`;
        for (const engine of ENGINES) {
          if (engine === 'webkit' && !existsSync(VIEW)) {
            console.log(`[bench] webkit: skipped, no ${VIEW}`);
            continue;
          }
          const figures = cards.map(() => ({ redraw: [], added: [] }));
          for (let turn = 0; turn < TURNS; turn++) {
            for (const [i, card] of cards.entries()) {
              server.serve(measuredPage(snapshots[i], engine, server));
              const taken = engine === 'chromium' ? await measureInChromium(browser, server) : await measureInWebKit(server, card.sheet);
              figures[i].redraw.push(...taken.redraw);
              figures[i].added.push(...taken.added);
            }
          }
          for (const [i, card] of cards.entries()) print(engine, name, card, snapshots[i], figures[i]);
          if (cards.length === 2) {
            const style = (f) => median(f.redraw.map((r) => r.style));
            console.log(`[bench]   the list drawn anew, style: ${(style(figures[0]) / style(figures[1])).toFixed(2)} times that of ${cards[1].name}`);
          }
        }
      }
    }
  }
} finally {
  await browser.close();
  await server.close();
  await demo.close();
}
