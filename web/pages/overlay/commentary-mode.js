// The game's commentary deliveries: taken from the core's latest delivery
// (polled) and from its announcements, and drawn as the header, the list of
// comments with their icons, the statistics panel, the added time and the
// background colour and sound of the newest event. In odds mode only the
// clock and score (for the odds rows), the background and the sounds count.

const COMMENTARY_POLL_MS = 1500;
const EMPTY_LIST_BACKGROUND = '#00142c';
let commentarySettings = overlayCommentaryDefaults();
let lastClock = '';
let commentsEverShown = false;
let lastEventKey = '';
let predictionLastLabel = null;
let addedTimeClickable = false;

function commentaryMode() {
  return !identity.oddsOnly;
}

function setEventBackground(key) {
  const colour = overlayBackgroundColour(key, settings.eventColours);
  byId('overlayBg').style.background = overlayBackgroundLayer(colour, settings.eventOpacity);
}

function applyCommentaryViewportHeight() {
  if (!commentaryMode()) return;
  const list = byId('commentList');
  const height = overlayViewportHeight(commentarySettings) + 'px';
  list.style.height = height;
  list.style.minHeight = height;
  list.style.maxHeight = height;
}

function applyHeaderStyles() {
  const cs = commentarySettings;
  const style = (id, size, colour) => {
    const el = byId(id);
    el.style.fontSize = size + 'px';
    if (colour) el.style.color = colour;
  };
  style('teamsLine', cs.teamsSize, cs.teamsColour);
  style('scoreText', cs.scoreSize, cs.scoreColour);
  style('clockText', cs.clockSize, cs.clockColour);
  style('addedTime', cs.clockSize, null);
  style('varBadge', Math.max(8, cs.clockSize - 4), null);
}

function applyVisibility() {
  if (!commentaryMode()) return;
  byId('teamSection').hidden = !commentarySettings.showTeams;
  byId('scoreSection').hidden = !commentarySettings.showScore;
  byId('clockSection').hidden = !commentarySettings.showClock;
}

function refreshClockText() {
  byId('clockText').textContent = overlayClockToShow(lastClock, commentarySettings.clockShowHalf);
}

// The label form of the prediction for the last delivery; the last label is
// kept for the page's life.
function currentPrediction() {
  const prediction = predictAddedTime({
    clock: deliveryText('clock'), rows: overlayComments(lastDelivery), threshold: commentarySettings.addedGap,
    lastLabel: predictionLastLabel, variant: 'page',
  });
  predictionLastLabel = prediction.lastLabel;
  return prediction.label;
}

// The announced stoppage in green, else the predicted label in gold (which a
// click opens in the prediction window), else nothing.
function refreshAddedTime() {
  const el = byId('addedTime');
  const stoppage = overlayStoppage(oddsRecord);
  const label = currentPrediction();
  addedTimeClickable = false;
  if (stoppage !== '') {
    el.textContent = ' +' + stoppage;
    el.style.color = ANNOUNCED_TIME_COLOUR;
  } else if (label !== null) {
    el.textContent = ' ' + label;
    el.style.color = PREDICTED_TIME_COLOUR;
    addedTimeClickable = true;
  } else {
    el.textContent = '';
  }
  el.classList.toggle('clickable', addedTimeClickable);
}

function refreshVarBadge() {
  byId('varBadge').hidden = !overlayVarActive(oddsRecord);
}

function openPredictionDetails() {
  if (overlayStoppage(oddsRecord) !== '' || !addedTimeClickable) return;
  const api = bridge();
  if (!api) return;
  const details = getPredictionDetails(lastDelivery, commentarySettings.addedGap);
  const label = details && details.totalLabel ? details.totalLabel : currentPrediction();
  if (!label) return;
  const payload = {
    gameId: identity.gameId,
    totalLabel: label.trim(),
    lines: details && details.lines.length > 0 ? details.lines : [],
    rawPayload: lastDelivery === undefined ? null : lastDelivery,
  };
  api.invoke('open_prediction_details_window', { payload }).catch((error) => {
    console.error('open_prediction_details_window failed:', error);
  });
}

function renderHeader(delivery) {
  byId('teamsLine').textContent = overlayTeamsLine(ownValue(delivery, 'teams'));
  const score = ownValue(delivery, 'score');
  byId('scoreText').textContent = typeof score === 'string' && score !== '' ? score : '- - -';
  refreshClockText();
  applyHeaderStyles();
  applyVisibility();
}

function commentText(value) {
  return typeof value === 'string' ? value : '';
}

function commentRow(comment, scale) {
  const cs = commentarySettings;
  const row = document.createElement('div');
  row.className = 'comment-row';
  row.style.marginBottom = cs.commentSpacing + 'px';
  const iconBox = document.createElement('span');
  iconBox.className = 'comment-icon';
  const box = Math.round(cs.iconSize * scale) + 'px';
  iconBox.style.width = box;
  iconBox.style.height = box;
  const iconPath = overlayIconPath(comment.iconStyle, cs.iconType);
  if (iconPath !== null) {
    const img = document.createElement('img');
    img.alt = '';
    img.addEventListener('error', () => { img.hidden = true; });
    img.src = iconPath;
    iconBox.appendChild(img);
  }
  const time = document.createElement('span');
  time.className = 'comment-time';
  time.style.fontSize = cs.timeSize * scale + 'px';
  time.style.color = cs.timeColour;
  time.textContent = commentText(comment.time);
  const text = document.createElement('span');
  text.className = 'comment-text';
  text.style.fontSize = cs.commentarySize * scale + 'px';
  text.style.color = cs.commentColour;
  text.textContent = commentText(comment.comment);
  row.append(iconBox, time, text);
  return row;
}

function rebuildList(comments) {
  const list = byId('commentList');
  const scrolled = list.scrollTop;
  list.textContent = '';
  comments.forEach((comment, i) => {
    const scale = i === 0 && commentarySettings.latestScale > 1 ? commentarySettings.latestScale : 1;
    list.appendChild(commentRow(comment, scale));
  });
  list.scrollTop = scrolled;
}

function updateStatsDisplay() {
  if (!commentaryMode()) return;
  const panel = byId('statsPanel');
  panel.textContent = '';
  const rows = overlayStatsRows(ownValue(lastDelivery, 'stats'));
  if (!settings.showStats || rows.length === 0) {
    panel.hidden = true;
    return;
  }
  panel.style.fontSize = commentarySettings.statsSize + 'px';
  for (const { label, values } of rows) {
    const row = document.createElement('div');
    row.className = 'stats-row';
    const name = document.createElement('span');
    name.textContent = label;
    const both = document.createElement('span');
    both.className = 'stats-values';
    both.textContent = values;
    row.append(name, both);
    panel.appendChild(row);
  }
  panel.hidden = false;
}

function renderDelivery(delivery) {
  lastDelivery = delivery;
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
  if (commentaryMode()) rebuildList(comments);
  const placeholder = byId('placeholder');
  if (comments.length > 0) {
    commentsEverShown = true;
    if (commentaryMode()) placeholder.hidden = true;
    setEventBackground(newestKey);
  } else {
    if (commentaryMode()) {
      placeholder.textContent = 'No commentary yet.';
      placeholder.hidden = false;
    }
    byId('overlayBg').style.background = EMPTY_LIST_BACKGROUND;
  }
}

async function pollLatestCommentary() {
  const delivery = await callQuietly('get_latest_commentary', { gameId: identity.gameId });
  if (delivery !== null && typeof delivery === 'object') renderDelivery(delivery);
}

// The poll starts once the first settings are in, so that the first delivery
// is drawn, coloured and sounded as the user chose.
function startCommentaryPoll() {
  if (identity.gameId === 0) return;
  pollLatestCommentary();
  setInterval(pollLatestCommentary, COMMENTARY_POLL_MS);
}

function startCommentaryIntake() {
  afterSettingsLoad.push((reason, stored) => {
    if (stored) commentarySettings = overlayReadCommentarySettings(stored, commentarySettings);
    // an announcement that came before the first settings is drawn again in them
    if (reason === 'start' && lastDelivery !== null) renderDelivery(lastDelivery);
  });
  afterOddsRecord.push(() => {
    refreshAddedTime();
    refreshVarBadge();
  });
  const event = identity.gameIdText !== '' ? 'commentary-items-' + identity.gameIdText : 'commentary-items';
  bridge().event.listen(event, (message) => {
    const delivery = message ? message.payload : null;
    if (delivery !== null && typeof delivery === 'object') renderDelivery(delivery);
  }).catch(() => {});
  byId('addedTime').addEventListener('click', openPredictionDetails);
}
