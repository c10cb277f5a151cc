// Test knobs: what the service does instead of its normal answer, set through /__control.

import { GAME_KEYS } from './world.mjs';

export const ROUTES = ['login', 'games', 'proxy-info', 'sso-initiate', 'sso-poll', 'register', 'fixture', 'forgot-password', 'widgets'];

/** Layouts of the statistics widget stand-in: the normal page, or one without any widget in it. */
export const WIDGET_LAYOUTS = ['normal', 'no-widget'];

export const BODY_KINDS = [
  'empty', 'html', 'not-json', 'truncated-json', 'trailing', 'null', 'wrong-shape', 'wrong-types',
  'duplicate-keys', 'invalid-utf8', 'markup', 'array-form',
];

export function defaultKnobs() {
  return {
    routes: {},
    outdated: { enabled: false, minVersion: '2.0.0', latestVersion: '2.2.16', downloadUrl: null, message: null },
    proxy: { enabled: false, host: '127.0.0.1', port: 3128, username: 'demo-proxy', password: 'demo-proxy-pass', raw: undefined },
    sso: { initiate: 'browser', poll: 'auto', approveAfterPolls: 2, perSlug: {} },
    cors: 'app',
    feed: { refuse: false, garbage: false, paused: false, intervalMs: 1000, panelIntervalMs: 2000, extraRecords: false },
    gamesOverride: null,
    widgets: { layout: 'normal' },
  };
}

/** Validates and stores one route knob. Answers an error text or null. */
export function setRouteKnob(knobs, given) {
  const route = given?.route;
  if (!ROUTES.includes(route)) return `unknown route: ${route} (one of ${ROUTES.join(', ')})`;
  if (given.clear) { delete knobs.routes[route]; return null; }
  if (given.body != null && !BODY_KINDS.includes(given.body)) return `unknown body kind: ${given.body} (one of ${BODY_KINDS.join(', ')})`;
  if (given.status != null && !(Number.isInteger(given.status) && given.status >= 100 && given.status <= 599)) return 'status must be an integer 100..599';
  if (given.delay != null && !(Number.isFinite(given.delay) && given.delay >= 0)) return 'delay must be a number of milliseconds';
  if (given.times != null && !(Number.isInteger(given.times) && given.times > 0)) return 'times must be a positive integer';
  const k = {};
  for (const key of ['status', 'delay', 'hang', 'close', 'body', 'json', 'raw', 'rawBase64', 'contentType', 'times', 'keepBody', 'headers']) {
    if (given[key] !== undefined) k[key] = given[key];
  }
  knobs.routes[route] = k;
  return null;
}

/** The knob for one request of a route, counting down `times`. */
export function takeRouteKnob(knobs, route) {
  const k = knobs.routes[route];
  if (!k) return null;
  if (k.times != null) {
    k.times -= 1;
    if (k.times <= 0) delete knobs.routes[route];
  }
  return k;
}

const HTML_ERROR = '<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title></head>\n<body><center><h1>502 Bad Gateway</h1></center>\n<hr><center>nginx</center>\n</body></html>\n';
const MARKUP = {
  error: '<img src=x onerror="document.title=\'pwned-error\'">Invalid <b>request</b>',
  message: '<script>document.title=\'pwned-message\'</script><b>Bad</b> credentials <a href="javascript:alert(1)">help</a>',
};

function defaultErrorBody(route, status) {
  const text = status >= 500 ? 'The service is temporarily unavailable.' : `Request refused (${status}).`;
  switch (route) {
    case 'login': return { error: status >= 500 ? 'Service Unavailable' : 'Request refused', message: text };
    case 'sso-initiate': case 'sso-poll': return { ok: false, error: text };
    case 'register': return { success: false, message: text };
    default: return { error: text };
  }
}

/** Puts the bytes of an invalid UTF-8 sequence into the first JSON string value. */
function withInvalidUtf8(text) {
  const m = /:\s*"/.exec(text) ?? /\[\s*"/.exec(text) ?? /"/.exec(text);
  const bad = Buffer.from([0xff, 0xfe, 0xc3, 0x28, 0xe2, 0x82]);
  if (!m) return Buffer.concat([Buffer.from(text), bad]);
  const at = m.index + m[0].length;
  return Buffer.concat([Buffer.from(text.slice(0, at), 'utf8'), bad, Buffer.from(text.slice(at), 'utf8')]);
}

/** Repeats the first key of the first object in the JSON value. */
function withDuplicateKey(value) {
  const dup = obj => {
    const keys = Object.keys(obj);
    if (!keys.length) return '{"dup":1,"dup":2}';
    const k = keys[0];
    const other = typeof obj[k] === 'string' ? `${obj[k]}-duplicate` : typeof obj[k] === 'number' ? obj[k] + 1 : obj[k];
    const body = JSON.stringify(obj).slice(1);
    return `{${JSON.stringify(k)}:${JSON.stringify(other)},${body}`;
  };
  if (Array.isArray(value)) {
    const i = value.findIndex(v => v && typeof v === 'object' && !Array.isArray(v));
    if (i < 0) return JSON.stringify(value);
    const parts = value.map((v, j) => (j === i ? dup(v) : JSON.stringify(v)));
    return `[${parts.join(',')}]`;
  }
  if (value && typeof value === 'object') return dup(value);
  return JSON.stringify(value);
}

function wrongShape(route, value) {
  switch (route) {
    case 'login': return { data: value, status: 'ok' };
    case 'games': return { games: value, total: Array.isArray(value) ? value.length : 0, limit: 1000, offset: 0 };
    case 'proxy-info': return { has_proxy: 'yes', proxy: 'http://127.0.0.1:3128' };
    case 'sso-initiate': return ['ok', true, value?.session_id ?? null];
    case 'sso-poll': return 'pending';
    case 'register': return { result: 'created' };
    default: return [value];
  }
}

function wrongTypes(route, value) {
  switch (route) {
    case 'login': return { message: 'Login successful', session_id: 12345, expires_in: '86400', is_refresh: null };
    case 'games': {
      const rows = Array.isArray(value) ? value.map(r => ({ ...r })) : [];
      if (rows[0]) { rows[0].score_home = '1'; rows[0].live = 'true'; }
      return rows;
    }
    case 'proxy-info': return { has_proxy: 1, proxy: { host: '127.0.0.1', port: '3128', username: 5, password: null } };
    case 'sso-initiate': return { ok: 'true', skipped_browser: 'no', session_id: 42, auth_url: 7, state: false };
    case 'sso-poll': return { ok: 1, session_id: 42 };
    case 'register': return { success: 'true', message: 17 };
    default: return value;
  }
}

function markup(route, value, status) {
  const ok = status >= 200 && status < 300;
  switch (route) {
    case 'games': {
      if (!ok) return { error: MARKUP.error };
      const rows = Array.isArray(value) ? value.map(r => ({ ...r })) : [];
      for (const [i, r] of rows.entries()) {
        if (i % 3 === 0) r.ht = `<img src=x onerror="document.title='pwned-team'">${r.ht}`;
        if (i % 3 === 1) r.league = `<script>document.title='pwned-league'</script>${r.league}`;
        if (i % 3 === 2) r.flag = '"><svg onload=alert(1)>';
        if (i % 4 === 0) r.at = `${r.at}</div><b style="color:red">bold</b>`;
      }
      return rows;
    }
    case 'sso-initiate': return { ok: false, error: MARKUP.error, message: MARKUP.message };
    case 'sso-poll': return { ok: false, error: MARKUP.error };
    case 'register': return { success: false, message: MARKUP.message };
    case 'proxy-info': return { has_proxy: false, proxy: null, error: MARKUP.error };
    case 'login':
      if (ok) return { ...value, message: MARKUP.message };
      return { error: MARKUP.error, message: MARKUP.message, download_url: value?.download_url, min_required_version: value?.min_required_version, latest_version: value?.latest_version };
    default: return value;
  }
}

function arrayForm(route, value) {
  if (route === 'login' && value && !Array.isArray(value)) {
    if ('session_id' in value) return [value.message ?? null, value.session_id ?? null, value.expires_in ?? null, value.is_refresh ?? false];
    return [value.error ?? null, value.message ?? null, value.download_url ?? null, value.min_required_version ?? null, value.latest_version ?? null];
  }
  if (route === 'games' && Array.isArray(value)) return value.map(r => GAME_KEYS.map(k => r?.[k] ?? null));
  return value;
}

/**
 * Applies a route knob to a normal answer { status, value } and gives the reply to send:
 * { status, body: Buffer, contentType, headers }.
 */
export function shapeReply(route, knob, normal) {
  let status = normal.status;
  let value = normal.value;
  const headers = { ...(knob?.headers ?? {}) };
  if (knob?.status != null) {
    status = knob.status;
    const okNow = status >= 200 && status < 300;
    const okBefore = normal.status >= 200 && normal.status < 300;
    if (!knob.keepBody && okBefore && !okNow && knob.json === undefined && knob.raw === undefined) value = defaultErrorBody(route, status);
  }
  if (knob?.json !== undefined) value = knob.json;
  let contentType = knob?.contentType ?? normal.contentType ?? 'application/json; charset=utf-8';
  if (knob?.rawBase64 !== undefined) return { status, body: Buffer.from(knob.rawBase64, 'base64'), contentType, headers };
  if (knob?.raw !== undefined) return { status, body: Buffer.from(String(knob.raw), 'utf8'), contentType, headers };
  if (normal.raw !== undefined && !knob?.body) {
    // a page route: a forced error status gets an error page instead of the page
    const forcedError = knob?.status != null && !(status >= 200 && status < 300) && !knob.keepBody && knob.json === undefined;
    if (forcedError) return { status, body: Buffer.from(`<!DOCTYPE html>\n<html><head><title>${status} Error</title></head><body><h1>Error ${status}</h1><p>Please try again later.</p></body></html>\n`), contentType: 'text/html; charset=utf-8', headers };
    return { status, body: Buffer.from(normal.raw, 'utf8'), contentType, headers };
  }
  let text;
  switch (knob?.body) {
    case 'empty': return { status, body: Buffer.alloc(0), contentType, headers };
    case 'html': return { status, body: Buffer.from(HTML_ERROR), contentType: knob.contentType ?? 'text/html; charset=utf-8', headers };
    case 'not-json': return { status, body: Buffer.from('Service temporarily unavailable, please try again later.\n'), contentType: knob.contentType ?? 'text/plain; charset=utf-8', headers };
    case 'truncated-json': {
      text = JSON.stringify(value);
      const cut = Math.max(1, Math.floor(text.length / 2));
      return { status, body: Buffer.from(text.slice(0, cut)), contentType, headers };
    }
    case 'trailing': return { status, body: Buffer.from(`${JSON.stringify(value)} <!-- cache: HIT -->`), contentType, headers };
    case 'null': return { status, body: Buffer.from('null'), contentType, headers };
    case 'wrong-shape': value = wrongShape(route, value); break;
    case 'wrong-types': value = wrongTypes(route, value); break;
    case 'duplicate-keys': return { status, body: Buffer.from(withDuplicateKey(value)), contentType, headers };
    case 'invalid-utf8': return { status, body: withInvalidUtf8(JSON.stringify(value)), contentType, headers };
    case 'markup': value = markup(route, value, status); break;
    case 'array-form': value = arrayForm(route, value); break;
    default: break;
  }
  return { status, body: Buffer.from(JSON.stringify(value)), contentType, headers };
}
