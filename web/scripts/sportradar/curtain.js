// One pass of the match-data window's curtain: on a widget page, hide the whole page until the
// header-hiding script lifts the curtain for good; on any other page, take a curtain away.
import { addStyleOnce, removeElementById } from './page-styles.js';

const STATS_CURTAIN_ID = '__stats-curtain';

if (String(window.location.href).indexOf('sportradar') === -1) {
  removeElementById(STATS_CURTAIN_ID);
} else if (!window.__stats_curtain_released && !document.getElementById(STATS_CURTAIN_ID)) {
  addStyleOnce(STATS_CURTAIN_ID, 'html { visibility: hidden !important; }');
}
