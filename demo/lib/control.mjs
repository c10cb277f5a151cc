// The control API for tests: JSON POSTs under /__control/... (and a few GETs to look).

import { readFile } from 'node:fs/promises';
import path from 'node:path';

import { parseJson, sendJson } from './http-util.mjs';
import { defaultKnobs, setRouteKnob, ROUTES, BODY_KINDS, WIDGET_LAYOUTS } from './knobs.mjs';
import { KNOWN_KINDS, HALF } from './match.mjs';
import { validatePageOptions, PAGE_DEFAULTS } from './fixture.mjs';

const SSO_INITIATE = ['browser', 'skip', 'skip-empty', 'error', 'message', 'fail-empty', 'bad-auth-url'];
const SSO_POLL = ['auto', 'manual', 'deny', 'pending', 'no-username'];
const PAGE_OPS = ['replace-score', 'replace-clock', 'replace-commentary', 'append-body-child', 'show-tab', 'reload'];

function gameOf(ctx, b) {
  const key = b.game ?? b.id ?? b.g_id;
  return ctx.world.find(key);
}

function summary(ctx) {
  return {
    speed: ctx.world.speed,
    knobs: ctx.knobs,
    sessions: ctx.accounts.sessions.size,
    hung: ctx.hung.size,
    accounts: ctx.accounts.accounts.map(a => ({ username: a.username, email: a.email, status: a.status })),
    feed: ctx.feed.state(),
    games: [...ctx.world.matches.values()].map(m => ({
      id: m.id, g_id: m.def.gid, page: m.def.pagePath, home: m.def.home, away: m.def.away, phase: m.phase, clock: m.clock,
      score: [m.score.home, m.score.away], rows: m.rows.length, suspended: m.isSuspended(), var: m.isVar(), rt: m.rt,
    })),
    pageOptions: Object.fromEntries(ctx.pageOptions),
    routes: ROUTES,
    bodyKinds: BODY_KINDS,
  };
}

/**
 * Reads a release folder of scripts/make-release.sh (`latest.json` and the packages it names) and
 * points each package address at this service's https listener, whatever address the release was
 * made for. Answers { manifest, files } or { error }.
 */
async function loadRelease(ctx, folder) {
  if (typeof folder !== 'string' || !folder) return { error: 'release must be the path of a release folder' };
  let manifest;
  try {
    manifest = JSON.parse(await readFile(path.join(folder, 'latest.json'), 'utf8'));
  } catch (e) {
    return { error: `cannot read ${path.join(folder, 'latest.json')}: ${e.message}` };
  }
  if (!manifest || typeof manifest.platforms !== 'object' || manifest.platforms === null) return { error: 'latest.json names no platforms' };
  if (!ctx.tlsUrl) return { error: 'the https listener is not running' };
  const files = new Map();
  const platforms = {};
  for (const [key, entry] of Object.entries(manifest.platforms)) {
    const name = path.basename(new URL(String(entry?.url ?? ''), 'https://release.invalid/').pathname);
    try {
      files.set(name, await readFile(path.join(folder, name)));
    } catch (e) {
      return { error: `cannot read the package ${name}: ${e.message}` };
    }
    platforms[key] = { ...entry, url: `${ctx.tlsUrl}/updates/files/${encodeURIComponent(name)}` };
  }
  return { manifest: { ...manifest, platforms }, files };
}

/** Handles /__control/...: answers true when the path was a control path. */
export async function handleControl(ctx, req, res, url, body) {
  const path = url.pathname.replace(/\/+$/, '');
  const ok = (value = {}) => sendJson(res, 200, { ok: true, ...value });
  const bad = (error, status = 400) => sendJson(res, status, { ok: false, error });

  if (req.method === 'GET') {
    switch (path) {
      case '/__control':
      case '/__control/state': return ok(summary(ctx));
      case '/__control/requests': {
        const filter = url.searchParams.get('path');
        const limit = parseInt(url.searchParams.get('limit') ?? '100', 10) || 100;
        let list = ctx.requests;
        if (filter) list = list.filter(r => r.path === filter || r.path.startsWith(filter));
        return ok({ requests: list.slice(-limit) });
      }
      case '/__control/feed': return ok({ connections: ctx.feed.state(), log: ctx.feed.log.slice(-200), knobs: ctx.knobs.feed });
      case '/__control/match': {
        const m = ctx.world.find(url.searchParams.get('game'));
        if (!m) return bad('unknown game', 404);
        return ok({ id: m.id, phase: m.phase, clock: m.clock, score: m.score, rt: m.rt, odds: m.oddsRecord(), stats: m.stats, rows: m.rows.slice(-30) });
      }
      default: return bad('use POST with a JSON body', 405);
    }
  }
  if (req.method !== 'POST') return bad('method not allowed', 405);
  let b = {};
  if (body.length) {
    const p = parseJson(body);
    if (!p.ok || !p.value || typeof p.value !== 'object' || Array.isArray(p.value)) return bad(`body must be a JSON object: ${p.error ?? 'not an object'}`);
    b = p.value;
  }

  switch (path) {
    case '/__control/reset':
      ctx.reset({ keepSessions: !!b.keepSessions });
      return ok();

    case '/__control/requests/clear':
      ctx.requests.length = 0;
      return ok();

    case '/__control/route': {
      const err = setRouteKnob(ctx.knobs, b);
      return err ? bad(err) : ok({ routes: ctx.knobs.routes });
    }
    case '/__control/routes/clear':
      ctx.knobs.routes = {};
      return ok();

    case '/__control/outdated': {
      const o = ctx.knobs.outdated;
      for (const k of ['enabled', 'minVersion', 'latestVersion', 'downloadUrl', 'message']) if (b[k] !== undefined) o[k] = b[k];
      return ok({ outdated: o });
    }

    case '/__control/proxy': {
      const p = ctx.knobs.proxy;
      if (b.reset) Object.assign(p, defaultKnobs().proxy);
      for (const k of ['enabled', 'host', 'port', 'username', 'password']) if (b[k] !== undefined) p[k] = b[k];
      if ('raw' in b) p.raw = b.raw === null && b.rawNull !== true ? undefined : b.raw;
      if (b.enabled === undefined && (b.host !== undefined || b.port !== undefined)) p.enabled = true;
      return ok({ proxy: p });
    }

    case '/__control/sso': {
      const s = ctx.knobs.sso;
      if (b.initiate !== undefined && !SSO_INITIATE.includes(b.initiate)) return bad(`initiate must be one of ${SSO_INITIATE.join(', ')}`);
      if (b.poll !== undefined && !SSO_POLL.includes(b.poll)) return bad(`poll must be one of ${SSO_POLL.join(', ')}`);
      const target = b.slug ? (s.perSlug[b.slug] ??= {}) : s;
      for (const k of ['initiate', 'poll', 'approveAfterPolls']) if (b[k] !== undefined) target[k] = b[k];
      if (b.approve) { const e = ctx.sso.get(b.approve); if (!e) return bad('unknown state', 404); e.approved = true; }
      return ok({ sso: s, pending: [...ctx.sso.entries()].map(([state, e]) => ({ state, slug: e.slug, polls: e.polls, approved: e.approved, machineId: e.machineId })) });
    }

    case '/__control/cors':
      if (!['app', 'any', 'none'].includes(b.mode)) return bad('mode must be app, any or none');
      ctx.knobs.cors = b.mode;
      return ok();

    case '/__control/games':
      if (b.rows !== null && !Array.isArray(b.rows)) return bad('rows must be a list, or null to restore the live list');
      ctx.knobs.gamesOverride = b.rows;
      return ok();

    case '/__control/session': {
      if (b.action === 'expire-all') { ctx.accounts.expireAll(); return ok(); }
      if (b.action === 'clear') { ctx.accounts.sessions.clear(); return ok(); }
      const acc = ctx.accounts.find(b.username ?? 'demo');
      if (!acc) return bad('unknown account', 404);
      const s = ctx.accounts.createSession(acc, { seconds: b.seconds ?? 86400 });
      return ok({ session_id: s.id, username: acc.username });
    }

    case '/__control/accounts': {
      if (typeof b.email !== 'string' || typeof b.password !== 'string') return bad('email and password are required');
      const acc = ctx.accounts.register({ username: b.username ?? b.email, email: b.email, password: b.password });
      if (b.status) acc.status = b.status;
      return ok({ account: { username: acc.username, email: acc.email, status: acc.status } });
    }

    case '/__control/speed':
      if (!(Number.isFinite(b.speed) && b.speed >= 0 && b.speed <= 600)) return bad('speed must be a number from 0 to 600');
      ctx.world.tick(Date.now());
      ctx.world.speed = b.speed;
      return ok({ speed: b.speed });

    case '/__control/feed': {
      const f = ctx.knobs.feed;
      if (b.refuse !== undefined) {
        if (![false, true, 'auth', 'http'].includes(b.refuse)) return bad('refuse must be false, true, "auth" or "http"');
        f.refuse = b.refuse;
      }
      if (b.garbage !== undefined) {
        if (![false, true, 'payloads', 'frames'].includes(b.garbage)) return bad('garbage must be false, true, "payloads" or "frames"');
        f.garbage = b.garbage === true ? 'payloads' : b.garbage;
      }
      for (const k of ['paused', 'extraRecords']) if (b[k] !== undefined) f[k] = !!b[k];
      let retime = false;
      for (const k of ['intervalMs', 'panelIntervalMs']) {
        if (b[k] !== undefined) {
          if (!(Number.isFinite(b[k]) && b[k] >= 50)) return bad(`${k} must be at least 50`);
          f[k] = b[k]; retime = true;
        }
      }
      if (retime) ctx.feed.reconfigure();
      const out = { feed: f };
      if (b.action === 'drop') out.dropped = ctx.feed.drop();
      else if (b.action === 'kick') out.kicked = ctx.feed.kick();
      else if (b.action === 'emit') {
        if (typeof b.event !== 'string' || !b.event) return bad('event is required');
        out.sent = ctx.feed.emitAll(b.event, b.payload);
      } else if (b.action !== undefined) return bad('action must be drop, kick or emit');
      return ok(out);
    }

    case '/__control/odds': {
      const m = gameOf(ctx, b);
      if (!m) return bad('unknown game', 404);
      const key = m.def.gid ?? m.def.pagePath;
      if (b.clear) ctx.oddsOverride.delete(key);
      else if (b.set && typeof b.set === 'object') ctx.oddsOverride.set(key, { ...(ctx.oddsOverride.get(key) ?? {}), ...b.set });
      else return bad('set (an object of record fields) or clear is required');
      return ok({ record: { ...m.oddsRecord(), ...(ctx.oddsOverride.get(key) ?? {}) } });
    }

    case '/__control/page': {
      const m = gameOf(ctx, b);
      if (!m) return bad('unknown game', 404);
      if (b.clear) { ctx.pageOptions.delete(m.id); return ok(); }
      const opts = { ...(b.options ?? {}) };
      for (const k of Object.keys(PAGE_DEFAULTS)) if (b[k] !== undefined) opts[k] = String(b[k]);
      const err = validatePageOptions(opts);
      if (err) return bad(err);
      ctx.pageOptions.set(m.id, { ...(ctx.pageOptions.get(m.id) ?? {}), ...opts });
      return ok({ options: ctx.pageOptions.get(m.id) });
    }

    case '/__control/updates':
      // the release manifest served at /updates/{target}/latest.json: none (204) by default
      if (b.release !== undefined) {
        // a release folder made by scripts/make-release.sh, served whole from this service
        const loaded = await loadRelease(ctx, b.release);
        if (loaded.error) return bad(loaded.error);
        ctx.updates.manifest = loaded.manifest;
        for (const [name, bytes] of loaded.files) ctx.updates.files.set(name, bytes);
      }
      if (b.manifest !== undefined && b.manifest !== null && typeof b.manifest !== 'object') return bad('manifest must be an object or null');
      if (b.status !== undefined && b.status !== null && !Number.isInteger(b.status)) return bad('status must be an integer');
      if (b.files !== undefined && (typeof b.files !== 'object' || b.files === null)) return bad('files must map names to base64 text');
      if (b.delay !== undefined && !(Number.isInteger(b.delay) && b.delay >= 0)) return bad('delay must be a non-negative integer');
      if (b.manifest !== undefined) ctx.updates.manifest = b.manifest;
      if (b.status !== undefined) ctx.updates.status = b.status;
      // packages and signatures served at /updates/files/{name}, and how they are served
      for (const [name, base64] of Object.entries(b.files ?? {})) {
        if (base64 === null) ctx.updates.files.delete(name);
        else ctx.updates.files.set(name, Buffer.from(String(base64), 'base64'));
      }
      if (b.delay !== undefined) ctx.updates.delay = b.delay;
      if (b.hang !== undefined) ctx.updates.hang = !!b.hang;
      if (b.tamper !== undefined) ctx.updates.tamper = !!b.tamper;
      return ok({ updates: { ...ctx.updates, files: [...ctx.updates.files.keys()] } });

    case '/__control/widgets':
      // the layout of the statistics widget stand-in; its delay or hang is the 'widgets' route knob
      if (!WIDGET_LAYOUTS.includes(b.layout)) return bad(`layout must be one of ${WIDGET_LAYOUTS.join(', ')}`);
      ctx.knobs.widgets.layout = b.layout;
      return ok({ widgets: ctx.knobs.widgets });

    case '/__control/match': return matchControl(ctx, b, ok, bad);

    default: return bad(`unknown control path: ${path}`, 404);
  }
}

function matchControl(ctx, b, ok, bad) {
  const m = gameOf(ctx, b);
  if (!m) return bad('unknown game', 404);
  const done = extra => ok({ id: m.id, phase: m.phase, clock: m.clock, score: [m.score.home, m.score.away], rev: m.rev, ...extra });
  switch (b.action) {
    case 'comment': {
      const kind = b.kind ?? (b.text != null ? 'text' : null);
      if (!KNOWN_KINDS.includes(kind)) return bad(`kind must be one of ${KNOWN_KINDS.join(', ')}`);
      if (b.side != null && !['home', 'away', ''].includes(b.side)) return bad('side must be home, away or empty');
      const params = {};
      if (b.text != null) params.text = String(b.text);
      if (b.time != null) params.timeText = String(b.time);
      if (b.icon !== undefined) params.icon = b.icon;
      if (b.player != null) params.player = String(b.player);
      if (b.clock != null) params.clock = b.clock;
      if (b.phase != null) params.phase = b.phase;
      const row = m.addRow(kind, b.side ?? '', params);
      if (kind === 'goal' && b.score !== false) { m.score[b.side === 'away' ? 'away' : 'home'] += 1; m.lastGoalWall = Date.now(); m.takeReading(); }
      return done({ row: { id: row.id, key: row.key } });
    }
    case 'rewrite': {
      const row = m.rows.find(r => r.id === b.row) ?? m.rows[m.rows.length - 1];
      if (!row) return bad('no such row', 404);
      m.rewriteRow(row, b.text != null ? { text: String(b.text) } : { scorer: b.scorer ?? 'A. Scorer' });
      return done({ row: { id: row.id } });
    }
    case 'event': {
      if (!['home', 'away'].includes(b.side)) return bad('side must be home or away');
      if (b.kind === 'goal') m.goal(b.side, { noVar: !b.var });
      else if (['attack', 'danger', 'safe', 'shotontarget', 'shotofftarget', 'shotblocked', 'shotwoodwork', 'corner', 'dangerousfreekick',
        'freekick', 'penalty', 'possiblepenalty', 'yellowcard', 'redcard', 'substitution', 'goalkick', 'throwin'].includes(b.kind)) m.event(b.kind, b.side);
      else return bad('unknown event kind');
      return done();
    }
    case 'clock': {
      if (b.phase != null && !['pre', '1H', 'HT', '2H', 'FT'].includes(b.phase)) return bad('phase must be pre, 1H, HT, 2H or FT');
      m.setClock({ seconds: b.seconds, phase: b.phase, ticking: b.ticking });
      return done();
    }
    case 'score':
      m.setScore(b.home, b.away);
      return done();
    case 'advance': {
      const n = Math.max(0, Math.min(20000, Math.floor(b.seconds ?? 60)));
      if (m.phase === 'pre') m.kickOff();
      for (let i = 0; i < n && m.phase !== 'FT'; i++) m.step();
      m.takeReading();
      return done();
    }
    case 'kickoff':
      if (m.phase !== 'pre') return bad('the game has already started');
      m.kickOff();
      return done();
    case 'half-time':
      if (m.phase !== '1H') return bad('not in the first half');
      m.endFirstHalf();
      return done();
    case 'second-half':
      if (m.phase !== 'HT') return bad('not at half time');
      m.startSecondHalf();
      return done();
    case 'full-time':
      if (m.phase !== '2H') return bad('not in the second half');
      m.endMatch();
      return done();
    case 'stoppage': {
      const mins = Number.isInteger(b.minutes) ? b.minutes : 3;
      const half = m.phase === '2H' ? 2 : 1;
      m.stoppage[half] = mins;
      m.rt = mins > 0 ? String(mins) : '';
      m.endAt = (half === 1 ? HALF : 2 * HALF) + mins * 60 + 30;
      if (mins > 0 && b.row !== false) m.addRow('stoppage', '', { minutes: mins, base: half === 1 ? 45 : 90 });
      return done({ rt: m.rt });
    }
    case 'suspend':
      m.suspUntil = b.seconds === 0 ? -1 : m.clock + (b.seconds ?? 30);
      return done({ suspended: m.isSuspended() });
    case 'var':
      m.varUntil = b.seconds === 0 ? -1 : m.clock + (b.seconds ?? 60);
      return done({ var: m.isVar() });
    case 'pause': m.paused = true; m.takeReading(); return done();
    case 'resume': m.paused = false; m.nowWall = Date.now(); m.takeReading(); return done();
    case 'op':
      if (!PAGE_OPS.includes(b.op)) return bad(`op must be one of ${PAGE_OPS.join(', ')}`);
      m.pushPageOp({ op: b.op, text: b.text, tab: b.tab });
      return done();
    default:
      return bad('action must be one of comment, rewrite, event, clock, score, advance, kickoff, half-time, second-half, full-time, stoppage, suspend, var, pause, resume, op');
  }
}
