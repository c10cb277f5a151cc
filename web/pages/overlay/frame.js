// The frameless window's controls: the drag bar with its hover-revealed
// buttons, minimising, closing and the context menu.
import { logFailure } from '../../lib/diagnostics.mjs';
import { overlayMenuPlace } from '../../lib/overlay-odds.mjs';
import { updateOddsDisplay } from './odds-rows.js';
import {
  afterSettingsLoad, bridge, byId, callQuietly, identity, overlay, setSettings, setSoundsMuted,
} from './state.js';

const HOVER_CHECK_MS = 120;
const HOVER_IDLE_MS = 800;
let barHover = false;
let lastPointer = { x: -1, y: -1, at: 0 };
let hoverCheck = null;

export function dragBar() {
  return byId('overlay-drag-bar');
}

// While the bar shows its buttons, a check every HOVER_CHECK_MS hides them
// once the pointer rests or has left unseen; no check runs otherwise.
function setBarHover(on) {
  if (barHover === on) return;
  barHover = on;
  dragBar().classList.toggle('hover', on);
  if (on) {
    hoverCheck = setInterval(checkBarHover, HOVER_CHECK_MS);
  } else {
    clearInterval(hoverCheck);
    hoverCheck = null;
  }
}

function checkBarHover() {
  if (Date.now() - lastPointer.at > HOVER_IDLE_MS || !pointerOverBar(lastPointer.x, lastPointer.y)) setBarHover(false);
}

function pointerOverBar(x, y) {
  const rect = dragBar().getBoundingClientRect();
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

export function setupDragBar() {
  const bar = dragBar();
  bar.addEventListener('pointerenter', () => setBarHover(true));
  bar.addEventListener('pointerleave', () => setBarHover(false));
  bar.addEventListener('pointercancel', () => setBarHover(false));
  bar.addEventListener('pointerdown', (event) => {
    if (event.button !== 0 || event.target.closest('button')) return;
    const api = bridge();
    if (api) api.window.startDragging().catch(logFailure('overlay', 'window dragging'));
  });
  document.addEventListener('pointermove', (event) => {
    lastPointer = { x: event.clientX, y: event.clientY, at: Date.now() };
    const inside = event.clientX >= 0 && event.clientY >= 0 && event.clientX < window.innerWidth &&
      event.clientY < window.innerHeight;
    if (!inside || !pointerOverBar(event.clientX, event.clientY)) setBarHover(false);
    else if (!barHover) setBarHover(true);
  });
  document.documentElement.addEventListener('mouseleave', () => setBarHover(false));
  window.addEventListener('blur', () => setBarHover(false));

  byId('minimizeBtn').addEventListener('click', () => {
    const api = bridge();
    if (api) api.window.minimize().catch(logFailure('overlay', 'window minimize'));
  });
  byId('closeBtn').addEventListener('click', closeOverlayWindow);
}

// Closes the window the way its mode does; a page without a game id closes
// just its own window, so that a frameless window can always be closed.
function closeOverlayWindow() {
  const api = bridge();
  if (!api) return;
  if (identity.gameId === 0) {
    api.window.close().catch(logFailure('overlay', 'window close'));
  } else if (identity.oddsOnly) {
    callQuietly('close_odds_window', { gameId: identity.gameId });
  } else {
    callQuietly('close_game_window', { gameId: identity.gameId });
  }
}

// Flips a per-slot flag and stores it for this slot only.
function toggleSlotFlag(field, mapKey) {
  setSettings({ ...overlay.settings, [field]: !overlay.settings[field] });
  if (identity.slotText !== '') {
    callQuietly('set_app_cache', { payload: { [mapKey]: { [identity.slotText]: overlay.settings[field] } } });
  }
  updateOddsDisplay();
  for (const hook of afterSettingsLoad) hook('toggle');
}

function hideCtxMenu() {
  byId('ctxMenu').hidden = true;
}

function showCtxMenu(event) {
  event.preventDefault();
  const menu = byId('ctxMenu');
  menu.textContent = '';
  const items = [
    [overlay.soundsMuted ? 'Unmute sounds' : 'Mute sounds', () => { setSoundsMuted(!overlay.soundsMuted); }],
    [overlay.settings.showOdds ? 'Hide Odds' : 'Show Odds', () => toggleSlotFlag('showOdds', 'commentary_show_odds_by_slot')],
    [overlay.settings.showStats ? 'Hide Stats' : 'Show Stats', () => toggleSlotFlag('showStats', 'commentary_show_stats_by_slot')],
    ['Close window', closeOverlayWindow],
  ];
  for (const [text, act] of items) {
    const item = document.createElement('div');
    item.textContent = text;
    item.addEventListener('click', () => {
      act();
      hideCtxMenu();
    });
    menu.appendChild(item);
  }
  const place = overlayMenuPlace(event.clientX, event.clientY, window.innerWidth, window.innerHeight);
  menu.style.left = place.left + 'px';
  menu.style.top = place.top + 'px';
  menu.hidden = false;
}

export function setupContextMenu() {
  document.addEventListener('contextmenu', showCtxMenu);
  document.addEventListener('click', (event) => {
    if (!byId('ctxMenu').contains(event.target)) hideCtxMenu();
  });
}
