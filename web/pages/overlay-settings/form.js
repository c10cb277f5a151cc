// The overlay settings form: built from its field tables, filled from the
// stored settings once they have arrived, and saved whole on every change.
import {
  OVERLAY_FORM_COLOURS, OVERLAY_FORM_ICON_TYPES, OVERLAY_FORM_LATEST_SCALE, OVERLAY_FORM_MIN_HEIGHT,
  OVERLAY_FORM_NUMBERS, OVERLAY_FORM_ODDS, OVERLAY_FORM_OPACITY, OVERLAY_FORM_PLACEHOLDER_COLOURS, OVERLAY_FORM_SHOW,
  OVERLAY_FORM_UNDER_COUNT, overlayFieldInteger, overlayFormDefaults, overlayFormFromSettings, overlayFormPayload,
  overlayPickerValue, overlayTypedColour,
} from '../../lib/overlay-settings-form.mjs';
import { logFailure } from '../../lib/diagnostics.mjs';
import { latestSaveTracker } from '../../lib/latest-save.mjs';
import { clampNumber, isPlainObject } from '../../lib/own.mjs';
import { translateText } from '../../lib/texts.mjs';

// The form's values, owned here: the controls change them in place, the stored settings replace
// them (restoreForm).
let form = overlayFormDefaults();
// The stored odds preferences, whose keys this form does not edit but keeps.
let storedOddsPrefs = {};
// Nothing is saved before the stored settings have been read (or failed to be).
let formReady = false;

// The form filled from the stored settings (the defaults standing in for what they lack).
export function restoreForm(stored) {
  form = overlayFormFromSettings(stored, form);
}

// The stored settings have been read, or failed to be: changes are saved from now on.
export function markFormReady() {
  formReady = true;
}
const controls = new Map();

export function api() {
  return window.tarvik && typeof window.tarvik.invoke === 'function' ? window.tarvik : null;
}

function element(tag, attributes, text) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes || {})) node.setAttribute(name, value);
  if (text !== undefined) node.textContent = text;
  return node;
}

// The line above the form that says the latest save failed (this window's texts are English).
function showSaveFailed(failed) {
  const status = document.getElementById('saveStatus');
  status.textContent = translateText('en', 'settingsNotSaved');
  status.hidden = !failed;
}

// Each save writes the whole form: the answer to the latest one decides what the line says.
const trackSave = latestSaveTracker(showSaveFailed);

// A save that fails is logged and shown and announces nothing; one that succeeds clears the line
// and tells the other windows.
async function saveForm() {
  const bridge = api();
  if (!bridge || !formReady) return;
  try {
    await trackSave(() => bridge.invoke('set_app_cache', { payload: overlayFormPayload(form, storedOddsPrefs) }));
  } catch (error) {
    logFailure('overlay-settings', 'saving the settings')(error);
    return;
  }
  await bridge.event.emit('overlay-settings-changed', {}).catch(logFailure('overlay-settings', 'announcing overlay-settings-changed'));
}

function heading(parent, text) {
  parent.appendChild(element('h2', {}, text));
}

function stepButton(image, alt) {
  const button = element('button', { type: 'button', class: 'step' });
  button.appendChild(element('img', { src: image, alt }));
  return button;
}

// A number field with its step buttons. `read`/`write` map between the
// field's number and the form.
function numberRow(parent, field, read, write, percentLabel) {
  const row = element('div', { class: 'row' });
  const id = 'f-' + field.key;
  row.appendChild(element('label', { for: id }, field.label));
  const stepper = element('div', { class: 'stepper' });
  const down = stepButton('/Images/down.svg', '-');
  const input = element('input', { id, type: 'text', inputmode: 'numeric' });
  const up = stepButton('/Images/up.svg', '+');
  stepper.append(down, input, up);
  row.appendChild(stepper);
  let percent = null;
  if (percentLabel) {
    percent = element('span', { class: 'percent' });
    row.appendChild(percent);
  }
  parent.appendChild(row);
  const show = () => {
    input.value = String(read());
    if (percent) percent.textContent = Math.round(read()) + '%';
  };
  const commit = (n) => {
    write(n);
    show();
    saveForm();
  };
  input.addEventListener('change', () => commit(overlayFieldInteger(input.value, field)));
  input.addEventListener('blur', () => {
    if (String(overlayFieldInteger(input.value, field)) !== input.value) commit(overlayFieldInteger(input.value, field));
  });
  down.addEventListener('click', () => commit(overlayFieldInteger(String(overlayFieldInteger(input.value, field) - field.step), field)));
  up.addEventListener('click', () => commit(overlayFieldInteger(String(overlayFieldInteger(input.value, field) + field.step), field)));
  controls.set(field.key, show);
}

function checkRow(parent, key, label, get, set) {
  const row = element('div', { class: 'row' });
  const id = 'f-' + key;
  const box = element('input', { id, type: 'checkbox' });
  row.append(element('label', { for: id }, label), box);
  parent.appendChild(row);
  box.addEventListener('change', () => {
    set(box.checked);
    saveForm();
  });
  controls.set(key, () => { box.checked = get(); });
}

function colourRow(parent, field) {
  if (field.heading) heading(parent, field.heading);
  const row = element('div', { class: 'row' });
  const box = element('div', { class: 'colour' });
  const picker = element('input', { type: 'color', title: field.title, id: 'f-' + field.key });
  const text = element('input', { type: 'text', maxlength: '9', id: 't-' + field.key });
  if (OVERLAY_FORM_PLACEHOLDER_COLOURS.includes(field.key)) text.placeholder = field.def;
  box.append(picker, text);
  row.append(element('label', { for: 'f-' + field.key }, field.label), box);
  parent.appendChild(row);
  const show = () => {
    text.value = form[field.key];
    const well = overlayPickerValue(form[field.key]);
    if (well !== null) picker.value = well;
  };
  picker.addEventListener('input', () => {
    form[field.key] = picker.value;
    text.value = picker.value;
    saveForm();
  });
  const typed = () => {
    const colour = overlayTypedColour(text.value);
    if (colour === null || colour === form[field.key]) return;
    form[field.key] = colour;
    const well = overlayPickerValue(colour);
    if (well !== null) picker.value = well;
    saveForm();
  };
  text.addEventListener('change', typed);
  text.addEventListener('blur', typed);
  controls.set(field.key, show);
}

export function buildForm(root) {
  for (const field of OVERLAY_FORM_NUMBERS) {
    numberRow(root, field, () => form[field.key], (n) => { form[field.key] = n; });
  }
  const opacityRow = element('div', { class: 'row' });
  const slider = element('input', { id: 'f-overlay_event_bg_opacity', type: 'range', min: '20', max: '100', step: '1' });
  const opacityPercent = element('span', { class: 'percent' });
  opacityRow.append(element('label', { for: slider.id }, OVERLAY_FORM_OPACITY.label), slider, opacityPercent);
  root.appendChild(opacityRow);
  const showOpacity = () => {
    slider.value = String(Math.round(form.overlay_event_bg_opacity * 100));
    opacityPercent.textContent = Math.round(form.overlay_event_bg_opacity * 100) + '%';
  };
  slider.addEventListener('input', () => {
    form.overlay_event_bg_opacity = clampNumber(Number(slider.value) / 100, 0.2, 1);
    opacityPercent.textContent = Math.round(form.overlay_event_bg_opacity * 100) + '%';
    saveForm();
  });
  controls.set('overlay_event_bg_opacity', showOpacity);
  numberRow(root, OVERLAY_FORM_LATEST_SCALE, () => Math.round(form.overlay_latest_scale * 100),
    (n) => { form.overlay_latest_scale = n / 100; }, true);
  checkRow(root, 'overlay_lock_height', 'Lock window height (no auto-resize)', () => form.overlay_lock_height,
    (v) => { form.overlay_lock_height = v; });
  numberRow(root, OVERLAY_FORM_MIN_HEIGHT, () => form.overlay_min_height, (n) => { form.overlay_min_height = n; });

  heading(root, 'Show / Hide elements');
  for (const [key, label] of OVERLAY_FORM_SHOW) checkRow(root, key, label, () => form[key], (v) => { form[key] = v; });

  heading(root, 'Odds to show');
  for (const [key, label] of OVERLAY_FORM_ODDS) {
    checkRow(root, key, label, () => form.prefs[key], (v) => { form.prefs[key] = v; });
  }
  numberRow(root, OVERLAY_FORM_UNDER_COUNT, () => form.prefs.under_count, (n) => { form.prefs.under_count = n; });

  for (const field of OVERLAY_FORM_COLOURS) colourRow(root, field);

  heading(root, 'Icons');
  const iconRow = element('div', { class: 'row' });
  const select = element('select', { id: 'f-icon_type' });
  for (const [value, label] of OVERLAY_FORM_ICON_TYPES) select.appendChild(element('option', { value }, label));
  iconRow.append(element('label', { for: select.id }, 'Commentary icon type'), select);
  root.appendChild(iconRow);
  select.addEventListener('change', () => {
    form.icon_type = select.value;
    saveForm();
  });
  controls.set('icon_type', () => { select.value = form.icon_type; });
}

export function showForm() {
  for (const show of controls.values()) show();
}

export function keepStoredPrefs(stored) {
  const prefs = stored && typeof stored === 'object' ? stored.commentary_odds_preferences : null;
  storedOddsPrefs = isPlainObject(prefs) ? prefs : {};
}
