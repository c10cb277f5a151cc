// The game's commentary deliveries: taken from the core's latest delivery
// (polled) and from its announcements, and drawn as the header, the list of
// comments with their icons, the statistics panel, the added time and the
// background colour and sound of the newest event. In odds mode only the
// clock and score (for the odds rows), the background and the sounds count.
import { logFailure } from '../../lib/diagnostics.mjs';
import {
  ANNOUNCED_TIME_COLOUR, PREDICTED_TIME_COLOUR, getPredictionDetails, predictAddedTime,
} from '../../lib/added-time.mjs';
import {
  overlayBackgroundColour, overlayBackgroundLayer, overlayClockToShow, overlayCommentKey,
  overlayComments, overlayEventKey, overlayHasHeader, overlayIconPath, overlayListReuse,
  overlayReadCommentarySettings, overlaySoundKey, overlayStatsRows, overlayTeamsLine, overlayViewportHeight,
  overlayWholeRowsHeight,
} from '../../lib/overlay-commentary.mjs';
import { overlayStoppage, overlayVarActive } from '../../lib/overlay-odds.mjs';
import { ownValue, sameJsonValue } from '../../lib/own.mjs';
import { setHiddenIfChanged, writeTextIfChanged } from '../../lib/quiet-writes.mjs';
import { onHeldPress } from './held-press.js';
import { updateOddsDisplay } from './odds-rows.js';
import { checkRtAndVarActiveSounds, playEventSound } from './sounds.js';
import {
  afterOddsRecord, afterSettingsLoad, bridge, byId, callQuietly, deliveryText, identity, overlay,
  setCommentarySettings, setLastDelivery, setStyle,
} from './state.js';

const COMMENTARY_POLL_MS = 1500;
const EMPTY_LIST_BACKGROUND = '#00142c';
let lastClock = '';
let commentsEverShown = false;
let lastEventKey = '';
let predictionLastLabel = null;
let addedTimeClickable = false;

export function commentaryMode() {
  return !identity.oddsOnly;
}

function setEventBackground(key) {
  const colour = overlayBackgroundColour(key, overlay.settings.eventColours);
  setStyle(byId('overlayBg'), 'background', overlayBackgroundLayer(colour, overlay.settings.eventOpacity));
}

// The list's viewport, cut back to end on a whole row, so that no row shows
// only its upper part at the bottom of the list.
export function applyCommentaryViewportHeight() {
  if (!commentaryMode()) return;
  const list = byId('commentList');
  const contentTop = list.getBoundingClientRect().top - list.scrollTop;
  const rowBottoms = [...list.children].map((row) => row.getBoundingClientRect().bottom - contentTop);
  const height = overlayWholeRowsHeight(rowBottoms, overlayViewportHeight(overlay.commentarySettings)) + 'px';
  setStyle(list, 'height', height);
  setStyle(list, 'minHeight', height);
  setStyle(list, 'maxHeight', height);
}

export function applyHeaderStyles() {
  const cs = overlay.commentarySettings;
  const style = (id, size, colour) => {
    const el = byId(id);
    setStyle(el, 'fontSize', size + 'px');
    if (colour) setStyle(el, 'color', colour);
  };
  style('teamsLine', cs.teamsSize, cs.teamsColour);
  style('scoreText', cs.scoreSize, cs.scoreColour);
  style('clockText', cs.clockSize, cs.clockColour);
  style('addedTime', cs.clockSize, null);
  style('varBadge', Math.max(8, cs.clockSize - 4), null);
}

export function applyVisibility() {
  if (!commentaryMode()) return;
  setHiddenIfChanged(byId('teamSection'), !overlay.commentarySettings.showTeams);
  setHiddenIfChanged(byId('scoreSection'), !overlay.commentarySettings.showScore);
  setHiddenIfChanged(byId('clockSection'), !overlay.commentarySettings.showClock);
}

export function refreshClockText() {
  writeTextIfChanged(byId('clockText'), overlayClockToShow(lastClock, overlay.commentarySettings.clockShowHalf));
}

// The label form of the prediction for the last delivery; the last label is
// kept for the page's life. Worked out once per delivery and gap: asked again
// with both the same (on every odds record), it answers the same label and
// leaves the last label as it is, and a pass over hundreds of rows is the
// costliest thing the page does.
let predicted = { delivery: undefined, gap: undefined, label: null };

function currentPrediction() {
  if (predicted.delivery === overlay.lastDelivery && predicted.gap === overlay.commentarySettings.addedGap) return predicted.label;
  const prediction = predictAddedTime({
    clock: deliveryText('clock'), rows: overlayComments(overlay.lastDelivery), threshold: overlay.commentarySettings.addedGap,
    lastLabel: predictionLastLabel, variant: 'page',
  });
  predictionLastLabel = prediction.lastLabel;
  predicted = { delivery: overlay.lastDelivery, gap: overlay.commentarySettings.addedGap, label: prediction.label };
  return prediction.label;
}

// The announced stoppage in green, else the predicted label in gold (which a
// click opens in the prediction window), else nothing. Refreshed on every
// delivery and odds record: the text is written only when it changes, so that
// a click on it is never lost to a rewrite between press and release.
function refreshAddedTime() {
  const el = byId('addedTime');
  const stoppage = overlayStoppage(overlay.oddsRecord);
  const label = currentPrediction();
  addedTimeClickable = false;
  if (stoppage !== '') {
    writeTextIfChanged(el, ' +' + stoppage);
    setStyle(el, 'color', ANNOUNCED_TIME_COLOUR);
  } else if (label !== null) {
    writeTextIfChanged(el, ' ' + label);
    setStyle(el, 'color', PREDICTED_TIME_COLOUR);
    addedTimeClickable = true;
  } else {
    writeTextIfChanged(el, '');
  }
  if (el.classList.contains('clickable') !== addedTimeClickable) el.classList.toggle('clickable', addedTimeClickable);
}

function refreshVarBadge() {
  setHiddenIfChanged(byId('varBadge'), !overlayVarActive(overlay.oddsRecord));
}

function openPredictionDetails() {
  if (overlayStoppage(overlay.oddsRecord) !== '' || !addedTimeClickable) return;
  const api = bridge();
  if (!api) return;
  const details = getPredictionDetails(overlay.lastDelivery, overlay.commentarySettings.addedGap);
  const label = details && details.totalLabel ? details.totalLabel : currentPrediction();
  if (!label) return;
  const payload = {
    gameId: identity.gameId,
    totalLabel: label.trim(),
    lines: details && details.lines.length > 0 ? details.lines : [],
    rawPayload: overlay.lastDelivery === undefined ? null : overlay.lastDelivery,
  };
  api.invoke('open_prediction_details_window', { payload }).catch((error) => {
    console.error('open_prediction_details_window failed:', error);
  });
}

function renderHeader(delivery) {
  writeTextIfChanged(byId('teamsLine'), overlayTeamsLine(ownValue(delivery, 'teams')));
  const score = ownValue(delivery, 'score');
  writeTextIfChanged(byId('scoreText'), typeof score === 'string' && score !== '' ? score : '- - -');
  refreshClockText();
  applyHeaderStyles();
  applyVisibility();
}

function commentText(value) {
  return typeof value === 'string' ? value : '';
}

// The drawn comment rows, top to bottom: { key, node, icon, img, time, text,
// iconPath } (the icon last shown); a delivery that changes nothing writes
// nothing to them.
let drawnRows = [];
let drawnComments = [];
let drawnSettings = null;

function buildCommentRow(key) {
  const node = document.createElement('div');
  node.className = 'comment-row';
  const icon = document.createElement('span');
  icon.className = 'comment-icon';
  const time = document.createElement('span');
  time.className = 'comment-time';
  const text = document.createElement('span');
  text.className = 'comment-text';
  node.append(icon, time, text);
  return { key, node, icon, img: null, time, text, iconPath: undefined };
}

function showRowIcon(row, iconPath) {
  if (row.iconPath === iconPath) return;
  row.iconPath = iconPath;
  if (iconPath === null) {
    if (row.img) row.img.remove();
    row.img = null;
    return;
  }
  if (!row.img) {
    const img = document.createElement('img');
    img.alt = '';
    img.addEventListener('error', () => { img.hidden = true; });
    row.icon.appendChild(img);
    row.img = img;
  }
  row.img.hidden = false;
  row.img.src = iconPath;
}

function drawCommentRow(row, comment, scale) {
  const cs = overlay.commentarySettings;
  setStyle(row.node, 'marginBottom', cs.commentSpacing + 'px');
  const box = Math.round(cs.iconSize * scale) + 'px';
  setStyle(row.icon, 'width', box);
  setStyle(row.icon, 'height', box);
  showRowIcon(row, overlayIconPath(comment.iconStyle, cs.iconType));
  setStyle(row.time, 'fontSize', cs.timeSize * scale + 'px');
  setStyle(row.time, 'color', cs.timeColour);
  writeTextIfChanged(row.time, commentText(comment.time));
  setStyle(row.text, 'fontSize', cs.commentarySize * scale + 'px');
  setStyle(row.text, 'color', cs.commentColour);
  writeTextIfChanged(row.text, commentText(comment.comment));
}

// Brings the drawn list to `comments` in place: rows that stay keep their
// nodes (and only what changed in them is written), new rows are built and
// put in their places, rows that went are removed. A delivery that repeats
// the list touches nothing.
function updateList(comments) {
  // Most deliveries differ from the one before only in the clock: when the comments and the
  // settings (replaced, never changed in place) are those the list was drawn from, the rows are.
  if (drawnSettings === overlay.commentarySettings && sameJsonValue(comments, drawnComments)) return;
  drawnComments = comments;
  drawnSettings = overlay.commentarySettings;
  const list = byId('commentList');
  const keys = comments.map(overlayCommentKey);
  const reuse = overlayListReuse(drawnRows.map((row) => row.key), keys);
  const kept = new Set();
  const next = comments.map((comment, i) => {
    const row = reuse[i] >= 0 ? drawnRows[reuse[i]] : buildCommentRow(keys[i]);
    if (reuse[i] >= 0) kept.add(reuse[i]);
    const scale = i === 0 && overlay.commentarySettings.latestScale > 1 ? overlay.commentarySettings.latestScale : 1;
    drawCommentRow(row, comment, scale);
    return row;
  });
  const gone = drawnRows.filter((_, i) => !kept.has(i));
  drawnRows = next;
  if (gone.length === 0 && next.every((row, i) => list.children[i] === row.node) && list.children.length === next.length) return;
  const scrolled = list.scrollTop;
  for (const row of gone) row.node.remove();
  next.forEach((row, i) => {
    const at = list.children[i];
    if (at !== row.node) list.insertBefore(row.node, at || null);
  });
  if (list.scrollTop !== scrolled) list.scrollTop = scrolled;
}

// The statistics rows, updated in place: a row per statistic, its texts
// written when they change.
export function updateStatsDisplay() {
  if (!commentaryMode()) return;
  const panel = byId('statsPanel');
  const rows = overlayStatsRows(ownValue(overlay.lastDelivery, 'stats'));
  if (!overlay.settings.showStats || rows.length === 0) {
    setHiddenIfChanged(panel, true);
    return;
  }
  setStyle(panel, 'fontSize', overlay.commentarySettings.statsSize + 'px');
  while (panel.children.length > rows.length) panel.lastElementChild.remove();
  rows.forEach(({ label, values }, i) => {
    let row = panel.children[i];
    if (!row) {
      row = document.createElement('div');
      row.className = 'stats-row';
      const both = document.createElement('span');
      both.className = 'stats-values';
      row.append(document.createElement('span'), both);
      panel.appendChild(row);
    }
    writeTextIfChanged(row.children[0], label);
    writeTextIfChanged(row.children[1], values);
  });
  setHiddenIfChanged(panel, false);
}

export function renderDelivery(delivery) {
  setLastDelivery(delivery);
  const clock = ownValue(delivery, 'clock');
  if (typeof clock === 'string' && clock !== '') lastClock = clock;
  applyCommentaryViewportHeight();
  refreshAddedTime();
  checkRtAndVarActiveSounds();
  refreshVarBadge();
  if (commentaryMode() && overlayHasHeader(delivery)) renderHeader(delivery);
  const comments = overlayComments(delivery);
  const newestKey = comments.length > 0 ? overlayEventKey(comments[0].iconStyle) : null;
  if (comments.length > 0) {
    setEventBackground(newestKey);
    const remembered = newestKey === null ? '' : newestKey;
    if (remembered !== lastEventKey) {
      if (newestKey !== null) playEventSound(overlaySoundKey(newestKey));
      lastEventKey = remembered;
    }
  }
  updateOddsDisplay();
  updateStatsDisplay();
  if (comments.length === 0 && commentsEverShown) return;
  if (commentaryMode()) {
    updateList(comments);
    applyCommentaryViewportHeight();
  }
  const placeholder = byId('placeholder');
  if (comments.length > 0) {
    commentsEverShown = true;
    if (commentaryMode()) setHiddenIfChanged(placeholder, true);
    setEventBackground(newestKey);
  } else {
    if (commentaryMode()) {
      writeTextIfChanged(placeholder, 'No commentary yet.');
      setHiddenIfChanged(placeholder, false);
    }
    setStyle(byId('overlayBg'), 'background', EMPTY_LIST_BACKGROUND);
  }
}

// A delivery from the poll or an announcement. One that repeats the delivery
// drawn last is not drawn again, which would change nothing: the scraper sends
// an unchanged list every 1.5 s, and the poll may bring a delivery already
// announced. (A settings load draws the last delivery again in the settings
// it brought.)
function takeDelivery(delivery) {
  if (delivery === null || typeof delivery !== 'object') return;
  if (overlay.lastDelivery !== null && sameJsonValue(delivery, overlay.lastDelivery)) return;
  renderDelivery(delivery);
}

// Whether an announcement came since the last poll. The core announces every delivery it keeps,
// so the poll only has to fetch when announcements stop reaching the page; asking anyway would hand
// the page each delivery a second time.
let announcedSincePoll = false;

async function pollLatestCommentary() {
  if (announcedSincePoll) {
    announcedSincePoll = false;
    return;
  }
  takeDelivery(await callQuietly('get_latest_commentary', { gameId: identity.gameId }));
}

// The poll starts once the first settings are in, so that the first delivery
// is drawn, coloured and sounded as the user chose.
export function startCommentaryPoll() {
  if (identity.gameId === 0) return;
  pollLatestCommentary();
  setInterval(pollLatestCommentary, COMMENTARY_POLL_MS);
}

export function startCommentaryIntake() {
  afterSettingsLoad.push((reason, stored) => {
    if (stored) setCommentarySettings(overlayReadCommentarySettings(stored, overlay.commentarySettings));
    // an announcement that came before the first settings is drawn again in them, and the last
    // delivery in the settings of a periodic load (a change that no event announced)
    if ((reason === 'start' || reason === 'poll') && overlay.lastDelivery !== null) renderDelivery(overlay.lastDelivery);
  });
  afterOddsRecord.push(() => {
    refreshAddedTime();
    refreshVarBadge();
  });
  const event = identity.gameIdText !== '' ? 'commentary-items-' + identity.gameIdText : 'commentary-items';
  bridge().event.listen(event, (message) => {
    announcedSincePoll = true;
    takeDelivery(message ? message.payload : null);
  }).catch(logFailure('overlay', 'listening to the commentary'));
  // A delivery may move the prediction under a held press: the press is heard by where it went
  // down, not by what lies under the pointer when it comes up.
  onHeldPress(byId('addedTime'), openPredictionDetails);
}
