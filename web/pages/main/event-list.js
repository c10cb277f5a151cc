// The list of match events with a sound and a colour each, its colour
// popover and the sound preview.
import { logFailure } from '../../lib/diagnostics.mjs';
import { colourPopoverStart, toHex } from '../../lib/colours.mjs';
import { EVENT_CONFIG } from '../../lib/event-keys.mjs';
import { SOUND_CHOICES, soundAssetUrl } from '../../lib/event-media.mjs';
import { colourWellValue } from '../../lib/panel-settings.mjs';
import { eventDisplayName } from '../../lib/texts.mjs';
import { byId, el, page, requestRender, svgIcon, tr } from './state.js';

const saveOverlaySettings = () => requestRender('settings');

const SOUND_ICON = ['M2.5 6h2.5l3.5-3v10l-3.5-3H2.5z', 'M11 5.5a3.5 3.5 0 0 1 0 5', 'M12.8 3.5a6.2 6.2 0 0 1 0 9'];
let popoverKey = null;
// Sounds play through Web Audio from buffers decoded once per file (media
// cannot load from the program's own scheme, so each file is fetched). A media
// element per preview could leave the whole page stuck inside the media library
// where the machine has no audio output; Web Audio plays on without one.
let soundContext = null;
const soundBuffers = new Map();

function soundPlayer() {
  if (soundContext === null) {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return null;
    soundContext = new Context();
  }
  return soundContext;
}

function decodedSound(context, url) {
  let decoded = soundBuffers.get(url);
  if (decoded === undefined) {
    decoded = fetch(url)
      .then((response) => {
        if (!response.ok) throw new Error('no sound file');
        return response.arrayBuffer();
      })
      .then((bytes) => context.decodeAudioData(bytes));
    soundBuffers.set(url, decoded);
    // a file that could not be had is tried again next time
    decoded.catch(() => soundBuffers.delete(url));
  }
  return decoded;
}

function eventRow(key) {
  return document.querySelector('#evSndColorList .ev-row[data-key="' + key + '"]');
}

export function setEventColour(key, colour) {
  const row = eventRow(key);
  if (!row) return;
  const hex = row.querySelector('input[type=text]');
  const well = row.querySelector('input[type=color]');
  if (!hex || !well) return;
  hex.value = colour;
  const wellValue = colourWellValue(colour);
  if (wellValue !== null) well.value = wellValue;
  row.querySelector('.swatch').style.background = well.value;
}

async function playSound(choice) {
  const url = soundAssetUrl(choice);
  if (url === null) return;
  try {
    const context = soundPlayer();
    if (context === null) return;
    const buffer = await decodedSound(context, url);
    if (context.state === 'suspended') context.resume().catch(logFailure('panel', 'resuming the sound output'));
    const source = context.createBufferSource();
    source.buffer = buffer;
    const gain = context.createGain();
    gain.gain.value = Math.min(1, Math.max(0, Number(byId('settingMasterVolume').value) / 100));
    source.connect(gain);
    gain.connect(context.destination);
    source.start();
  } catch {
    // a sound that cannot be played is skipped
  }
}

export function buildEvSndColorList() {
  const rows = EVENT_CONFIG.map((ev) => {
    const row = el('div', { className: 'ev-row', attrs: { 'data-key': ev.key } });
    row.append(el('span', { className: 'ev-name', text: eventDisplayName(ev.key, page.appLanguage) }));
    const select = el('select', { attrs: { 'aria-label': ev.label } });
    for (const choice of SOUND_CHOICES) {
      select.append(el('option', { text: choice === 'None' ? tr('none') : choice, attrs: { value: choice } }));
    }
    select.value = 'None';
    select.addEventListener('change', () => {
      saveOverlaySettings();
      playSound(select.value);
    });
    const play = el('button', { className: 'play-btn', title: 'Preview sound', attrs: { type: 'button' }, on: { click: () => playSound(select.value) } });
    play.append(svgIcon('icon', '0 0 16 16', SOUND_ICON));
    row.append(select, play);
    if (ev.hasColour) {
      const colour = ev.defaultColour.toLowerCase();
      const hex = el('input', { attrs: { type: 'text', maxlength: '7', placeholder: '#000000', value: colour, spellcheck: 'false', autocomplete: 'off' } });
      const well = el('input', { className: 'hidden-well', attrs: { type: 'color', value: colour, tabindex: '-1' } });
      const swatch = el('span', { className: 'swatch' });
      swatch.style.background = colour;
      const button = el('button', { className: 'swatch-btn', title: 'Choose color', attrs: { type: 'button' } }, swatch);
      button.addEventListener('click', (event) => {
        event.stopPropagation();
        openColourPopover(ev.key, button);
      });
      hex.addEventListener('input', () => {
        const value = toHex(hex.value);
        if (value === null) return;
        well.value = value.toLowerCase();
        swatch.style.background = well.value;
        saveOverlaySettings();
      });
      well.addEventListener('change', () => {
        hex.value = well.value;
        swatch.style.background = well.value;
        saveOverlaySettings();
      });
      row.append(hex, button, well);
    }
    return row;
  });
  byId('evSndColorList').replaceChildren(...rows);
}

function openColourPopover(key, button) {
  const row = eventRow(key);
  const popover = byId('evColorPickerPopover');
  popoverKey = key;
  const start = colourPopoverStart(row.querySelector('input[type=color]').value, row.querySelector('input[type=text]').value);
  byId('evColorPickerHex').value = start;
  byId('evColorPickerWell').value = colourWellValue(start) || '#00143c';
  const box = button.getBoundingClientRect();
  popover.style.left = Math.max(4, Math.min(box.left, window.innerWidth - 228)) + 'px';
  popover.style.top = box.bottom + 4 + 'px';
  popover.hidden = false;
  setTimeout(() => {
    byId('evColorPickerHex').focus();
    byId('evColorPickerHex').select();
  }, 50);
}

function applyPopoverColour(text) {
  const colour = toHex(text);
  if (colour === null || popoverKey === null) return;
  setEventColour(popoverKey, colour.toLowerCase());
  saveOverlaySettings();
}

export function setupColourPopover() {
  const popover = byId('evColorPickerPopover');
  const hex = byId('evColorPickerHex');
  const well = byId('evColorPickerWell');
  hex.addEventListener('input', () => {
    const value = toHex(hex.value);
    if (value !== null) well.value = value.toLowerCase();
  });
  hex.addEventListener('change', () => applyPopoverColour(hex.value));
  hex.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') applyPopoverColour(hex.value);
  });
  for (const type of ['input', 'change']) {
    well.addEventListener(type, () => {
      hex.value = well.value;
      applyPopoverColour(well.value);
    });
  }
  document.addEventListener('click', (event) => {
    if (popover.hidden || popover.contains(event.target) || event.target.closest('.swatch-btn')) return;
    popover.hidden = true;
    popoverKey = null;
  });
}
