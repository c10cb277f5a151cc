// Demo accounts and sessions.

import { randomBytes } from 'node:crypto';

export const SESSION_SECONDS = 86400;

export function defaultAccounts() {
  return [
    { username: 'demo', email: 'demo@tarvik.test', password: 'demo1234', status: 'active' },
    { username: 'second', email: 'second@tarvik.test', password: 'second1234', status: 'active' },
    { username: 'blocked', email: 'blocked@tarvik.test', password: 'blocked1234', status: 'suspended' },
    { username: 'expired', email: 'expired@tarvik.test', password: 'expired1234', status: 'expired' },
    { username: 'brenlow.user', email: 'brenlow.user@tarvik.test', password: 'brenlow1234', status: 'active', partner: 'brenlow' },
    { username: 'pelvinor.user', email: 'pelvinor.user@tarvik.test', password: 'pelvinor1234', status: 'active', partner: 'pelvinor' },
  ];
}

export class Accounts {
  constructor() { this.reset(); }

  reset({ keepSessions = false } = {}) {
    this.accounts = defaultAccounts();
    if (!keepSessions) this.sessions = new Map();
  }

  /** An account by user name or e-mail address (case-insensitive). */
  find(name) {
    const n = String(name ?? '').trim().toLowerCase();
    if (!n) return null;
    return this.accounts.find(a => a.username.toLowerCase() === n || a.email.toLowerCase() === n) ?? null;
  }

  register({ username, password, email }) {
    const acc = { username: String(username), email: String(email), password: String(password), status: 'active' };
    this.accounts.push(acc);
    return acc;
  }

  createSession(account, { seconds = SESSION_SECONDS } = {}) {
    const id = randomBytes(16).toString('hex');
    const now = Date.now();
    this.sessions.set(id, { id, username: account.username, email: account.email, created: now, expiresAt: now + seconds * 1000 });
    return this.sessions.get(id);
  }

  /** The session of a bearer token: { session } or { error: text }. */
  check(token) {
    if (!token) return { error: 'missing' };
    const s = this.sessions.get(token);
    if (!s) return { error: 'invalid' };
    if (Date.now() >= s.expiresAt) return { error: 'expired' };
    return { session: s };
  }

  expireAll() { for (const s of this.sessions.values()) s.expiresAt = 0; }
}

/** The bearer token of a request: the text after "Bearer " in the Authorization header. */
export function bearerOf(req) {
  const h = req.headers.authorization;
  if (typeof h !== 'string') return null;
  const m = /^Bearer\s+(.*)$/i.exec(h.trim());
  return m ? m[1].trim() : null;
}
