// The Socket.IO odds feed: authentication on the handshake's token,
// subscribe_game / subscribe_panel / heartbeat in, data_update / panel_update out.

import { Server } from 'socket.io';
import { corsAllowed } from './http-util.mjs';
import { bearerOf } from './accounts.mjs';

const GARBAGE_EMITS = [
  ['data_update', null],
  ['data_update', 'garbage'],
  ['data_update', { data: 'not a list' }],
  ['data_update', { data: [null, 17, 'text', [], { g_id: 123, o_h: {} }, { o_h: '2.10' }, { g_id: { nested: true } }] }],
  ['data_update', {}],
  ['panel_update', { games: 'not a list' }],
  ['panel_update', { games: [null, 5, { id: 'no-such-game', score_home: 'x' }, { id: null }, { noid: true }] }],
  ['panel_update', null],
  ['unknown_event', { hello: 'world' }],
];

export class Feed {
  constructor(httpServer, ctx) {
    this.ctx = ctx;
    this.log = [];
    this.garbageIndex = 0;
    this.io = new Server(httpServer, {
      cors: {
        origin: (origin, cb) => cb(null, corsAllowed(origin, ctx.knobs.cors) ? origin : false),
        credentials: true,
      },
      allowRequest: (req, cb) => {
        if (ctx.knobs.feed.refuse === 'http') cb('refused by the demo knob', false);
        else cb(null, true);
      },
      pingInterval: 20000,
      pingTimeout: 20000,
    });
    this.io.use((socket, next) => this.authenticate(socket, next));
    this.io.on('connection', socket => this.onConnection(socket));
    this.timers = [];
    this.reconfigure();
  }

  record(entry) {
    this.log.push({ t: Date.now(), ...entry });
    if (this.log.length > 500) this.log.splice(0, this.log.length - 500);
  }

  authenticate(socket, next) {
    const f = this.ctx.knobs.feed;
    const hs = socket.handshake;
    if (f.refuse === true || f.refuse === 'auth') {
      this.record({ kind: 'refused', reason: 'knob' });
      const err = new Error('refused');
      err.data = { code: 503, message: 'The odds feed refuses connections (demo knob).' };
      return next(err);
    }
    const token = (hs.auth && typeof hs.auth.token === 'string' && hs.auth.token) || bearerOf({ headers: hs.headers });
    const r = this.ctx.accounts.check(token);
    if (!r.session) {
      this.record({ kind: 'refused', reason: r.error });
      const err = new Error(r.error === 'expired' ? 'session expired' : 'unauthorized');
      err.data = { code: 401 };
      return next(err);
    }
    socket.data.session = r.session.id;
    socket.data.clientType = hs.auth?.client_type ?? null;
    socket.data.games = new Set();
    socket.data.panel = false;
    socket.data.heartbeats = 0;
    next();
  }

  onConnection(socket) {
    this.record({ kind: 'connect', id: socket.id, clientType: socket.data.clientType, authorization: socket.handshake.headers.authorization ? 'present' : 'absent' });
    socket.on('subscribe_game', (payload, ack) => {
      const gid = payload && typeof payload === 'object' && payload.g_id != null ? String(payload.g_id) : null;
      this.record({ kind: 'event', id: socket.id, event: 'subscribe_game', payload });
      if (!gid) { if (typeof ack === 'function') ack({ ok: false, error: 'g_id required' }); return; }
      socket.data.games.add(gid);
      if (typeof ack === 'function') ack({ ok: true });
      if (!this.ctx.knobs.feed.paused) this.sendData(socket, [gid]);
    });
    socket.on('unsubscribe_game', payload => {
      if (payload && payload.g_id != null) socket.data.games.delete(String(payload.g_id));
    });
    socket.on('subscribe_panel', (...args) => {
      this.record({ kind: 'event', id: socket.id, event: 'subscribe_panel' });
      socket.data.panel = true;
      const ack = args.find(a => typeof a === 'function');
      if (ack) ack({ ok: true });
      if (!this.ctx.knobs.feed.paused) this.sendPanel(socket);
    });
    socket.on('heartbeat', (...args) => {
      socket.data.heartbeats += 1;
      socket.data.lastHeartbeat = Date.now();
      this.record({ kind: 'event', id: socket.id, event: 'heartbeat' });
      const ack = args.find(a => typeof a === 'function');
      if (ack) ack({ ok: true, t: Date.now() });
    });
    socket.on('disconnect', reason => this.record({ kind: 'disconnect', id: socket.id, reason }));
  }

  /** The odds records of the games a socket follows. */
  recordsFor(gids) {
    const out = [];
    const w = this.ctx.world;
    for (const gid of gids) {
      const m = w.find(gid);
      if (!m) continue;
      if (m.finished && (m.finishedWall == null || w.now - m.finishedWall > 5 * 60000)) continue;
      let rec = m.oddsRecord();
      const o = this.ctx.oddsOverride.get(m.def.gid ?? m.def.pagePath);
      if (o) rec = { ...rec, ...o };
      if (gid !== rec.g_id) rec = { ...rec, g_id: gid };
      out.push(rec);
    }
    return out;
  }

  sendData(socket, gids) {
    const data = this.recordsFor(gids);
    if (this.ctx.knobs.feed.extraRecords) {
      const w = this.ctx.world;
      for (const m of w.matches.values()) {
        if (m.live && m.def.gid && !socket.data.games.has(m.def.gid)) { data.push(m.oddsRecord()); break; }
      }
    }
    if (data.length) socket.emit('data_update', { data });
  }

  sendPanel(socket) {
    const w = this.ctx.world;
    const games = w.panelMatches().map(m => w.panelDelta(m));
    socket.emit('panel_update', { games });
  }

  sockets() { return [...this.io.of('/').sockets.values()]; }

  tickData() {
    const f = this.ctx.knobs.feed;
    if (f.paused) return;
    for (const s of this.sockets()) {
      if (f.garbage) { this.sendGarbage(s, f.garbage); continue; }
      if (s.data.games.size) this.sendData(s, [...s.data.games]);
    }
  }

  tickPanel() {
    const f = this.ctx.knobs.feed;
    if (f.paused || f.garbage) return;
    for (const s of this.sockets()) if (s.data.panel) this.sendPanel(s);
  }

  sendGarbage(socket, kind) {
    if (kind === 'frames') {
      // engine.io message packets whose content is no socket.io packet: the client's decoder fails
      const frames = ['garbage', '2["data_update",{"data":[', '9{}', '42[', '\u0000\u0001'];
      try { socket.conn.write(frames[this.garbageIndex++ % frames.length]); } catch { /* closed */ }
      return;
    }
    const [event, payload] = GARBAGE_EMITS[this.garbageIndex++ % GARBAGE_EMITS.length];
    socket.emit(event, payload);
  }

  reconfigure() {
    for (const t of this.timers) clearInterval(t);
    const f = this.ctx.knobs.feed;
    this.timers = [
      setInterval(() => this.tickData(), Math.max(50, f.intervalMs | 0)),
      setInterval(() => this.tickPanel(), Math.max(50, f.panelIntervalMs | 0)),
    ];
    for (const t of this.timers) t.unref?.();
  }

  /** Closes every connection's transport: the clients see "transport close" and reconnect. */
  drop() {
    const n = this.sockets().length;
    for (const s of this.sockets()) s.conn.close();
    return n;
  }

  /** Disconnects every client from the server side ("io server disconnect": no reconnection). */
  kick() {
    const n = this.sockets().length;
    for (const s of this.sockets()) s.disconnect(true);
    return n;
  }

  emitAll(event, payload) {
    const n = this.sockets().length;
    this.io.emit(event, payload);
    return n;
  }

  state() {
    return this.sockets().map(s => ({
      id: s.id,
      clientType: s.data.clientType,
      games: [...s.data.games],
      panel: s.data.panel,
      heartbeats: s.data.heartbeats,
    }));
  }

  close() {
    for (const t of this.timers) clearInterval(t);
    this.timers = [];
    return new Promise(resolve => this.io.close(() => resolve()));
  }
}
