// The run loop: the card's drawing steps subscribed to its requests, the curtain first (with the bar
// alone over the page where the card has not stood within 4 s), then
// isolation attempts until the scoreboard's markup is there, then the card with its 900 ms tick
// and its 1500 ms settings poll for the life of the document. A navigation or reload makes a new
// document, where everything starts again.
import { CARD_BASE_COLOUR } from '../../lib/colours.mjs';
import { applyAddedTime } from './added-time.js';
import { applyCommentLimit, applyLatestScale, buildCard, updateCardWidth } from './card.js';
import { curtainUp } from './curtain.js';
import { takeOffDecorations } from './decorations.js';
import { applyEventBg } from './events.js';
import { watchHand, whenPressReachesNothing } from './hand.js';
import { clickCommentaryTab, isolate, reportKeepMiss } from './isolate.js';
import { watchPageRenewal } from './page-renewal.js';
import { guarded, subscribe } from './page.js';
import { applyVisibility, loadIsoSettings } from './settings.js';
import { checkRtSound, checkSound, checkSuspendedSound, checkVarSound } from './sounds.js';
import { endViewTransition, standCard } from './stand.js';
import { applyStatIcons } from './stats.js';
import { freeCard, watchTopLayer } from './top-layer.js';
import { applyAutoHeight, applyAutoWidth, watchHandResize } from './window-size.js';

const FIRST_ATTEMPT_DELAY_MS = 600;
const ATTEMPT_INTERVAL_MS = 300;
const MAX_ATTEMPTS = 80;
const REPORT_AT_ATTEMPT = 5;
const TICK_MS = 900;
const SETTINGS_POLL_MS = 1500;
const PAGE_STATE_DEFAULTS = [['__isoLines', 10], ['__isoBg', CARD_BASE_COLOUR], ['__isoOpacity', 1], ['__isoStats', false],
  ['__isoLatestScale', 1]];

function tick() {
  for (const step of [buildCard, takeOffDecorations, clickCommentaryTab, applyEventBg, applyLatestScale, applyCommentLimit, applyAutoHeight, applyAutoWidth,
    checkSound, checkRtSound, checkSuspendedSound, checkVarSound, applyAddedTime, freeHeldCard, endViewTransition]) {
    guarded(step);
  }
}

// A modal dialog that the card's observers cannot see (inside a shadow root) is looked for once the
// card's bar is out of the pointer's reach.
function freeHeldCard() {
  freeCard({ onlyIfHeld: true });
}

function run() {
  for (const [name, value] of PAGE_STATE_DEFAULTS) if (window[name] === undefined || window[name] === null) window[name] = value;
  if (window.__isoT === undefined) window.__isoT = 0;
  guarded(applyCommentLimit);
  guarded(clickCommentaryTab);
  let isolated = false;
  guarded(() => {
    isolated = document.body !== null && isolate();
  });
  if (!isolated) {
    window.__isoT += 1;
    if (window.__isoT >= MAX_ATTEMPTS) return;
    if (window.__isoT === REPORT_AT_ATTEMPT) guarded(reportKeepMiss);
    setTimeout(run, ATTEMPT_INTERVAL_MS);
    return;
  }
  standCard();
  guarded(loadIsoSettings);
  if (!window.__colorInt) window.__colorInt = setInterval(tick, TICK_MS);
  if (!window.__setInt) window.__setInt = setInterval(() => guarded(loadIsoSettings), SETTINGS_POLL_MS);
}

subscribe('card width', updateCardWidth);
subscribe('stat icons', applyStatIcons);
subscribe('sounds', checkSound);
subscribe('added time', applyAddedTime);
subscribe('visibility', applyVisibility);
// The card's listeners on the window come first in every event's capture phase: before any of the
// page's scripts run.
guarded(watchHand);
whenPressReachesNothing(freeHeldCard);
guarded(watchPageRenewal);
curtainUp();
guarded(watchTopLayer);
guarded(watchHandResize);
if (document.readyState === 'loading') {
  document.addEventListener('DOMContentLoaded', () => setTimeout(run, FIRST_ATTEMPT_DELAY_MS), { once: true });
} else {
  setTimeout(run, FIRST_ATTEMPT_DELAY_MS);
}
