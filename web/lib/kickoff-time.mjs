// Kick-off times. The service gives the date `gd` (yyyy-mm-dd) and the time
// `gt` (hh:mm) as Europe/London wall-clock values; the games panel turns them
// into instants and shows them in the user's time zone. Every zone is named
// explicitly, so the results do not depend on the zone the program runs in.

// Formatters of the wall clock, one per zone: making one costs far more than
// using it, and the games panel reads thousands of kick-off times per render.
export const WALL_CLOCK_FORMATS = new Map();

// The wall-clock formatter of a zone. Throws RangeError for a zone the
// platform rejects (nothing is kept for it).
export function wallClockFormat(timeZone) {
  const key = String(timeZone);
  let fmt = WALL_CLOCK_FORMATS.get(key);
  if (fmt === undefined) {
    fmt = new Intl.DateTimeFormat('en-US', {
      timeZone, hourCycle: 'h23', year: 'numeric', month: '2-digit', day: '2-digit', hour: '2-digit', minute: '2-digit',
    });
    WALL_CLOCK_FORMATS.set(key, fmt);
  }
  return fmt;
}

// The wall clock of an instant in a time zone: {year, month, day, hour,
// minute} (hour 0-23). Throws RangeError for a zone the platform rejects.
export function wallClockIn(ms, timeZone) {
  const fmt = wallClockFormat(timeZone);
  const parts = {};
  for (const p of fmt.formatToParts(ms)) parts[p.type] = p.value;
  return {
    year: Number(parts.year),
    month: Number(parts.month),
    day: Number(parts.day),
    hour: Number(parts.hour) % 24,
    minute: Number(parts.minute),
  };
}

// Instants already worked out, by date and time: every render reads the
// kick-off of every game, and the list's kick-offs rarely change.
export const LONDON_INSTANTS = new Map();

// The instant (ms since the epoch) of a London wall-clock date and time, or
// NaN when the date is not yyyy-mm-dd or the fields do not form a real date
// and time. London's offset is taken at the instant read as UTC.
export function londonInstantMs(date, hour, minute) {
  if (typeof date !== 'string' || !/^\d{4}-\d{2}-\d{2}$/.test(date)) return NaN;
  const key = date + ' ' + hour + ':' + minute;
  const known = LONDON_INSTANTS.get(key);
  if (known !== undefined) return known;
  const ms = londonInstantUncached(date, hour, minute);
  if (LONDON_INSTANTS.size >= 5000) LONDON_INSTANTS.clear();
  LONDON_INSTANTS.set(key, ms);
  return ms;
}

// The work of londonInstantMs for a date already checked.
export function londonInstantUncached(date, hour, minute) {
  if (!/^\d{1,2}$/.test(String(hour)) || !/^\d{1,2}$/.test(String(minute))) return NaN;
  const [y, mo, d] = date.split('-').map(Number);
  const h = Number(hour);
  const mi = Number(minute);
  const t0 = Date.UTC(y, mo - 1, d, h, mi);
  const check = new Date(t0);
  if (check.getUTCFullYear() !== y || check.getUTCMonth() !== mo - 1 || check.getUTCDate() !== d
    || check.getUTCHours() !== h || check.getUTCMinutes() !== mi) return NaN;
  const w = wallClockIn(t0, 'Europe/London');
  const t1 = Date.UTC(w.year, w.month - 1, w.day, w.hour, w.minute);
  return t0 - (t1 - t0);
}

// Hour and minute texts of a `gt` value ("15:30:00" -> 15, 30; "15" -> 15, 00),
// each left-padded with "0" to two characters.
export function kickoffHourMinute(gt) {
  const parts = String(gt ?? '').trim().split(':');
  return [(parts[0] || '0').padStart(2, '0'), (parts[1] || '0').padStart(2, '0')];
}

// The kick-off instant of a game, or null when `gd` or `gt` is missing or
// the instant cannot be formed.
export function kickoffMs(game) {
  const gd = typeof game?.gd === 'string' ? game.gd.trim() : '';
  const gt = typeof game?.gt === 'string' ? game.gt.trim() : '';
  if (gd === '' || gt === '') return null;
  const [hour, minute] = kickoffHourMinute(gt);
  const ms = londonInstantMs(gd, hour, minute);
  return Number.isFinite(ms) ? ms : null;
}

// The date as the service gave it, shortened: "2026-09-25" -> "09-25",
// "25/9/2026" -> "25/9"; empty, "N/A" and other texts are kept; a missing
// value gives "".
export function formatDateShort(gd) {
  if (gd === null || gd === undefined) return '';
  const s = String(gd);
  if (s === '' || s === 'N/A') return s;
  if (s.includes('-')) {
    const p = s.split('-');
    if (p.length >= 3) return p[1] + '-' + p[2];
  }
  if (s.includes('/')) {
    const p = s.split('/');
    if (p.length >= 2) return p[0] + '/' + p[1];
  }
  return s;
}

// The time as the service gave it, without seconds: "15:30:00" -> "15:30";
// empty, "N/A" and other texts are kept; a missing value gives "".
export function formatTime(gt) {
  if (gt === null || gt === undefined) return '';
  const s = String(gt);
  if (s === '' || s === 'N/A') return s;
  const p = s.split(':');
  return p.length >= 2 ? p[0] + ':' + p[1] : s;
}

// The kick-off cell's texts {date, time} in the selected zone: day-month-year
// ("25-09-26") and 24-hour "HH:MM". The service's own texts (shortened) are
// shown when no zone is selected, `gd` or `gt` is empty, the instant cannot
// be formed, or the platform rejects the zone.
export function formatGameTimeInTimezone(gd, gt, timeZone) {
  const fallback = { date: formatDateShort(gd), time: formatTime(gt) };
  const date = typeof gd === 'string' ? gd.trim() : '';
  const time = typeof gt === 'string' ? gt.trim() : '';
  if (!timeZone || date === '' || time === '') return fallback;
  const [hour, minute] = kickoffHourMinute(time);
  const ms = londonInstantMs(date, hour, minute);
  if (!Number.isFinite(ms)) return fallback;
  let w;
  try {
    w = wallClockIn(ms, timeZone);
  } catch {
    return fallback;
  }
  const two = (n) => String(n % 100).padStart(2, '0');
  return {
    date: two(w.day) + '-' + two(w.month) + '-' + two(w.year),
    time: String(w.hour).padStart(2, '0') + ':' + String(w.minute).padStart(2, '0'),
  };
}

// The zone that kick-off times are shown in before the settings name one:
// the system's own zone, "UTC" when the system names none.
export function systemTimeZone() {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || 'UTC';
  } catch {
    return 'UTC';
  }
}
