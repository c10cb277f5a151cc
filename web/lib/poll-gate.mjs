// The games list is polled every 3 s. A poll is not started while the last
// one is still waiting for its answer, and an answer that comes back after a
// newer poll was started never replaces that poll's list. A poll that has
// waited longer than `staleMs` no longer holds the next one back, so a request
// that never answers cannot stop the polling.

export const POLL_STALE_MS = 30000;

// A gate for one polled source. `begin(nowMs)` answers a ticket for a new
// poll, or null while an earlier one is still fresh and unanswered;
// `settle(ticket)` answers whether that poll's answer may be applied (true
// only for the newest poll begun) and frees the gate for the next one.
export function createPollGate(staleMs = POLL_STALE_MS) {
  let lastTicket = 0;
  let pending = null;
  return {
    begin(nowMs) {
      if (pending !== null && nowMs - pending.startedMs < staleMs) return null;
      lastTicket += 1;
      pending = { ticket: lastTicket, startedMs: nowMs };
      return lastTicket;
    },
    settle(ticket) {
      if (pending !== null && pending.ticket === ticket) pending = null;
      return ticket === lastTicket;
    },
  };
}
