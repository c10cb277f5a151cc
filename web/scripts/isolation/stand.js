// The steps that stand the card: its style sheets in place, its bar, its parts assembled, the page's
// decorations taken off, its list cut to the rows shown and its newest row sized (measured with the
// card's sheets in place), its window colour, and the engine's own holds on it let go. The run loop
// stands it once the page's scoreboard is found; a new document, root or body of the page's stands it
// again there, before anything is painted (page-renewal.js).
import { ownPart } from '../card-nodes.js';
import { putBackStyles } from './card-sheets.js';
import { applyCommentLimit, applyLatestScale, buildCard } from './card.js';
import { addControls } from './controls.js';
import { takeOffDecorations } from './decorations.js';
import { applyEventBg } from './events.js';
import { takeInertOffCard } from './hand.js';
import { guarded } from './page.js';
import { cardStandsNow } from './top-layer.js';

let stood = false;
// Whether the bar stands alone over a page where the card has not stood in time.
let barAlone = false;

export function standCard() {
  stood = true;
  for (const step of [putBackStyles, addControls, buildCard, takeOffDecorations, applyLatestScale, applyCommentLimit,
    applyEventBg, takeInertOffCard, cardStandsNow, endPageMotion]) {
    guarded(step);
  }
}

// The transitions and animations that the page started on the root, the body and what the card
// keeps before the card stood end: the card's sheet lets none start from then on, but one already
// running would be drawn over every declaration of the card's (the engine ranks a running transition
// above all of them) for as long as it lasts. A view transition of the page's is ended too.
function endPageMotion() {
  const card = ownPart('__iso_card');
  const running = [document.documentElement, document.body].flatMap((el) => (el ? el.getAnimations() : []));
  if (card) running.push(...card.getAnimations({ subtree: true }));
  for (const motion of running) motion.cancel();
  endViewTransition();
}

// A view transition of the page's, which pictures the page over the window while it runs and keeps
// the engine from drawing the page itself, is ended by starting one of the card's own in its place
// (a document runs one at a time): the card's changes nothing, and its own pictures are not drawn.
export function endViewTransition() {
  if (typeof document.startViewTransition !== 'function') return;
  if (viewTransitionRuns()) document.startViewTransition(() => {});
}

// Whether a view transition runs: the root's state where the engine tells it (without bringing the
// document's style up to date, as a list of its animations does on every tick), else its pictures'
// animations.
function viewTransitionRuns() {
  const root = document.documentElement;
  if (!root) return false;
  try {
    return root.matches(':active-view-transition');
  } catch {
    return document.getAnimations().some((motion) => motion.effect
      && String(motion.effect.pseudoElement || '').startsWith('::view-transition'));
  }
}

// Whether the card has stood in this document.
export function cardHasStood() {
  return stood;
}

// The card has not stood in time: from now on the bar stands alone over the page, until the card
// stands (a page whose scoreboard comes late), in the body that stands (a new one, or once there is
// one) and back in it when the page takes it out.
export function standBarAlone() {
  barAlone = true;
  keepBarAlone();
}

export function keepBarAlone() {
  if (!barAlone || stood) return;
  guarded(() => addControls({ alone: true }));
  guarded(takeInertOffCard);
}
