// The window frame drawn by the page: tab bar (also the window's drag
// region), the three window buttons, the tabs, and Ctrl + wheel zoom.
import { logFailure } from '../../lib/diagnostics.mjs';
import { isFiniteNumber, isPlainObject, ownValue } from '../../lib/own.mjs';
import { nextMainZoom } from '../../lib/panel-zoom.mjs';
import { collapsedCountries, renderFavorites, renderLeagues } from './leagues-ui.js';
import { drawListsNow } from './list-view.js';
import { byId, callCommand, hasBridge, setActiveTab, tarvikApi } from './state.js';

function isApplePlatform() {
  const platform = typeof navigator.platform === 'string' && navigator.platform !== '' ? navigator.platform : navigator.userAgent || '';
  return /Mac|iPhone|iPad|iPod/.test(platform);
}

function showTab(tab) {
  setActiveTab(tab);
  for (const button of document.querySelectorAll('.tab')) button.classList.toggle('active', button.dataset.tab === tab);
  for (const panel of document.querySelectorAll('.panel')) panel.hidden = panel.id !== 'panel-' + tab;
  if (tab === 'leagues') {
    collapsedCountries.clear();
    renderLeagues();
  }
  if (tab === 'favorites') renderFavorites();
  // a list changed while its tab was hidden is drawn when it is shown
  drawListsNow(true);
}

export function setupFrame() {
  for (const button of document.querySelectorAll('.tab')) button.addEventListener('click', () => showTab(button.dataset.tab));

  const logo = byId('brandLogo');
  const showWordmark = () => {
    logo.hidden = true;
    byId('brandWordmark').hidden = false;
  };
  logo.addEventListener('error', showWordmark);
  if (logo.complete && logo.naturalWidth === 0) showWordmark();

  const api = tarvikApi();
  const windowApi = api && api.window ? api.window : null;
  byId('tabBar').addEventListener('mousedown', (event) => {
    if (event.button !== 0 || event.target.closest('button, input, select, a')) return;
    if (windowApi && typeof windowApi.startDragging === 'function') windowApi.startDragging().catch(logFailure('panel', 'window dragging'));
  });

  const buttons = [['winMinimize', 'minimize'], ['winMaximize', 'toggleMaximize'], ['winClose', 'close']];
  if (isApplePlatform()) {
    for (const [id] of buttons) byId(id).hidden = true;
    return;
  }
  for (const [id, operation] of buttons) {
    byId(id).addEventListener('click', () => {
      if (windowApi && typeof windowApi[operation] === 'function') windowApi[operation]().catch(logFailure('panel', 'window ' + operation));
    });
  }
}

// Ctrl + wheel zooms the panel; the core applies and stores the zoom. The zoom
// keys (Ctrl + plus, minus, 0) are the program's: it announces the zoom they
// set, and the next wheel step goes on from there.
export function setupZoom() {
  document.addEventListener('wheel', (event) => {
    if (!event.ctrlKey) return;
    event.preventDefault();
    window.__mainZoom = nextMainZoom(window.__mainZoom, event.deltaY);
    if (hasBridge()) callCommand('save_main_zoom', { zoom: window.__mainZoom }).catch(logFailure('panel', 'save_main_zoom'));
  }, { passive: false });
  const api = tarvikApi();
  if (api === null || !api.event) return;
  api.event.listen('main-zoom-changed', (message) => {
    const zoom = message && isPlainObject(message.payload) ? ownValue(message.payload, 'zoom') : undefined;
    if (isFiniteNumber(zoom)) window.__mainZoom = zoom;
  }).catch(logFailure('panel', 'listening to main-zoom-changed'));
}
