// The card follows the settings record, read again every 1.5 s (an outside page receives no
// events). Each key is used only when its value has the expected type; colours and sizes pass
// their checks before they become CSS.
import { cardSettingsDefaults, cardUserStyleText, readCardSettings } from '../../lib/card-settings.mjs';
import { pollFailureLog } from '../../lib/diagnostics.mjs';
import { isPlainObject, ownValue } from '../../lib/own.mjs';
import { applyCommentLimit, applyLatestScale, applySectionOrder } from './card.js';
import { applyEventBg, applyTeamSides, loadIcons } from './events.js';
import { ownPart } from '../card-nodes.js';
import { setCardSheet } from './card-sheets.js';
import { CARD_SWITCHES } from './card-style.js';
import {
  cardState, command, guarded, pageApi, scoreElement, setEventColours, setSwitch, slotKey, trimmedText, widthInputsChanged,
} from './page.js';
import { syncSettings } from './popover.js';
import { loadSounds } from './sounds.js';
import { applyStatIcons, loadStats } from './stats.js';

// The card's current state in the form that the settings reader updates.
function currentCardSettings() {
  return {
    ...cardSettingsDefaults(),
    lines: window.__isoLines,
    opacity: window.__isoOpacity,
    autoHeight: window.__isoAutoHeight === true,
    autoWidth: window.__isoAutoWidth !== false,
    latestScale: window.__isoLatestScale,
    addedGap: window.__addedGap === undefined ? cardSettingsDefaults().addedGap : window.__addedGap,
    statsHidden: window.__statsHidden || {},
    eventColours: cardState.eventColours,
    eventColourOpacity: window.__eventColorOpacity,
    soundSelections: window.__soundSel || null,
  };
}

// Read every 1.5 s: a failure that lasts leaves one line; the card keeps the settings it has.
const settingsReadFailure = pollFailureLog('iso', 'get_app_cache');

export function loadIsoSettings() {
  if (!pageApi()) return;
  command('get_app_cache', {}).then((record) => {
    settingsReadFailure.recovered();
    if (record === null || typeof record !== 'object' || Array.isArray(record)) return;
    applySettingsRecord(record);
  }, settingsReadFailure.failed);
}

let lastSettingsText = null;

function applySettingsRecord(record) {
  // Changed settings may change the card's widths (sizes, team-sensitive layout, newest comment).
  const settingsText = JSON.stringify(record);
  if (settingsText !== lastSettingsText) {
    lastSettingsText = settingsText;
    widthInputsChanged();
  }
  const s = readCardSettings(record, currentCardSettings(), slotKey());
  window.__isoLines = s.lines;
  guarded(applyCommentLimit);
  window.__isoOpacity = s.opacity;
  window.__isoAutoHeight = s.autoHeight;
  window.__isoAutoWidth = s.autoWidth;
  window.__isoLatestScale = s.latestScale;
  guarded(applyLatestScale);
  window.__addedGap = s.addedGap;
  if (typeof s.statsShown === 'boolean') guarded(() => loadStats(s.statsShown));
  if (isPlainObject(ownValue(record, 'commentary_stats_hidden'))) {
    window.__statsHidden = s.statsHidden;
    guarded(applyStatIcons);
  }
  setEventColours(s.eventColours);
  window.__eventColorOpacity = s.eventColourOpacity;
  window.__teamSensitive = s.teamSensitive;
  window.__commentOutward = s.outward;
  guarded(applyTeamSides);
  window.__soundsEnabled = s.soundsEnabled;
  window.__masterVol = s.masterVolume;
  if (s.soundSelections !== (window.__soundSel || null)) {
    window.__soundSel = s.soundSelections;
    loadSounds();
  }
  guarded(() => applyUserSettings(record, s));
  loadIcons(s.iconType);
  guarded(applyEventBg);
  guarded(syncSettings);
  window.__isoSectionOrder = s.sectionOrder;
  guarded(applySectionOrder);
}

// The user's sizes, colours and what to show; the odds colours and preferences for the odds script.
function applyUserSettings(record, s) {
  window.__isoShowTeams = s.showTeams;
  window.__isoShowScore = s.showScore;
  window.__isoShowClock = s.showClock;
  guarded(applyVisibility);
  setCardSheet('settings', cardUserStyleText(record));
  window.__oddsColors = s.oddsColours;
  window.__oddsPrefs = s.oddsPrefs;
}

// Team names, score, "v" and clock shown or hidden, by the card's rules as its root's attributes
// switch them; the team row itself always stays.
export function applyVisibility() {
  const card = ownPart('__iso_card');
  if (!card) return;
  const showTeams = window.__isoShowTeams !== false;
  const score = scoreElement();
  const scoreShown = window.__isoShowScore !== false && score !== null && trimmedText(score) !== '';
  setSwitch(card, CARD_SWITCHES.noTeams, !showTeams);
  setSwitch(card, CARD_SWITCHES.noScore, !scoreShown);
  setSwitch(card, CARD_SWITCHES.vs, showTeams && !scoreShown);
  setSwitch(card, CARD_SWITCHES.noClock, window.__isoShowClock === false);
}
