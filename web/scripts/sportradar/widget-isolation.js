// Cuts the widget page down to its widget behind a curtain, then lifts the curtain and reports
// that the dashboard may be shown.
import { HEADER_SELECTORS, HEADER_STYLE_ID, invokeCore, momentumSlot } from './momentum-core.js';
import { addStyleOnce, removeElementById } from './page-styles.js';

const READY_DELAY_MS = 400;
const FALLBACK_MS = 5000;
const START_DELAY_MS = 100;
const ATTEMPT_INTERVAL_MS = 200;
const MAX_ATTEMPTS = 25;
const LAYOUT_FIX_DELAYS_MS = [300, 800];
const WIDGET_BACKGROUND = '#00143c';
const CURTAIN_ID = '__momentum-curtain';
const WIDGET_CANDIDATES = ['.d-widget', '[data-sr-widget]', '[class*="momentum"]', '[class*="widget"]', '[class*="sr-"]'];
const UNTOUCHED_TAGS = new Set(['HTML', 'HEAD', 'SCRIPT', 'STYLE', 'META', 'TITLE', 'LINK']);

const IMPORTANT_FILL = 'position: fixed !important; top: 0 !important; left: 0 !important; right: 0 !important; ' +
  'bottom: 0 !important; width: 100% !important; height: 100% !important; min-height: 100vh !important;';

addStyleOnce(CURTAIN_ID, 'html { visibility: hidden !important; }');
addStyleOnce(HEADER_STYLE_ID, HEADER_SELECTORS + ' { display: none !important; }');

let curtainRemoved = false;
function removeCurtainOnce() {
  if (curtainRemoved) return;
  curtainRemoved = true;
  removeElementById(CURTAIN_ID);
  invokeCore('momentum_processing_complete', { slotId: momentumSlot() });
}

function widgetTargets() {
  for (const selector of WIDGET_CANDIDATES) {
    const found = document.querySelectorAll(selector);
    if (found.length > 0) return Array.from(found);
  }
  return [];
}

function keptElements(targets) {
  const kept = new Set([document.documentElement, document.body]);
  for (const target of targets) {
    kept.add(target);
    for (const inner of target.querySelectorAll('*')) kept.add(inner);
    for (let up = target.parentElement; up; up = up.parentElement) kept.add(up);
  }
  return kept;
}

function addLayoutStyles() {
  addStyleOnce('__momentum-reset-margin', 'html, body { margin: 0 !important; padding: 0 !important; }');
  addStyleOnce('__momentum-exo2', 'body { font-family: "Exo 2", sans-serif; }');
  addStyleOnce('__momentum-hide-d-widget-title', HEADER_SELECTORS + ' { display: none !important; height: 0 !important; ' +
    'min-height: 0 !important; overflow: hidden !important; margin: 0 !important; padding: 0 !important; }');
  addStyleOnce('__momentum-srt-base-fill', 'div.srt-base-1 { ' + IMPORTANT_FILL + ' box-sizing: border-box !important; }');
  addStyleOnce('__momentum-d-content-height',
    '.d-content { height: 100% !important; min-height: 100% !important; box-sizing: border-box !important; }');
  document.body.style.fontFamily = '"Exo 2", sans-serif';
}

function fixHeights(targets) {
  const root = document.documentElement;
  const body = document.body;
  for (const element of [root, body]) {
    element.style.height = '100vh';
    element.style.minHeight = '100vh';
  }
  body.style.display = 'block';
  for (const target of targets) {
    target.style.setProperty('height', '100vh', 'important');
    target.style.setProperty('min-height', '100vh', 'important');
    target.style.setProperty('top', '0', 'important');
    target.style.setProperty('bottom', '0', 'important');
  }
  for (const base of document.querySelectorAll('div.srt-base-1')) {
    Object.assign(base.style, {
      position: 'fixed', top: '0', left: '0', right: '0', bottom: '0', width: '100%', height: '100%', minHeight: '100vh',
    });
  }
}

function runIsolation() {
  if (window.__momentumIsolationDone) return true;
  const targets = widgetTargets();
  if (targets.length === 0) return false;
  window.__momentumIsolationDone = true;
  const kept = keptElements(targets);
  for (const element of document.querySelectorAll('*')) {
    if (UNTOUCHED_TAGS.has(element.tagName)) continue;
    if (kept.has(element)) {
      element.style.visibility = 'visible';
      element.style.opacity = '1';
    } else {
      element.style.display = 'none';
    }
  }
  document.documentElement.style.cssText +=
    ';height: 100%; width: 100%; margin: 0; padding: 0; overflow: hidden; min-height: 100%;';
  document.body.style.cssText += ';margin: 0; padding: 0; min-height: 100vh; height: 100vh; width: 100%; ' +
    'overflow: hidden; position: relative; background: ' + WIDGET_BACKGROUND + '; box-sizing: border-box;';
  addLayoutStyles();
  for (const target of targets) {
    target.style.cssText += ';' + IMPORTANT_FILL + ' z-index: 1 !important; transform: none !important; ' +
      'display: block !important; margin: 0 !important; padding: 0 !important; border: none !important; ' +
      'box-shadow: none !important; background: ' + WIDGET_BACKGROUND + ' !important; box-sizing: border-box !important;';
  }
  for (const delay of LAYOUT_FIX_DELAYS_MS) setTimeout(() => fixHeights(targets), delay);
  return true;
}

function startIsolation() {
  let attempts = 0;
  const timer = setInterval(() => {
    attempts += 1;
    if (runIsolation()) {
      clearInterval(timer);
      setTimeout(removeCurtainOnce, READY_DELAY_MS);
    } else if (attempts >= MAX_ATTEMPTS) {
      clearInterval(timer);
    }
  }, ATTEMPT_INTERVAL_MS);
  setTimeout(removeCurtainOnce, FALLBACK_MS);
}

if (document.readyState === 'loading') {
  document.addEventListener('DOMContentLoaded', () => setTimeout(startIsolation, START_DELAY_MS), { once: true });
} else {
  setTimeout(startIsolation, START_DELAY_MS);
}
