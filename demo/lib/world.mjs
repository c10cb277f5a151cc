// The demo's football world: a catalogue of games in several leagues and countries, each a
// Match that runs on the wall clock (times `speed`), and the readings the service gives of them.

import { Match, HALF, FULL } from './match.mjs';
import { hashString, makeRng } from './rng.mjs';
import { londonDateTime, roundToQuarter } from './london.mjs';
import { priceText } from './odds.mjs';

const SURNAMES = [
  'Silva', 'Costa', 'Müller', 'García', 'Rossi', 'Smith', 'Johnson', 'Martínez', 'Fernandes', 'Kane',
  'Pereira', 'Schmidt', 'López', 'Bianchi', 'Walker', 'Santos', 'Hernández', 'Dubois', 'Novak', 'Kim',
  'Tanaka', 'Yılmaz', 'de Jong', 'Álvarez', 'Okafor', 'Mensah', 'Andersen', 'Kovač', 'Ribeiro', 'Moreau',
];
const INITIALS = 'ABCDEFGHJKLMNOPRSTVW';

function playersOf(team) {
  const r = makeRng(hashString(team));
  const out = [];
  for (let i = 0; i < 8; i++) out.push(`${INITIALS[r.int(0, INITIALS.length - 1)]}. ${SURNAMES[r.int(0, SURNAMES.length - 1)]}`);
  return out;
}

function slug(s) {
  return s.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '');
}

/**
 * The catalogue. `state`:
 *   live:     { phase: '1H'|'2H', clock: match seconds, goals: [[side, seconds], ...] }
 *   ht:       { htElapsed: wall seconds into the break, goals }
 *   upcoming: { inMin: minutes until kick-off (rounded up to a quarter) }
 *   finished: { agoMin: minutes since the final whistle, goals }
 *   orphan:   { agoMin: minutes since a kick-off the service never saw }
 * Quirks (all still valid for the core's reading rules):
 *   listOdds: 'number' | 'text' | 'spaced' (" 2.10 ") | 'comma' ("2,10": reads as null) | 'none'
 *   piId: number | numeric text | null (absent)
 *   gid: 'relative' (default) | 'absolute' | 'none'
 *   omit: keys left out of the row; extra: unknown keys added to the row
 *   page: fixture page options for this game
 */
export const CATALOGUE = [
  { id: 1001, home: 'Arsenal', away: 'Chelsea', league: 'English Premier League', flag: 'england', prio: 1, rh: 1.25, ra: 1.1, pi: 50112233, state: { kind: 'live', phase: '2H', clock: 67 * 60 + 12, goals: [['home', 19 * 60 + 40]] }, listOdds: 'number', oddsStyle: 'text' },
  { id: 1002, home: 'Liverpool', away: 'Manchester City', league: 'English Premier League', flag: 'england', prio: 1, rh: 1.3, ra: 1.35, pi: '50112234', state: { kind: 'upcoming', inMin: 20 }, listOdds: 'text', oddsStyle: 'number' },
  { id: 1003, home: 'Newcastle United', away: 'Tottenham Hotspur', league: 'English Premier League', flag: 'england', prio: 1, rh: 1.1, ra: 1.05, pi: 50112235, state: { kind: 'ht', htElapsed: 240, goals: [['home', 12 * 60 + 3], ['away', 38 * 60 + 51]] }, listOdds: 'number', oddsStyle: 'mixed' },
  { id: 1004, home: 'Brighton & Hove Albion', away: 'Aston Villa', league: 'English Premier League', flag: 'england', prio: 1, rh: 1.05, ra: 1.08, pi: 50112236, state: { kind: 'finished', agoMin: 25, goals: [['away', 9 * 60], ['home', 33 * 60], ['home', 58 * 60], ['away', 84 * 60]] }, listOdds: 'none' },
  { id: 1005, home: 'Leeds United', away: 'Sunderland', league: 'William Hill Championship', flag: 'england', prio: 2, rh: 1.12, ra: 0.95, pi: 50120001, state: { kind: 'live', phase: '1H', clock: 23 * 60 + 45, goals: [] }, listOdds: 'text', oddsStyle: 'text' },
  { id: 1006, home: 'Norwich City', away: 'Coventry City', league: 'William Hill Championship', flag: 'england', prio: 2, rh: 1.0, ra: 1.0, pi: 50120002, state: { kind: 'upcoming', inMin: 26 * 60 }, listOdds: 'number' },
  { id: 1007, home: 'Real Betis', away: 'Sevilla', league: 'LaLiga', flag: 'spain', prio: 1, rh: 1.1, ra: 1.05, pi: 50230001, state: { kind: 'live', phase: '1H', clock: 43 * 60 + 40, goals: [['away', 27 * 60 + 14]] }, listOdds: 'number', oddsStyle: 'text', mgText: true },
  { id: 1008, home: 'Valencia', away: 'Villarreal', league: 'LaLiga', flag: 'spain', prio: 1, rh: 1.0, ra: 1.1, pi: 50230002, state: { kind: 'upcoming', inMin: 120 }, listOdds: 'text' },
  { id: 1009, home: 'Atalanta', away: 'Lazio', league: 'Serie A', flag: 'italy', prio: 1, rh: 1.2, ra: 1.05, pi: 50340001, state: { kind: 'live', phase: '2H', clock: 88 * 60 + 20, goals: [['home', 14 * 60], ['away', 51 * 60 + 30], ['home', 76 * 60 + 2]] }, listOdds: 'number', oddsStyle: 'number' },
  { id: 1010, home: 'Torino', away: 'Fiorentina', league: 'Serie A', flag: 'italy', prio: 1, rh: 1.0, ra: 1.05, pi: 50340002, state: { kind: 'orphan', agoMin: 50 }, listOdds: 'number' },
  { id: 1011, home: 'Borussia Dortmund', away: 'RB Leipzig', league: 'Bundesliga', flag: 'germany', prio: 1, rh: 1.2, ra: 1.15, pi: 50450001, state: { kind: 'live', phase: '2H', clock: 52 * 60 + 5, goals: [['away', 22 * 60], ['home', 49 * 60 + 40]] }, listOdds: 'text', oddsStyle: 'mixed', suspStyle: 'num', varStyle: 'text' },
  { id: 1012, home: 'Hamburger SV', away: 'Hertha BSC', league: '2. Bundesliga', flag: 'germany', prio: 3, rh: 1.05, ra: 0.98, pi: 50450002, state: { kind: 'upcoming', inMin: 90 }, listOdds: 'number' },
  { id: 1013, home: 'Olympique Lyonnais', away: 'OGC Nice', league: 'Ligue 1', flag: 'france', prio: 1, rh: 1.05, ra: 1.0, pi: 50560001, state: { kind: 'live', phase: '1H', clock: 5 * 60 + 30, goals: [] }, listOdds: 'number', oddsStyle: 'text' },
  { id: 1014, home: 'Sporting CP', away: 'SC Braga', league: 'Primeira Liga', flag: 'portugal', prio: 1, rh: 1.35, ra: 1.0, pi: 50670001, state: { kind: 'live', phase: '2H', clock: 75 * 60, goals: [['home', 8 * 60], ['home', 40 * 60 + 11], ['home', 63 * 60 + 45]] }, listOdds: 'number', oddsStyle: 'text' },
  { id: 1015, home: 'FC Porto', away: 'Vitória SC', league: 'Primeira Liga', flag: 'portugal', prio: 1, rh: 1.3, ra: 0.95, pi: 50670002, state: { kind: 'upcoming', inMin: 240 }, listOdds: 'text' },
  { id: 1016, home: 'Palmeiras', away: 'Flamengo', league: 'Brasileirão Série A', flag: 'brazil', prio: 2, rh: 1.15, ra: 1.15, pi: 50780001, state: { kind: 'live', phase: '1H', clock: 31 * 60, goals: [['home', 17 * 60 + 22]] }, listOdds: 'number', oddsStyle: 'text', suspStyle: 'text' },
  { id: 1017, home: 'Corinthians', away: 'São Paulo', league: 'Brasileirão Série A', flag: 'brazil', prio: 2, rh: 1.05, ra: 1.05, pi: 50780002, state: { kind: 'upcoming', inMin: 22 * 60 }, listOdds: 'number' },
  { id: 1018, home: 'LA Galaxy', away: 'Seattle Sounders', league: 'MLS', flag: 'usa', prio: 3, rh: 1.0, ra: 1.05, pi: 50890001, state: { kind: 'finished', agoMin: 15, goals: [['away', 20 * 60], ['home', 44 * 60], ['away', 61 * 60], ['away', 89 * 60]] }, listOdds: 'none' },
  { id: 1019, home: 'Galatasaray', away: 'Fenerbahçe', league: 'Turkish Kupasi', flag: 'turkey', prio: 2, rh: 1.15, ra: 1.15, pi: 50910001, state: { kind: 'live', phase: '2H', clock: 61 * 60 + 30, goals: [['home', 10 * 60], ['away', 25 * 60], ['away', 47 * 60], ['home', 59 * 60]] }, listOdds: 'text', oddsStyle: 'mixed' },
  { id: 1020, home: 'Ajax', away: 'PSV Eindhoven', league: 'Eredivisie', flag: 'netherlands', prio: 2, rh: 1.1, ra: 1.2, pi: 51010001, state: { kind: 'ht', htElapsed: 600, goals: [['away', 15 * 60], ['away', 41 * 60]] }, listOdds: 'number', oddsStyle: 'text' },
  { id: 1021, home: 'Boca Juniors', away: 'River Plate', league: 'Liga Profesional', flag: 'argentina', prio: 2, rh: 1.1, ra: 1.15, pi: 51120001, state: { kind: 'upcoming', inMin: 360 }, listOdds: 'number' },
  { id: 1022, home: 'Ulsan HD', away: 'Jeonbuk Hyundai Motors', league: 'K League 1', flag: 'south_korea', prio: 3, rh: 1.05, ra: 1.05, pi: null, state: { kind: 'finished', agoMin: 70, goals: [] }, listOdds: 'none' },
  { id: 1023, home: 'Celtic', away: 'Rangers', league: 'William Hill Scottish Premiership', flag: 'scotland', prio: 2, rh: 1.15, ra: 1.1, pi: 51230001, state: { kind: 'live', phase: '1H', clock: 12 * 60 + 10, goals: [] }, listOdds: 'number', oddsStyle: 'text', gid: 'absolute' },
  { id: 1024, home: 'Kashima Antlers', away: 'Urawa Red Diamonds', league: 'J1 League', flag: 'japan', prio: 3, rh: 1.05, ra: 1.0, pi: '51340001', state: { kind: 'upcoming', inMin: 3 * 24 * 60 }, listOdds: 'number', gid: 'absolute' },
  { id: 1025, home: 'Chelsea Women', away: 'Arsenal Women', league: "Women's Super League", flag: 'england', prio: 3, rh: 1.1, ra: 1.1, pi: null, state: { kind: 'upcoming', inMin: 25 * 60 }, listOdds: 'number', gid: 'none', omit: ['live_clock_age', 'live_last_goal_at', 'pi_id'] },
  { id: 1026, home: 'Quirk Athletic', away: 'Variant Rovers', league: 'Club Friendlies', flag: 'world', prio: 5, rh: 1.0, ra: 1.0, pi: '+51450001', state: { kind: 'live', phase: '1H', clock: 30 * 60, goals: [['home', 22 * 60]] }, listOdds: 'spaced', oddsStyle: 'mixed', mgText: true, suspStyle: 'text', varStyle: 'text', extra: { sport_id: 1, tv: { channel: 'Demo TV', hd: true }, markets: [1, 2, 3] }, page: { icons: 'mixed', times: 'mixed', text: 'mixed', stats: 'sparse', clock: 'plain', xframe: 'scoreboard' } },
  { id: 1027, home: 'Athletic Club', away: 'Atlético Madrid', league: 'LaLiga', flag: 'spain', prio: 1, rh: 1.05, ra: 1.15, pi: 50230003, state: { kind: 'live', phase: '2H', clock: 46 * 60 + 10, goals: [['away', 30 * 60]] }, listOdds: 'comma', oddsStyle: 'text' },
];

const RECYCLE_AFTER_MS = 2 * 3600 * 1000;

/** The 28 keys of a games-list row, in the order the service writes them. */
export const GAME_KEYS = ['id', 'ht', 'at', 'flag', 'gd', 'gt', 'league', 'prio', 'g_id', 'live', 'has_finished',
  'score_home', 'score_away', 'ht_score_home', 'ht_score_away', 'live_clock', 'live_clock_seconds', 'live_clock_ticking',
  'live_clock_period', 'live_clock_age', 'live_last_goal_at', 'o_h', 'o_d', 'o_a', 'open_h', 'open_d', 'open_a', 'pi_id'];

export class World {
  constructor({ now = Date.now(), seed = 1, speed = 1, baseUrl = '', htSeconds = 900 } = {}) {
    this.startedAt = now;
    this.now = now;
    this.speed = speed;
    this.baseUrl = baseUrl;
    this.seed = seed;
    this.matches = new Map();
    this.byGid = new Map();
    this.defs = new Map();
    this.htSeconds = htSeconds;
    for (const c of CATALOGUE) this.addGame(c, { now, htSeconds });
    this.nextId = 2001;
    this.timer = null;
  }

  gidOf(c) {
    if (c.gid === 'none') return null;
    const path = `/betting/en-gb/football/OB_EV${31000000 + c.id * 7}/${slug(c.home)}-v-${slug(c.away)}`;
    return c.gid === 'absolute' ? `${this.baseUrl}${path}` : path;
  }

  addGame(c, { now, htSeconds }) {
    const gid = this.gidOf(c);
    const def = {
      id: c.id, gid, home: c.home, away: c.away, ratingH: c.rh, ratingA: c.ra,
      seed: (hashString(`${c.home}|${c.away}`) ^ this.seed) >>> 0,
      players: { home: playersOf(c.home), away: playersOf(c.away) },
      oddsStyle: c.oddsStyle ?? 'text', mgText: !!c.mgText, suspStyle: c.suspStyle, varStyle: c.varStyle,
      autoKickoff: c.state.kind !== 'orphan',
    };
    // the page address: the key under which the fixture serves this game, even without g_id
    def.pagePath = `/betting/en-gb/football/OB_EV${31000000 + c.id * 7}/${slug(c.home)}-v-${slug(c.away)}`;
    const m = new Match(def, { now, htSeconds });
    m.openPrices = m.prices();
    m.frozenPrices = null;
    const s = c.state;
    const goals = (s.goals ?? []).map(([side, at]) => ({ side, at }));
    switch (s.kind) {
      case 'live':
        m.fastForward({ phase: s.phase, clock: s.clock }, goals);
        m.kickoffWall = now - (s.phase === '2H' ? s.clock + htSeconds : s.clock) * 1000;
        break;
      case 'ht':
        m.fastForward({ phase: 'HT', htElapsed: s.htElapsed }, goals);
        m.kickoffWall = now - (HALF + 120 + s.htElapsed) * 1000;
        break;
      case 'finished':
        m.fastForward({ phase: 'FT' }, goals);
        m.finishedWall = now - s.agoMin * 60000;
        m.kickoffWall = m.finishedWall - (FULL + htSeconds + 300) * 1000;
        break;
      case 'orphan':
        m.kickoffWall = roundToQuarter(now - s.agoMin * 60000);
        break;
      default: // upcoming
        m.kickoffWall = roundToQuarter(now + s.inMin * 60000) + 15 * 60000;
    }
    m.nowWall = now;
    if (goals.length && m.kickoffWall != null) {
      const last = Math.max(...goals.map(g => g.at));
      m.lastGoalWall = m.kickoffWall + (last + (last >= HALF ? htSeconds + 120 : 0)) * 1000;
    }
    m.reading = { seconds: m.clock, wall: now - ((c.id * 3) % 9) * 1000 };
    this.matches.set(c.id, m);
    this.defs.set(c.id, c);
    if (gid) this.byGid.set(gid, m);
    this.byGid.set(def.pagePath, m);
    return m;
  }

  /** A match by id (number or numeric text), g_id, page path or full page URL. */
  find(key) {
    if (key == null) return null;
    if (typeof key === 'number' || /^\d+$/.test(String(key))) return this.matches.get(Number(key)) ?? null;
    const k = String(key);
    if (this.byGid.has(k)) return this.byGid.get(k);
    try {
      const u = new URL(k, 'http://x');
      return this.byGid.get(u.pathname) ?? null;
    } catch { return null; }
  }

  tick(now = Date.now()) {
    this.now = now;
    for (const m of [...this.matches.values()]) {
      m.advanceWall(now, this.speed);
      if (m.finished && m.finishedWall != null && now - m.finishedWall > RECYCLE_AFTER_MS) this.recycle(m);
    }
  }

  /** A game finished long ago makes way for the return fixture, kicking off soon: the demo never runs dry. */
  recycle(m) {
    const c = this.defs.get(m.id);
    this.matches.delete(m.id);
    this.defs.delete(m.id);
    for (const [k, v] of this.byGid) if (v === m) this.byGid.delete(k);
    const id = this.nextId++;
    const next = {
      ...c, id, home: c.away, away: c.home, rh: c.ra, ra: c.rh,
      pi: c.pi == null ? null : typeof c.pi === 'number' ? c.pi + 7 : String(Number(c.pi) + 7),
      state: { kind: 'upcoming', inMin: 5 + (id % 3) * 10 },
    };
    this.addGame(next, { now: this.now, htSeconds: this.htSeconds });
  }

  start(intervalMs = 250) {
    if (this.timer) return;
    this.timer = setInterval(() => this.tick(Date.now()), intervalMs);
    this.timer.unref?.();
  }

  stop() { if (this.timer) clearInterval(this.timer); this.timer = null; }

  /** One row of GET /api/all-games (the 28 keys of the Game record, in order). */
  gameRow(m) {
    const c = this.defs.get(m.id);
    const { gd, gt } = londonDateTime(m.kickoffWall);
    const live = m.live;
    const played = m.phase !== 'pre';
    const pr = m.phase === 'FT' ? null : m.prices();
    const odds = v => {
      if (v == null) return null;
      switch (c.listOdds) {
        case 'text': return priceText(v);
        case 'spaced': return ` ${priceText(v)} `;
        case 'comma': return priceText(v).replace('.', ',');
        case 'none': return null;
        default: return v;
      }
    };
    const open = m.openPrices;
    const ageMs = Math.max(0, this.now - m.reading.wall);
    const row = {
      id: m.id,
      ht: m.def.home,
      at: m.def.away,
      flag: c.flag,
      gd,
      gt,
      league: c.league,
      prio: c.prio,
      g_id: m.def.gid,
      live,
      has_finished: m.finished,
      score_home: played ? m.score.home : null,
      score_away: played ? m.score.away : null,
      ht_score_home: m.htScore ? m.htScore.home : null,
      ht_score_away: m.htScore ? m.htScore.away : null,
      live_clock: played ? m.liveClockText() : null,
      live_clock_seconds: played ? (m.phase === 'HT' ? HALF : m.reading.seconds) : null,
      live_clock_ticking: played ? (m.phase === '1H' || m.phase === '2H') && !m.paused : null,
      live_clock_period: played ? m.periodCode() : null,
      live_clock_age: live ? Math.round(ageMs) / 1000 : null,
      live_last_goal_at: m.lastGoalWall ? new Date(m.lastGoalWall).toISOString() : null,
      o_h: pr ? odds(pr.o_h) : null,
      o_d: pr ? odds(pr.o_d) : null,
      o_a: pr ? odds(pr.o_a) : null,
      open_h: odds(open.o_h),
      open_d: odds(open.o_d),
      open_a: odds(open.o_a),
      pi_id: c.pi ?? null,
    };
    for (const k of c.omit ?? []) delete row[k];
    if (c.extra) Object.assign(row, c.extra);
    return row;
  }

  /** The games list in the service's order (not sorted: the panel sorts). */
  gamesList() {
    const rows = [];
    for (const m of this.matches.values()) rows.push(this.gameRow(m));
    // the service's own order: by priority, then by id (the panel orders by kick-off itself)
    rows.sort((a, b) => (a.prio - b.prio) || (a.id - b.id));
    return rows;
  }

  /** A panel delta row (the live fields the games panel merges) for a game in play or just finished. */
  panelDelta(m) {
    const pr = m.phase === 'FT' ? null : m.prices();
    const rec = m.phase === 'FT' ? null : m.oddsRecord();
    return {
      id: m.id,
      score_home: m.score.home,
      score_away: m.score.away,
      ht_score_home: m.htScore ? m.htScore.home : null,
      ht_score_away: m.htScore ? m.htScore.away : null,
      live_clock: m.phase === '1H' || m.phase === '2H' ? Match.mmss(m.clock) : m.liveClockText(),
      live_clock_seconds: m.phase === 'HT' ? HALF : m.clock,
      live_clock_ticking: (m.phase === '1H' || m.phase === '2H') && !m.paused,
      live_clock_period: m.periodCode(),
      live_clock_age: 0,
      live: m.live,
      has_finished: m.finished,
      o_h: pr ? pr.o_h : null,
      o_d: pr ? pr.o_d : null,
      o_a: pr ? pr.o_a : null,
      o_h_w: rec ? rec.o_h_w : null,
      o_d_w: rec ? rec.o_d_w : null,
      o_a_w: rec ? rec.o_a_w : null,
      ht_h: rec ? rec.ht_h : null,
      ht_d: rec ? rec.ht_d : null,
      ht_a: rec ? rec.ht_a : null,
    };
  }

  /** Games whose live state the panel feed reports: in play, or finished in the last 10 minutes. */
  panelMatches() {
    const out = [];
    for (const m of this.matches.values()) {
      if (m.live || (m.finished && m.finishedWall != null && this.now - m.finishedWall < 10 * 60000)) out.push(m);
    }
    return out;
  }

  /** The first game in play: the default fixture page. */
  firstLive() {
    for (const m of this.matches.values()) if (m.phase === '1H' || m.phase === '2H') return m;
    return this.matches.values().next().value;
  }
}
