// The settings tab: builds its lists, shows the stored settings in the controls (read at start and
// again whenever some window announces a change), and on every change writes the values that the
// user has changed since they were read.
import { logFailure } from '../../lib/diagnostics.mjs';
import { latestSaveTracker } from '../../lib/latest-save.mjs';
import {
  COLOR_THEMES, CUSTOM_THEME, THEME_COLOUR_ROWS, themeColours, themeOfColours,
} from '../../lib/colour-themes.mjs';
import {
  ODDS_PREF_CONTROLS, OVERLAY_CHECK_SETTINGS, OVERLAY_NUMBER_SETTINGS, PANEL_LANGUAGE_OPTIONS, STAT_VISIBILITY,
  colourFieldValue, colourWellValue, overlaySettingsPayload, restoredPanelSettings, timezoneOptions,
} from '../../lib/panel-settings.mjs';
import { isPlainObject } from '../../lib/own.mjs';
import { userSetPayload, userSetRead, userSetStart } from '../../lib/user-set-settings.mjs';
import { buildEvSndColorList, setEventColour, typedAsColour } from './event-list.js';
import { applySectionOrderToList, buildSectionOrderList, readSectionOrder } from './section-order.js';
import { byId, callCommand, el, hasBridge, page, requestRender, setSelectedTimezone, tarvikApi } from './state.js';
import { applyAppLanguage } from './texts.js';

// The colour rows as the tab shows them: [well id, text key, built-in label].
const DISPLAY_COLOUR_ROWS = Object.freeze([
  ['settingTeamsColor', 'teamsNames', 'Teams names'], ['settingClockColor', 'clockLabel', 'Clock'],
  ['settingScoreColor', 'scoreLabel', 'Score'], ['settingCommentaryColor', 'commentText', 'Comment text'],
  ['settingCommentaryTimeColor', 'commentTime', 'Comment time'],
]);
const ODDS_COLOUR_ROWS = Object.freeze([
  ['settingOddsMatchColor', 'match365', 'Match (365)'], ['settingOddsWhColor', 'matchWh', 'Match (WH)'],
  ['settingOddsHtColor', 'htOdds', 'HT odds'], ['settingOddsFtUColor', 'ftUnder', 'FT Under'],
  ['settingOddsHtUColor', 'htUnder', 'HT Under'], ['settingOddsFairColor', 'fairOdds', 'Fair odds'],
  ['settingOddsNgColor', 'nextGoalColor', 'Next goal'], ['settingSuspBorderColor', 'suspBorderColor', 'Suspended border'],
]);

function fillSelect(select, options) {
  select.replaceChildren(...options.map(([value, label]) => el('option', { text: label, attrs: { value } })));
}

// The zone select lists the page's zone first when the list lacks it.
function syncTimezoneSelect() {
  const select = byId('settingTimezone');
  fillSelect(select, timezoneOptions(page.selectedTimezone));
  select.value = page.selectedTimezone;
}

function colourDefault(id) {
  const row = THEME_COLOUR_ROWS.find(([wellId]) => wellId === id);
  return row ? row[2] : '#000000';
}

function buildColourRow([id, textKey, label]) {
  const well = el('input', { attrs: { type: 'color', id, value: colourDefault(id) } });
  const hex = el('input', { attrs: { type: 'text', id: id + 'Hex', maxlength: '9', value: colourDefault(id), spellcheck: 'false', autocomplete: 'off' } });
  const row = el('label', { className: 'colour-row' }, el('span', { text: label.trim(), attrs: { 'data-i18n': textKey } }), well, hex);
  well.addEventListener('input', () => {
    hex.value = well.value;
    markColourField(hex);
    updateColorThemeSelect();
  });
  well.addEventListener('change', () => {
    hex.value = well.value;
    markColourField(hex);
    updateColorThemeSelect();
    saveOverlaySettings();
  });
  hex.addEventListener('input', () => {
    const wellValue = /^#?[0-9a-fA-F]{6}$/.test(hex.value.trim()) ? colourWellValue(hex.value) : null;
    if (wellValue !== null) well.value = wellValue;
    markColourField(hex);
    updateColorThemeSelect();
    saveOverlaySettings();
  });
  return row;
}

// A colour field whose text the settings would not take is marked.
function markColourField(field) {
  const bad = field.value.trim() !== '' && colourFieldValue(field.value) === null;
  field.setAttribute('aria-invalid', String(bad));
}

function setColourRow(id, text) {
  const hex = byId(id + 'Hex');
  if (typedAsColour(hex, text)) return;
  hex.value = text;
  const wellValue = colourWellValue(text);
  if (wellValue !== null) byId(id).value = wellValue;
  markColourField(hex);
}

function updateColorThemeSelect() {
  byId('settingColorTheme').value = themeOfColours(THEME_COLOUR_ROWS.map(([id]) => byId(id + 'Hex').value));
}

function applyColorTheme(name) {
  const colours = themeColours(name);
  if (colours === null) return;
  THEME_COLOUR_ROWS.forEach(([id], i) => setColourRow(id, colours[i]));
  updateColorThemeSelect();
  saveOverlaySettings();
}

function buildColourControls() {
  byId('displayColourRows').replaceChildren(...DISPLAY_COLOUR_ROWS.map(buildColourRow));
  const oddsRows = ODDS_COLOUR_ROWS.map(buildColourRow);
  const px = el('input', { attrs: { type: 'number', id: 'settingSuspBorderPx', min: '1', max: '15', value: '3', title: 'Thickness in px' } });
  const suspRow = oddsRows[oddsRows.length - 1];
  suspRow.classList.add('with-px');
  suspRow.append(px);
  byId('oddsColourRows').replaceChildren(...oddsRows);

  const themeSelect = byId('settingColorTheme');
  const themeOptions = COLOR_THEMES.map((theme) => [theme.name, theme.label]);
  themeOptions.push([CUSTOM_THEME, 'Custom']);
  fillSelect(themeSelect, themeOptions);
  themeSelect.querySelector('option[value="custom"]').disabled = true;
  themeSelect.addEventListener('change', () => applyColorTheme(themeSelect.value));
  byId('settingColorReset').addEventListener('click', () => applyColorTheme('default'));
  updateColorThemeSelect();
}

function buildStatVisibility() {
  byId('statVisibility').replaceChildren(...STAT_VISIBILITY.map(([stat, label]) => el('label', null,
    el('input', { className: 'stat-vis', attrs: { type: 'checkbox', 'data-stat': stat, checked: '' } }), ' ' + label)));
}

function sliderLabel(sliderId) {
  byId(sliderId + 'Label').textContent = byId(sliderId).value + '%';
}

// The controls as the payload builder reads them.
function readSettingsForm() {
  const form = {
    commentaryLanguage: byId('settingCommentaryLanguage').value,
    appLanguage: byId('settingAppLanguage').value,
    timezone: byId('settingTimezone').value,
    overlayLines: byId('settingOverlayLines').value,
    masterVolume: byId('settingMasterVolume').value,
    eventOpacity: byId('settingEventBgOpacity').value,
    latestScale: byId('settingLatestScale').value,
    sectionOrder: readSectionOrder().split(','),
    iconType: byId('settingIconType').value,
    eventColours: {},
    soundSelections: {},
    numbers: {},
    checks: {},
    statsShown: {},
    odds: {},
    colours: {},
  };
  for (const row of document.querySelectorAll('#evSndColorList .ev-row')) {
    const well = row.querySelector('input[type=color]');
    if (well) form.eventColours[row.dataset.key] = well.value;
    form.soundSelections[row.dataset.key] = row.querySelector('select').value;
  }
  for (const [id] of OVERLAY_NUMBER_SETTINGS) form.numbers[id] = byId(id).value;
  for (const [id] of OVERLAY_CHECK_SETTINGS) form.checks[id] = byId(id).checked;
  for (const box of document.querySelectorAll('.stat-vis')) form.statsShown[box.dataset.stat] = box.checked;
  for (const [key, id, kind] of ODDS_PREF_CONTROLS) form.odds[key] = kind === 'boolean' ? byId(id).checked : byId(id).value;
  for (const [id] of THEME_COLOUR_ROWS) form.colours[id] = byId(id + 'Hex').value;
  return form;
}

// Each save writes every value the user has set: the answer to the latest one decides the line.
const trackSave = latestSaveTracker((failed) => {
  byId('settingsSaveStatus').hidden = !failed;
});

// The payload of the controls as the stored settings last read left them (before they arrive: as
// the page built them), and what the user has changed since; the stored settings are unknown until
// a read answers.
let baselinePayload = null;
let userSet = userSetStart(null);
// Whether a change waits for the stored settings to be known (a map is never written without them).
let heldWrite = false;

function showHeldWrite(held) {
  heldWrite = held;
  byId('settingsHeldStatus').hidden = !held;
}

// Tells other windows that the settings changed; only after a save that succeeded.
function announceSettingsChange() {
  const api = tarvikApi();
  if (api && api.event && typeof api.event.emit === 'function') {
    Promise.resolve().then(() => api.event.emit('overlay-settings-changed', {})).catch(logFailure('panel', 'announcing overlay-settings-changed'));
  }
}

function saveSettingsPayload(payload) {
  trackSave(() => callCommand('set_app_cache', { payload })).then(announceSettingsChange, logFailure('panel', 'saving the settings'));
}

// Writes the values the user has changed, from the whole payload of the controls now. A change
// that must wait for the stored settings is kept, said so, and the settings are read again.
function saveUserSet(form) {
  const set = userSetPayload(overlaySettingsPayload(form), baselinePayload, userSet);
  userSet = set.state;
  if (Object.keys(set.payload).length > 0) saveSettingsPayload(set.payload);
  showHeldWrite(set.held);
  if (set.held) readSettings();
}

export function saveOverlaySettings() {
  const form = readSettingsForm();
  if (hasBridge()) {
    saveUserSet(form);
    callCommand('set_overlay_always_on_top', { alwaysOnTop: byId('settingOverlayAlwaysOnTop').checked }).catch(logFailure('panel', 'set_overlay_always_on_top'));
  }
  const zone = form.timezone || 'UTC';
  if (zone !== page.selectedTimezone) {
    setSelectedTimezone(zone);
    requestRender('games');
    requestRender('favorites');
  }
  const lang = form.appLanguage || 'en';
  if (lang !== page.appLanguage) applyAppLanguage(lang);
}

// Puts the stored settings `cache` (all of them, or those that changed) into the controls, but for
// the map entries that `kept` names (map key -> set of entry names); writes nothing back.
function restoreSettings(cache, kept) {
  const r = restoredPanelSettings(cache);
  const restored = (map, name) => !kept[map].has(name);
  if (r.overlayLines !== undefined) byId('settingOverlayLines').value = String(r.overlayLines);
  for (const [key, colour] of Object.entries(r.eventColours)) if (restored('event_colors', key)) setEventColour(key, colour);
  for (const [key, sound] of Object.entries(r.soundSelections)) {
    if (!restored('sound_selections', key)) continue;
    const select = document.querySelector('#evSndColorList .ev-row[data-key="' + key + '"] select');
    if (select) select.value = sound;
  }
  if (r.masterVolume !== undefined) byId('settingMasterVolume').value = String(r.masterVolume);
  for (const [id, on] of Object.entries(r.checks)) byId(id).checked = on;
  for (const [id, n] of Object.entries(r.numbers)) byId(id).value = String(n);
  if (r.eventOpacity !== undefined) byId('settingEventBgOpacity').value = String(r.eventOpacity);
  if (r.latestScale !== undefined) byId('settingLatestScale').value = String(r.latestScale);
  sliderLabel('settingMasterVolume');
  sliderLabel('settingEventBgOpacity');
  // a key absent from `cache` leaves the order and the statistics as they are
  if (Object.prototype.hasOwnProperty.call(cache, 'overlay_section_order')) applySectionOrderToList(r.sectionOrder.join(','));
  if (Object.prototype.hasOwnProperty.call(cache, 'commentary_stats_hidden')) {
    for (const box of document.querySelectorAll('.stat-vis')) {
      if (restored('commentary_stats_hidden', box.dataset.stat)) box.checked = r.statsShown[box.dataset.stat] !== false;
    }
  }
  for (const [key, id, kind] of ODDS_PREF_CONTROLS) {
    if (!Object.prototype.hasOwnProperty.call(r.odds, key) || !restored('commentary_odds_preferences', key)) continue;
    if (kind === 'boolean') byId(id).checked = r.odds[key];
    else byId(id).value = String(r.odds[key]);
  }
  for (const [id, text] of Object.entries(r.colours)) setColourRow(id, text);
  updateColorThemeSelect();
  if (r.iconType !== undefined) byId('settingIconType').value = r.iconType;
  if (r.commentaryLanguage !== undefined) byId('settingCommentaryLanguage').value = r.commentaryLanguage;
  if (r.appLanguage !== undefined) {
    byId('settingAppLanguage').value = r.appLanguage;
    applyAppLanguage(r.appLanguage);
  }
  if (r.timezone !== undefined) setSelectedTimezone(r.timezone);
  syncTimezoneSelect();
}

// A read of the stored settings: the controls show what changed (what the user changed and is not
// stored yet stays as the user left it), and a change that waited for the settings is written.
function showStoredSettings(cache) {
  const read = userSetRead(userSet, cache, overlaySettingsPayload(readSettingsForm()));
  userSet = read.state;
  restoreSettings(read.restore, userSet.entries);
  baselinePayload = overlaySettingsPayload(readSettingsForm());
  if (heldWrite) saveUserSet(readSettingsForm());
}

async function readSettingsOnce() {
  let cache;
  try {
    cache = await callCommand('get_app_cache', {});
  } catch (err) {
    logFailure('panel', 'reading the settings')(err);
    return null;
  }
  if (!isPlainObject(cache)) {
    logFailure('panel', 'reading the settings')('not a settings record');
    return null;
  }
  showStoredSettings(cache);
  return cache;
}

// Reads the stored settings into the tab, one read at a time: a read asked for while one runs is
// made after it, since that one may have been answered before the change. Answers the settings
// record of the last read, null when it failed.
let reading = null;
let readAgain = false;
export function readSettings() {
  if (reading !== null) {
    readAgain = true;
    return reading;
  }
  reading = (async () => {
    let cache;
    do {
      readAgain = false;
      cache = await readSettingsOnce();
    } while (readAgain);
    reading = null;
    return cache;
  })();
  return reading;
}

export function setupSettings() {
  fillSelect(byId('settingCommentaryLanguage'), PANEL_LANGUAGE_OPTIONS);
  fillSelect(byId('settingAppLanguage'), PANEL_LANGUAGE_OPTIONS);
  syncTimezoneSelect();
  buildEvSndColorList();
  buildSectionOrderList();
  buildStatVisibility();
  buildColourControls();
  baselinePayload = overlaySettingsPayload(readSettingsForm());
  // the program announces every write of the settings, by any window
  const api = tarvikApi();
  if (api && api.event && typeof api.event.listen === 'function') {
    Promise.resolve(api.event.listen('overlay-settings-changed', () => readSettings()))
      .catch(logFailure('panel', 'listening to overlay-settings-changed'));
  }

  for (const id of ['settingCommentaryLanguage', 'settingAppLanguage', 'settingTimezone', 'settingOverlayLines']) {
    byId(id).addEventListener('change', saveOverlaySettings);
  }
  for (const id of ['settingMasterVolume', 'settingEventBgOpacity']) {
    byId(id).addEventListener('input', () => {
      sliderLabel(id);
      saveOverlaySettings();
    });
    byId(id).addEventListener('change', saveOverlaySettings);
  }
  // every other number field, check box and select of the tab
  const handled = new Set(['settingCommentaryLanguage', 'settingAppLanguage', 'settingTimezone', 'settingOverlayLines',
    'settingMasterVolume', 'settingEventBgOpacity', 'settingColorTheme']);
  for (const input of byId('panel-settings').querySelectorAll('input[type=number], input[type=checkbox], select')) {
    if (handled.has(input.id) || input.closest('#evSndColorList')) continue;
    input.addEventListener('change', saveOverlaySettings);
  }
}
