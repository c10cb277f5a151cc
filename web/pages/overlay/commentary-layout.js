// The commentary window's layout and controls: the order of its sections,
// fitting the frameless window's height to its content, the scale popover,
// the match-data and momentum buttons, and popping the odds out into the
// game's odds window and docking them back.
import { logFailure } from '../../lib/diagnostics.mjs';
import {
  OVERLAY_SCALE_SLIDERS, overlayFitHeight, overlaySectionPositions, overlaySliderLabel,
} from '../../lib/overlay-commentary.mjs';
import { ownValue } from '../../lib/own.mjs';
import { setHiddenIfChanged, setValueIfChanged, writeTextIfChanged } from '../../lib/quiet-writes.mjs';
import {
  applyCommentaryViewportHeight, applyHeaderStyles, applyVisibility, commentaryMode, refreshClockText, renderDelivery,
  updateStatsDisplay,
} from './commentary-mode.js';
import { oddsShownInCommentary, updateOddsDisplay } from './odds-rows.js';
import { addSettingsPopover, openPopovers, popoverControl } from './popover.js';
import {
  afterSettingsLoad, bridge, byId, callQuietly, identity, overlay, setCommentarySettings, setOddsPoppedOut, setStyle,
} from './state.js';

const HEIGHT_MEASURE_DELAY_MS = 50;
const FIRST_FIT_DELAY_MS = 400;
const RESIZE_SETTLE_MS = 150;
const SCALE_SAVE_DELAY_MS = 250;
const SECTION_ELEMENTS = Object.freeze({
  teams: ['teamSection'], score: ['scoreSection'], clock: ['clockSection'], comments: ['placeholder', 'commentList'],
  odds: ['oddsBlock'], stats: ['statsPanel'],
});
let detachedRestored = false;
let statsButtonsBound = false;
let scaleControls = [];
let pendingScaleSave = {};
let scaleSaveTimer = null;
let resizeTimer = null;

function applyLayoutOrder() {
  for (const [key, position] of overlaySectionPositions(overlay.commentarySettings.sectionOrder)) {
    for (const id of SECTION_ELEMENTS[key]) setStyle(byId(id), 'order', String(position));
  }
}

// The last height asked for, with the viewport height it was asked at.
let lastHeightAsked = null;

// Asks the core to make the window as tall as its content, 50 ms from now.
export function requestOverlayHeight() {
  if (!commentaryMode() || !bridge() || identity.gameId === 0 || openPopovers.size > 0) return;
  setTimeout(() => {
    if (openPopovers.size > 0) return;
    const body = document.body.getBoundingClientRect();
    const shownSections = [...byId('panel').children].filter((section) => section.getClientRects().length > 0);
    const height = overlayFitHeight({
      oddsShown: oddsShownInCommentary(),
      oddsBottom: byId('oddsSection').getBoundingClientRect().bottom,
      contentBottom: Math.max(...shownSections.map((section) => section.getBoundingClientRect().bottom)),
      bodyTop: body.top,
      bodyHeight: body.height,
      scrollHeight: document.documentElement.scrollHeight,
      devicePixelRatio: window.devicePixelRatio,
    });
    // The same height for a window that has not changed since is not asked for again: every ask
    // resizes (and so repaints) the whole window.
    const viewport = window.innerHeight;
    if (lastHeightAsked !== null && lastHeightAsked.height === height && lastHeightAsked.viewport === viewport) return;
    lastHeightAsked = { height, viewport };
    callQuietly('set_commentary_overlay_size', { gameId: identity.gameId, width: 0, height });
  }, HEIGHT_MEASURE_DELAY_MS);
}

// Pops the odds out into the game's odds window, or docks them back here.
function setOddsDetached(popped, save) {
  setOddsPoppedOut(popped);
  if (popped) {
    callQuietly('open_odds_window', {
      gameId: identity.gameId, slotId: identity.slotId, gameUrl: identity.gameUrl, ht: identity.home, at: identity.away,
      posX: 0, posY: 0, width: 0, height: 0,
    });
  } else if (identity.gameId !== 0) {
    callQuietly('close_odds_window', { gameId: identity.gameId });
  }
  if (save) callQuietly('set_app_cache', { payload: { odds_detached: popped } });
  updateOddsDisplay();
  requestOverlayHeight();
}

// The odds window was closed on its own: dock without saving (the core has
// stored that already).
function onOddsRedock() {
  if (!overlay.oddsPoppedOut) return;
  setOddsPoppedOut(false);
  updateOddsDisplay();
  requestOverlayHeight();
}

// The stored popped-out state, restored once per page.
function restoreOddsDetached(stored) {
  if (detachedRestored || identity.gameId === 0) return;
  const value = ownValue(stored, 'odds_detached');
  if (typeof value !== 'boolean') return;
  detachedRestored = true;
  if (value) setOddsDetached(true, false);
}

function syncScaleSliders() {
  for (const { field, text, control } of scaleControls) {
    setValueIfChanged(control.input, String(overlay.commentarySettings[field]));
    writeTextIfChanged(control.label, overlaySliderLabel(field, text, overlay.commentarySettings[field]));
  }
}

function saveScaleSoon(key, value) {
  pendingScaleSave[key] = value;
  if (scaleSaveTimer !== null) clearTimeout(scaleSaveTimer);
  scaleSaveTimer = setTimeout(() => {
    scaleSaveTimer = null;
    const payload = pendingScaleSave;
    pendingScaleSave = {};
    callQuietly('set_app_cache', { payload });
  }, SCALE_SAVE_DELAY_MS);
}

function setupCommentaryWindowSettings() {
  const popover = addSettingsPopover('Scale settings');
  scaleControls = OVERLAY_SCALE_SLIDERS.map(([field, text, min, max, step, key]) => {
    const control = popoverControl(popover, text, 'range', { min: String(min), max: String(max), step: String(step) });
    control.input.addEventListener('input', (event) => {
      const value = parseFloat(event.target.value);
      if (!Number.isFinite(value)) return;
      setCommentarySettings({ ...overlay.commentarySettings, [field]: value });
      control.label.textContent = overlaySliderLabel(field, text, value);
      applyHeaderStyles();
      applyCommentaryViewportHeight();
      if (overlay.lastDelivery !== null) renderDelivery(overlay.lastDelivery);
      saveScaleSoon(key, value);
    });
    return { field, text, control };
  });
  syncScaleSliders();
}

// The two window buttons show once the game's match id is known.
export async function showStatsButtonIfReady() {
  if (identity.gameId === 0) return;
  const matchId = await callQuietly('get_game_pi_id', { gameId: identity.gameId });
  if (typeof matchId !== 'number' || !Number.isFinite(matchId)) return;
  setHiddenIfChanged(byId('statsButtons'), false);
  if (statsButtonsBound) return;
  statsButtonsBound = true;
  byId('matchDataBtn').addEventListener('click', (event) => {
    event.stopPropagation();
    callQuietly('open_general_statistics_window', { matchId });
  });
  byId('momentumBtn').addEventListener('click', (event) => {
    event.stopPropagation();
    callQuietly('open_momentum_dashboard', { matchId, gameId: identity.gameId });
  });
}

// The score and clock sections move the window, except the added time.
function setupHeaderDragging() {
  for (const id of ['scoreSection', 'clockSection']) {
    byId(id).addEventListener('pointerdown', (event) => {
      if (event.button !== 0 || event.target.closest('#addedTime')) return;
      const api = bridge();
      if (api) api.window.startDragging().catch(logFailure('overlay', 'window dragging'));
    });
  }
}

export function startCommentaryMode() {
  document.body.classList.add('inverted-layout');
  afterSettingsLoad.push((reason, stored) => {
    applyLayoutOrder();
    applyHeaderStyles();
    applyVisibility();
    refreshClockText();
    applyCommentaryViewportHeight();
    updateStatsDisplay();
    syncScaleSliders();
    if (stored) restoreOddsDetached(stored);
    if (reason === 'changed') {
      if (overlay.lastDelivery !== null) renderDelivery(overlay.lastDelivery);
      requestOverlayHeight();
    } else if (reason === 'toggle') {
      requestOverlayHeight();
    }
  });
  setupCommentaryWindowSettings();
  setupHeaderDragging();
  applyLayoutOrder();
  applyHeaderStyles();
  applyCommentaryViewportHeight();
  byId('popoutBtn').addEventListener('click', () => {
    if (bridge() && identity.gameId !== 0) setOddsDetached(!overlay.oddsPoppedOut, true);
  });
  if (identity.gameIdText !== '') {
    bridge().event.listen('odds-redock-' + identity.gameIdText, onOddsRedock).catch(logFailure('overlay', 'listening to odds-redock'));
  }
  window.addEventListener('resize', () => {
    if (resizeTimer !== null) clearTimeout(resizeTimer);
    resizeTimer = setTimeout(() => {
      resizeTimer = null;
      applyCommentaryViewportHeight();
      requestOverlayHeight();
    }, RESIZE_SETTLE_MS);
  });
  // Content that grows or shrinks later (the statistics showing, the list
  // ending on another whole row) re-fits the window as well.
  new ResizeObserver(() => requestOverlayHeight()).observe(byId('panel'));
  setTimeout(requestOverlayHeight, FIRST_FIT_DELAY_MS);
}
