// The card's title bar: a strip along the top edge that drags the window and shows its buttons
// under the mouse. The window is frameless, so these are its only window controls.
import { logFailure } from '../../lib/diagnostics.mjs';
import { putInBody } from './hidden-parts.js';
import {
  byId, canCommandWindow, createElement, fire, guarded, importantStyle, pageApi, setImportant, windowLabel,
} from './page.js';
import { toggleSettings } from './popover.js';
import { openStatsWindow, toggleStats } from './stats.js';

const BAR_BUTTONS = [
  ['__stats_toggle', '▤', 'Left-click: show/hide stats. Right-click: open stats window.'],
  ['__iso_cog', '⚙', 'Settings'],
  ['__iso_min', '–', 'Minimize'],
  ['__iso_close', '✕', 'Close'],
];
const WIRED = new WeakSet();
let barHovered = false;

export function addControls() {
  const body = document.body;
  if (!body) return;
  let bar = byId('__iso_bar');
  if (!bar) {
    bar = createElement('div', '__iso_bar', importantStyle([
      ['position', 'fixed'], ['top', '0'], ['left', '0'], ['right', '0'], ['height', '28px'], ['z-index', '2147483647'],
      ['display', 'flex'], ['flex-direction', 'row'], ['justify-content', 'flex-end'], ['align-items', 'center'],
      ['gap', '4px'], ['padding', '0 6px'], ['box-sizing', 'border-box'], ['margin', '0'], ['background', 'transparent'],
      ['box-shadow', 'none'], ['border-radius', '8px 8px 0 0'], ['transition', 'background .15s, box-shadow .15s'],
    ]));
    putInBody(bar);
  }
  if (!WIRED.has(bar)) {
    WIRED.add(bar);
    bar.addEventListener('mouseenter', () => setBarHover(bar, true));
    bar.addEventListener('mouseleave', () => setBarHover(bar, false));
    bar.addEventListener('mousedown', (event) => {
      if (event.button !== 0) return;
      if (event.target instanceof Element && event.target.closest('button')) return;
      event.preventDefault();
      startDrag();
    });
  }
  const buttons = BAR_BUTTONS.map(([id, label, tooltip]) => barButton(id, label, tooltip));
  const inOrder = bar.children.length === buttons.length && buttons.every((b, i) => bar.children[i] === b);
  if (!inOrder) for (const button of buttons) bar.appendChild(button);
  if (!barHovered) for (const button of buttons) setImportant(button, 'opacity', '0');
}

function setBarHover(bar, hovered) {
  barHovered = hovered;
  setImportant(bar, 'background', hovered ? 'rgba(255,202,24,.08)' : 'transparent');
  setImportant(bar, 'box-shadow', hovered ? '0 1px 0 0 rgba(255,202,24,.25)' : 'none');
  for (const [id] of BAR_BUTTONS) {
    const button = byId(id);
    if (button) setImportant(button, 'opacity', hovered ? '1' : '0');
  }
}

function barButton(id, label, tooltip) {
  let button = byId(id);
  if (!button) {
    button = createElement('button', id, importantStyle([
      ['background', 'transparent'], ['color', '#e8e8ed'], ['border', '0'], ['border-radius', '4px'], ['width', '22px'],
      ['height', '22px'], ['line-height', '22px'], ['padding', '0'], ['margin', '0'], ['font-size', '14px'],
      ['opacity', '0'], ['cursor', 'pointer'], ['transition', 'opacity .15s, color .15s'], ['display', 'block'],
    ]));
    button.type = 'button';
    button.title = tooltip;
    button.textContent = label;
  }
  if (!WIRED.has(button)) {
    WIRED.add(button);
    button.addEventListener('mouseenter', () => setImportant(button, 'color', '#ffca18'));
    button.addEventListener('mouseleave', () => setImportant(button, 'color', '#e8e8ed'));
    button.addEventListener('click', (event) => {
      event.stopPropagation();
      barButtonAction(id);
    });
    if (id === '__stats_toggle') {
      button.addEventListener('contextmenu', (event) => {
        event.preventDefault();
        event.stopPropagation();
        openStatsWindow();
      });
    }
  }
  return button;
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
