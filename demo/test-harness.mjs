// Shared helpers of the demo service's tests: an in-process service on free loopback ports.

import { startDemoService } from './service.mjs';

export async function startDemo(opts = {}) {
  const demo = await startDemoService({ port: 0, ...opts });
  const control = async (path, body) => {
    const r = await fetch(`${demo.baseUrl}/__control/${path}`, {
      method: body === undefined ? 'GET' : 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await r.json();
    if (!r.ok) throw new Error(`control ${path}: ${json.error}`);
    return json;
  };
  const login = async (username = 'demo@tarvik.test', password = 'demo1234') => {
    const r = await fetch(`${demo.baseUrl}/api/login`, {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ password, username }),
    });
    return (await r.json()).session_id;
  };
  const api = (path, { method = 'GET', token, body, headers = {} } = {}) => fetch(`${demo.baseUrl}${path}`, {
    method,
    headers: {
      Accept: 'application/json',
      ...(body !== undefined ? { 'Content-Type': 'application/json' } : {}),
      ...(token ? { Authorization: `Bearer ${token}` } : {}),
      ...headers,
    },
    body: body === undefined ? undefined : typeof body === 'string' ? body : JSON.stringify(body),
  });
  return { demo, control, login, api };
}

/** Waits until `check()` gives a truthy value (polling), or fails after `ms`. */
export async function until(check, ms = 5000, what = 'condition') {
  const end = Date.now() + ms;
  for (;;) {
    const v = await check();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise(r => setTimeout(r, 25));
  }
}

/** Resolves with the first argument of the next emission of `event` on a socket.io client socket. */
export function once(socket, event, ms = 5000) {
  return new Promise((resolve, reject) => {
    const t = setTimeout(() => reject(new Error(`no ${event} within ${ms} ms`)), ms);
    socket.once(event, first => { clearTimeout(t); resolve(first); });
  });
}

// The 28 keys of a games-list row, in order.
export const GAME_KEYS = ['id', 'ht', 'at', 'flag', 'gd', 'gt', 'league', 'prio', 'g_id', 'live', 'has_finished',
  'score_home', 'score_away', 'ht_score_home', 'ht_score_away', 'live_clock', 'live_clock_seconds', 'live_clock_ticking',
  'live_clock_period', 'live_clock_age', 'live_last_goal_at', 'o_h', 'o_d', 'o_a', 'open_h', 'open_d', 'open_a', 'pi_id'];

const INT32 = v => Number.isInteger(v) && v >= -2147483648 && v <= 2147483647;
const INT64 = v => Number.isInteger(v);
const TYPES = {
  id: INT64, ht: 's', at: 's', flag: 's', gd: 's', gt: 's', league: 's', prio: INT32, g_id: 's', live: 'b', has_finished: 'b',
  score_home: INT32, score_away: INT32, ht_score_home: INT32, ht_score_away: INT32, live_clock: 's', live_clock_seconds: INT64,
  live_clock_ticking: 'b', live_clock_period: 's', live_clock_age: 'n', live_last_goal_at: 's',
};
const ODDS = ['o_h', 'o_d', 'o_a', 'open_h', 'open_d', 'open_a'];

/** Why a row would fail the program's strict reading of a games-list row, or null when it reads. */
export function rowFault(row) {
  if (!row || typeof row !== 'object' || Array.isArray(row)) return 'not an object';
  if (!('id' in row)) return 'missing field `id`';
  for (const [k, t] of Object.entries(TYPES)) {
    const v = row[k];
    if (v == null) { if (k === 'id') return 'id is null'; continue; }
    const good = t === 's' ? typeof v === 'string' : t === 'b' ? typeof v === 'boolean' : t === 'n' ? typeof v === 'number' : t(v);
    if (!good) return `${k} has the wrong type`;
  }
  for (const k of ODDS) {
    const v = row[k];
    if (v != null && typeof v !== 'number' && typeof v !== 'string') return `${k} is neither number nor text`;
  }
  const p = row.pi_id;
  if (p != null && !(Number.isInteger(p) || (typeof p === 'string' && /^[+-]?\d+$/.test(p)))) return 'pi_id is not an integer';
  return null;
}
