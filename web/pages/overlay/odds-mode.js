// Odds mode: the page of a game's detached odds window. Only the odds show,
// on a panel that fills the window, with its own scale, opacity and tint.
import { overlayColour, overlayPanelTint, overlayPickerColour, overlaySliderNumber } from '../../lib/overlay-odds.mjs';
import { setHiddenIfChanged, setValueIfChanged, writeTextIfChanged } from '../../lib/quiet-writes.mjs';
import { showOddsWaiting, updateOddsDisplay } from './odds-rows.js';
import { addSettingsPopover, fitOpenPopovers, popoverControl } from './popover.js';
import { afterSettingsLoad, byId, callQuietly, overlay, setSettings, setStyle } from './state.js';

const ODDS_SAVE_DELAY_MS = 250;
let oddsControls = null;
let oddsSaveTimer = null;

function applyOddsTint() {
  setStyle(byId('panel'), 'background', overlayPanelTint(overlay.settings.followColours, overlay.settings.staticColour, overlay.settings.panelOpacity));
}

function applyOddsModeLook() {
  document.body.classList.add('odds-only');
  document.title = 'Quillomar Odds';
  for (const id of ['teamSection', 'scoreSection', 'clockSection', 'placeholder', 'commentList', 'statsPanel', 'popoutBtn']) {
    byId(id).hidden = true;
  }
  showOddsWaiting();
}

function syncOddsControls() {
  if (oddsControls === null) return;
  const { scale, opacity, follow, colour } = oddsControls;
  setValueIfChanged(scale.input, String(overlay.settings.panelScale));
  writeTextIfChanged(scale.label, 'Scale ' + overlay.settings.panelScale.toFixed(2) + 'x');
  setValueIfChanged(opacity.input, String(overlay.settings.panelOpacity));
  writeTextIfChanged(opacity.label, 'Background opacity ' + Math.round(overlay.settings.panelOpacity * 100) + '%');
  if (follow.input.checked !== overlay.settings.followColours) follow.input.checked = overlay.settings.followColours;
  setValueIfChanged(colour.input, overlayPickerColour(overlay.settings.staticColour));
  // the static colour's row makes the popover taller or shorter
  if (setHiddenIfChanged(colour.row, overlay.settings.followColours)) fitOpenPopovers();
}

function saveOddsSettingsSoon() {
  if (oddsSaveTimer !== null) clearTimeout(oddsSaveTimer);
  oddsSaveTimer = setTimeout(() => {
    oddsSaveTimer = null;
    callQuietly('set_app_cache', { payload: {
      odds_panel_scale: overlay.settings.panelScale,
      odds_panel_opacity: overlay.settings.panelOpacity,
      odds_follow_colors: overlay.settings.followColours,
      odds_static_color: overlay.settings.staticColour,
    } });
  }, ODDS_SAVE_DELAY_MS);
}

function changeOddsSetting(changes) {
  setSettings({ ...overlay.settings, ...changes });
  applyOddsTint();
  updateOddsDisplay();
  syncOddsControls();
  saveOddsSettingsSoon();
}

function setupOddsWindowSettings() {
  const popover = addSettingsPopover('Odds window settings');
  oddsControls = {
    scale: popoverControl(popover, 'Scale', 'range', { min: '0.6', max: '2', step: '0.05' }),
    opacity: popoverControl(popover, 'Background opacity', 'range', { min: '0.1', max: '1', step: '0.05' }),
    follow: popoverControl(popover, 'Follow commentary color', 'checkbox'),
    colour: popoverControl(popover, 'Static color', 'color'),
  };
  oddsControls.scale.input.addEventListener('input', (event) =>
    changeOddsSetting({ panelScale: overlaySliderNumber(event.target.value, 1) }));
  oddsControls.opacity.input.addEventListener('input', (event) =>
    changeOddsSetting({ panelOpacity: overlaySliderNumber(event.target.value, 0.9) }));
  oddsControls.follow.input.addEventListener('change', (event) => changeOddsSetting({ followColours: event.target.checked }));
  oddsControls.colour.input.addEventListener('input', (event) =>
    changeOddsSetting({ staticColour: overlayColour(event.target.value) }));
  syncOddsControls();
}

export function startOddsMode() {
  applyOddsModeLook();
  afterSettingsLoad.push(() => {
    applyOddsTint();
    syncOddsControls();
  });
  setupOddsWindowSettings();
}
