// Sizes of the game window that the card asks for: the height fitted to the card, the width
// widened for long comments, the user's own width changes told from the card's, and the height
// lent to the settings popover. The page script measures; these rules decide.

// The body's padding above and below the card (the card style sheet's 34px and 12px), the spare
// pixels under it, and the tolerance within which a height counts as fitting.
export const CARD_PADDING_TOP = 34;
export const CARD_PADDING_BOTTOM = 12;
export const CARD_HEIGHT_SPARE = 5;
export const AUTO_HEIGHT_TOLERANCE = 3;
// A smaller height is taken only after it has been needed this long without a break.
export const SHRINK_WAIT_MS = 20000;
// The card's widest form, and the body's side padding (16 + 22) plus 4 spare pixels.
export const CARD_MAX_WIDTH = 480;
export const AUTO_WIDTH_EXTRA = 42;
// The width the window is taken to have while it reads 0.
export const FALLBACK_WINDOW_WIDTH = 360;
// A width change within 3px of the card's own, less than 2.5 s after it asked, is its own.
export const OWN_WIDTH_TOLERANCE = 3;
export const OWN_WIDTH_MS = 2500;
// The popover's distance from the top and the space kept below it.
export const POPOVER_TOP = 34;
export const POPOVER_BELOW = 6;

// The window height that a card of `cardHeight` rendered pixels needs (300 -> 351).
export function neededWindowHeight(cardHeight) {
  return Math.ceil(cardHeight + CARD_PADDING_TOP + CARD_PADDING_BOTTOM) + CARD_HEIGHT_SPARE;
}

// The window's width, or the fall-back while it reads 0.
export function windowWidthOrDefault(width) {
  return width > 0 ? width : FALLBACK_WINDOW_WIDTH;
}

// One step of the automatic height. `pending` is {since, height} of a smaller height needed
// since `since`, or null. Answers {resize: the height to set or null, pending: the new pending}.
// Growing is at once; shrinking waits until the same smaller height (within 3px) has been needed
// for 20 s; a height within 3px of the window's fits and ends any wait.
export function autoHeightStep({ needed, innerHeight, pending = null, now }) {
  if (Math.abs(innerHeight - needed) <= AUTO_HEIGHT_TOLERANCE) return { resize: null, pending: null };
  if (needed > innerHeight) return { resize: needed, pending: null };
  if (!pending || Math.abs(needed - pending.height) > AUTO_HEIGHT_TOLERANCE) {
    return { resize: null, pending: { since: now, height: needed } };
  }
  if (now - pending.since >= SHRINK_WAIT_MS) return { resize: needed, pending: null };
  return { resize: null, pending };
}

// The width that shows the longest comment unwrapped, or null when the window is wide enough:
// the comment list's unwrapped width plus the body's padding, at most the card's widest form.
// The window is never narrowed.
export function autoWidthTarget(unwrappedWidth, innerWidth) {
  if (!(unwrappedWidth > 0)) return null;
  const target = Math.min(CARD_MAX_WIDTH, unwrappedWidth + AUTO_WIDTH_EXTRA);
  return target > windowWidthOrDefault(innerWidth) ? target : null;
}

// Whether a list as wide as `unwrappedWidth` already asks for the card's widest form, so that no
// other row, however wide, can change the automatic width.
export function autoWidthAtWidest(unwrappedWidth) {
  return unwrappedWidth + AUTO_WIDTH_EXTRA >= CARD_MAX_WIDTH;
}

// Who changed the window's width: "ignore" (no width seen before, or a change of 2px or less),
// "own" (the card's own request arriving), or "user" (a resize by hand).
export function widthChangeOrigin({ lastWidth, newWidth, ownWidth, ownTime, now }) {
  if (!lastWidth || Math.abs(newWidth - lastWidth) <= 2) return 'ignore';
  const own = typeof ownWidth === 'number' && Math.abs(newWidth - ownWidth) <= OWN_WIDTH_TOLERANCE
    && typeof ownTime === 'number' && now - ownTime < OWN_WIDTH_MS;
  return own ? 'own' : 'user';
}

// The height to lend to the open settings popover, or null when the window already holds it:
// its top offset, its content and the space below, capped at the larger of the window's height
// and the screen's available height less 40.
export function popoverWindowHeight({ popoverHeight, innerHeight, availableHeight }) {
  let need = POPOVER_TOP + Math.ceil(popoverHeight) + POPOVER_BELOW;
  const ceiling = Math.max(innerHeight, availableHeight - 40);
  if (ceiling > 0) need = Math.min(need, ceiling);
  return need > innerHeight ? need : null;
}
