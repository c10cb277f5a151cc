// Small HTTP helpers: body reading, replies, CORS for the app origin.

export const APP_ORIGINS = ['tarvik://app', 'http://tarvik.localhost'];
export const MAX_BODY = 1024 * 1024;
/** What `/__control/updates` takes: a package up to the program's cap (256 MiB), as base64 in JSON. */
export const MAX_UPDATES_BODY = Math.ceil((256 * 1024 * 1024) / 3) * 4 + 1024 * 1024;

/** Reads the whole request body as a Buffer (at most `limit` bytes; more is an error). */
export function readBody(req, limit = MAX_BODY) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', c => {
      size += c.length;
      if (size > limit) { reject(Object.assign(new Error('body too large'), { status: 413 })); req.destroy(); return; }
      chunks.push(c);
    });
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

/** Parses a JSON body; answers { ok, value } or { ok: false, error }. */
export function parseJson(buf) {
  const text = buf.toString('utf8');
  if (!text.trim()) return { ok: false, error: 'empty body', text };
  try { return { ok: true, value: JSON.parse(text), text }; } catch (e) { return { ok: false, error: e.message, text }; }
}

/** Is this origin one the service's CORS answers admit? `mode`: 'app' | 'any' | 'none'. */
export function corsAllowed(origin, mode = 'app') {
  if (!origin || mode === 'none') return false;
  if (mode === 'any') return true;
  return APP_ORIGINS.includes(origin);
}

export function corsHeaders(req, mode = 'app') {
  const origin = req.headers.origin;
  if (!corsAllowed(origin, mode)) return {};
  return {
    'Access-Control-Allow-Origin': origin,
    'Access-Control-Allow-Credentials': 'true',
    'Access-Control-Expose-Headers': 'Content-Type, Content-Length',
    Vary: 'Origin',
  };
}

export function preflightHeaders(req, mode = 'app') {
  const base = corsHeaders(req, mode);
  if (!base['Access-Control-Allow-Origin']) return { Vary: 'Origin' };
  const pna = req.headers['access-control-request-private-network'] === 'true' ? { 'Access-Control-Allow-Private-Network': 'true' } : {};
  return {
    ...base,
    ...pna,
    'Access-Control-Allow-Methods': 'GET, POST, OPTIONS',
    'Access-Control-Allow-Headers': req.headers['access-control-request-headers'] || 'Content-Type, Authorization, Accept',
    'Access-Control-Max-Age': '600',
  };
}

/** Sends a reply whose body is a Buffer or a string, with the given content type. */
export function send(res, status, body, contentType = 'application/json; charset=utf-8', extra = {}) {
  if (res.headersSent || res.destroyed) return;
  const buf = Buffer.isBuffer(body) ? body : Buffer.from(String(body ?? ''), 'utf8');
  res.writeHead(status, { 'Content-Type': contentType, 'Content-Length': buf.length, 'Cache-Control': 'no-store', ...extra });
  res.end(buf);
}

export function sendJson(res, status, value, extra = {}) {
  send(res, status, JSON.stringify(value), 'application/json; charset=utf-8', extra);
}

export function sendHtml(res, status, html, extra = {}) {
  send(res, status, html, 'text/html; charset=utf-8', extra);
}

export const sleep = ms => new Promise(r => setTimeout(r, ms));

export function escapeHtml(s) {
  return String(s ?? '').replace(/[&<>"']/g, c => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' }[c]));
}

/** Compares dotted version texts numerically ("2.2.16" > "2.2.9"); non-numbers count 0. */
export function compareVersions(a, b) {
  const pa = String(a).split('.').map(x => parseInt(x, 10) || 0);
  const pb = String(b).split('.').map(x => parseInt(x, 10) || 0);
  for (let i = 0; i < Math.max(pa.length, pb.length); i++) {
    const d = (pa[i] ?? 0) - (pb[i] ?? 0);
    if (d) return d < 0 ? -1 : 1;
  }
  return 0;
}
