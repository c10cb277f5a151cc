// The end of a commentary list kept newest last: the card's scroll area stays at its end as rows
// arrive, as a list whose newest entry is last usually does, unless the user has scrolled away
// from the end; then the user's place is left alone until they scroll back to the end. Only the
// user's own scrolling (wheel, touch, keys, the scroll bar dragged) decides: rows that arrive, a
// new text size or spacing move the end away from the view without the user doing anything. The
// area's place is read on the card's tick, never in the frame that handles the list's changes
// (reading it lays the list out); the event handlers here only take note.
import { answerEvery, answerOn } from './hand.js';
import { rowInList } from './rows.js';

// The area followed; the row that was its last at the previous tick; whether the area follows its
// end; whether the user scrolled since the previous tick; whether a pointer is pressed on it (the
// scroll bar being dragged). The area and the row are held weakly: a page that mounts its list anew
// puts them away, and the watch only tells whether an area or a row is still the one it follows.
let endWatch = { container: null, row: null, following: true, moved: false, pressed: false };
const WATCHED = new WeakSet();
const PASSIVE = { passive: true };

function followed() {
  return endWatch.container ? endWatch.container.deref() : undefined;
}

function noteUserScroll(container, pressed) {
  if (followed() !== container) return;
  endWatch.moved = true;
  if (pressed !== undefined) endWatch.pressed = pressed;
}

// A pointer is let go anywhere in the window: the card hears it first (hand.js) and notes it for the
// area followed at that moment. It is made outside watchUserScroll, whose closures share one scope
// that holds the area they were made for.
function pointerReleased() {
  const container = followed();
  if (endWatch.pressed && container) noteUserScroll(container, false);
}
answerEvery('pointerup', pointerReleased);

// The user's scrolling of the area, heard before the page hears it (hand.js), which may stop it; the
// answers hold only the area itself.
function watchUserScroll(container) {
  endWatch = { container: new WeakRef(container), row: null, following: true, moved: false, pressed: false };
  if (WATCHED.has(container)) return;
  WATCHED.add(container);
  for (const type of ['wheel', 'touchmove', 'keydown']) answerOn(container, type, () => noteUserScroll(container), { stop: false });
  answerOn(container, 'pointerdown', () => noteUserScroll(container, true), { stop: false });
  container.addEventListener('scroll', () => {
    if (endWatch.pressed) noteUserScroll(container);
  }, PASSIVE);
}

// Whether the area is to be kept at its end. After the user scrolled: when the area stands at its
// end, or its end as of the previous tick is still in view (the row that was last then shows
// whole: rows the page put after it since do not count against the user). Otherwise as before.
// Reads the layout only: called before the card writes anything in the tick.
export function followsEnd(container) {
  if (followed() !== container) {
    watchUserScroll(container);
    return true;
  }
  if (!endWatch.moved) return endWatch.following;
  endWatch.moved = endWatch.pressed;
  if (container.scrollHeight - container.clientHeight - container.scrollTop <= 1) return true;
  const row = endWatch.row ? endWatch.row.deref() : undefined;
  if (!row || !rowInList(row) || row.getClientRects().length === 0) return false;
  const bottom = container.getBoundingClientRect().top + container.clientTop + container.clientHeight;
  return row.getBoundingClientRect().bottom <= bottom + 0.5;
}

// Scrolls the area to its end when it follows it, and remembers its last row for the next tick.
export function keepAtEnd(container, following, lastRow) {
  if (following) container.scrollTop = container.scrollHeight;
  endWatch.row = lastRow ? new WeakRef(lastRow) : null;
  endWatch.following = following;
}
