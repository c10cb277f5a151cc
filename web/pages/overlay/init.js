// Start-up: the fitting steps are subscribed to the page's requests, identity
// is read; the mode sets itself up; then the settings, the repaint request and
// the odds connection follow.
import { requestOverlayHeight, showStatsButtonIfReady, startCommentaryMode } from './commentary-layout.js';
import { applyCommentaryViewportHeight, startCommentaryIntake, startCommentaryPoll } from './commentary-mode.js';
import { setupContextMenu, setupDragBar } from './frame.js';
import { connectOddsWebSocket } from './odds-feed.js';
import { startOddsMode } from './odds-mode.js';
import { startSettingsLoading } from './settings-load.js';
import { bridge, byId, callQuietly, identity, subscribe } from './state.js';

const REDRAW_REQUEST_DELAY_MS = 300;
const ODDS_CONNECT_DELAY_MS = 500;

function startOverlayPage() {
  byId('teamsLine').textContent = [identity.home, identity.away].filter((t) => t !== '').join(' vs ') || '—';
  if (!bridge()) return;
  setupDragBar();
  setupContextMenu();
  startCommentaryIntake();
  if (identity.oddsOnly) startOddsMode();
  else startCommentaryMode();
  startSettingsLoading().then(startCommentaryPoll);
  showStatsButtonIfReady();
  setTimeout(() => {
    if (identity.gameId !== 0) callQuietly('trigger_overlay_redraw', { gameId: identity.gameId });
  }, REDRAW_REQUEST_DELAY_MS);
  setTimeout(() => {
    if (identity.gameUrl !== '') connectOddsWebSocket();
  }, ODDS_CONNECT_DELAY_MS);
}

subscribe('commentary viewport', applyCommentaryViewportHeight);
subscribe('overlay height', requestOverlayHeight);
startOverlayPage();
