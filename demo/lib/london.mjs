// Kick-off dates and times as the service sends them: Europe/London wall clock.

const fmt = new Intl.DateTimeFormat('en-GB', {
  timeZone: 'Europe/London', year: 'numeric', month: '2-digit', day: '2-digit',
  hour: '2-digit', minute: '2-digit', hourCycle: 'h23',
});

/** { gd: "YYYY-MM-DD", gt: "HH:MM" } of an instant (ms since the epoch) in London local time. */
export function londonDateTime(ms) {
  const parts = Object.fromEntries(fmt.formatToParts(new Date(ms)).map(p => [p.type, p.value]));
  return { gd: `${parts.year}-${parts.month}-${parts.day}`, gt: `${parts.hour}:${parts.minute}` };
}

/** Rounds an instant down to a whole quarter of an hour, as kick-off times are. */
export function roundToQuarter(ms) {
  const q = 15 * 60 * 1000;
  return Math.floor(ms / q) * q;
}
