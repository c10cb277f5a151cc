// Stand-ins for the statistics widget site's pages (momentum and match-data widgets): the page
// at ".../widgets-demo" reads the match id and the widget name from its fragment, as the real
// widget demo page does, and draws the widget from the demo world's match.

import { STAT_ROWS } from './match.mjs';
import { rowText } from './phrases.mjs';

const PRESSURE = { attack: 1, danger: 2, corner: 2, dangerousfreekick: 2, shotontarget: 3, shotofftarget: 2, shotblocked: 2, shotwoodwork: 3, goal: 5, penalty: 4 };

/** The game whose Sportradar match id (number or numeric text) is `id`. */
export function findByMatchId(ctx, id) {
  const want = String(id ?? '').replace(/^\+/, '');
  if (!/^-?\d+$/.test(want)) return null;
  for (const m of ctx.world.matches.values()) {
    const pi = ctx.world.defs.get(m.id)?.pi;
    if (pi != null && String(pi).replace(/^\+/, '').replace(/^(-?)0+(?=\d)/, '$1') === want.replace(/^(-?)0+(?=\d)/, '$1')) return m;
  }
  return null;
}

/** The data a widget draws: teams, score, clock, momentum per minute, statistics, line-ups, last rows. */
export function widgetData(ctx, m) {
  const minutes = Math.max(1, Math.ceil(m.clock / 60));
  const momentum = new Array(Math.min(minutes, 120)).fill(0);
  for (const r of m.rows) {
    const w = PRESSURE[r.kind];
    if (!w || (r.side !== 'home' && r.side !== 'away')) continue;
    const i = Math.min(momentum.length - 1, Math.floor(r.clock / 60));
    momentum[i] += r.side === 'home' ? w : -w;
  }
  const stats = STAT_ROWS.map(([key, title]) => ({ key, title, ...m.stats[key] }));
  return {
    matchId: ctx.world.defs.get(m.id)?.pi,
    home: m.def.home,
    away: m.def.away,
    score: m.phase === 'pre' ? null : [m.score.home, m.score.away],
    phase: m.phase,
    minute: Math.floor(m.clock / 60),
    momentum,
    stats,
    lineups: { home: m.def.players?.home ?? [], away: m.def.players?.away ?? [] },
    commentary: [...m.rows].reverse().slice(0, 15).map(r => ({ minute: Math.floor(r.clock / 60), text: rowText(r, m) })),
  };
}

/** A widget site page without any widget (no element a widget finder could take for one). */
function pageWithoutWidget() {
  return `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Widgets Demo | Sportradar (demo stand-in)</title>
<style>html,body{margin:0;background:#f3f4f7;font:13px Arial,Helvetica,sans-serif;color:#1b1b1b}.plain{padding:24px}</style>
</head><body><div class="plain"><h1>Widgets Demo</h1><p>This page holds no widget.</p></div></body></html>
`;
}

/** The widget site's demo page; `layout` "no-widget" gives a page without any widget. */
export function widgetsPage({ layout = 'normal' } = {}) {
  if (layout === 'no-widget') return pageWithoutWidget();
  return `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Widgets Demo | Sportradar (demo stand-in)</title>
<style>
html,body{margin:0;background:#f3f4f7;font:13px Arial,Helvetica,sans-serif;color:#1b1b1b}
.d-header{height:48px;background:#00143c;color:#fff;display:flex;align-items:center;padding:0 16px;font-weight:700}
.d-layout{display:flex}
.d-sidebar{width:220px;background:#fff;border-right:1px solid #dde;padding:10px;min-height:calc(100vh - 48px)}
.d-sidebar li{padding:4px 0}
.srt-base-1{flex:1;padding:16px;background:#00143c;color:#fff;min-height:calc(100vh - 48px);box-sizing:border-box}
.d-content{max-width:720px}
.d-widget-title{font-size:16px;font-weight:700;margin-bottom:10px}
.sr-scoreline{display:flex;justify-content:space-between;font-weight:700;margin-bottom:8px}
.sr-momentum svg{width:100%;height:160px;background:#0a2050}
.sr-stats td{padding:3px 10px}.sr-stats td:first-child,.sr-stats td:last-child{font-weight:700;text-align:center}
.sr-lineups{display:flex;gap:40px}.sr-lineups ul{list-style:none;padding:0}
</style></head>
<body>
<div class="d-header sr-demo-app sr-demoapp-theme-sr">Widgets Demo</div>
<div class="d-layout">
<div class="d-sidebar srm-selected-widgets"><strong>Selected widgets</strong><ul><li>Match Momentum</li><li>Statistics</li><li>Line-ups</li><li>Commentary</li></ul></div>
<div class="srt-base-1"><div class="d-content">
<div class="d-widget-title" id="title">Widget</div>
<div class="d-widget" id="widget" data-sr-widget=""><p>Loading…</p></div>
</div></div>
</div>
<script>
(function () {
  function fromHash() {
    var h = location.hash || '';
    try { h = decodeURIComponent(h); } catch (e) { /* a stray "%" in a widget name: read it as written */ }
    var id = /matchId:(-?\\d+)/.exec(h);
    var name = /widget:\\(name:([^)]+)\\)/.exec(h);
    return { matchId: id ? id[1] : '', name: name ? name[1] : 'match.momentum' };
  }
  var TITLES = { 'match.momentum': 'Match Momentum', 'match.statistics': 'Statistics', 'match.generalStatistics': 'General Statistics',
    'match.lineUps': 'Line-ups', 'match.commentary': 'Commentary' };
  function el(tag, cls, text) { var e = document.createElement(tag); if (cls) e.className = cls; if (text != null) e.textContent = text; return e; }
  function draw(d, name) {
    var w = document.getElementById('widget');
    w.setAttribute('data-sr-widget', name);
    w.textContent = '';
    document.getElementById('title').textContent = TITLES[name] || name;
    if (!d) { w.appendChild(el('p', null, 'No data for this match.')); return; }
    var line = el('div', 'sr-scoreline');
    line.appendChild(el('span', null, d.home));
    line.appendChild(el('span', null, d.score ? d.score[0] + ' - ' + d.score[1] + "  (" + d.minute + "')" : 'vs'));
    line.appendChild(el('span', null, d.away));
    w.appendChild(line);
    if (name === 'match.momentum') {
      var box = el('div', 'sr-momentum');
      var ns = 'http://www.w3.org/2000/svg';
      var svg = document.createElementNS(ns, 'svg');
      svg.setAttribute('viewBox', '0 -10 90 20');
      svg.setAttribute('preserveAspectRatio', 'none');
      d.momentum.forEach(function (v, i) {
        var r = document.createElementNS(ns, 'rect');
        var h = Math.max(-10, Math.min(10, v));
        r.setAttribute('x', String(i)); r.setAttribute('width', '0.8');
        r.setAttribute('y', String(h > 0 ? -h : 0)); r.setAttribute('height', String(Math.abs(h)));
        r.setAttribute('fill', h > 0 ? '#0495E3' : '#FFCA18');
        svg.appendChild(r);
      });
      box.appendChild(svg);
      w.appendChild(box);
    } else if (name === 'match.lineUps') {
      var lu = el('div', 'sr-lineups');
      [d.lineups.home, d.lineups.away].forEach(function (list) {
        var ul = el('ul');
        list.forEach(function (p) { ul.appendChild(el('li', null, p)); });
        lu.appendChild(ul);
      });
      w.appendChild(lu);
    } else if (name === 'match.commentary') {
      var cl = el('ul');
      d.commentary.forEach(function (c) { cl.appendChild(el('li', null, c.minute + "' " + c.text)); });
      w.appendChild(cl);
    } else {
      var t = el('table', 'sr-stats');
      d.stats.forEach(function (s) {
        var tr = el('tr');
        tr.appendChild(el('td', null, String(s.home)));
        tr.appendChild(el('td', null, s.title));
        tr.appendChild(el('td', null, String(s.away)));
        t.appendChild(tr);
      });
      w.appendChild(t);
    }
  }
  function load() {
    var q = fromHash();
    fetch('/widgets-api/match?matchId=' + encodeURIComponent(q.matchId), { cache: 'no-store' })
      .then(function (r) { return r.ok ? r.json() : null; })
      .then(function (d) { draw(d, q.name); }, function () { draw(null, q.name); });
  }
  window.addEventListener('hashchange', load);
  load();
  setInterval(load, 5000);
})();
</script>
</body></html>
`;
}
