// Match clocks of the games panel: the live minute of a game, advanced
// locally between polls, and the live badge of a row.
import { kickoffMs } from './kickoff-time.mjs';
import { isFiniteNumber } from './own.mjs';

// The most that the age of a clock reading may add to it, in seconds.
export const LIVE_CLOCK_AGE_CAP = 15;
// The most that the ticker advances a badge past its reading, in seconds.
export const LIVE_TICK_CAP = 20;
// A game that never went live counts as stale this long after its kick-off.
export const ORPHAN_GRACE_MS = 1800000;

// Seconds of a numeric field (a number, or a numeric text), else null.
export function numericField(value) {
  if (isFiniteNumber(value)) return value;
  if (typeof value === 'string' && value.trim() !== '') {
    const n = Number(value.trim());
    if (Number.isFinite(n)) return n;
  }
  return null;
}

// The live clock base of a game: {seconds, ticking}, or null unless the game
// is live and has `live_clock_seconds`. The reading's age (clamped to 0..15 s)
// is added.
export function liveSecondsBase(game) {
  if (game?.live !== true) return null;
  const seconds = numericField(game.live_clock_seconds);
  if (seconds === null) return null;
  const age = numericField(game.live_clock_age) ?? 0;
  return { seconds: seconds + Math.min(LIVE_CLOCK_AGE_CAP, Math.max(0, age)), ticking: game.live_clock_ticking === true };
}

// Whole minutes of max(0, s) and "'" (2290 -> 38').
export function fmtClockMin(seconds) {
  return Math.floor(Math.max(0, seconds) / 60) + "'";
}

// The text of a ticking badge `nowMs` after it was rendered with `baseSeconds`:
// the base advanced by the elapsed time, at most 20 s.
export function tickerClockText(baseSeconds, renderMs, nowMs) {
  const elapsed = Math.min(Math.max(0, (nowMs - renderMs) / 1000), LIVE_TICK_CAP);
  return fmtClockMin(baseSeconds + elapsed);
}

// The minute of a clock text: "HT..." 45, "FT..." 90, leading digits their
// number, anything else (or empty) null.
export function parseLiveMinute(text) {
  if (typeof text !== 'string' || text === '') return null;
  if (/^ht/i.test(text)) return 45;
  if (/^ft/i.test(text)) return 90;
  const m = /^\d+/.exec(text);
  return m ? Number(m[0]) : null;
}

// The live minute of a game: from its clock base when it has one (the time
// since the last render is not added), else from its clock text.
export function liveMinuteNow(game) {
  const base = liveSecondsBase(game);
  if (base !== null) return Math.floor(base.seconds / 60);
  return parseLiveMinute(game?.live_clock);
}

// "HT" or "FT" for a match period, else "".
export function periodLabel(period) {
  if (period === null || period === undefined || period === '') return '';
  const p = String(period).toUpperCase();
  if (p.includes('HALF_TIME') || p === 'HT') return 'HT';
  if (p.includes('FINISH') || p.includes('FULL_TIME') || p === 'FT') return 'FT';
  return '';
}

// The badge text of a live game's clock text: "HT", "FT", leading digits and
// "'", else "".
export function liveClockText(game) {
  if (game?.live !== true) return '';
  const clock = typeof game.live_clock === 'string' ? game.live_clock.trim() : '';
  if (clock === '') return '';
  if (/^ht/i.test(clock)) return 'HT';
  if (/^ft/i.test(clock)) return 'FT';
  const m = /^\d+/.exec(clock);
  return m ? m[0] + "'" : '';
}

// The live badge of a row, or null for a game that is not live. A ticking
// clock gives {ticking: true, baseSeconds, text}; otherwise the period label,
// the clock text or `liveWord` (the translated "Live").
export function liveBadge(game, liveWord) {
  if (game?.live !== true) return null;
  const base = liveSecondsBase(game);
  if (base !== null && base.ticking) return { ticking: true, baseSeconds: base.seconds, text: fmtClockMin(base.seconds) };
  const text = periodLabel(game.live_clock_period) || liveClockText(game) || liveWord;
  return { ticking: false, baseSeconds: null, text };
}

// A game that is neither live nor finished, has no score, and kicked off at
// least 30 minutes ago: left out of the lists.
export function isStaleOrphan(game, nowMs) {
  if (game?.live === true || game?.has_finished === true) return false;
  const noScore = (v) => v === null || v === undefined;
  if (!noScore(game?.score_home) || !noScore(game?.score_away)) return false;
  const ko = kickoffMs(game);
  return ko !== null && nowMs - ko >= ORPHAN_GRACE_MS;
}
