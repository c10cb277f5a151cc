// A faithful fixture of the bookmaker's live scoreboard page: the markup that the game window's
// scripts (isolation, odds, commentary scraper) read, inside decoy page content, with commentary
// rows in every time, icon and text form those scripts handle, one same-origin and one
// cross-origin iframe, and a page script that keeps the page live.

import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { HALF } from './match.mjs';
import { STAT_ROWS } from './match.mjs';
import { rowText, clockText, timeParts, langOf, TIME_FORMS } from './phrases.mjs';
import { escapeHtml as esc } from './http-util.mjs';
import { iconSvg, iconPng, iconUrl } from './icons.mjs';
import {
  VARIANT_DEFAULTS, VARIANT_VALUES, VARIANT_NUMBERS, hasVariants, variantBodyClasses, variantConfig, tabLinkHref,
  nestedTextHtml, paddingRows,
} from './page-variants.mjs';

const HERE = fileURLToPath(new URL('.', import.meta.url));
const FIXTURE_DIR = `${HERE}../fixture/`;

export const PAGE_DEFAULTS = {
  layout: 'ul', // ul | content | sibling | none
  icons: 'style', // style | png | img | imgself | class | data | none | mixed
  times: 'wh', // wh | plain | minute | colon | bare | curly | none | timeclass | mixed
  text: 'comment_data', // comment_data | event_data | none | mixed
  clock: 'dash', // dash | plain
  tab: 'hidden', // hidden | open | lazy
  stats: 'full', // full | sparse | none
  frames: '1', // 1 | 0
  xframe: 'decoy', // decoy | scoreboard
  static: '0', // 1: no page script
  poll: '1000', // ms between the page's update polls
  locale: '',
  // a page that stops answering: `busyafter` ms after it loaded it runs an endless loop in its top
  // frame, in its cross-origin inner frame, or as an endless chain of microtasks in its top frame;
  // or it waits, again and again, on a synchronous request to its own server that never answers,
  // in its top frame or in its cross-origin inner frame; or a page that waits for its user: it
  // opens a dialog in its top frame (or asks to print)
  busy: 'none', // none | top | frame | microtasks | request | frame-request | alert | confirm | prompt | print
  busyafter: '4000',
  fight: 'none', // none | observer | deferred | transition | animation | cycle | strip-burst | strip-cycle | strip-observer
  // | prefix-id | root | root-strip: fight.js
  adds: 'none', // none, or one or several of ADDS_KINDS separated by commas: adds.js
  strong: '0', // 1: the `adds` page's rules and inline backgrounds carry !important and the weight of ids
  reach: 'none', // none | downloads | file | credentials | pointer-lock | list | back | blank | other-site | frame-blank | menu: reach.js,
  // on a click
  // variant pages of real sites (page-variants.mjs)
  ...VARIANT_DEFAULTS,
};

// The kinds of the `adds` pages (adds.js); the option takes one or several, separated by commas.
const ADDS_KINDS = ['body-before', 'body-after', 'root-before', 'root-after', 'head', 'style-shown', 'script-shown', 'background',
  'new-body', 'body-cycle', 'dialog', 'popover', 'fullscreen', 'blur', 'dim', 'fade-out', 'scroll-lock', 'root-zoom', 'body-zoom',
  'root-scale', 'body-translate', 'body-unseen', 'body-content', 'transition', 'view-transition', 'card-hidden', 'text-fill',
  'text-secret', 'card-before', 'score-after', 'row-fixed', 'selection', 'fonts', 'card-id', 'style-id', 'document-write',
  'root-cycle', 'body-html', 'body-children-cycle', 'capture', 'inert', 'no-pointer', 'cover-row', 'select', 'shadow-modal',
  'card-moved', 'border-mask', 'fade-in', 'root-fade', 'late-board', 'drive', 'leave', 'look'];
// Options whose value may be a list of their values, separated by commas.
const LIST_OPTIONS = ['adds'];

// Whether `value` is one of the option's values (each of them, for a list).
function allowedValue(option, value) {
  const allowed = OPTION_VALUES[option];
  if (!allowed) return true;
  if (LIST_OPTIONS.includes(option)) return value.split(',').every((part) => part !== 'none' && allowed.includes(part)) || value === 'none';
  return allowed.includes(value);
}

const OPTION_VALUES = {
  layout: ['ul', 'content', 'sibling', 'none'],
  icons: ['style', 'png', 'img', 'imgself', 'class', 'data', 'none', 'mixed'],
  times: [...TIME_FORMS, 'timeclass', 'mixed'],
  text: ['comment_data', 'event_data', 'none', 'mixed'],
  clock: ['dash', 'plain', 'endash'],
  tab: ['hidden', 'open', 'lazy'],
  stats: ['full', 'sparse', 'none'],
  frames: ['1', '0'],
  xframe: ['decoy', 'scoreboard'],
  static: ['0', '1'],
  busy: ['none', 'top', 'frame', 'microtasks', 'request', 'frame-request', 'alert', 'confirm', 'prompt', 'print'],
  fight: ['none', 'observer', 'deferred', 'transition', 'animation', 'cycle', 'strip-burst', 'strip-cycle', 'strip-observer',
    'prefix-id', 'root', 'root-strip'],
  adds: ['none', ...ADDS_KINDS],
  strong: ['0', '1'],
  reach: ['none', 'downloads', 'file', 'credentials', 'pointer-lock', 'list', 'back', 'blank', 'other-site', 'frame-blank', 'menu'],
  ...VARIANT_VALUES,
};

// Options whose value is a whole number.
const NUMBER_OPTIONS = ['poll', 'busyafter', ...VARIANT_NUMBERS];

// The script of a page that never ends a task once `afterMs` have passed: a loop, or a chain of
// microtasks that never leaves the event loop a turn. Just before, in the same task, it sends a
// beacon to the service's BUSY_BEACON_PATH (`?id=<game>&where=top|frame|microtasks`), which the
// service logs: a test knows from it that the page holds its web process from then on.
// A page that opens a dialog sends its beacon once the dialog has returned, with what it returned
// (`&answer=`, as text).
export const BUSY_BEACON_PATH = '/fixture/busy';
// Where a waiting page sends its synchronous requests (`?id=<game>&where=request|frame-request`), on
// the server of its frame: the service logs each and never answers it.
export const UNANSWERED_PATH = '/fixture/unanswered';
// Frames of the page whose script runs in its cross-origin inner frame.
const FRAME_BUSY = ['frame', 'frame-request'];
// Where a page with the `adds` option tells what it has done (adds.js), which the service logs.
export const ADDS_BEACON_PATH = '/fixture/adds';
// Where a page with the `reach` option tells what it did (reach.js), which the service logs; the file
// it downloads (an attachment named like a file the user has), and the address the service answers
// with a request for Basic credentials.
export const REACH_BEACON_PATH = '/fixture/reach';
export const REACH_FILE_PATH = '/fixture/reach/file';
export const REACH_CREDENTIALS_PATH = '/fixture/reach/credentials';
const DIALOG_CALLS = {
  alert: "alert('Your session is about to expire')",
  confirm: "confirm('Stay signed in?')",
  prompt: "prompt('Your name?', 'guest')",
  print: 'print()',
};
function busyScript(ctx, match, where, afterMs) {
  const beacon = `${ctx.baseUrl}${BUSY_BEACON_PATH}?id=${match?.id}&where=${where}`;
  if (DIALOG_CALLS[where]) {
    return `<script>setTimeout(function () { var answer = ${DIALOG_CALLS[where]}; `
      + `navigator.sendBeacon(${JSON.stringify(beacon)} + '&answer=' + encodeURIComponent(String(answer))); }, ${Number(afterMs)});</script>`;
  }
  const unanswered = `${UNANSWERED_PATH}?id=${match?.id}&where=${where}`;
  const body = where === 'microtasks' ? '(function next() { Promise.resolve().then(next); })();'
    : where.endsWith('request') ? `for (;;) { var request = new XMLHttpRequest(); request.open('GET', ${JSON.stringify(unanswered)}, false); `
      + 'try { request.send(); } catch (e) {} }'
      : 'for (;;) {}';
  return `<script>setTimeout(function () { navigator.sendBeacon(${JSON.stringify(beacon)}); ${body} }, ${Number(afterMs)});</script>`;
}

/** Page options: defaults < catalogue < control API < query parameters. Unknown values are ignored. */
export function pageOptions(ctx, match, searchParams) {
  const o = { ...PAGE_DEFAULTS };
  const layers = [ctx.world.defs.get(match.id)?.page ?? {}, ctx.pageOptions.get(match.id) ?? {}];
  if (searchParams) {
    const q = {};
    for (const k of Object.keys(PAGE_DEFAULTS)) if (searchParams.has(k)) q[k] = searchParams.get(k);
    layers.push(q);
  }
  for (const layer of layers) {
    for (const [k, v] of Object.entries(layer)) {
      if (!(k in PAGE_DEFAULTS) || v == null) continue;
      const s = String(v);
      if (!allowedValue(k, s)) continue;
      if (NUMBER_OPTIONS.includes(k) && !/^\d+$/.test(s)) continue;
      o[k] = s;
    }
  }
  return o;
}

export function validatePageOptions(given) {
  for (const [k, v] of Object.entries(given)) {
    if (!(k in PAGE_DEFAULTS)) return `unknown page option: ${k}`;
    if (!allowedValue(k, String(v))) return `${k} must be ${LIST_OPTIONS.includes(k) ? 'a list of' : 'one of'} ${OPTION_VALUES[k].join(', ')}`;
    if (NUMBER_OPTIONS.includes(k) && !/^\d+$/.test(String(v))) return `${k} must be a whole number`;
  }
  return null;
}

const PITCH_SVG = `<svg xmlns="http://www.w3.org/2000/svg" width="400" height="220" viewBox="0 0 400 220"><rect width="400" height="220" fill="#2f7d32"/><g fill="none" stroke="#e8f5e9" stroke-width="2" opacity=".8"><rect x="10" y="10" width="380" height="200"/><line x1="200" y1="10" x2="200" y2="210"/><circle cx="200" cy="110" r="30"/><rect x="10" y="60" width="50" height="100"/><rect x="340" y="60" width="50" height="100"/></g></svg>`;

const PICK = (list, seq) => list[seq % list.length];


function iconHtml(row, form, baseUrl) {
  const key = row.key;
  if (form === 'mixed') form = PICK(['style', 'png', 'img', 'style', 'class', 'imgself', 'style', 'data', 'png'], row.seq);
  if (!key || form === 'none') return '<span class="comment_icon"></span>';
  const svg = iconUrl(baseUrl, key, 'svg');
  switch (form) {
    case 'png': return `<span class="comment_icon" style="background-image: url('${esc(iconUrl(baseUrl, key, 'png'))}');"></span>`;
    case 'img': return `<span class="event_icon"><img src="${esc(svg)}" alt="" width="18" height="18"></span>`;
    case 'imgself': return `<img class="event_icon" src="${esc(svg)}" alt="" width="18" height="18">`;
    case 'class': return `<span class="comment_icon ico_${esc(key)}"></span>`;
    case 'data': return `<span class="wh-icon-event" style="background-image:url(data:image/svg+xml;base64,${Buffer.from(iconSvg(key)).toString('base64')})"></span>`;
    default: {
      const q = PICK(['&quot;', '', "'"], row.seq);
      return `<span class="comment_icon" style="background-image: url(${q}${esc(svg)}${q});"></span>`;
    }
  }
}

function timeHtml(row, form) {
  if (row.params.timeText != null) return `<span class="time">${esc(row.params.timeText)}</span>`;
  if (form === 'mixed') form = PICK(['wh', 'plain', 'minute', 'wh', 'colon', 'curly', 'bare', 'wh', 'timeclass', 'none'], row.seq);
  if (form === 'timeclass') {
    const t = timeParts(row, 'plain');
    return `<span class="event-time">${esc(t.minute)}</span>`;
  }
  const t = timeParts(row, form);
  if (form === 'wh') return `<span class="time"><span class="minute">${esc(t.minute)}</span><span class="seconds">${esc(t.seconds)}</span></span>`;
  return `<span class="time">${esc(t.minute)}</span>`;
}

function textForm(row, form) {
  if (form === 'mixed') return PICK(['comment_data', 'comment_data', 'event_data', 'comment_data', 'none'], row.seq);
  return form;
}

/** One commentary row: time element, icon element, text element, in the chosen forms. */
export function rowHtml(row, match, opts, baseUrl) {
  const lang = langOf(opts.locale);
  const text = rowText(row, match, lang);
  const tf = textForm(row, opts.text);
  const body = tf === 'none' ? esc(text) : opts.nested === '1' ? nestedTextHtml(tf, text) : `<span class="${tf}">${esc(text)}</span>`;
  return `<li class="commentary-item" data-id="${esc(row.id)}">${timeHtml(row, opts.times)}${iconHtml(row, opts.icons, baseUrl)}${body}</li>`;
}

function statsHtml(match, opts, baseUrl) {
  if (opts.stats === 'none') return '';
  const cells = STAT_ROWS.map(([key, title, tkey, icon], i) => {
    const v = match.stats[key] ?? { home: 0, away: 0 };
    let attr = `data-stat="${key}" title="${esc(title)}"`;
    if (opts.stats === 'sparse' && i % 4 === 1) attr = `data-stat="${key}" data-translate-title="${esc(tkey)}"`;
    if (opts.stats === 'sparse' && i % 4 === 3) attr = `data-stat="${key}"`;
    return `<div class="stat" ${attr}><div class="stat-container"><div class="stat-label">${esc(title)}</div><div class="stat-wrapper"><span class="home">${v.home}</span><span class="img" style="background-image:url('${esc(iconUrl(baseUrl, icon, 'svg'))}')"></span><span class="away">${v.away}</span></div></div></div>`;
  });
  if (opts.stats === 'sparse') cells.push('<div class="stat" data-stat="expectedGoals"></div>');
  return `<div id="stats_wrapper" class="stats-wrapper">${cells.join('')}</div>`;
}

const HALF_NAMES = lang => ({
  pre: clockText('pre', 0, lang), '1H': clockText('1H', 0, lang).split(' - ')[0], HT: clockText('HT', 0, lang),
  '2H': clockText('2H', 0, lang).split(' - ')[0], FT: clockText('FT', 0, lang),
});

export function scoreText(match) { return match.phase === 'pre' ? '' : `${match.score.home} - ${match.score.away}`; }

function commentaryHtml(match, opts, baseUrl) {
  const newestFirst = [...match.rows].reverse().concat(paddingRows(match, opts));
  const rows = (opts.newest === 'last' ? newestFirst.reverse() : newestFirst).map(r => rowHtml(r, match, opts, baseUrl)).join('\n');
  const hidden = opts.tab === 'open' ? '' : ' style="display:none"';
  const inner = opts.tab === 'lazy' ? '' : rows;
  switch (opts.layout) {
    case 'content': return { html: `<div class="commentary-content"${hidden} id="box_feed"><ul class="commentaries">${inner}</ul></div>`, rows };
    case 'sibling': return { html: `<div id="box_commentaries" class="box_commentaries"${hidden}></div><ul class="commentaries">${inner}</ul>`, rows };
    default: return { html: `<div id="box_commentaries" class="box_commentaries"${hidden}><ul class="commentaries">${inner}</ul></div>`, rows };
  }
}

function decoyHeader(match) {
  return `<header class="site-header" id="header">
  <a class="logo" href="#" aria-label="Home"><span class="logo-mark">WH</span></a>
  <nav class="main-nav"><ul class="nav-list"><li><a href="#">Sports</a></li><li class="active"><a href="#">In-Play</a></li><li><a href="#">Casino</a></li><li><a href="#">Vegas</a></li><li><a href="#">Live Casino</a></li><li><a href="#">Promotions</a></li></ul></nav>
  <div class="header-tools"><i class="icon-search" aria-hidden="true"></i><span class="time-now" data-time="local">${new Date().toISOString().slice(11, 16)}</span><a class="btn-join" href="#">Join</a><a class="btn-login" href="#">Log In</a></div>
</header>
<div class="breadcrumb"><a href="#">Football</a> › <a href="#">${esc(match.def.home)} v ${esc(match.def.away)}</a></div>`;
}

function decoySidebar(ctx, match) {
  const others = [...ctx.world.matches.values()].filter(m => m !== match && m.live).slice(0, 6);
  return `<aside class="sidebar" id="inplay-sidebar"><h3 class="sidebar-title">In-Play now</h3><ul class="inplay-list">${others.map(m =>
    `<li class="inplay-event"><span class="event-time">${m.phase === 'HT' ? 'HT' : `${Math.floor(m.clock / 60)}'`}</span><span class="event-teams">${esc(m.def.home)} v ${esc(m.def.away)}</span><span class="score">${m.score.home}-${m.score.away}</span><i class="icon-live"></i></li>`).join('')}</ul>
  <div class="event-data promo">Request a Bet: build your own price on any match.</div></aside>`;
}

function decoyMarkets(match) {
  const pr = match.phase === 'FT' ? null : match.prices();
  const p = v => (v == null ? '-' : v.toFixed(2));
  return `<section class="markets" id="markets"><h2 class="market-group-title">Popular markets</h2>
  <div class="market"><h3>Match Betting</h3><div class="btn-group">
    <button class="btn-price" data-selection="home"><span class="sel-name">${esc(match.def.home)}</span><span class="price">${pr ? p(pr.o_h_w) : 'SUSP'}</span></button>
    <button class="btn-price" data-selection="draw"><span class="sel-name">Draw</span><span class="price">${pr ? p(pr.o_d_w) : 'SUSP'}</span></button>
    <button class="btn-price" data-selection="away"><span class="sel-name">${esc(match.def.away)}</span><span class="price">${pr ? p(pr.o_a_w) : 'SUSP'}</span></button></div></div>
  <div class="market"><h3>Next Goal</h3><ul class="selection-list"><li><span class="time-left">Next 10 mins</span> <span class="price">2.75</span></li><li><span class="time-left">No goal</span> <span class="price">1.40</span></li></ul></div>
  <div class="market"><h3>Total Goals Over/Under</h3><p class="market-data">Prices update live. Cash Out available.</p></div>
</section>`;
}

function decoyFooter() {
  return `<footer class="site-footer"><ul class="footer-links"><li><a href="#">About Us</a></li><li><a href="#">Responsible Gambling</a></li><li><a href="#">Terms &amp; Conditions</a></li><li><a href="#">Privacy</a></li></ul>
<p class="legal">18+. Please gamble responsibly. This is a demo fixture of a bookmaker page, served by the Tarvik Skelmar demo service.</p></footer>`;
}

/** The whole scoreboard page of a game. */
export function renderScoreboardPage(ctx, match, opts) {
  const baseUrl = ctx.baseUrl;
  const lang = langOf(opts.locale);
  const htmlLang = lang === 'es' ? 'es-ES' : lang === 'pt' ? 'pt-PT' : 'en-GB';
  const cm = commentaryHtml(match, opts, baseUrl);
  const pollQuery = new URLSearchParams();
  for (const k of ['layout', 'icons', 'times', 'text', 'locale', 'stats']) if (opts[k]) pollQuery.set(k, opts[k]);
  if (opts.nested !== VARIANT_DEFAULTS.nested) pollQuery.set('nested', opts.nested);
  const config = {
    id: match.id,
    pollUrl: `/fixture-api/match/${match.id}?${pollQuery}`,
    pollMs: Number(opts.poll),
    rev: match.rev,
    opSeq: match.opSeq,
    phase: match.phase,
    clockSeconds: match.clock,
    ticking: (match.phase === '1H' || match.phase === '2H') && !match.paused,
    speed: ctx.world.speed,
    clockForm: opts.clock,
    halfNames: HALF_NAMES(lang),
    tab: opts.tab,
    lazyRows: opts.tab === 'lazy' ? cm.rows : undefined,
    variants: hasVariants(opts) ? variantConfig(opts) : undefined,
  };
  const scoreboard = opts.layout === 'none' ? '<div class="scoreboard-unavailable"><p>The visualisation for this event is not available.</p></div>' : `
<div id="scoreboard" class="scoreboard">
  <div id="topContainer" class="top-container">
    <div class="teams-row">
      <div class="teamNameWrapperA"><span class="team_name" data-push="homeName">${esc(match.def.home)}</span></div>
      <div class="topScore" data-push="score">${esc(scoreText(match))}</div>
      <div class="teamNameWrapperB"><span class="team_name" data-push="awayName">${esc(match.def.away)}</span></div>
    </div>
    <div class="clock-row"><span data-push="clock" class="clock">${esc(clockText(match.phase, match.clock, lang, opts.clock))}</span></div>
  </div>
  <div id="bottomContainer" class="bottom-container">
    <nav class="scoreboard-nav"><ul class="scoreboard-tabs">
      <li data-action="pitch" class="${opts.tab === 'open' ? '' : 'active'}"><a class="_pitch" href="#">Pitch</a></li>
      <li data-action="stats"><a class="_stats" href="#">Stats</a></li>
      <li data-action="commentaries" class="${opts.tab === 'open' ? 'active' : ''}"><a class="_commentary" href="${opts.tablink === '1' ? esc(tabLinkHref(match.def.pagePath, Object.entries(opts).filter(([k, v]) => v !== PAGE_DEFAULTS[k]))) : '#'}">Commentary</a></li>
    </ul></nav>
    <div id="box_pitch" class="box_pitch"${opts.tab === 'open' ? ' style="display:none"' : ''}><div class="pitch-ticker"><span class="ticker-icon icon-ball"></span><span class="ticker-data">${esc(match.rows.length ? rowText(match.rows[match.rows.length - 1], match, lang) : '')}</span></div></div>
    <div id="box_stats" class="box_stats" style="display:none">${statsHtml(match, opts, baseUrl)}</div>
    ${cm.html}
  </div>
</div>`;
  const frames = opts.frames === '0' ? '' : `
<div class="frames">
  <iframe id="betslip-frame" title="Bet slip" src="/fixture/frames/betslip?id=${match.id}" width="300" height="160"></iframe>
  <iframe id="stream-frame" title="Live stream" src="${esc(ctx.crossOriginUrl)}/fixture/frames/stream?id=${match.id}&amp;xframe=${esc(opts.xframe)}${FRAME_BUSY.includes(opts.busy) ? `${opts.busy === 'frame' ? '' : `&amp;busy=${opts.busy}`}&amp;busyafter=${opts.busyafter}` : ''}" width="300" height="160"></iframe>
</div>`;
  const scripts = opts.static === '1' ? '' : `
<script>window.__SB_CONFIG = ${JSON.stringify(config).replace(/</g, '\\u003c')};</script>
<script src="/fixture-assets/scoreboard.js"></script>${hasVariants(opts) ? '\n<script src="/fixture-assets/variants.js"></script>' : ''}`;
  return `<!DOCTYPE html>
<html lang="${htmlLang}">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${esc(match.def.home)} v ${esc(match.def.away)} - Live In-Play Betting | William Hill (demo fixture)</title>
<link rel="stylesheet" href="/fixture-assets/wh.css">${hasVariants(opts) ? '\n<link rel="stylesheet" href="/fixture-assets/variants.css">' : ''}${opts.fight === 'none' ? '' : `\n<script src="/fixture-assets/fight.js" data-fight="${opts.fight}"></script>`}${opts.adds === 'none' ? '' : `\n<script src="/fixture-assets/adds.js" data-adds="${opts.adds}" data-strong="${opts.strong}"></script>`}${opts.reach === 'none' ? '' : `\n<script src="/fixture-assets/reach.js" data-reach="${opts.reach}"></script>`}
<style>${[...new Set(match.rows.map(r => r.key).filter(Boolean))].map(k => `.ico_${k}{background-image:url('${iconUrl(baseUrl, k, 'svg')}')}`).join('')}</style>
</head>
<body class="${['page-event', 'in-play', ...variantBodyClasses(opts)].join(' ')}">
${opts.fight === 'none' ? '' : `<iframe id="fight-frame" title="Promotion" style="display: inline-block" srcdoc="&lt;body style='background:#ff00ff'&gt;"></iframe>\n`}${decoyHeader(match)}
<div class="layout">
${decoySidebar(ctx, match)}
<main class="event-main" id="main">
  <h1 class="event-title">${esc(match.def.home)} v ${esc(match.def.away)}</h1>
  ${opts.mount === 'spa' ? `<template id="sb-view">${scoreboard}</template>\n  <div id="app"></div>` : scoreboard}
  ${decoyMarkets(match)}
  ${frames}
</main>
</div>
${decoyFooter()}
${scripts}${opts.busy !== 'none' && !FRAME_BUSY.includes(opts.busy) ? `\n${busyScript(ctx, match, opts.busy, opts.busyafter)}` : ''}
</body>
</html>
`;
}

/** The page's update poll: what changed since the page's revision, in the page's own forms. */
export function pollState(ctx, match, opts, since, opSince) {
  const lang = langOf(opts.locale);
  const rows = match.rowsSince(since).map(r => ({ id: r.id, text: rowText(r, match, lang), html: rowHtml(r, match, opts, ctx.baseUrl) }));
  const stats = {};
  for (const [k] of STAT_ROWS) stats[k] = match.stats[k];
  return {
    phase: match.phase,
    clockSeconds: match.phase === 'HT' ? HALF : match.clock,
    ticking: (match.phase === '1H' || match.phase === '2H') && !match.paused,
    speed: ctx.world.speed,
    score: scoreText(match),
    teams: [match.def.home, match.def.away],
    rev: match.rev,
    rows,
    stats,
    ops: match.pageOps.filter(o => o.seq > opSince),
    opSeq: match.opSeq,
  };
}

export function betslipFrame(match) {
  return `<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Bet slip</title><link rel="stylesheet" href="/fixture-assets/wh.css"></head>
<body class="frame betslip"><h4 class="betslip-title">Bet Slip <span class="count">0</span></h4>
<p class="betslip-data">Your bet slip is empty. Add selections from ${esc(match ? `${match.def.home} v ${match.def.away}` : 'any market')}.</p>
<ul class="betslip-tips"><li><span class="time">Tip</span> Build a multiple with Bet Builder.</li></ul></body></html>`;
}

/**
 * The cross-origin stream frame; with `busyAfter` (ms) it stops answering that long after it loaded:
 * it loops, or with `busy` 'frame-request' waits on requests that are never answered.
 */
export function streamFrame(ctx, match, xframe, busyAfter, busy) {
  const sb = xframe === 'scoreboard' && match ? `
<div class="mini-scoreboard">
  <div class="teamNameWrapperA">${esc(match.def.home)}</div><div class="topScore">${esc(scoreText(match))}</div><div class="teamNameWrapperB">${esc(match.def.away)}</div>
  <span data-push="clock">${esc(clockText(match.phase, match.clock, 'en', 'dash'))}</span>
  <div id="box_commentaries"><ul>${[...match.rows].reverse().slice(0, 5).map(r => rowHtml(r, match, PAGE_DEFAULTS, ctx.baseUrl)).join('')}</ul></div>
</div>` : '';
  return `<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Live Stream</title><style>body{margin:0;background:#000;color:#ccc;font:13px sans-serif}.player{height:120px;display:flex;align-items:center;justify-content:center}</style></head>
<body class="frame stream"><div class="player"><span class="icon-play"></span><span class="stream-data">Live stream not available in your region.</span></div>${sb}${/^\d+$/.test(busyAfter ?? '') ? busyScript(ctx, match, busy === 'frame-request' ? busy : 'frame', busyAfter) : ''}</body></html>`;
}

export function notFoundPage() {
  return `<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Event not found | William Hill (demo fixture)</title><link rel="stylesheet" href="/fixture-assets/wh.css"></head>
<body class="page-error">${decoyFooter().replace('footer', 'div')}<main><h1>Sorry, this event is no longer available</h1><p>It may have finished or been removed.</p></main></body></html>`;
}

export function fixtureIndex(ctx) {
  const rows = [...ctx.world.matches.values()].map(m => {
    const path = m.def.gid && !m.def.gid.startsWith('http') ? m.def.gid : m.def.pagePath;
    return `<tr><td>${m.id}</td><td><a href="${esc(path)}">${esc(m.def.home)} v ${esc(m.def.away)}</a></td><td>${esc(m.phase)}</td><td>${esc(scoreText(m))}</td><td>${esc(m.def.gid ?? '(no g_id)')}</td></tr>`;
  }).join('');
  return `<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Demo fixture pages</title><style>body{font:14px system-ui,sans-serif;margin:24px}td,th{padding:4px 10px;border-bottom:1px solid #ddd;text-align:left}</style></head>
<body><h1>Scoreboard fixture pages</h1><p>Page options as query parameters: ${Object.entries(OPTION_VALUES).map(([k, v]) => `<code>${k}</code>=${v.join('|')}`).join(', ')}, <code>poll</code>=ms, <code>locale</code>=es-es|pt-pt.</p>
<table><tr><th>id</th><th>game</th><th>phase</th><th>score</th><th>g_id</th></tr>${rows}</table></body></html>`;
}

let cachedCss = null;
let cachedJs = null;

/** Static assets of the fixture: { body, type } or null. */
export function fixtureAsset(path) {
  if (path === '/fixture-assets/wh.css') {
    cachedCss ??= readFileSync(`${FIXTURE_DIR}wh.css`);
    return { body: cachedCss, type: 'text/css; charset=utf-8' };
  }
  if (path === '/fixture-assets/scoreboard.js') {
    cachedJs ??= readFileSync(`${FIXTURE_DIR}scoreboard.js`);
    return { body: cachedJs, type: 'application/javascript; charset=utf-8' };
  }
  if (path === '/fixture-assets/adds.js') return { body: readFileSync(`${FIXTURE_DIR}adds.js`), type: 'application/javascript; charset=utf-8' };
  if (path === '/fixture-assets/reach.js') return { body: readFileSync(`${FIXTURE_DIR}reach.js`), type: 'application/javascript; charset=utf-8' };
  if (path === '/fixture-assets/fight.js') return { body: readFileSync(`${FIXTURE_DIR}fight.js`), type: 'application/javascript; charset=utf-8' };
  const variantAsset = { '/fixture-assets/variants.css': 'text/css; charset=utf-8', '/fixture-assets/variants.js': 'application/javascript; charset=utf-8' }[path];
  if (variantAsset) return { body: readFileSync(`${FIXTURE_DIR}${path.slice('/fixture-assets/'.length)}`), type: variantAsset };
  if (path === '/fixture-assets/pitch.svg') return { body: Buffer.from(PITCH_SVG), type: 'image/svg+xml' };
  const m = /^\/fixture-assets\/icons\/([A-Za-z0-9_]+?)(_sw)?\.(svg|png)$/.exec(path);
  if (m) {
    const key = m[1];
    if (m[3] === 'svg') return m[2] ? null : { body: Buffer.from(iconSvg(key)), type: 'image/svg+xml' };
    return { body: iconPng(key), type: 'image/png' };
  }
  return null;
}
