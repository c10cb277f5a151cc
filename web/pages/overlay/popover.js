// Settings popovers: a button first in the drag bar toggles one; a click
// outside both closes it. The window grows while a popover needs more room
// and gets its size back when the popover closes.
import { overlayPopoverNeed } from '../../lib/overlay-odds.mjs';
import { dragBar } from './frame.js';
import { callQuietly, identity, requestRender } from './state.js';

const POPOVER_REFIT_DELAY_MS = 60;

let rememberedViewport = null;
export const openPopovers = new Set();

function overlayWindowSize(width, height) {
  if (identity.windowLabel === null) return;
  callQuietly('set_overlay_window_size', { label: identity.windowLabel, width, height });
}

function growForPopover(popover) {
  requestAnimationFrame(() => {
    if (popover.hidden) return;
    const rect = popover.getBoundingClientRect();
    // The whole popover, not the part that its height cap lets show in the window as it is.
    const bottom = rect.top + popover.scrollHeight + (popover.offsetHeight - popover.clientHeight);
    const need = overlayPopoverNeed(window.innerWidth, window.innerHeight, rect.width, bottom);
    if (!need.grow) return;
    if (rememberedViewport === null) rememberedViewport = { width: window.innerWidth, height: window.innerHeight };
    overlayWindowSize(need.width, need.height);
  });
}

// Grows the window again for every open popover, after a change of what one holds.
export function fitOpenPopovers() {
  for (const popover of openPopovers) growForPopover(popover);
}

function restoreAfterPopover() {
  if (rememberedViewport === null) return;
  overlayWindowSize(rememberedViewport.width, rememberedViewport.height);
  rememberedViewport = null;
}

function setPopoverOpen(popover, open) {
  if (popover.hidden === !open) return;
  popover.hidden = !open;
  if (open) {
    openPopovers.add(popover);
    growForPopover(popover);
  } else {
    openPopovers.delete(popover);
    restoreAfterPopover();
    if (!identity.oddsOnly) setTimeout(() => requestRender('overlay height'), POPOVER_REFIT_DELAY_MS);
  }
}

// Adds a settings button with its popover; answers the popover element.
export function addSettingsPopover(title) {
  const button = document.createElement('button');
  button.type = 'button';
  button.textContent = '⚙';
  button.title = title;
  dragBar().insertBefore(button, dragBar().firstChild);
  const popover = document.createElement('div');
  popover.className = 'popover';
  popover.hidden = true;
  document.body.appendChild(popover);
  button.addEventListener('click', () => setPopoverOpen(popover, popover.hidden));
  document.addEventListener('click', (event) => {
    if (!popover.hidden && !popover.contains(event.target) && !button.contains(event.target)) {
      setPopoverOpen(popover, false);
    }
  });
  return popover;
}

// A labelled control in a popover: answers { row, label, input }.
export function popoverControl(popover, labelText, type, attributes) {
  const row = document.createElement('div');
  const label = document.createElement('label');
  const input = document.createElement('input');
  input.type = type;
  for (const [name, value] of Object.entries(attributes || {})) input.setAttribute(name, value);
  if (type === 'checkbox') {
    row.className = 'check';
    row.append(input, label);
  } else {
    row.append(label, input);
  }
  label.textContent = labelText;
  popover.appendChild(row);
  return { row, label, input };
}
