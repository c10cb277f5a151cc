// The service's REST API as the program uses it: sign-in, games list, proxy assignment, partner
// sign-on and account creation.

import { randomBytes } from 'node:crypto';
import { parseJson, compareVersions, escapeHtml, sendHtml, send, corsHeaders } from './http-util.mjs';
import { bearerOf, SESSION_SECONDS } from './accounts.mjs';

const PARTNERS = { brenlow: 'Brenlow', pelvinor: 'Pelvinor' };

/** Bearer check for the signed-in routes: { session } or a normal 401 answer. */
function authorize(ctx, req) {
  const r = ctx.accounts.check(bearerOf(req));
  if (r.session) return r;
  const error = r.error === 'expired' ? 'Session expired' : 'Unauthorized';
  return { answer: { status: 401, value: { error } } };
}

export function login(ctx, req, body) {
  const p = parseJson(body);
  if (!p.ok || !p.value || typeof p.value !== 'object' || Array.isArray(p.value)) {
    return { status: 400, value: { error: 'Bad request', message: 'The request body must be a JSON object.' } };
  }
  const { username, password, version } = p.value;
  if (typeof username !== 'string' || typeof password !== 'string' || !username.trim() || !password) {
    return { status: 400, value: { error: 'Bad request', message: 'User name and password are required.' } };
  }
  const o = ctx.knobs.outdated;
  const tooOld = typeof version === 'string' && version !== '' && compareVersions(version, o.minVersion) < 0;
  if (o.enabled || tooOld) {
    return {
      status: 403,
      value: {
        error: 'outdated_version',
        message: o.message ?? 'A newer version of Tarvik Skelmar is required. Please update to continue.',
        download_url: o.downloadUrl ?? `${ctx.baseUrl}/download/latest`,
        min_required_version: o.minVersion,
        latest_version: o.latestVersion,
      },
    };
  }
  const acc = ctx.accounts.find(username);
  if (!acc || acc.password !== password) {
    return { status: 401, value: { error: 'invalid_credentials', message: 'Invalid username or password.' } };
  }
  if (acc.status === 'suspended') return { status: 403, value: { error: 'account_suspended', message: 'This account has been suspended. Please contact support.' } };
  if (acc.status === 'expired') return { status: 402, value: { error: 'subscription_expired', message: 'Your subscription has expired.' } };
  const s = ctx.accounts.createSession(acc);
  return { status: 200, value: { message: 'Login successful', session_id: s.id, expires_in: SESSION_SECONDS, is_refresh: false } };
}

export function allGames(ctx, req, url) {
  const a = authorize(ctx, req);
  if (a.answer) return a.answer;
  let limit = parseInt(url.searchParams.get('limit') ?? '1000', 10);
  let offset = parseInt(url.searchParams.get('offset') ?? '0', 10);
  if (!Number.isFinite(limit) || limit < 1) limit = 1000;
  if (limit > 1000) limit = 1000;
  if (!Number.isFinite(offset) || offset < 0) offset = 0;
  const rows = Array.isArray(ctx.knobs.gamesOverride) ? ctx.knobs.gamesOverride : ctx.world.gamesList();
  return { status: 200, value: rows.slice(offset, offset + limit) };
}

export function proxyInfo(ctx, req) {
  const a = authorize(ctx, req);
  if (a.answer) return a.answer;
  const p = ctx.knobs.proxy;
  if (p.raw !== undefined) return { status: 200, value: p.raw };
  if (!p.enabled) return { status: 200, value: { has_proxy: false, proxy: null } };
  const proxy = { host: p.host, port: p.port };
  if (p.username != null) proxy.username = p.username;
  if (p.password != null) proxy.password = p.password;
  return { status: 200, value: { has_proxy: true, proxy } };
}

function partnerAccount(ctx, slug) {
  return ctx.accounts.accounts.find(a => a.partner === slug) ?? ctx.accounts.find('demo');
}

function ssoMode(ctx, slug, which) {
  return ctx.knobs.sso.perSlug?.[slug]?.[which] ?? ctx.knobs.sso[which];
}

export function ssoInitiate(ctx, req, body, slug) {
  if (!PARTNERS[slug]) return { status: 404, value: { ok: false, error: `Unknown partner: ${slug}` } };
  const p = parseJson(body);
  const machineId = p.ok && p.value && typeof p.value.machine_id === 'string' ? p.value.machine_id : null;
  const mode = ssoMode(ctx, slug, 'initiate');
  const newState = () => {
    const state = randomBytes(16).toString('hex');
    ctx.sso.set(state, { slug, polls: 0, approved: false, denied: false, machineId, created: Date.now(), session: null });
    return state;
  };
  const authUrl = state => `${ctx.baseUrl}/sso/${slug}/authorize?state=${state}`;
  switch (mode) {
    case 'skip': {
      const acc = partnerAccount(ctx, slug);
      const s = ctx.accounts.createSession(acc);
      return { status: 200, value: { ok: true, skipped_browser: true, session_id: s.id, username: acc.email } };
    }
    case 'skip-empty': {
      const state = newState();
      return { status: 200, value: { ok: true, skipped_browser: true, session_id: '', auth_url: authUrl(state), state } };
    }
    case 'error': return { status: 400, value: { ok: false, error: `${PARTNERS[slug]} sign-on is not available for this device.` } };
    case 'message': return { status: 403, value: { ok: false, message: `Your ${PARTNERS[slug]} account is not linked to Tarvik Skelmar.` } };
    case 'fail-empty': return { status: 500, value: {} };
    case 'bad-auth-url': {
      const state = newState();
      return { status: 200, value: { ok: true, skipped_browser: false, auth_url: 'file:///etc/passwd', state } };
    }
    default: {
      const state = newState();
      return { status: 200, value: { ok: true, skipped_browser: false, auth_url: authUrl(state), state } };
    }
  }
}

function approve(ctx, entry, withUsername = true) {
  const acc = partnerAccount(ctx, entry.slug);
  if (!entry.session) entry.session = ctx.accounts.createSession(acc);
  const value = { ok: true, session_id: entry.session.id };
  if (withUsername) value.username = acc.email;
  return { status: 200, value };
}

export function ssoPoll(ctx, req, body, slug) {
  if (!PARTNERS[slug]) return { status: 404, value: { ok: false, error: `Unknown partner: ${slug}` } };
  const p = parseJson(body);
  const state = p.ok && p.value && typeof p.value.state === 'string' ? p.value.state : null;
  const entry = state ? ctx.sso.get(state) : null;
  if (!entry || entry.slug !== slug) return { status: 404, value: { ok: false, error: 'Unknown or expired sign-on state.' } };
  entry.polls += 1;
  const mode = ssoMode(ctx, slug, 'poll');
  if (entry.denied || mode === 'deny') return { status: 200, value: { ok: false, error: 'access_denied' } };
  if (entry.approved) return approve(ctx, entry, mode !== 'no-username');
  switch (mode) {
    case 'pending': case 'manual': return { status: 202, value: { ok: false, status: 'pending' } };
    default: {
      const after = ctx.knobs.sso.perSlug?.[slug]?.approveAfterPolls ?? ctx.knobs.sso.approveAfterPolls;
      if (entry.polls >= after) { entry.approved = true; return approve(ctx, entry, mode !== 'no-username'); }
      return { status: 202, value: { ok: false, status: 'pending' } };
    }
  }
}

export function register(ctx, req, body) {
  const p = parseJson(body);
  if (!p.ok || !p.value || typeof p.value !== 'object') return { status: 400, value: { success: false, message: 'The request body must be a JSON object.' } };
  const { username, password, email } = p.value;
  const mail = typeof email === 'string' ? email.trim() : typeof username === 'string' ? username.trim() : '';
  if (!mail || typeof password !== 'string' || !password) return { status: 400, value: { success: false, message: 'E-mail and password are required.' } };
  if (!/^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(mail)) return { status: 400, value: { success: false, message: 'Please enter a valid e-mail address.' } };
  if (password.length < 8) return { status: 400, value: { success: false, message: 'Password must be at least 8 characters.' } };
  if (ctx.accounts.find(mail) || (typeof username === 'string' && ctx.accounts.find(username))) {
    return { status: 409, value: { success: false, message: 'An account with this e-mail already exists.' } };
  }
  ctx.accounts.register({ username: typeof username === 'string' && username.trim() ? username.trim() : mail, password, email: mail });
  return { status: 201, value: { success: true, message: 'Account created. You can now sign in.' } };
}

// ---------------------------------------------------------------- small pages around the API

const PAGE_STYLE = 'body{font-family:system-ui,sans-serif;background:#12121a;color:#e8e8ed;max-width:520px;margin:60px auto;padding:0 20px}a{color:#00d4aa}button{font:inherit;padding:8px 18px;margin-right:8px;border-radius:6px;border:1px solid #2a2a38;background:#1a1a26;color:#e8e8ed;cursor:pointer}.ok{color:#22c55e}.err{color:#ff5a5a}';

export function authorizePage(ctx, req, res, url, slug, body) {
  const name = PARTNERS[slug];
  const state = url.searchParams.get('state') ?? '';
  const entry = ctx.sso.get(state);
  let note = '';
  if (req.method === 'POST') {
    const form = new URLSearchParams(body.toString('utf8'));
    const decision = form.get('decision');
    const st = form.get('state') ?? state;
    const e = ctx.sso.get(st);
    if (e && e.slug === slug) {
      if (decision === 'allow') { e.approved = true; note = '<p class="ok">Signed in. You can return to Tarvik Skelmar.</p>'; }
      else { e.denied = true; note = '<p class="err">Access denied.</p>'; }
    } else note = '<p class="err">Unknown or expired sign-on request.</p>';
    sendHtml(res, 200, `<!doctype html><html><head><meta charset="utf-8"><title>${name} sign-on</title><style>${PAGE_STYLE}</style></head><body><h1>${escapeHtml(name ?? slug)}</h1>${note}</body></html>`);
    return;
  }
  if (!name) { sendHtml(res, 404, '<!doctype html><title>Not found</title><h1>Unknown partner</h1>'); return; }
  const valid = entry && entry.slug === slug;
  sendHtml(res, valid ? 200 : 404, `<!doctype html><html><head><meta charset="utf-8"><title>Sign in with ${name}</title><style>${PAGE_STYLE}</style></head><body>
<h1>Sign in with ${name}</h1>
${valid ? `<p>Tarvik Skelmar asks to use your ${name} account.</p>
<form method="post"><input type="hidden" name="state" value="${escapeHtml(state)}">
<button name="decision" value="allow" id="allow">Allow</button><button name="decision" value="deny" id="deny">Deny</button></form>` : '<p class="err">Unknown or expired sign-on request.</p>'}
</body></html>`);
}

export function forgotPasswordPage() {
  return `<!doctype html><html><head><meta charset="utf-8"><title>Reset your password - Tarvik Skelmar</title><style>${PAGE_STYLE}</style></head><body>
<h1>Reset your password</h1><p>Enter the e-mail address of your account and we will send you a link to reset your password.</p>
<form onsubmit="event.preventDefault();document.getElementById('sent').hidden=false"><input type="email" required placeholder="you@example.com"> <button>Send link</button></form>
<p id="sent" class="ok" hidden>If an account exists for that address, a reset link is on its way.</p></body></html>`;
}

export function downloadPage(ctx) {
  const v = ctx.knobs.outdated.latestVersion;
  return `<!doctype html><html><head><meta charset="utf-8"><title>Download Tarvik Skelmar ${escapeHtml(v)}</title><style>${PAGE_STYLE}</style></head><body>
<h1>Tarvik Skelmar ${escapeHtml(v)}</h1><p>This is the demo service's download page. A real service links the installer of the latest version here.</p></body></html>`;
}

export { send, corsHeaders };
