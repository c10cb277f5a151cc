import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { startDemo, GAME_KEYS, rowFault } from '../test-harness.mjs';

let t;
before(async () => { t = await startDemo(); });
after(async () => { await t.demo.close(); });
beforeEach(async () => { await t.control('reset', {}); });

test('sign-in answers', async () => {
  const cases = [
    { name: 'e-mail', body: { password: 'demo1234', username: 'demo@tarvik.test' }, status: 200 },
    { name: 'user name, current version', body: { password: 'demo1234', username: 'demo', version: '2.2.16' }, status: 200 },
    { name: 'user name in another case', body: { password: 'demo1234', username: 'DEMO@tarvik.test' }, status: 200 },
    { name: 'wrong password', body: { password: 'demo12345', username: 'demo' }, status: 401, message: 'Invalid username or password.' },
    { name: 'unknown user', body: { password: 'x', username: 'nobody@tarvik.test' }, status: 401, message: 'Invalid username or password.' },
    { name: 'suspended account', body: { password: 'blocked1234', username: 'blocked@tarvik.test' }, status: 403, message: 'This account has been suspended. Please contact support.' },
    { name: 'expired subscription', body: { password: 'expired1234', username: 'expired' }, status: 402, message: 'Your subscription has expired.' },
    { name: 'no password', body: { username: 'demo' }, status: 400 },
    { name: 'not an object', body: '[1,2]', status: 400 },
    { name: 'not JSON', body: 'username=demo', status: 400 },
  ];
  for (const c of cases) {
    const r = await t.api('/api/login', { method: 'POST', body: c.body });
    assert.equal(r.status, c.status, c.name);
    const j = await r.json();
    if (c.status === 200) {
      assert.deepEqual(Object.keys(j), ['message', 'session_id', 'expires_in', 'is_refresh'], c.name);
      assert.match(j.session_id, /^[0-9a-f]{32}$/, c.name);
      assert.equal(j.expires_in, 86400, c.name);
      assert.equal(j.is_refresh, false, c.name);
    } else {
      assert.equal(typeof j.message, 'string', c.name);
      assert.equal(j.download_url, undefined, `${c.name}: only an outdated program gets a download link`);
      if (c.message) assert.equal(j.message, c.message, c.name);
    }
  }
});

test('an outdated program is refused with 403 and a download link', async () => {
  const old = await t.api('/api/login', { method: 'POST', body: { password: 'x', username: 'demo', version: '1.9.9' } });
  assert.equal(old.status, 403);
  const j = await old.json();
  assert.equal(j.download_url, `${t.demo.baseUrl}/download/latest`);
  assert.equal(j.min_required_version, '2.0.0');
  assert.equal(j.latest_version, '2.2.16');
  assert.ok(j.message);
  // no version, or the empty text, is not judged
  for (const body of [{ password: 'demo1234', username: 'demo' }, { password: 'demo1234', username: 'demo', version: '' }]) {
    assert.equal((await t.api('/api/login', { method: 'POST', body })).status, 200);
  }
  await t.control('outdated', { enabled: true, message: 'Update now', downloadUrl: 'https://example.test/get' });
  const forced = await t.api('/api/login', { method: 'POST', body: { password: 'demo1234', username: 'demo', version: '2.2.16' } });
  assert.equal(forced.status, 403);
  assert.deepEqual(await forced.json(), { error: 'outdated_version', message: 'Update now', download_url: 'https://example.test/get', min_required_version: '2.0.0', latest_version: '2.2.16' });
});

test('the games list has every field, several states and leagues, and reads as the program reads it', async () => {
  const token = await t.login();
  const r = await t.api('/api/all-games?limit=1000&offset=0', { token });
  assert.equal(r.status, 200);
  const rows = await r.json();
  assert.ok(Array.isArray(rows) && rows.length >= 20);
  for (const row of rows) {
    assert.equal(rowFault(row), null, `row ${row.id}`);
    const known = Object.keys(row).filter(k => GAME_KEYS.includes(k));
    assert.deepEqual(known, GAME_KEYS.filter(k => k in row), `row ${row.id}: key order`);
  }
  assert.ok(rows.filter(g => GAME_KEYS.every(k => k in g)).length >= 20, 'most rows carry all 28 keys');
  const live = rows.filter(g => g.live && g.live_clock_ticking);
  const ht = rows.filter(g => g.live && g.live_clock_period === 'HALF_TIME');
  const fin = rows.filter(g => g.has_finished);
  const upcoming = rows.filter(g => !g.live && !g.has_finished && g.score_home == null && Date.parse(`${g.gd}T${g.gt}:00Z`) > Date.now() - 3600e3);
  assert.ok(live.length >= 5, 'games in play with running clocks');
  assert.ok(ht.length >= 1 && ht.every(g => g.live_clock_ticking === false && g.live_clock === 'HT, 45:00'), 'half time');
  assert.ok(fin.length >= 2 && fin.every(g => g.live === false && g.live_clock === 'FT'), 'finished');
  assert.ok(upcoming.length >= 5, 'upcoming');
  for (const g of live) {
    assert.match(g.live_clock, /^\d{2}:\d{2}$/);
    assert.ok(['FIRST_HALF', 'SECOND_HALF'].includes(g.live_clock_period));
    assert.ok(g.live_clock_age >= 0 && g.live_clock_age < 15);
    assert.ok(Number.isInteger(g.score_home) && Number.isInteger(g.score_away));
  }
  assert.ok(new Set(rows.map(g => g.league)).size >= 10, 'leagues');
  assert.ok(new Set(rows.map(g => g.flag)).size >= 8, 'countries');
  const odds = rows.flatMap(g => [g.o_h, g.o_d, g.o_a]).filter(v => v != null);
  assert.ok(odds.some(v => typeof v === 'number'), 'odds as numbers');
  assert.ok(odds.some(v => typeof v === 'string' && /^\d+(\.\d+)?$/.test(v)), 'odds as numeric text');
  assert.ok(rows.some(g => typeof g.pi_id === 'string') && rows.some(g => typeof g.pi_id === 'number') && rows.some(g => g.pi_id == null));
  assert.ok(rows.some(g => g.g_id == null), 'a game without a page');
  assert.ok(rows.some(g => typeof g.g_id === 'string' && g.g_id.startsWith('/')) && rows.some(g => typeof g.g_id === 'string' && g.g_id.startsWith(t.demo.baseUrl)), 'relative and absolute page addresses');
  assert.match(rows[0].gd, /^\d{4}-\d{2}-\d{2}$/);
  assert.match(rows[0].gt, /^\d{2}:\d{2}$/);
});

test('the games list pages by limit and offset', async () => {
  const token = await t.login();
  const all = await (await t.api('/api/all-games?limit=1000&offset=0', { token })).json();
  const page = await (await t.api('/api/all-games?limit=3&offset=2', { token })).json();
  assert.deepEqual(page.map(g => g.id), all.slice(2, 5).map(g => g.id));
});

test('signed-in routes check the bearer token', async () => {
  const token = await t.login();
  for (const path of ['/api/all-games?limit=1000&offset=0', '/api/user/proxy-info']) {
    for (const [name, tok] of [['none', null], ['unknown', 'f'.repeat(32)]]) {
      const r = await t.api(path, { token: tok });
      assert.equal(r.status, 401, `${path} ${name}`);
      assert.deepEqual(await r.json(), { error: 'Unauthorized' });
    }
    assert.equal((await t.api(path, { token })).status, 200);
  }
  await t.control('session', { action: 'expire-all' });
  const r = await t.api('/api/all-games?limit=1000&offset=0', { token });
  assert.equal(r.status, 401);
  assert.deepEqual(await r.json(), { error: 'Session expired' });
});

test('proxy assignment: none by default, the knob assigns one', async () => {
  const token = await t.login();
  const get = async () => (await t.api('/api/user/proxy-info', { token })).json();
  assert.deepEqual(await get(), { has_proxy: false, proxy: null });
  await t.control('proxy', { enabled: true, host: '127.0.0.1', port: 3130, username: 'u', password: 'p' });
  assert.deepEqual(await get(), { has_proxy: true, proxy: { host: '127.0.0.1', port: 3130, username: 'u', password: 'p' } });
  await t.control('proxy', { username: null, password: null });
  assert.deepEqual(await get(), { has_proxy: true, proxy: { host: '127.0.0.1', port: 3130 } });
});

test('partner sign-on through the browser: pending, then approved', async () => {
  const init = await t.api('/api/sso/brenlow/initiate', { method: 'POST', body: { machine_id: 'M-1' } });
  const j = await init.json();
  assert.equal(j.ok, true);
  assert.equal(j.skipped_browser, false);
  assert.match(j.state, /^[0-9a-f]{32}$/);
  assert.equal(j.auth_url, `${t.demo.baseUrl}/sso/brenlow/authorize?state=${j.state}`);
  const poll = async () => (await t.api('/api/sso/brenlow', { method: 'POST', body: { state: j.state } })).json();
  assert.deepEqual(await poll(), { ok: false, status: 'pending' });
  const done = await poll();
  assert.equal(done.ok, true);
  assert.equal(done.username, 'brenlow.user@tarvik.test');
  assert.equal((await t.api('/api/all-games?limit=1000&offset=0', { token: done.session_id })).status, 200, 'the session works');
  const st = await t.control('sso', {});
  assert.equal(st.pending[0].machineId, 'M-1');
  // the state belongs to its partner
  assert.equal((await (await t.api('/api/sso/pelvinor', { method: 'POST', body: { state: j.state } })).json()).ok, false);
});

test('partner sign-on outcomes set by the knob', async () => {
  const cases = [
    { initiate: 'skip', check: j => j.ok === true && j.skipped_browser === true && /^[0-9a-f]{32}$/.test(j.session_id) && j.username === 'pelvinor.user@tarvik.test' },
    { initiate: 'skip-empty', check: j => j.skipped_browser === true && j.session_id === '' && j.auth_url && j.state },
    { initiate: 'error', check: j => j.ok === false && typeof j.error === 'string' && j.message === undefined },
    { initiate: 'message', check: j => j.ok === false && typeof j.message === 'string' && j.error === undefined },
    { initiate: 'fail-empty', check: j => Object.keys(j).length === 0 },
    { initiate: 'bad-auth-url', check: j => j.auth_url === 'file:///etc/passwd' && j.state },
  ];
  for (const c of cases) {
    await t.control('sso', { initiate: c.initiate });
    const j = await (await t.api('/api/sso/pelvinor/initiate', { method: 'POST', body: {} })).json();
    assert.ok(c.check(j), `${c.initiate}: ${JSON.stringify(j)}`);
  }
  await t.control('sso', { initiate: 'browser', poll: 'manual' });
  const { state } = await (await t.api('/api/sso/brenlow/initiate', { method: 'POST', body: {} })).json();
  for (let i = 0; i < 3; i++) assert.equal((await (await t.api('/api/sso/brenlow', { method: 'POST', body: { state } })).json()).ok, false);
  const page = await fetch(`${t.demo.baseUrl}/sso/brenlow/authorize?state=${state}`, { method: 'POST', body: new URLSearchParams({ state, decision: 'allow' }) });
  assert.equal(page.status, 200);
  assert.equal((await (await t.api('/api/sso/brenlow', { method: 'POST', body: { state } })).json()).ok, true);
  assert.equal((await t.api('/api/sso/nosuch/initiate', { method: 'POST', body: {} })).status, 404);
});

test('account creation, then sign-in with the new account', async () => {
  const reg = body => t.api('/api/register', { method: 'POST', body });
  const r = await reg({ username: 'new@tarvik.test', password: 'longenough', email: 'new@tarvik.test' });
  assert.equal(r.status, 201);
  assert.deepEqual(await r.json(), { success: true, message: 'Account created. You can now sign in.' });
  assert.ok(await t.login('new@tarvik.test', 'longenough'));
  const cases = [
    [{ username: 'new@tarvik.test', password: 'longenough', email: 'new@tarvik.test' }, 409],
    [{ username: 'x@tarvik.test', password: 'short', email: 'x@tarvik.test' }, 400],
    [{ username: 'not-an-address', password: 'longenough', email: 'not-an-address' }, 400],
    [{ email: 'y@tarvik.test' }, 400],
  ];
  for (const [body, status] of cases) {
    const res = await reg(body);
    assert.equal(res.status, status, JSON.stringify(body));
    const j = await res.json();
    assert.equal(j.success, false);
    assert.equal(typeof j.message, 'string');
  }
});

test('CORS: the app origins are admitted, others are not', async () => {
  for (const origin of ['tarvik://app', 'http://tarvik.localhost']) {
    const pre = await fetch(`${t.demo.baseUrl}/api/sso/brenlow/initiate`, {
      method: 'OPTIONS', headers: { Origin: origin, 'Access-Control-Request-Method': 'POST', 'Access-Control-Request-Headers': 'content-type' },
    });
    assert.equal(pre.status, 204);
    assert.equal(pre.headers.get('access-control-allow-origin'), origin);
    assert.match(pre.headers.get('access-control-allow-methods'), /POST/);
    assert.match(pre.headers.get('access-control-allow-headers'), /content-type/i);
    const r = await t.api('/api/register', { method: 'POST', body: { username: 'a', password: 'b', email: 'c' }, headers: { Origin: origin } });
    assert.equal(r.headers.get('access-control-allow-origin'), origin);
  }
  const other = await fetch(`${t.demo.baseUrl}/api/register`, { method: 'OPTIONS', headers: { Origin: 'https://evil.example', 'Access-Control-Request-Method': 'POST' } });
  assert.equal(other.headers.get('access-control-allow-origin'), null);
  await t.control('cors', { mode: 'none' });
  const off = await fetch(`${t.demo.baseUrl}/api/register`, { method: 'OPTIONS', headers: { Origin: 'tarvik://app', 'Access-Control-Request-Method': 'POST' } });
  assert.equal(off.headers.get('access-control-allow-origin'), null);
});

test('requests are logged with their headers and raw body', async () => {
  await t.api('/api/login', { method: 'POST', body: '{"password":"p","username":"u"}', headers: { 'User-Agent': 'DemoTest/1.0' } });
  const { requests } = await t.control('requests?path=/api/login');
  const last = requests.at(-1);
  assert.equal(last.method, 'POST');
  assert.equal(last.body, '{"password":"p","username":"u"}');
  assert.equal(last.headers['user-agent'], 'DemoTest/1.0');
  assert.equal(last.headers.accept, 'application/json');
});
