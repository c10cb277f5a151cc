import { test, before, after, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { io } from 'socket.io-client';
import { startDemo, once, until } from '../test-harness.mjs';

let t;
let token;
const sockets = [];
before(async () => { t = await startDemo(); });
after(async () => { await t.demo.close(); });
beforeEach(async () => {
  await t.control('reset', {});
  await t.control('feed', { intervalMs: 100, panelIntervalMs: 100 });
  token = await t.login();
});
afterEach(() => { while (sockets.length) sockets.pop().close(); });

/** A client configured as the games panel configures its odds connection. */
function connect(auth = { token, client_type: 'overlay' }, opts = {}) {
  const s = io(t.demo.baseUrl, {
    transports: ['websocket'],
    auth,
    extraHeaders: auth.token ? { Authorization: `Bearer ${auth.token}` } : {},
    reconnection: false,
    ...opts,
  });
  sockets.push(s);
  return s;
}

async function gidOf(id) {
  const rows = await (await t.api('/api/all-games?limit=1000&offset=0', { token })).json();
  return rows.find(g => g.id === id).g_id;
}

const RECORD_KEYS = ['g_id', 'o_h', 'o_d', 'o_a', 'o_h_w', 'o_d_w', 'o_a_w', 'ht_h', 'ht_d', 'ht_a', 'mg_val', 'hg_val', 'rt', 'susp_on', 'var', 'var_active', 'ng_num', 'ng_h', 'ng_a'];
const PRICE = v => (typeof v === 'number' && v > 1) || (typeof v === 'string' && (v === '' || v === 'Suspended' || /^\d+(\.\d+)?$/.test(v)));

test('the handshake token is checked', async () => {
  const cases = [
    ['no token', { client_type: 'overlay' }, 'unauthorized'],
    ['unknown token', { token: 'f'.repeat(32), client_type: 'overlay' }, 'unauthorized'],
  ];
  for (const [name, auth, message] of cases) {
    const err = await once(connect(auth), 'connect_error');
    assert.equal(err.message, message, name);
  }
  await t.control('session', { action: 'expire-all' });
  assert.equal((await once(connect(), 'connect_error')).message, 'session expired');
});

test('subscribe_game brings data_update records of that game', async () => {
  const gid = await gidOf(1001);
  const s = connect();
  await once(s, 'connect');
  const got = once(s, 'data_update');
  s.emit('subscribe_game', { g_id: gid });
  const { data } = await got;
  assert.ok(Array.isArray(data) && data.length === 1);
  const rec = data[0];
  assert.equal(rec.g_id, gid);
  for (const k of RECORD_KEYS) assert.ok(k in rec, `record has ${k}`);
  for (const k of ['o_h', 'o_d', 'o_a', 'o_h_w', 'o_d_w', 'o_a_w', 'ng_h', 'ng_a']) assert.ok(PRICE(rec[k]), `${k}: ${rec[k]}`);
  const lines = typeof rec.mg_val === 'string' ? JSON.parse(rec.mg_val) : rec.mg_val;
  const first = Object.entries(lines)[0];
  assert.match(first[0], /^\d+\.5$/);
  assert.ok(PRICE(first[1].over) && PRICE(first[1].under));
  assert.equal(typeof rec.rt, 'string');
  // a game that is not followed is not sent
  const next = await once(s, 'data_update');
  assert.deepEqual(next.data.map(r => r.g_id), [gid]);
});

test('subscribe_panel brings panel_update deltas of the games in play', async () => {
  const s = connect();
  await once(s, 'connect');
  const got = once(s, 'panel_update');
  s.emit('subscribe_panel');
  const { games } = await got;
  assert.ok(games.length >= 5);
  const row = games.find(g => g.id === 1001);
  for (const k of ['score_home', 'score_away', 'live_clock', 'live_clock_seconds', 'live_clock_ticking', 'live_clock_period', 'live', 'has_finished', 'o_h', 'o_d', 'o_a', 'o_h_w', 'ht_h']) {
    assert.ok(k in row, `delta has ${k}`);
  }
  assert.equal(row.live, true);
  assert.equal(row.live_clock, `${String(Math.floor(row.live_clock_seconds / 60)).padStart(2, '0')}:${String(row.live_clock_seconds % 60).padStart(2, '0')}`);
});

test('heartbeat is acknowledged and counted', async () => {
  const s = connect();
  await once(s, 'connect');
  const ack = await s.timeout(2000).emitWithAck('heartbeat');
  assert.equal(ack.ok, true);
  const { connections } = await t.control('feed');
  assert.equal(connections[0].heartbeats, 1);
  assert.equal(connections[0].clientType, 'overlay');
});

test('suspensions, VAR and stoppage time reach the record', async () => {
  const gid = await gidOf(1001);
  const s = connect();
  await once(s, 'connect');
  s.emit('subscribe_game', { g_id: gid });
  await once(s, 'data_update');
  await t.control('match', { game: 1001, action: 'suspend', seconds: 60 });
  await t.control('match', { game: 1001, action: 'var', seconds: 60 });
  await t.control('match', { game: 1001, action: 'stoppage', minutes: 4 });
  const rec = await until(async () => {
    const { data } = await once(s, 'data_update');
    return data[0].susp_on === true && data[0].var === true ? data[0] : null;
  }, 5000, 'a suspended record');
  assert.equal(rec.o_h_w, 'Suspended');
  assert.equal(rec.rt, '4');
  await t.control('odds', { game: 1001, set: { o_h: '2,10', susp_on: '' } });
  const over = await until(async () => { const { data } = await once(s, 'data_update'); return data[0].o_h === '2,10' ? data[0] : null; }, 5000, 'the override');
  assert.equal(over.susp_on, '');
});

test('a goal moves the odds', async () => {
  const gid = await gidOf(1005);
  const before = (await t.control(`match?game=1005`)).odds;
  await t.control('match', { game: 1005, action: 'event', kind: 'goal', side: 'away' });
  await t.control('match', { game: 1005, action: 'suspend', seconds: 0 });
  const afterRec = (await t.control(`match?game=1005`)).odds;
  assert.equal(before.g_id, gid);
  assert.ok(Number(afterRec.o_a) < Number(before.o_a), `away price falls after an away goal: ${before.o_a} -> ${afterRec.o_a}`);
  assert.ok(Number(afterRec.o_h) > Number(before.o_h), `home price rises: ${before.o_h} -> ${afterRec.o_h}`);
});

test('knobs: refuse, drop, kick, garbage', async () => {
  await t.control('feed', { refuse: true });
  assert.equal((await once(connect(), 'connect_error')).message, 'refused');
  await t.control('feed', { refuse: false });

  const s = connect(undefined, { reconnection: true, reconnectionDelay: 50, reconnectionDelayMax: 50 });
  await once(s, 'connect');
  const gone = once(s, 'disconnect');
  const { dropped } = await t.control('feed', { action: 'drop' });
  assert.equal(dropped, 1);
  assert.equal(await gone, 'transport close');
  await once(s, 'connect');

  const kicked = once(s, 'disconnect');
  await t.control('feed', { action: 'kick' });
  assert.equal(await kicked, 'io server disconnect');

  const g = connect();
  await once(g, 'connect');
  g.emit('subscribe_game', { g_id: await gidOf(1001) });
  await t.control('feed', { garbage: 'payloads' });
  const seen = [];
  await until(async () => { seen.push(await once(g, 'data_update')); return seen.some(p => p && !Array.isArray(p.data)); }, 5000, 'a malformed data_update');
  await t.control('feed', { garbage: 'frames' });
  const reason = await once(g, 'disconnect');
  assert.equal(reason, 'parse error');
});
