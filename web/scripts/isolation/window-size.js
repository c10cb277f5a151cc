// Window sizes asked for by the card: the height fitted to the card, the width widened for long
// comments (given up once the user changes the width by hand), and the height lent to the
// settings popover while it is open.

let popoverRestoreHeight = null;

function setWindowSize(width, height) {
  fire('set_overlay_window_size', { label: windowLabel(), width, height });
}

function applyAutoHeight() {
  if (window.__isoAutoHeight !== true || popOpen() || !canCommandWindow()) return;
  const card = byId('__iso_card');
  if (!card) return;
  const cardHeight = card.getBoundingClientRect().height;
  if (!(cardHeight > 0)) return;
  const pending = window.__isoShrinkPendingSince === null || window.__isoShrinkPendingSince === undefined
    ? null : { since: window.__isoShrinkPendingSince, height: window.__isoShrinkPendingHeight };
  const step = autoHeightStep({ needed: neededWindowHeight(cardHeight), innerHeight: window.innerHeight, pending, now: Date.now() });
  window.__isoShrinkPendingSince = step.pending ? step.pending.since : null;
  window.__isoShrinkPendingHeight = step.pending ? step.pending.height : null;
  if (step.resize !== null) setWindowSize(windowWidthOrDefault(window.innerWidth), step.resize);
}

function applyAutoWidth() {
  if (window.__isoAutoWidth === false || window.__isoUserW || !canCommandWindow()) return;
  const container = commentaryContainer();
  if (!container || commentaryRows(container).length === 0) return;
  // One measurement of the unwrapped list, then the container's own white-space comes back.
  const previous = container.style.getPropertyValue('white-space');
  const priority = container.style.getPropertyPriority('white-space');
  container.style.setProperty('white-space', 'nowrap', 'important');
  const unwrapped = container.scrollWidth;
  if (previous) container.style.setProperty('white-space', previous, priority);
  else container.style.removeProperty('white-space');
  const target = autoWidthTarget(unwrapped, window.innerWidth);
  if (target === null || !(window.innerHeight > 0)) return;
  window.__isoOwnW = target;
  window.__isoOwnT = Date.now();
  setWindowSize(target, window.innerHeight);
}

// A width change that the card did not ask for is the user's: the automatic width stops until
// the setting is switched on again.
function watchHandResize() {
  if (window.__isoRz) return;
  window.__isoRz = true;
  window.__isoLastW = window.innerWidth || 0;
  window.addEventListener('resize', () => {
    const newWidth = window.innerWidth;
    const origin = widthChangeOrigin({ lastWidth: window.__isoLastW, newWidth, ownWidth: window.__isoOwnW,
      ownTime: window.__isoOwnT, now: Date.now() });
    window.__isoLastW = newWidth;
    if (origin === 'user') window.__isoUserW = true;
  });
}

// Lends the open popover the height it needs; it cannot paint outside the window.
function growForPop(pop) {
  if (!canCommandWindow()) return;
  const need = popoverWindowHeight({ popoverHeight: pop.scrollHeight, innerHeight: window.innerHeight,
    availableHeight: window.screen ? window.screen.availHeight : 0 });
  if (need === null) return;
  popoverRestoreHeight = window.innerHeight;
  setWindowSize(windowWidthOrDefault(window.innerWidth), need);
}

// Gives the borrowed height back and fits the card at once.
function shrinkAfterPop() {
  const restore = popoverRestoreHeight;
  popoverRestoreHeight = null;
  if (restore !== null && canCommandWindow()) setWindowSize(windowWidthOrDefault(window.innerWidth), restore);
  applyAutoHeight();
}
