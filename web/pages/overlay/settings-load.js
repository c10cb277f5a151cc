// Settings: read at start, every 10 s and whenever some window saved them.
import { logFailure } from '../../lib/diagnostics.mjs';
import { overlayReadSettings } from '../../lib/overlay-odds.mjs';
import { updateOddsDisplay } from './odds-rows.js';
import { afterSettingsLoad, bridge, callQuietly, identity, overlay, setSettings } from './state.js';

const SETTINGS_POLL_MS = 10000;

async function loadOverlaySettings(reason) {
  const stored = await callQuietly('get_app_cache');
  if (stored === undefined || stored === null || typeof stored !== 'object') return;
  setSettings(overlayReadSettings(stored, overlay.settings, identity.slotText));
  for (const hook of afterSettingsLoad) hook(reason, stored);
  updateOddsDisplay();
}

// Answers the first load, which settles once its answer (or failure) is in.
export function startSettingsLoading() {
  const first = loadOverlaySettings('start');
  setInterval(() => loadOverlaySettings('poll'), SETTINGS_POLL_MS);
  const api = bridge();
  if (api) api.event.listen('overlay-settings-changed', () => loadOverlaySettings('changed')).catch(logFailure('overlay', 'listening to overlay-settings-changed'));
  return first;
}
