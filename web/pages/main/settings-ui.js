// The settings tab: builds its lists, shows the stored settings in the controls (read at start and
// again whenever the program announces a write), and on every change the user commits writes what
// the user has changed, and only that.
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
import {
  userSetCommit, userSetHasEntries, userSetOwns, userSetRead, userSetShown, userSetStart, userSetWrite, userSetWritten,
} from '../../lib/user-set-settings.mjs';
import { buildEvSndColorList, setEventColour } from './event-list.js';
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

// The control of the tab that the user is in, with its value and check as last committed (when it
// took the focus, or at the last change the user made). No read changes it while the user is in it.
let focus = null;

function noteCommitted() {
  if (focus === null) return;
  focus.value = focus.control.value;
  focus.checked = focus.control.checked;
}

// The controls as the payload builder reads them; with `committed`, the control the user is in
// counts with its value as last committed, not with what is typed in it since.
function readSettingsForm(committed = false) {
  const held = committed && focus !== null && focus.control === document.activeElement ? focus : null;
  const value = (control) => (held !== null && held.control === control ? held.value : control.value);
  const checked = (control) => (held !== null && held.control === control ? held.checked : control.checked);
  const form = {
    commentaryLanguage: value(byId('settingCommentaryLanguage')),
    appLanguage: value(byId('settingAppLanguage')),
    timezone: value(byId('settingTimezone')),
    overlayLines: value(byId('settingOverlayLines')),
    masterVolume: value(byId('settingMasterVolume')),
    eventOpacity: value(byId('settingEventBgOpacity')),
    latestScale: value(byId('settingLatestScale')),
    sectionOrder: readSectionOrder().split(','),
    iconType: value(byId('settingIconType')),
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
    if (well) form.eventColours[row.dataset.key] = value(well);
    form.soundSelections[row.dataset.key] = value(row.querySelector('select'));
  }
  for (const [id] of OVERLAY_NUMBER_SETTINGS) form.numbers[id] = value(byId(id));
  for (const [id] of OVERLAY_CHECK_SETTINGS) form.checks[id] = checked(byId(id));
  for (const box of document.querySelectorAll('.stat-vis')) form.statsShown[box.dataset.stat] = checked(box);
  for (const [key, id, kind] of ODDS_PREF_CONTROLS) form.odds[key] = kind === 'boolean' ? checked(byId(id)) : value(byId(id));
  for (const [id] of THEME_COLOUR_ROWS) form.colours[id] = value(byId(id + 'Hex'));
  return form;
}

// Each save writes every change not yet written: the answer to the latest one decides the line.
const trackSave = latestSaveTracker((failed) => {
  byId('settingsSaveStatus').hidden = !failed;
});

// What the user has changed and not yet written, and the stored settings as the tab knows them
// (unknown until a read answers).
let userSet = userSetStart(null);

// Whether a change of a map waits for the stored settings (a map is never written without them).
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

export function saveOverlaySettings() {
  const form = readSettingsForm();
  if (hasBridge()) {
    noteCommitted();
    userSet = userSetCommit(userSet, overlaySettingsPayload(form));
    if (userSet.stored === null && userSetHasEntries(userSet)) showHeldWrite(true);
    saveChanges();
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

// Stored values a read could not put into the control the user was in, by `shownName`: shown once
// the user leaves it, unless the user changed it meanwhile.
const unshown = new Map();
const shownName = (key, entry) => (entry === undefined ? key : key + '\u0000' + entry);

const OVERLAY_CHECK_KEYS = new Map(OVERLAY_CHECK_SETTINGS.map(([id, key]) => [id, key]));
const OVERLAY_NUMBER_KEYS = new Map(OVERLAY_NUMBER_SETTINGS.map(([id, key]) => [id, key]));
const COLOUR_ROW_KEYS = new Map(THEME_COLOUR_ROWS.map(([id, key]) => [id, key]));

// Puts the stored settings `cache` into the controls, each key (or map entry) that `shows(key,
// entry)` allows; writes nothing back. A control the user is in keeps what it shows.
function restoreSettings(cache, shows) {
  const r = restoredPanelSettings(cache);
  const put = (controls, key, entry, apply) => {
    if (!shows(key, entry)) return;
    if (controls.some((control) => control !== null && control === document.activeElement)) {
      unshown.set(shownName(key, entry), [key, entry]);
      return;
    }
    unshown.delete(shownName(key, entry));
    apply();
  };
  const setValue = (control, text) => () => {
    control.value = text;
  };
  if (r.overlayLines !== undefined) put([byId('settingOverlayLines')], 'overlay_lines', undefined, setValue(byId('settingOverlayLines'), String(r.overlayLines)));
  for (const [key, colour] of Object.entries(r.eventColours)) {
    const hex = document.querySelector('#evSndColorList .ev-row[data-key="' + key + '"] input[type=text]');
    put([hex], 'event_colors', key, () => setEventColour(key, colour));
  }
  for (const [key, sound] of Object.entries(r.soundSelections)) {
    const select = document.querySelector('#evSndColorList .ev-row[data-key="' + key + '"] select');
    if (select) put([select], 'sound_selections', key, setValue(select, sound));
  }
  if (r.masterVolume !== undefined) {
    put([byId('settingMasterVolume')], 'master_volume', undefined, () => {
      byId('settingMasterVolume').value = String(r.masterVolume);
      sliderLabel('settingMasterVolume');
    });
  }
  for (const [id, on] of Object.entries(r.checks)) {
    put([byId(id)], OVERLAY_CHECK_KEYS.get(id), undefined, () => {
      byId(id).checked = on;
    });
  }
  for (const [id, n] of Object.entries(r.numbers)) put([byId(id)], OVERLAY_NUMBER_KEYS.get(id), undefined, setValue(byId(id), String(n)));
  if (r.eventOpacity !== undefined) {
    put([byId('settingEventBgOpacity')], 'overlay_event_bg_opacity', undefined, () => {
      byId('settingEventBgOpacity').value = String(r.eventOpacity);
      sliderLabel('settingEventBgOpacity');
    });
  }
  if (r.latestScale !== undefined) put([byId('settingLatestScale')], 'overlay_latest_scale', undefined, setValue(byId('settingLatestScale'), String(r.latestScale)));
  // a key absent from `cache` leaves the order and the statistics as they are
  if (Object.prototype.hasOwnProperty.call(cache, 'overlay_section_order')) {
    put([], 'overlay_section_order', undefined, () => applySectionOrderToList(r.sectionOrder.join(',')));
  }
  if (Object.prototype.hasOwnProperty.call(cache, 'commentary_stats_hidden')) {
    for (const box of document.querySelectorAll('.stat-vis')) {
      put([box], 'commentary_stats_hidden', box.dataset.stat, () => {
        box.checked = r.statsShown[box.dataset.stat] !== false;
      });
    }
  }
  for (const [key, id, kind] of ODDS_PREF_CONTROLS) {
    if (!Object.prototype.hasOwnProperty.call(r.odds, key)) continue;
    put([byId(id)], 'commentary_odds_preferences', key, () => {
      if (kind === 'boolean') byId(id).checked = r.odds[key];
      else byId(id).value = String(r.odds[key]);
    });
  }
  for (const [id, text] of Object.entries(r.colours)) put([byId(id), byId(id + 'Hex')], COLOUR_ROW_KEYS.get(id), undefined, () => setColourRow(id, text));
  if (document.activeElement !== byId('settingColorTheme')) updateColorThemeSelect();
  if (r.iconType !== undefined) put([byId('settingIconType')], 'icon_type', undefined, setValue(byId('settingIconType'), r.iconType));
  if (r.commentaryLanguage !== undefined) {
    put([byId('settingCommentaryLanguage')], 'commentary_language', undefined, setValue(byId('settingCommentaryLanguage'), r.commentaryLanguage));
  }
  if (r.appLanguage !== undefined) {
    put([byId('settingAppLanguage')], 'language', undefined, () => {
      byId('settingAppLanguage').value = r.appLanguage;
      applyAppLanguage(r.appLanguage);
    });
  }
  if (r.timezone !== undefined) put([byId('settingTimezone')], 'selected_timezone', undefined, () => setSelectedTimezone(r.timezone));
  if (document.activeElement !== byId('settingTimezone')) syncTimezoneSelect();
  // what the controls show now is no change of the user's
  userSet = userSetShown(userSet, overlaySettingsPayload(readSettingsForm(true)));
}

// A read of the stored settings: the controls show what changed, but for what the user changed and
// is not written yet, and for the control the user is in.
function showStoredSettings(cache) {
  const read = userSetRead(userSet, cache);
  userSet = read.state;
  restoreSettings(cache, (key, entry) => read.restore.has(key) && !userSetOwns(userSet, key, entry));
}

// Once the user has left a control, it shows what the reads could not put into it, unless the user
// changed it.
function showUnshown() {
  if (unshown.size === 0 || userSet.stored === null) return;
  const waiting = new Map(unshown);
  restoreSettings(userSet.stored, (key, entry) => waiting.has(shownName(key, entry)) && !userSetOwns(userSet, key, entry));
  for (const [name, [key, entry]] of waiting) if (userSetOwns(userSet, key, entry)) unshown.delete(name);
}

async function readStoredSettings() {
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

// Writes what the user has changed. The maps are written as the stored settings read just before
// hold them, with the user's entries laid over; when that read fails they wait, the tab says so, and
// they are written after the next read that answers.
async function writeChanges() {
  const fresh = userSetHasEntries(userSet) ? await readStoredSettings() : null;
  const write = userSetWrite(userSet, fresh);
  showHeldWrite(write.held);
  if (Object.keys(write.payload).length === 0) return;
  try {
    await trackSave(() => callCommand('set_app_cache', { payload: write.payload }));
  } catch (err) {
    logFailure('panel', 'saving the settings')(err);
    return;
  }
  userSet = userSetWritten(userSet, write.sent, write.payload);
  announceSettingsChange();
}

// The tab's reads and saves of the settings run one at a time, so that no save of the tab comes
// between a read and the write made from it, and a read answers after every earlier save. A read
// asked for while one runs is made after it (that one may have been answered before the change);
// changes made while a save runs are written by the next one. Saves go first, so that other
// windows writing on and on cannot keep the user's changes waiting.
let readWanted = false;
let readAnswers = [];
let saveWanted = false;
let operating = false;

async function runOperations() {
  if (operating) return;
  operating = true;
  try {
    while (readWanted || saveWanted) {
      if (saveWanted) {
        saveWanted = false;
        await writeChanges();
        continue;
      }
      readWanted = false;
      const answers = readAnswers;
      readAnswers = [];
      let cache = null;
      try {
        cache = await readStoredSettings();
      } finally {
        for (const answer of answers) answer(cache);
      }
      if (cache !== null && heldWrite) saveWanted = true;
    }
  } finally {
    operating = false;
  }
}

function saveChanges() {
  saveWanted = true;
  runOperations().catch(logFailure('panel', 'saving the settings'));
}

// Reads the stored settings into the tab. Answers the settings record of the read, null when it
// failed.
export function readSettings() {
  readWanted = true;
  const answer = new Promise((resolve) => readAnswers.push(resolve));
  runOperations().catch(logFailure('panel', 'reading the settings'));
  return answer;
}

export function setupSettings() {
  fillSelect(byId('settingCommentaryLanguage'), PANEL_LANGUAGE_OPTIONS);
  fillSelect(byId('settingAppLanguage'), PANEL_LANGUAGE_OPTIONS);
  syncTimezoneSelect();
  buildEvSndColorList();
  buildSectionOrderList();
  buildStatVisibility();
  buildColourControls();
  userSet = userSetStart(overlaySettingsPayload(readSettingsForm()));
  // The program announces every write of the settings, by any window, with no payload; a page's own
  // announcement after its save (this tab's among them) repeats one of those and is not read again.
  const api = tarvikApi();
  if (api && api.event && typeof api.event.listen === 'function') {
    Promise.resolve(api.event.listen('overlay-settings-changed', (event) => {
      if (event && event.payload === null) readSettings();
    })).catch(logFailure('panel', 'listening to overlay-settings-changed'));
  }
  // A control keeps its committed value while the window is away and the control stays the one
  // the user is in (it gets the focus again when the window does).
  const panel = byId('panel-settings');
  panel.addEventListener('focusin', (event) => {
    if (focus !== null && focus.control === event.target) return;
    focus = { control: event.target, value: event.target.value, checked: event.target.checked };
  });
  panel.addEventListener('focusout', (event) => {
    if (focus !== null && focus.control === event.target && document.activeElement !== event.target) focus = null;
    queueMicrotask(showUnshown);
  });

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
