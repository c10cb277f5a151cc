import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { startDemo, until } from '../test-harness.mjs';

let t;
let token;
before(async () => { t = await startDemo(); });
after(async () => { await t.demo.close(); });
beforeEach(async () => { await t.control('reset', {}); token = await t.login(); });

const GAMES = '/api/all-games?limit=1000&offset=0';
const bytes = async r => Buffer.from(await r.arrayBuffer());
const decodes = buf => { try { new TextDecoder('utf-8', { fatal: true }).decode(buf); return true; } catch { return false; } };
const parses = buf => { try { JSON.parse(buf.toString('utf8')); return true; } catch { return false; } };

test('malformed bodies, per route', async () => {
  const loginReq = () => t.api('/api/login', { method: 'POST', body: { password: 'demo1234', username: 'demo' } });
  const gamesReq = () => t.api(GAMES, { token });
  const cases = [
    { route: 'login', req: loginReq, body: 'empty', check: b => b.length === 0 },
    { route: 'login', req: loginReq, body: 'html', check: b => b.toString().startsWith('<!DOCTYPE html>') },
    { route: 'login', req: loginReq, body: 'not-json', check: b => !parses(b) && b.length > 0 },
    { route: 'login', req: loginReq, body: 'truncated-json', check: b => !parses(b) && b.toString().startsWith('{"message"') },
    { route: 'login', req: loginReq, body: 'trailing', check: b => !parses(b) && b.toString().startsWith('{"message"') },
    { route: 'login', req: loginReq, body: 'null', check: b => b.toString() === 'null' },
    { route: 'login', req: loginReq, body: 'wrong-types', check: b => JSON.parse(b).session_id === 12345 && JSON.parse(b).is_refresh === null },
    { route: 'login', req: loginReq, body: 'duplicate-keys', check: b => (b.toString().match(/"message"/g) ?? []).length === 2 },
    { route: 'login', req: loginReq, body: 'invalid-utf8', check: b => !decodes(b) },
    { route: 'login', req: loginReq, body: 'array-form', check: b => { const a = JSON.parse(b); return Array.isArray(a) && a.length === 4 && /^[0-9a-f]{32}$/.test(a[1]); } },
    { route: 'games', req: gamesReq, body: 'wrong-shape', check: b => Array.isArray(JSON.parse(b).games) },
    { route: 'games', req: gamesReq, body: 'wrong-types', check: b => JSON.parse(b)[0].score_home === '1' },
    { route: 'games', req: gamesReq, body: 'duplicate-keys', check: b => /^\[\{"id":\d+,"id":/.test(b.toString()) },
    { route: 'games', req: gamesReq, body: 'invalid-utf8', check: b => !decodes(b) },
    { route: 'games', req: gamesReq, body: 'markup', check: b => { const rows = JSON.parse(b); return rows.some(r => r.ht.includes('<img')) && rows.some(r => r.league.includes('<script>')); } },
    { route: 'games', req: gamesReq, body: 'array-form', check: b => JSON.parse(b).every(r => Array.isArray(r) && r.length === 28) },
    { route: 'proxy-info', req: () => t.api('/api/user/proxy-info', { token }), body: 'wrong-types', check: b => JSON.parse(b).proxy.port === '3128' },
  ];
  for (const c of cases) {
    await t.control('route', { route: c.route, body: c.body, times: 1 });
    const r = await c.req();
    const b = await bytes(r);
    assert.equal(r.status, 200, `${c.route} ${c.body}: the status stays`);
    assert.ok(c.check(b), `${c.route} ${c.body}: ${b.toString().slice(0, 120)}`);
  }
});

test('forced status codes and their bodies', async () => {
  await t.control('route', { route: 'login', status: 503 });
  let r = await t.api('/api/login', { method: 'POST', body: { password: 'demo1234', username: 'demo' } });
  assert.equal(r.status, 503);
  assert.deepEqual(await r.json(), { error: 'Service Unavailable', message: 'The service is temporarily unavailable.' });

  await t.control('route', { route: 'games', status: 500, json: { error: '' } });
  r = await t.api(GAMES, { token });
  assert.equal(r.status, 500);
  assert.deepEqual(await r.json(), { error: '' });

  await t.control('route', { route: 'games', status: 502, body: 'html' });
  r = await t.api(GAMES, { token });
  assert.equal(r.status, 502);
  assert.match(await r.text(), /Bad Gateway/);

  // a 500 whose body still assigns a proxy
  await t.control('proxy', { enabled: true });
  await t.control('route', { route: 'proxy-info', status: 500, keepBody: true });
  r = await t.api('/api/user/proxy-info', { token });
  assert.equal(r.status, 500);
  assert.equal((await r.json()).has_proxy, true);

  await t.control('route', { route: 'fixture', status: 503, times: 1 });
  const gid = t.demo.ctx.world.find(1001).def.gid;
  r = await fetch(`${t.demo.baseUrl}${gid}`);
  assert.equal(r.status, 503);
  assert.doesNotMatch(await r.text(), /teamNameWrapper|box_commentaries/);
  assert.equal((await fetch(`${t.demo.baseUrl}${gid}`)).status, 200);

  await t.control('route', { route: 'login', status: 401, body: 'markup' });
  r = await t.api('/api/login', { method: 'POST', body: { password: 'demo1234', username: 'demo' } });
  const j = await r.json();
  assert.match(j.message, /<script>/);
  assert.match(j.error, /<img/);
});

test('a knob with times applies to that many requests only', async () => {
  await t.control('route', { route: 'games', status: 503, times: 2 });
  const statuses = [];
  for (let i = 0; i < 3; i++) statuses.push((await t.api(GAMES, { token })).status);
  assert.deepEqual(statuses, [503, 503, 200]);
});

test('delay answers late but answers; raw bytes are sent as given', async () => {
  await t.control('route', { route: 'register', delay: 150, rawBase64: Buffer.from('{"success":true}').toString('base64'), status: 201 });
  const r = await t.api('/api/register', { method: 'POST', body: {} });
  assert.equal(r.status, 201);
  assert.equal(await r.text(), '{"success":true}');
});

test('hang never answers; a reset lets the request fail', async () => {
  await t.control('route', { route: 'games', hang: true });
  const pending = t.api(GAMES, { token }).then(() => 'answered', err => `failed: ${err.cause?.code ?? err.message}`);
  await until(async () => (await t.control('state')).hung === 1, 5000, 'the hung request');
  await t.control('reset', {});
  assert.match(await pending, /^failed/);
});

test('close drops the connection without an answer', async () => {
  await t.control('route', { route: 'login', close: true, times: 1 });
  await assert.rejects(t.api('/api/login', { method: 'POST', body: { password: 'demo1234', username: 'demo' } }));
});

test('the games list can be replaced for a test', async () => {
  const rows = [{ id: 1, o_h: true }, [2, 'A', 'B']];
  await t.control('games', { rows });
  assert.deepEqual(await (await t.api(GAMES, { token })).json(), rows);
  await t.control('games', { rows: null });
  assert.ok((await (await t.api(GAMES, { token })).json()).length > 10);
});

test('the control API refuses bad knobs', async () => {
  const bad = async (path, body) => {
    const r = await fetch(`${t.demo.baseUrl}/__control/${path}`, { method: 'POST', body: JSON.stringify(body) });
    assert.equal(r.status >= 400, true, `${path} ${JSON.stringify(body)}`);
    assert.equal((await r.json()).ok, false);
  };
  await bad('route', { route: 'nope', status: 500 });
  await bad('route', { route: 'login', body: 'weird' });
  await bad('route', { route: 'login', status: 42 });
  await bad('sso', { initiate: 'teleport' });
  await bad('feed', { garbage: 'sometimes' });
  await bad('match', { game: 99999, action: 'score' });
  await bad('page', { game: 1001, icons: 'holographic' });
});
