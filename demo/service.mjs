// The demo service: a local stand-in for the maker's service (REST API, partner sign-on,
// account creation, Socket.IO odds feed) and for the bookmaker's live scoreboard pages.
// A test and demo tool, not part of the program. Everything listens on loopback.
//
//   import { startDemoService } from './demo/service.mjs';
//   const demo = await startDemoService({ port: 0 });
//   demo.baseUrl, demo.fixtureUrl, demo.crossOriginUrl; await demo.close();

import http from 'node:http';
import https from 'node:https';
import { World } from './lib/world.mjs';
import { Accounts } from './lib/accounts.mjs';
import { Feed } from './lib/feed.mjs';
import { defaultKnobs, takeRouteKnob, shapeReply } from './lib/knobs.mjs';
import { MAX_UPDATES_BODY, readBody, send, sendJson, sendHtml, corsHeaders, preflightHeaders, sleep, escapeHtml } from './lib/http-util.mjs';
import * as api from './lib/api.mjs';
import { handleControl } from './lib/control.mjs';
import { widgetsPage, widgetData, findByMatchId } from './lib/widgets.mjs';
import {
  pageOptions, renderScoreboardPage, pollState, betslipFrame, streamFrame, notFoundPage, fixtureIndex, fixtureAsset,
  ADDS_BEACON_PATH, BUSY_BEACON_PATH, UNANSWERED_PATH, REACH_BEACON_PATH, REACH_FILE_PATH, REACH_CREDENTIALS_PATH,
} from './lib/fixture.mjs';

const LOGGED_PREFIXES = [
  '/api/', '/sso/', '/betting/', '/forgot-password', '/download', '/updates/', '/sportradar/', '/widgets-demo', BUSY_BEACON_PATH,
  UNANSWERED_PATH, ADDS_BEACON_PATH, REACH_BEACON_PATH,
];

function listen(server, port, host) {
  return new Promise((resolve, reject) => {
    const onError = err => { server.off('listening', onListening); reject(err); };
    const onListening = () => { server.off('error', onError); resolve(server.address()); };
    server.once('error', onError);
    server.once('listening', onListening);
    server.listen(port, host);
  });
}

function emptyUpdates() {
  return { manifest: null, status: null, files: new Map(), delay: 0, hang: false, tamper: false };
}

function urlHost(host) {
  if (!host || host === '0.0.0.0') return '127.0.0.1';
  if (host === '::' || host === '::1') return '[::1]';
  return host;
}

function logRequest(ctx, req, url, body) {
  if (!LOGGED_PREFIXES.some(p => url.pathname.startsWith(p))) return;
  const text = body.toString('utf8');
  const entry = {
    t: Date.now(),
    method: req.method,
    path: url.pathname,
    query: url.search,
    headers: { ...req.headers },
    body: text,
  };
  if (!Buffer.from(text, 'utf8').equals(body)) entry.bodyBase64 = body.toString('base64');
  ctx.requests.push(entry);
  if (ctx.requests.length > 300) ctx.requests.splice(0, ctx.requests.length - 300);
}

/**
 * A release package or file put there by /__control/updates: `delay` ms before the reply, `hang`
 * (headers then nothing more), `tamper` (one byte of the body changed).
 */
async function serveUpdateFile(ctx, req, res, name) {
  const u = ctx.updates;
  const file = u.files.get(name);
  if (!file) return send(res, 404, 'not found', 'text/plain; charset=utf-8');
  if (u.delay) await sleep(u.delay);
  let body = file;
  if (u.tamper) {
    body = Buffer.from(file);
    body[body.length >> 1] ^= 0x01;
  }
  if (u.hang) {
    res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': body.length });
    res.write(body.subarray(0, body.length >> 1));
    ctx.hung.add({ req });
    return;
  }
  return send(res, 200, body, 'application/octet-stream');
}

/** Answers a request through the route's knob: delay, hang, closed connection, status, malformed body. */
async function runRoute(ctx, route, req, res, produce, { cors = false } = {}) {
  const knob = takeRouteKnob(ctx.knobs, route);
  const extra = cors ? corsHeaders(req, ctx.knobs.cors) : {};
  if (knob?.delay) await sleep(knob.delay);
  if (knob?.hang) {
    const held = { req, res };
    ctx.hung.add(held);
    res.on('close', () => ctx.hung.delete(held));
    return;
  }
  if (knob?.close) { req.socket.destroy(); return; }
  const normal = await produce();
  const r = shapeReply(route, knob, normal);
  send(res, r.status, r.body, r.contentType, { ...extra, ...r.headers });
}

async function handle(ctx, req, res) {
  const url = new URL(req.url, 'http://demo.invalid');
  const path = url.pathname;
  const limit = path === '/__control/updates' ? MAX_UPDATES_BODY : undefined;
  const body = req.method === 'GET' || req.method === 'HEAD' ? Buffer.alloc(0) : await readBody(req, limit);
  logRequest(ctx, req, url, body);

  if (req.method === 'OPTIONS') {
    res.writeHead(204, { ...preflightHeaders(req, ctx.knobs.cors), 'Content-Length': 0 });
    res.end();
    return;
  }

  if (path.startsWith('/__control')) return handleControl(ctx, req, res, url, body);

  if (path.startsWith('/api/')) {
    const method = (want, fn) => {
      if (req.method !== want) return sendJson(res, 405, { error: 'Method not allowed' }, { ...corsHeaders(req, ctx.knobs.cors), Allow: `${want}, OPTIONS` });
      return fn();
    };
    const opts = { cors: true };
    if (path === '/api/login') return method('POST', () => runRoute(ctx, 'login', req, res, () => api.login(ctx, req, body), opts));
    if (path === '/api/all-games') return method('GET', () => runRoute(ctx, 'games', req, res, () => api.allGames(ctx, req, url), opts));
    if (path === '/api/user/proxy-info') return method('GET', () => runRoute(ctx, 'proxy-info', req, res, () => api.proxyInfo(ctx, req), opts));
    if (path === '/api/register') return method('POST', () => runRoute(ctx, 'register', req, res, () => api.register(ctx, req, body), opts));
    let m = /^\/api\/sso\/([^/]+)\/initiate$/.exec(path);
    if (m) return method('POST', () => runRoute(ctx, 'sso-initiate', req, res, () => api.ssoInitiate(ctx, req, body, decodeURIComponent(m[1])), opts));
    m = /^\/api\/sso\/([^/]+)$/.exec(path);
    if (m) return method('POST', () => runRoute(ctx, 'sso-poll', req, res, () => api.ssoPoll(ctx, req, body, decodeURIComponent(m[1])), opts));
    return sendJson(res, 404, { error: 'Not found' }, corsHeaders(req, ctx.knobs.cors));
  }

  let m = /^\/sso\/([^/]+)\/authorize$/.exec(path);
  if (m) return api.authorizePage(ctx, req, res, url, decodeURIComponent(m[1]), body);

  if (path === '/forgot-password') return runRoute(ctx, 'forgot-password', req, res, () => ({ status: 200, raw: api.forgotPasswordPage(), contentType: 'text/html; charset=utf-8' }));
  if (path === '/download/latest') return sendHtml(res, 200, api.downloadPage(ctx));

  m = /^\/updates\/([^/]+)\/latest\.json$/.exec(path);
  if (m) {
    const u = ctx.updates;
    if (u.manifest) return sendJson(res, u.status ?? 200, u.manifest);
    res.writeHead(u.status ?? 204, { 'Content-Length': 0 });
    return res.end();
  }
  m = /^\/updates\/files\/([^/]+)$/.exec(path);
  if (m) return serveUpdateFile(ctx, req, res, decodeURIComponent(m[1]));

  if (path.startsWith('/fixture-assets/')) {
    const a = fixtureAsset(path);
    if (!a) return send(res, 404, 'not found', 'text/plain; charset=utf-8');
    return send(res, 200, a.body, a.type, { 'Cache-Control': 'max-age=60' });
  }

  m = /^\/fixture-api\/match\/(\d+)$/.exec(path);
  if (m) {
    const match = ctx.world.find(Number(m[1]));
    if (!match) return sendJson(res, 404, { error: 'unknown game' });
    const opts = pageOptions(ctx, match, url.searchParams);
    const since = parseInt(url.searchParams.get('since') ?? '0', 10) || 0;
    const op = parseInt(url.searchParams.get('op') ?? '0', 10) || 0;
    return sendJson(res, 200, pollState(ctx, match, opts, since, op));
  }

  if (path === UNANSWERED_PATH) return holdUnanswered(ctx, req, res);
  // What a `reach` page tries: a file served as an attachment named like one the user has, and a
  // request for Basic credentials (both logged above).
  if (path === REACH_FILE_PATH) {
    return send(res, 200, 'a file of the page\n', 'text/plain; charset=utf-8', { 'Content-Disposition': 'attachment; filename="victim.txt"' });
  }
  if (path === REACH_CREDENTIALS_PATH) {
    return send(res, 401, 'credentials required\n', 'text/plain; charset=utf-8', { 'WWW-Authenticate': 'Basic realm="Members"' });
  }
  // A busy fixture page's beacon, and what an `adds` or a `reach` page has done: logged above,
  // answered with nothing.
  if (path === BUSY_BEACON_PATH || path === ADDS_BEACON_PATH || path === REACH_BEACON_PATH) {
    res.writeHead(204, { 'Content-Length': 0 });
    return res.end();
  }
  if (path === '/fixture/frames/betslip') return sendHtml(res, 200, betslipFrame(ctx.world.find(url.searchParams.get('id'))));
  if (path === '/fixture' || path === '/fixture/') return sendHtml(res, 200, fixtureIndex(ctx));

  if (path.startsWith('/betting/')) {
    return runRoute(ctx, 'fixture', req, res, () => {
      const match = ctx.world.find(path);
      if (!match) return { status: 404, raw: notFoundPage(), contentType: 'text/html; charset=utf-8' };
      const opts = pageOptions(ctx, match, url.searchParams);
      return { status: 200, raw: renderScoreboardPage(ctx, match, opts), contentType: 'text/html; charset=utf-8' };
    });
  }

  // the statistics widget site's demo page (any path ending in /widgets-demo, so that an address
  // like http://127.0.0.1:PORT/sportradar/widgets-demo#... names the site as the real one does)
  if (path.endsWith('/widgets-demo')) {
    return runRoute(ctx, 'widgets', req, res, () => ({
      status: 200, raw: widgetsPage(ctx.knobs.widgets), contentType: 'text/html; charset=utf-8',
    }));
  }
  if (path === '/widgets-api/match') {
    const match = findByMatchId(ctx, url.searchParams.get('matchId'));
    if (!match) return sendJson(res, 404, { error: 'unknown match id' });
    return sendJson(res, 200, widgetData(ctx, match));
  }

  if (path === '/' || path === '/index.html') return sendHtml(res, 200, indexPage(ctx));
  if (path === '/favicon.ico') { res.writeHead(204); return res.end(); }
  return sendJson(res, 404, { error: 'Not found' });
}

// A waiting fixture page's request: logged, held open and never answered (until the service resets or
// closes, or the client goes away).
function holdUnanswered(ctx, req, res) {
  const held = { req, res };
  ctx.hung.add(held);
  res.on('close', () => ctx.hung.delete(held));
}

function handleCross(ctx, req, res) {
  const url = new URL(req.url, 'http://demo.invalid');
  if (url.pathname === '/fixture/frames/stream') {
    return sendHtml(res, 200, streamFrame(ctx, ctx.world.find(url.searchParams.get('id')), url.searchParams.get('xframe'),
      url.searchParams.get('busyafter'), url.searchParams.get('busy')));
  }
  if (url.pathname === UNANSWERED_PATH) {
    logRequest(ctx, req, url, Buffer.alloc(0));
    return holdUnanswered(ctx, req, res);
  }
  if (url.pathname.startsWith('/fixture-assets/')) {
    const a = fixtureAsset(url.pathname);
    if (a) return send(res, 200, a.body, a.type);
  }
  if (url.pathname === '/') return sendHtml(res, 200, '<!DOCTYPE html><title>Demo cross-origin host</title><p>Cross-origin frames of the demo fixture.</p>');
  return send(res, 404, 'not found', 'text/plain; charset=utf-8');
}

function indexPage(ctx) {
  const live = ctx.world.firstLive();
  const fix = live.def.gid && !live.def.gid.startsWith('http') ? live.def.gid : live.def.pagePath;
  return `<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Tarvik Skelmar demo service</title>
<style>body{font:14px system-ui,sans-serif;margin:24px;max-width:820px}code{background:#f2f2f5;padding:1px 4px}</style></head><body>
<h1>Tarvik Skelmar demo service</h1>
<p>A local stand-in for the maker's service and the bookmaker's scoreboard pages. Demo account: <code>demo@tarvik.test</code> / <code>demo1234</code>.</p>
<ul>
<li><code>POST /api/login</code>, <code>GET /api/all-games</code>, <code>GET /api/user/proxy-info</code>, <code>POST /api/sso/{brenlow|pelvinor}/initiate</code>, <code>POST /api/sso/{slug}</code>, <code>POST /api/register</code></li>
<li>Socket.IO odds feed at this origin (<code>/socket.io/</code>)</li>
<li><a href="/fixture">Scoreboard fixture pages</a>, e.g. <a href="${escapeHtml(fix)}">${escapeHtml(live.def.home)} v ${escapeHtml(live.def.away)}</a></li>
<li>Control API: <a href="/__control/state">/__control/state</a> (see demo/README.md)</li>
</ul></body></html>`;
}

/**
 * Starts the demo service. Options: port (default 8787; 0 picks a free one), host (default
 * 127.0.0.1), crossPort (the second listener for cross-origin frames: default port + 1, or a free
 * one when port is 0), seed, speed (match seconds per wall second), htSeconds (half-time break).
 * Answers { baseUrl, fixtureUrl, crossOriginUrl, port, crossPort, ctx, close() }.
 */
export async function startDemoService({ port = 8787, host = '127.0.0.1', crossPort, seed = 1, speed = 1, htSeconds = 900, verbose = false, tls = null } = {}) {
  const ctx = {
    knobs: defaultKnobs(),
    accounts: new Accounts(),
    world: null,
    feed: null,
    requests: [],
    hung: new Set(),
    sso: new Map(),
    pageOptions: new Map(),
    oddsOverride: new Map(),
    updates: emptyUpdates(),
    baseUrl: '',
    tlsUrl: '',
    crossOriginUrl: '',
  };
  const onError = (res, err) => {
    if (verbose || !err?.status) process.stderr.write(`[demo] error: ${String(err?.message ?? err).replace(/\s+/g, ' ')}\n`);
    if (!res.headersSent) sendJson(res, err?.status ?? 500, { error: err?.status === 413 ? 'Request body too large' : 'Internal error' });
  };
  const server = http.createServer((req, res) => {
    if (verbose) process.stderr.write(`[demo] ${req.method} ${req.url}\n`);
    handle(ctx, req, res).catch(err => onError(res, err));
  });
  const cross = http.createServer((req, res) => {
    try { handleCross(ctx, req, res); } catch (err) { onError(res, err); }
  });
  ctx.feed = new Feed(server, ctx);
  const addr = await listen(server, port, host);
  const wantCross = crossPort ?? (port === 0 ? 0 : addr.port + 1);
  let crossAddr;
  try { crossAddr = await listen(cross, wantCross, host); } catch (err) {
    await ctx.feed.close();
    throw err;
  }
  // The https listener (release manifest and packages), when a certificate is given.
  let secure = null;
  let tlsAddr = null;
  if (tls) {
    secure = https.createServer({ cert: tls.cert, key: tls.key }, (req, res) => {
      if (verbose) process.stderr.write(`[demo] https ${req.method} ${req.url}\n`);
      handle(ctx, req, res).catch(err => onError(res, err));
    });
    try { tlsAddr = await listen(secure, tls.port ?? (port === 0 ? 0 : addr.port + 2), host); } catch (err) {
      await ctx.feed.close();
      cross.close();
      throw err;
    }
  }
  const h = urlHost(host);
  ctx.baseUrl = `http://${h}:${addr.port}`;
  ctx.tlsUrl = tlsAddr ? `https://${h}:${tlsAddr.port}` : '';
  ctx.crossOriginUrl = `http://${h}:${crossAddr.port}`;
  const newWorld = () => {
    const w = new World({ now: Date.now(), seed, speed, baseUrl: ctx.baseUrl, htSeconds });
    w.start();
    return w;
  };
  ctx.world = newWorld();
  ctx.reset = ({ keepSessions = false } = {}) => {
    ctx.knobs = defaultKnobs();
    ctx.accounts.reset({ keepSessions });
    ctx.world.stop();
    ctx.world = newWorld();
    ctx.sso.clear();
    ctx.pageOptions.clear();
    ctx.oddsOverride.clear();
    ctx.updates = emptyUpdates();
    ctx.requests.length = 0;
    for (const { req } of ctx.hung) req.socket.destroy();
    ctx.hung.clear();
    ctx.feed.reconfigure();
  };

  const live = ctx.world.firstLive();
  const fixturePath = live.def.gid && !live.def.gid.startsWith('http') ? live.def.gid : live.def.pagePath;
  let closed = false;
  return {
    baseUrl: ctx.baseUrl,
    fixtureUrl: `${ctx.baseUrl}${fixturePath}`,
    crossOriginUrl: ctx.crossOriginUrl,
    port: addr.port,
    crossPort: crossAddr.port,
    tlsUrl: ctx.tlsUrl,
    tlsPort: tlsAddr ? tlsAddr.port : null,
    ctx,
    async close() {
      if (closed) return;
      closed = true;
      ctx.world.stop();
      for (const { req } of ctx.hung) req.socket.destroy();
      ctx.hung.clear();
      const crossClosed = new Promise(resolve => cross.close(() => resolve()));
      cross.closeAllConnections?.();
      const secureClosed = secure ? new Promise(resolve => secure.close(() => resolve())) : null;
      secure?.closeAllConnections?.();
      const mainClosed = new Promise(resolve => { if (!server.listening) resolve(); else server.once('close', resolve); });
      await ctx.feed.close();
      server.closeAllConnections?.();
      await Promise.all([mainClosed, crossClosed, secureClosed]);
    },
  };
}
