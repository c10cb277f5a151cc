// Times of the bookmaker page: the commentary rows' times and the match clock.

// Seconds of a time text for the added-time prediction: white space removed,
// every apostrophe (') and right single quotation mark (U+2019) turned into
// ":", then the first "m:ss" or "mm:ss" gives minutes * 60 + seconds.
// 23'45 -> 1425, 12'34'' -> 754, 45:12 -> 2712, 45'+2'30'' -> 150 (the 2:30
// inside it), 90' -> null. Null for anything that is not a non-empty text.
export function parseTimeToSeconds(value) {
  if (typeof value !== 'string' || value === '') return null;
  const s = value.replace(/\s+/g, '').replace(/['\u2019]/g, ':');
  const m = /(\d{1,2}):(\d{2})/.exec(s);
  return m ? Number(m[1]) * 60 + Number(m[2]) : null;
}

// Match seconds of a commentary row's time for the statistics:
//   "45:12" -> 2712 (minutes and seconds);
//   "67'" -> 4020, "23'45" -> 1380 (only the minutes before the apostrophe);
//   "45'+2'" -> 2820, "45'+2'30\"" -> 2850 (added minutes, and seconds closed
//   by a double quote mark);
//   "12" -> 720 (the first digits as minutes); no digits or empty -> null.
export function commentSeconds(value) {
  if (typeof value !== 'string') return null;
  const s = value.replace(/\s+/g, '');
  if (s === '') return null;
  let m = /^(\d+):(\d+)/.exec(s);
  if (m) return Number(m[1]) * 60 + Number(m[2]);
  m = /(\d+)'/.exec(s);
  if (m) {
    let seconds = Number(m[1]) * 60;
    const plus = /\+(\d+)'?(?:(\d+)")?/.exec(s);
    if (plus) seconds += Number(plus[1]) * 60 + (plus[2] !== undefined ? Number(plus[2]) : 0);
    return seconds;
  }
  m = /\d+/.exec(s);
  return m ? Number(m[0]) * 60 : null;
}

// Which end of a commentary list holds its newest row, told by the rows' times: the first row with
// a time from each end (at most `probe` rows looked at from each), the later time being the newer
// end. `timeAt(i)` is the time text of row i of `count`. True for a list kept newest last, false
// for one kept newest first, null when the times do not tell (no time at an end, the same time).
export function newestLastByTimes(count, timeAt, probe = 8) {
  const endSeconds = (fromEnd) => {
    for (let i = 0; i < Math.min(count, probe); i++) {
      const seconds = commentSeconds(timeAt(fromEnd ? count - 1 - i : i));
      if (seconds !== null) return seconds;
    }
    return null;
  };
  const first = endSeconds(false);
  const last = endSeconds(true);
  return first === null || last === null || first === last ? null : last > first;
}

// The running time of the match clock: one or two minute digits, ":" and two
// second digits after the half's name, separated from it by a dash ("-", "–"
// or "—") with or without white space around it, or by white space alone:
// "2nd Half - 67:12", "1st Half 30:00", "1st Half – 30:00". Answers
// {minutes, seconds, minuteText, secondText, total} or null when the clock
// carries no such time.
export function clockRunningTime(clock) {
  if (typeof clock !== 'string') return null;
  const m = /(?:\s*[-\u2013\u2014]\s*|\s+)(\d{1,2}):(\d{2})/.exec(clock);
  if (!m) return null;
  const minutes = Number(m[1]);
  const seconds = Number(m[2]);
  return { minutes, seconds, minuteText: m[1], secondText: m[2], total: minutes * 60 + seconds };
}

// Half markers at the start of the clock text, compared ignoring case. The
// game window's card knows "Ainda"; the details and overlay pages "Ainda não".
export const CARD_FIRST_HALF_MARKERS = Object.freeze(['1st', '1er', '1ª', 'Not Sta', 'Sin Com', 'Ainda']);
export const PAGE_FIRST_HALF_MARKERS = Object.freeze(['1st', '1er', '1ª', 'Not Sta', 'Sin Com', 'Ainda não']);
export const SECOND_HALF_MARKERS = Object.freeze(['2nd', '2ª', '2º']);

// The half that a clock text begins with: 1, 2, or 0 for neither.
export function clockHalf(clock, firstHalfMarkers = CARD_FIRST_HALF_MARKERS) {
  if (typeof clock !== 'string') return 0;
  const c = clock.trim().toLowerCase();
  if (c === '') return 0;
  if (firstHalfMarkers.some((m) => c.startsWith(m.toLowerCase()))) return 1;
  if (SECOND_HALF_MARKERS.some((m) => c.startsWith(m.toLowerCase()))) return 2;
  return 0;
}

// Whether the card's clock shows the first half (or a match not started yet);
// the half-time odds rows show only then. A missing or empty clock is not.
export function isFirstHalf(clockText) {
  return clockHalf(clockText, CARD_FIRST_HALF_MARKERS) === 1;
}
