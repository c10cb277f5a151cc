// Start-up: the form shows its defaults, then the stored settings.
import { logFailure } from '../../lib/diagnostics.mjs';
import { api, buildForm, keepStoredPrefs, markFormReady, restoreForm, showForm } from './form.js';

async function startOverlaySettings() {
  buildForm(document.getElementById('form'));
  showForm();
  const bridge = api();
  if (!bridge) return;
  try {
    const stored = await bridge.invoke('get_app_cache', {});
    restoreForm(stored);
    keepStoredPrefs(stored);
    showForm();
  } catch {
    // the defaults stay in the form
  }
  markFormReady();
  // Another window's save may change the odds preferences this form keeps.
  bridge.event.listen('overlay-settings-changed', async () => {
    try {
      keepStoredPrefs(await bridge.invoke('get_app_cache', {}));
    } catch {
      // keep what was read before
    }
  }).catch(logFailure('overlay-settings', 'listening to overlay-settings-changed'));
}

startOverlaySettings();
