// The card's title bar: a strip along the top edge that drags the window and shows its buttons
// under the mouse (frame-style.js). The window is frameless, so these are its only window controls.
// The card answers their presses and clicks before the page hears any of them (hand.js).
//
// The bar stands on whatever page the window shows: where the card does not stand (its parts never
// found in time, a page of the site without a scoreboard), the bar stands alone over the page as
// the site made it, with the drag area, minimise and close, so that the window stays the user's.
import { logFailure } from '../../lib/diagnostics.mjs';
import { ownPartOrNew } from '../card-nodes.js';
import { BAR_ALONE_ATTRIBUTE } from './frame-style.js';
import { answerOn } from './hand.js';
import { putInBody } from './hidden-parts.js';
import { canCommandWindow, fire, guarded, pageApi, setSwitch, windowLabel } from './page.js';
import { toggleSettings } from './popover.js';
import { openStatsWindow, toggleStats } from './stats.js';

const BAR_BUTTONS = [
  ['__stats_toggle', '▤', 'Left-click: show/hide stats. Right-click: open stats window.'],
  ['__iso_cog', '⚙', 'Settings'],
  ['__iso_min', '–', 'Minimize'],
  ['__iso_close', '✕', 'Close'],
];

// The buttons of a bar alone: the card's statistics and settings have nothing to act on there.
const ALONE_BUTTONS = ['__iso_min', '__iso_close'];

// Puts the bar in the body with its buttons in order: all of them over the card, else `alone`.
export function addControls({ alone = false } = {}) {
  if (!document.body) return;
  const bar = ownPartOrNew('__iso_bar', 'div', (made) => {
    answerOn(made, 'mousedown', (event) => {
      if (event.button !== 0) return;
      if (event.target instanceof Element && event.target.closest('button')) return;
      event.preventDefault();
      startDrag();
    });
  });
  if (bar.parentNode !== document.body) putInBody(bar);
  setSwitch(bar, BAR_ALONE_ATTRIBUTE, alone);
  const buttons = BAR_BUTTONS.filter(([id]) => !alone || ALONE_BUTTONS.includes(id))
    .map(([id, label, tooltip]) => barButton(id, label, tooltip));
  const inOrder = bar.children.length === buttons.length && buttons.every((b, i) => bar.children[i] === b);
  if (!inOrder) bar.replaceChildren(...buttons);
}

function barButton(id, label, tooltip) {
  return ownPartOrNew(id, 'button', (button) => {
    button.type = 'button';
    button.title = tooltip;
    button.textContent = label;
    answerOn(button, 'click', () => barButtonAction(id));
    if (id === '__stats_toggle') {
      answerOn(button, 'contextmenu', (event) => {
        event.preventDefault();
        openStatsWindow();
      });
    }
  });
}

function barButtonAction(id) {
  if (id === '__stats_toggle') toggleStats();
  else if (id === '__iso_cog') toggleSettings();
  else if (id === '__iso_min') {
    if (canCommandWindow()) fire('iso_minimize_window', { label: windowLabel() });
  } else if (id === '__iso_close') closeWindow();
}

// Closes through the window command; the page API's own current-window close is the last resort
// when the command cannot be sent.
function closeWindow() {
  if (canCommandWindow()) {
    try {
      const answer = pageApi().invoke('iso_close_window', { label: windowLabel() });
      if (answer && typeof answer.catch === 'function') answer.catch(logFailure('iso', 'iso_close_window'));
      return;
    } catch (error) {
      // fall through to the page API's own close
    }
  }
  const api = window.tarvik;
  if (api && api.window && typeof api.window.close === 'function') {
    guarded(() => Promise.resolve(api.window.close()).catch(logFailure('iso', 'window close')));
  }
}

function startDrag() {
  if (canCommandWindow()) {
    fire('iso_start_drag', { label: windowLabel() });
    return;
  }
  const api = window.tarvik;
  if (api && api.window && typeof api.window.startDragging === 'function') {
    guarded(() => Promise.resolve(api.window.startDragging()).catch(logFailure('iso', 'window dragging')));
  }
}
