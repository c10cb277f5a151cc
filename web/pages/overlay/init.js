// Start-up: identity is read; the mode sets itself up; then the settings,
// the repaint request and the odds connection follow.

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

startOverlayPage();
