// Hides the widget page's header, widget title and sidebar, and lifts the curtain a second later.
import { removeElementById } from './page-styles.js';

const STATS_HIDE_ID = '__stats-hide-header';
const STATS_HIDDEN_PARTS = 'div.d-header.sr-demo-app.sr-demoapp-theme-sr, div.d-widget-title, div.d-sidebar.srm-selected-widgets';
const HIDE_REPEAT_MS = 400;
const HIDE_REPEATS = 15;
const CURTAIN_LIFT_MS = 1000;

function applyHiding() {
  if (document.getElementById(STATS_HIDE_ID) || !document.head) return;
  const style = document.createElement('style');
  style.id = STATS_HIDE_ID;
  style.textContent = STATS_HIDDEN_PARTS + ' { display: none !important; }';
  document.head.appendChild(style);
}

applyHiding();
let hideRepeats = 0;
const hideTimer = setInterval(() => {
  applyHiding();
  hideRepeats += 1;
  if (document.getElementById(STATS_HIDE_ID) || hideRepeats >= HIDE_REPEATS) clearInterval(hideTimer);
}, HIDE_REPEAT_MS);

setTimeout(() => {
  window.__stats_curtain_released = true;
  removeElementById('__stats-curtain');
}, CURTAIN_LIFT_MS);
