// One football match replayed second by second: clock, halves, stoppage time, commentary rows,
// statistics, goals, suspensions, VAR reviews and the odds that follow from them.
// The games list, the odds feed and the scoreboard fixture page all read the same Match, so
// what the program shows in its panel, its odds bar and its game window agrees.

import { makeRng } from './rng.mjs';
import { resultProbabilities, probOver, bookPrice, priceText } from './odds.mjs';

export const HALF = 45 * 60; // 2700 s
export const FULL = 90 * 60; // 5400 s

const EVENT_RATE = 1 / 26; // chance per match second of a new attacking sequence

// Event kinds, their icon keys (file stems of the bookmaker's icons) and whether the
// key depends on the side.
const ICON = {
  goal: 'msg_goal', corner: 'msg_corner', penalty: 'msg_penalty', penaltymissed: 'msg_penaltymissed',
  possiblepenalty: 'msg_penalty', redcard: 'msg_redcard', yellowcard: 'msg_yellowcard',
  dangerousfreekick: 'msg_dangerousfreekick', freekick: 'msg_freekick',
  shotontarget: 'msg_shotontarget', shotofftarget: 'msg_shotofftarget', shotblocked: 'msg_shotblocked',
  shotwoodwork: 'msg_shotwoodwork', substitution: 'msg_substitution', goalkick: 'msg_goalkick',
  throwin: 'msg_throwin', whistle: 'msg_whistle', kickoff: 'msg_kickoff', start1sthalf: 'msg_start1sthalf',
  var: 'msg_var', varresult: 'msg_var', stoppage: 'msg_commentary', ballsafe: 'msg_ballsafe',
};

export const KNOWN_KINDS = [
  'goal', 'corner', 'penalty', 'penaltymissed', 'possiblepenalty', 'redcard', 'yellowcard',
  'dangerousfreekick', 'freekick', 'danger', 'attack', 'safe', 'ballsafe', 'shotontarget',
  'shotofftarget', 'shotblocked', 'shotwoodwork', 'substitution', 'goalkick', 'throwin', 'whistle',
  'kickoff', 'start1sthalf', 'var', 'varresult', 'stoppage', 'possession', 'goaldisallowed', 'text',
];

const STAT_OF_KIND = {
  corner: 'corners', yellowcard: 'yellowCards', redcard: 'redCards', shotontarget: 'shotsOnTarget',
  shotofftarget: 'shotsOffTarget', shotblocked: 'shotsBlocked', shotwoodwork: 'shotsOnTarget',
  attack: 'attacks', danger: 'dangerousAttacks', freekick: 'freeKicks', dangerousfreekick: 'freeKicks',
  throwin: 'throwIns', goalkick: 'goalKicks', substitution: 'substitutions', goal: 'shotsOnTarget',
  penalty: 'penalties',
};

export const STAT_ROWS = [
  // [data-stat, English title, translate key, icon key]
  ['possession', 'Possession %', 'stats.possession', '_possession'],
  ['attacks', 'Attacks', 'stats.attacks', 'msg_homeattack'],
  ['dangerousAttacks', 'Dangerous Attacks', 'stats.dangerous_attacks', 'msg_homedanger'],
  ['shotsOnTarget', 'Shots on Target', 'stats.shots_on_target', 'msg_shotontarget'],
  ['shotsOffTarget', 'Shots off Target', 'stats.shots_off_target', 'msg_shotofftarget'],
  ['shotsBlocked', 'Blocked Shots', 'stats.blocked_shots', 'msg_shotblocked'],
  ['corners', 'Corners', 'stats.corners', 'msg_corner'],
  ['freeKicks', 'Free Kicks', 'stats.free_kicks', 'msg_freekick'],
  ['throwIns', 'Throw Ins', 'stats.throw_ins', 'msg_throwin'],
  ['goalKicks', 'Goal Kicks', 'stats.goal_kicks', 'msg_goalkick'],
  ['penalties', 'Penalties', 'stats.penalties', 'msg_penalty'],
  ['yellowCards', 'Yellow Cards', 'stats.yellow_cards', 'msg_yellowcard'],
  ['redCards', 'Red Cards', 'stats.red_cards', 'msg_redcard'],
  ['substitutions', 'Substitutions', 'stats.substitutions', 'msg_substitution'],
];

function emptyStats() {
  const s = {};
  for (const [k] of STAT_ROWS) s[k] = { home: 0, away: 0 };
  s.possession = { home: 50, away: 50 };
  return s;
}

const other = side => (side === 'home' ? 'away' : 'home');

export class Match {
  /**
   * def: { id, gid, home, away, ratingH, ratingA, seed, players: {home: [], away: []},
   *        oddsStyle: 'text'|'number'|'mixed', mgText: bool, suspStyle: 'bool'|'num'|'text',
   *        varStyle: 'bool'|'text' }
   * opts: { now, htSeconds }
   */
  constructor(def, opts = {}) {
    this.def = def;
    this.rng = makeRng(def.seed ?? 1);
    this.htSeconds = opts.htSeconds ?? 900;
    this.phase = 'pre';
    this.clock = 0;
    this.frac = 0;
    this.htLeft = 0;
    this.ticking = false;
    this.paused = false;
    this.kickoffWall = def.kickoffWall ?? null;
    this.score = { home: 0, away: 0 };
    this.htScore = null;
    this.rows = []; // oldest first
    this.seq = 0;
    this.rev = 0;
    this.stats = emptyStats();
    this.scheduled = [];
    this.red = { home: 0, away: 0 };
    this.subs = { home: 0, away: 0 };
    this.stoppage = { 1: null, 2: null };
    this.rt = '';
    this.endAt = HALF + 60;
    this.announceAt = 44 * 60 + this.rng.int(0, 50);
    this.suspUntil = -1;
    this.varUntil = -1;
    this.drift = 0;
    this.lastGoalWall = null;
    this.finishedWall = null;
    this.allowRandomGoals = true;
    this.scriptedGoals = [];
    this.reading = { seconds: 0, wall: opts.now ?? Date.now() };
    this.frozenPrices = null;
    this.pageOps = []; // operations the fixture page applies on its next poll
    this.opSeq = 0;
    this.nowWall = opts.now ?? Date.now();
  }

  get id() { return this.def.id; }
  get live() { return this.phase === '1H' || this.phase === 'HT' || this.phase === '2H'; }
  get finished() { return this.phase === 'FT'; }

  teamName(side) { return side === 'home' ? this.def.home : this.def.away; }

  // ---------------------------------------------------------------- commentary rows

  addRow(kind, side, params = {}) {
    const row = {
      id: `${this.def.id}-${++this.seq}`,
      seq: this.seq,
      rev: ++this.rev,
      clock: params.clock ?? this.clock,
      phase: params.phase ?? (this.phase === 'HT' ? '1H' : this.phase === 'FT' ? '2H' : this.phase),
      kind,
      side: side ?? '',
      params,
    };
    if (row.phase === 'pre') row.phase = '1H';
    row.key = params.icon !== undefined ? params.icon : iconKeyOf(kind, side, params, this.rng);
    this.rows.push(row);
    if (this.rows.length > 400) this.rows.splice(0, this.rows.length - 400);
    const stat = STAT_OF_KIND[kind];
    if (stat && (side === 'home' || side === 'away') && !params.noStat) this.stats[stat][side] += 1;
    return row;
  }

  rewriteRow(row, patch) {
    Object.assign(row.params, patch);
    row.rev = ++this.rev;
  }

  /** Rows changed or added after revision `since`, oldest first. */
  rowsSince(since) { return this.rows.filter(r => r.rev > since); }

  // ---------------------------------------------------------------- time

  /** Advances wall time: kick-off, match seconds at `speed` match seconds per wall second. */
  advanceWall(nowWall, speed) {
    const dt = Math.max(0, nowWall - this.nowWall);
    this.nowWall = nowWall;
    if (this.phase === 'pre') {
      if (this.kickoffWall != null && nowWall >= this.kickoffWall && this.def.autoKickoff !== false) this.kickOff();
      return;
    }
    if (this.phase === 'FT' || this.paused) return;
    this.frac += (dt / 1000) * speed;
    let n = Math.floor(this.frac);
    this.frac -= n;
    if (n > 4000) n = 4000;
    while (n-- > 0 && this.phase !== 'FT') this.step();
    if (this.phase === '1H' || this.phase === '2H' || this.phase === 'HT') {
      if (nowWall - this.reading.wall >= 9000 + (this.def.id % 4) * 1000) this.takeReading();
    }
  }

  takeReading() { this.reading = { seconds: this.clock, wall: this.nowWall }; }

  kickOff() {
    this.phase = '1H';
    this.clock = 0;
    this.frac = 0;
    this.ticking = true;
    this.addRow('start1sthalf', '', {});
    this.addRow('kickoff', 'home', {});
    this.takeReading();
  }

  /** One match second (or one second of the half-time break). */
  step() {
    if (this.phase === 'HT') {
      this.htLeft -= 1;
      if (this.htLeft <= 0) this.startSecondHalf();
      return;
    }
    if (this.phase !== '1H' && this.phase !== '2H') return;
    this.clock += 1;
    this.runScheduled();
    this.maybeScriptedGoal();
    const half = this.phase === '1H' ? 1 : 2;
    const base = half === 1 ? HALF : FULL;
    if (this.stoppage[half] == null && this.clock >= this.announceAt) this.announceStoppage(half);
    if (this.stoppage[half] != null && this.clock >= this.endAt && this.varUntil < this.clock && !this.pendingPenalty) {
      if (half === 1) this.endFirstHalf(); else this.endMatch();
      return;
    }
    if (this.clock < base + 30 * 60 && this.rng.chance(EVENT_RATE)) this.randomSequence();
    if (this.clock % 20 === 0) this.drift = Math.max(-0.06, Math.min(0.06, this.drift + (this.rng.next() - 0.5) * 0.02));
    if (this.clock % 600 === 300) this.possessionUpdate();
  }

  announceStoppage(half) {
    const mins = this.rng.int(half === 1 ? 1 : 2, half === 1 ? 4 : 7);
    this.stoppage[half] = mins;
    this.rt = String(mins);
    const base = half === 1 ? HALF : FULL;
    this.endAt = base + mins * 60 + this.rng.int(5, 50);
    this.addRow('stoppage', '', { minutes: mins, base: half === 1 ? 45 : 90 });
  }

  endFirstHalf() {
    this.addRow('whistle', '', { which: 'ht' });
    this.phase = 'HT';
    this.ticking = false;
    this.htLeft = this.htSeconds;
    this.htScore = { ...this.score };
    this.rt = '';
    this.scheduled = [];
    this.suspUntil = -1;
    this.varUntil = -1;
    this.takeReading();
  }

  startSecondHalf() {
    this.phase = '2H';
    this.clock = HALF;
    this.ticking = true;
    this.announceAt = 89 * 60 + this.rng.int(0, 50);
    this.endAt = FULL + 240;
    this.addRow('kickoff', 'away', { second: true });
    this.takeReading();
  }

  endMatch() {
    this.addRow('whistle', '', { which: 'ft' });
    this.phase = 'FT';
    this.ticking = false;
    this.rt = '';
    this.scheduled = [];
    this.suspUntil = -1;
    this.varUntil = -1;
    this.finishedWall = this.nowWall;
    this.takeReading();
  }

  schedule(delay, fn) { this.scheduled.push({ at: this.clock + delay, fn }); }

  runScheduled() {
    if (!this.scheduled.length) return;
    const due = this.scheduled.filter(s => s.at <= this.clock);
    if (!due.length) return;
    this.scheduled = this.scheduled.filter(s => s.at > this.clock);
    for (const s of due) s.fn();
  }

  maybeScriptedGoal() {
    while (this.scriptedGoals.length && this.scriptedGoals[0].at <= this.clock) {
      const g = this.scriptedGoals.shift();
      this.addRow('danger', g.side, {});
      this.addRow('shotontarget', g.side, {});
      this.goal(g.side, { noVar: true });
    }
  }

  // ---------------------------------------------------------------- event sequences

  attackShare() {
    const rh = this.def.ratingH * (1 - 0.2 * this.red.home) * 1.08;
    const ra = this.def.ratingA * (1 - 0.2 * this.red.away);
    return rh / (rh + ra);
  }

  randomSide() { return this.rng.chance(this.attackShare()) ? 'home' : 'away'; }

  randomSequence() {
    const r = this.rng;
    const side = this.randomSide();
    const canSub = this.phase === '2H' && this.clock > 55 * 60 && this.subs[side] < 5;
    const kind = r.weighted([
      [30, 'attack'], [13, 'danger'], [11, 'safe'], [14, 'throwin'], [2, 'goalkick'], [7, 'freekick'],
      [3, 'corner'], [3, 'shotofftarget'], [2, 'shotontarget'], [1.6, 'yellowcard'],
      [canSub ? 3 : 0, 'substitution'], [0.08, 'redcard'], [0.12, 'possiblepenalty'],
    ]);
    this.event(kind, side);
  }

  /** Plays one event and schedules what may follow it. */
  event(kind, side) {
    const r = this.rng;
    switch (kind) {
      case 'attack':
        this.addRow('attack', side);
        if (r.chance(0.35)) this.schedule(r.int(3, 9), () => this.event('danger', side));
        else if (r.chance(0.3)) this.schedule(r.int(3, 8), () => this.event('safe', other(side)));
        break;
      case 'danger':
        this.addRow('danger', side);
        if (r.chance(0.04)) this.suspend(r.int(4, 10));
        if (r.chance(0.3)) this.schedule(r.int(2, 6), () => this.event(r.weighted([[35, 'shotontarget'], [40, 'shotofftarget'], [20, 'shotblocked'], [5, 'shotwoodwork']]), side));
        else if (r.chance(0.1)) this.schedule(r.int(3, 8), () => this.event('corner', side));
        else if (r.chance(0.1)) this.schedule(r.int(3, 8), () => this.event('dangerousfreekick', side));
        else if (r.chance(0.018)) this.schedule(r.int(2, 5), () => this.event('penalty', side));
        else if (r.chance(0.01)) this.schedule(r.int(2, 5), () => this.event('possiblepenalty', side));
        else if (r.chance(0.35)) this.schedule(r.int(3, 9), () => this.event('safe', other(side)));
        break;
      case 'safe':
        this.addRow(r.chance(0.5) ? 'ballsafe' : 'safe', side);
        break;
      case 'shotontarget': {
        this.addRow('shotontarget', side);
        const p = this.allowRandomGoals ? 0.3 : 0;
        if (r.chance(p)) this.schedule(r.int(1, 2), () => this.goal(side));
        else if (r.chance(0.25)) this.schedule(r.int(4, 10), () => this.event('corner', side));
        else this.schedule(r.int(4, 10), () => this.event('safe', other(side)));
        break;
      }
      case 'shotofftarget':
        this.addRow('shotofftarget', side);
        if (r.chance(0.6)) this.schedule(r.int(6, 14), () => this.event('goalkick', other(side)));
        break;
      case 'shotblocked':
        this.addRow('shotblocked', side);
        if (r.chance(0.4)) this.schedule(r.int(3, 8), () => this.event('corner', side));
        break;
      case 'shotwoodwork':
        this.addRow('shotwoodwork', side);
        if (r.chance(0.25)) this.schedule(r.int(4, 9), () => this.event('corner', side));
        else this.schedule(r.int(6, 12), () => this.event('goalkick', other(side)));
        break;
      case 'corner':
        this.addRow('corner', side);
        if (r.chance(0.25)) this.schedule(r.int(4, 9), () => this.event('danger', side));
        else if (r.chance(0.1)) this.schedule(r.int(5, 10), () => this.event('shotontarget', side));
        else this.schedule(r.int(5, 12), () => this.event('safe', other(side)));
        break;
      case 'dangerousfreekick':
        this.addRow('dangerousfreekick', side);
        this.suspend(r.int(5, 12));
        if (r.chance(0.4)) this.schedule(r.int(8, 20), () => this.event(r.weighted([[40, 'shotontarget'], [45, 'shotofftarget'], [15, 'shotblocked']]), side));
        break;
      case 'freekick':
        this.addRow('freekick', side);
        if (r.chance(0.15)) this.schedule(r.int(4, 10), () => this.event('attack', side));
        break;
      case 'penalty':
        this.addRow('penalty', side);
        this.pendingPenalty = true;
        this.suspend(90);
        this.schedule(r.int(40, 80), () => {
          this.pendingPenalty = false;
          if (this.allowRandomGoals && r.chance(0.76)) this.goal(side, { penalty: true });
          else { this.addRow('penaltymissed', side, { player: this.player(side) }); this.suspUntil = this.clock + 8; }
        });
        break;
      case 'possiblepenalty':
        this.addRow('possiblepenalty', side);
        this.pendingPenalty = true;
        this.suspend(20);
        this.schedule(r.int(4, 8), () => {
          const len = r.int(40, 80);
          this.varUntil = this.clock + len;
          this.suspend(len + 5);
          this.addRow('var', side, { what: 'penalty' });
          this.schedule(len, () => {
            this.pendingPenalty = false;
            if (r.chance(0.45)) { this.addRow('varresult', side, { what: 'penalty', upheld: true }); this.event('penalty', side); }
            else this.addRow('varresult', side, { what: 'penalty', upheld: false });
          });
        });
        break;
      case 'yellowcard':
        this.addRow('yellowcard', side, { player: this.player(side) });
        break;
      case 'redcard':
        if (this.red[side] >= 2) break;
        this.red[side] += 1;
        this.addRow('redcard', side, { player: this.player(side) });
        this.suspend(r.int(8, 15));
        break;
      case 'substitution':
        this.subs[side] += 1;
        this.addRow('substitution', side, { on: this.player(side), off: this.player(side) });
        break;
      case 'goalkick':
      case 'throwin':
        this.addRow(kind, side);
        break;
      default:
        this.addRow(kind, side);
    }
  }

  goal(side, opts = {}) {
    this.score[side] += 1;
    this.lastGoalWall = this.nowWall;
    const row = this.addRow('goal', side, { penalty: !!opts.penalty });
    this.suspend(this.rng.int(30, 60));
    const scorer = this.player(side);
    this.schedule(this.rng.int(8, 20), () => this.rewriteRow(row, { scorer }));
    if (!opts.noVar && this.rng.chance(0.15)) {
      this.schedule(this.rng.int(5, 12), () => {
        const len = this.rng.int(30, 70);
        this.varUntil = this.clock + len;
        this.suspend(len + 5);
        this.addRow('var', side, { what: 'goal' });
        this.schedule(len, () => {
          if (this.rng.chance(0.2)) {
            this.score[side] = Math.max(0, this.score[side] - 1);
            this.addRow('goaldisallowed', side, {});
          } else this.addRow('varresult', side, { what: 'goal', upheld: true });
        });
      });
    }
    this.takeReading();
  }

  suspend(seconds) { this.suspUntil = Math.max(this.suspUntil, this.clock + seconds); }

  possessionUpdate() {
    const share = this.attackShare();
    const h = Math.round(Math.min(72, Math.max(28, share * 100 + (this.rng.next() - 0.5) * 8)));
    this.stats.possession = { home: h, away: 100 - h };
    this.addRow('possession', '', { home: h, away: 100 - h, icon: null });
  }

  player(side) {
    const list = this.def.players?.[side];
    if (list && list.length) return this.rng.pick(list);
    return side === 'home' ? 'Home Player' : 'Away Player';
  }

  // ---------------------------------------------------------------- set-up and control

  /** Plays the match from kick-off up to a target without wall time: history for a live start. */
  fastForward(target, goals = []) {
    if (this.phase === 'pre') this.kickOff();
    this.allowRandomGoals = false;
    this.scriptedGoals = [...goals].sort((a, b) => a.at - b.at);
    const wanted = target.phase;
    const guard = 20000;
    let n = 0;
    const reached = () => {
      if (wanted === 'FT') return this.phase === 'FT';
      if (wanted === 'HT') return this.phase === 'HT';
      if (wanted === '2H') return this.phase === '2H' && this.clock >= target.clock;
      return this.phase === '1H' && this.clock >= target.clock;
    };
    while (!reached() && n++ < guard) {
      if (this.phase === 'HT' && wanted !== 'HT') { this.htLeft = 0; this.step(); continue; }
      this.step();
    }
    this.allowRandomGoals = true;
    this.scriptedGoals = [];
    if (wanted === 'HT' && target.htElapsed != null) this.htLeft = Math.max(1, this.htSeconds - target.htElapsed);
    // the history lies in the past: wall times of past events are not known, rows are.
    this.takeReading();
  }

  /** Moves the clock as a page correction would: no events for the skipped span. */
  setClock({ seconds, phase, ticking }) {
    if (phase && ['pre', '1H', 'HT', '2H', 'FT'].includes(phase)) {
      if (phase === 'HT' && this.phase !== 'HT') { this.htScore = this.htScore ?? { ...this.score }; this.htLeft = this.htSeconds; this.rt = ''; }
      if (phase === 'FT' && this.phase !== 'FT') this.finishedWall = this.nowWall;
      this.phase = phase;
      this.ticking = phase === '1H' || phase === '2H';
    }
    if (Number.isFinite(seconds)) {
      this.clock = Math.max(0, Math.floor(seconds));
      this.frac = 0;
      const half = this.clock >= HALF && this.phase !== '1H' ? 2 : 1;
      if (this.phase === '1H' || this.phase === '2H') {
        if (this.stoppage[half] == null) this.announceAt = Math.max(this.announceAt, (half === 1 ? 44 : 89) * 60);
        else if (this.clock >= this.endAt) this.endAt = this.clock + 60;
      }
      this.scheduled = this.scheduled.filter(s => s.at > this.clock);
    }
    if (typeof ticking === 'boolean') { this.ticking = ticking; this.paused = !ticking; }
    this.takeReading();
  }

  setScore(home, away) {
    if (Number.isInteger(home)) this.score.home = home;
    if (Number.isInteger(away)) this.score.away = away;
    this.takeReading();
  }

  pushPageOp(op) {
    this.pageOps.push({ ...op, seq: ++this.opSeq });
    if (this.pageOps.length > 50) this.pageOps.shift();
  }

  // ---------------------------------------------------------------- readings for the service

  periodCode() {
    return { pre: 'NOT_STARTED', '1H': 'FIRST_HALF', HT: 'HALF_TIME', '2H': 'SECOND_HALF', FT: 'FULL_TIME' }[this.phase];
  }

  /** The clock as "MM:SS" (minutes may exceed 99 only in theory). */
  static mmss(seconds) {
    const m = Math.floor(seconds / 60), s = seconds % 60;
    return `${String(m).padStart(2, '0')}:${String(s).padStart(2, '0')}`;
  }

  liveClockText() {
    if (this.phase === 'HT') return `HT, ${Match.mmss(HALF)}`;
    if (this.phase === 'FT') return 'FT';
    if (this.phase === 'pre') return null;
    return Match.mmss(this.reading.seconds);
  }

  expectedGoals() {
    const rH = this.def.ratingH, rA = this.def.ratingA;
    let baseH = 1.25 * Math.pow(rH / rA, 0.8) + 0.2;
    let baseA = 1.1 * Math.pow(rA / rH, 0.8);
    baseH *= (1 - 0.25 * this.red.home) * (1 + 0.12 * this.red.away) * (1 + this.drift);
    baseA *= (1 - 0.25 * this.red.away) * (1 + 0.12 * this.red.home) * (1 - this.drift);
    const c = this.clock;
    const st1 = (this.stoppage[1] ?? 2) * 60, st2 = (this.stoppage[2] ?? 4) * 60;
    let rem; // share of 90 minutes still to play
    let rem1; // share of 90 minutes left in the first half
    switch (this.phase) {
      case 'pre': rem1 = (HALF + st1) / FULL; rem = rem1 + (HALF + st2) / FULL; break;
      case '1H': rem1 = Math.max(HALF + st1 - c, 20) / FULL; rem = rem1 + (HALF + st2) / FULL * 1.15; break;
      case 'HT': rem1 = 0; rem = (HALF + st2) / FULL * 1.15; break;
      case '2H': rem1 = 0; rem = Math.max(FULL + st2 - c, 20) / FULL * 1.25; break;
      default: rem = 0; rem1 = 0;
    }
    if (this.score.home < this.score.away) { baseH *= 1.15; baseA *= 1.05; }
    else if (this.score.home > this.score.away) { baseA *= 1.15; baseH *= 1.05; }
    return { h: baseH * rem, a: baseA * rem, h1: baseH * rem1, a1: baseA * rem1 };
  }

  /** Current prices as numbers (before formatting), frozen during suspensions and VAR. */
  prices() {
    const frozen = this.isSuspended() || this.isVar();
    if (frozen && this.frozenPrices) return this.frozenPrices;
    const { h, a, h1, a1 } = this.expectedGoals();
    const s = this.score;
    const p = resultProbabilities(s.home, s.away, h, a);
    const wob = (this.def.id % 7) * 0.002;
    const out = {
      o_h: bookPrice(p.home, 0.05), o_d: bookPrice(p.draw, 0.05), o_a: bookPrice(p.away, 0.05),
      o_h_w: bookPrice(p.home * (1 - wob), 0.075), o_d_w: bookPrice(p.draw, 0.075), o_a_w: bookPrice(p.away * (1 + wob), 0.075),
      mg: {}, hg: null, ht: null, ng: null,
    };
    const total = s.home + s.away;
    for (let k = 0; k < 5; k++) {
      const line = total + 0.5 + k;
      const pOver = probOver(h + a, line - total);
      out.mg[line.toFixed(1)] = { over: bookPrice(pOver, 0.055), under: bookPrice(1 - pOver, 0.055) };
    }
    if (this.phase === 'pre' || this.phase === '1H') {
      const hs = this.phase === 'pre' ? { home: 0, away: 0 } : s;
      const p1 = resultProbabilities(hs.home, hs.away, h1, a1);
      out.ht = { h: bookPrice(p1.home, 0.06), d: bookPrice(p1.draw, 0.06), a: bookPrice(p1.away, 0.06) };
      out.hg = {};
      const t1 = hs.home + hs.away;
      for (let k = 0; k < 3; k++) {
        const line = t1 + 0.5 + k;
        const pOver = probOver(h1 + a1, line - t1);
        out.hg[line.toFixed(1)] = { over: bookPrice(pOver, 0.06), under: bookPrice(1 - pOver, 0.06) };
      }
    }
    if (this.phase !== 'FT') {
      const lam = h + a;
      const pAny = 1 - Math.exp(-lam);
      out.ng = { num: total + 1, h: bookPrice((h / lam) * pAny, 0.06), a: bookPrice((a / lam) * pAny, 0.06) };
    }
    if (!frozen) this.frozenPrices = out;
    return out;
  }

  isSuspended() { return (this.phase === '1H' || this.phase === '2H') && this.clock < this.suspUntil; }
  isVar() { return (this.phase === '1H' || this.phase === '2H') && this.clock < this.varUntil; }

  /** The odds record of the feed for this game. */
  oddsRecord() {
    const style = this.def.oddsStyle ?? 'text';
    const pr = this.prices();
    const fmt = (v, asNumber) => (v == null ? '' : asNumber ? v : priceText(v));
    const b365Num = style === 'number';
    const whNum = style === 'number' || style === 'mixed';
    const susp = this.isSuspended();
    const vr = this.isVar();
    const rec = { g_id: this.def.gid };
    rec.o_h = fmt(pr.o_h, b365Num); rec.o_d = fmt(pr.o_d, b365Num); rec.o_a = fmt(pr.o_a, b365Num);
    if (susp) { rec.o_h_w = 'Suspended'; rec.o_d_w = 'Suspended'; rec.o_a_w = 'Suspended'; }
    else { rec.o_h_w = fmt(pr.o_h_w, whNum); rec.o_d_w = fmt(pr.o_d_w, whNum); rec.o_a_w = fmt(pr.o_a_w, whNum); }
    if (pr.ht) { rec.ht_h = fmt(pr.ht.h, b365Num); rec.ht_d = fmt(pr.ht.d, b365Num); rec.ht_a = fmt(pr.ht.a, b365Num); }
    else { rec.ht_h = ''; rec.ht_d = ''; rec.ht_a = ''; }
    const lines = obj => {
      const o = {};
      for (const [k, v] of Object.entries(obj)) o[k] = { over: fmt(v.over, b365Num), under: fmt(v.under, b365Num) };
      return o;
    };
    const mg = lines(pr.mg);
    rec.mg_val = this.def.mgText ? JSON.stringify(mg) : mg;
    if (pr.hg) { const hg = lines(pr.hg); rec.hg_val = this.def.mgText ? JSON.stringify(hg) : hg; }
    else rec.hg_val = null;
    rec.rt = this.rt;
    const suspStyle = this.def.suspStyle ?? 'bool';
    rec.susp_on = suspStyle === 'num' ? (susp ? 1 : 0) : suspStyle === 'text' ? (susp ? '1' : '') : susp;
    rec.var = vr;
    rec.var_active = (this.def.varStyle ?? 'bool') === 'text' ? (vr ? 'true' : 'false') : vr;
    if (pr.ng) { rec.ng_num = b365Num ? pr.ng.num : String(pr.ng.num); rec.ng_h = fmt(pr.ng.h, b365Num); rec.ng_a = fmt(pr.ng.a, b365Num); }
    else { rec.ng_num = ''; rec.ng_h = ''; rec.ng_a = ''; }
    rec.sc = this.phase === 'pre' ? '' : `${this.score.home}-${this.score.away}`;
    return rec;
  }
}

function iconKeyOf(kind, side, params, rng) {
  switch (kind) {
    case 'danger': return rng.chance(0.2) ? 'msg_commentary' : side === 'away' ? 'msg_awaydanger' : 'msg_homedanger';
    case 'attack': return side === 'away' ? 'msg_awayattack' : 'msg_homeattack';
    case 'safe': return side === 'away' ? 'msg_awaysafe' : 'msg_homesafe';
    case 'possession': return null;
    case 'goaldisallowed': return 'msg_var';
    case 'text': return null;
    default: return ICON[kind] ?? null;
  }
}
