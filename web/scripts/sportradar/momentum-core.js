// The dashboard's slot and its two reports to the program, through the bridge when there is one;
// answers are not awaited; a refusal leaves a diagnostic line.
import { logFailure } from '../../lib/diagnostics.mjs';

export const HEADER_STYLE_ID = '__momentum-hide-header-title';
export const HEADER_SELECTORS = '.d-widget-title, div.d-header.sr-demo-app.sr-demoapp-theme-sr';

export function momentumSlot() {
  const slot = window.__momentumSlotId;
  return slot === null || slot === undefined ? 0 : slot;
}

export function invokeCore(name, args) {
  const api = window.tarvik;
  if (!api || typeof api.invoke !== 'function') return;
  try {
    Promise.resolve(api.invoke(name, args)).catch(logFailure('momentum', name));
  } catch (error) {
    // a refused call changes nothing on the page
  }
}
