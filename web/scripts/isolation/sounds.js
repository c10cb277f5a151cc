// Event sounds: the sound the user chose for an event plays once per incident when a new event
// becomes the commentary list's newest row, and on the odds feed's stoppage time, suspension and VAR. The files
// come from the core as data URLs and play from blob: URLs made of them.
import { logFailure } from '../../lib/diagnostics.mjs';
import {
  oddsAnnouncementSounds, rememberIncident, soundChoicesToFetch, soundIncidentKey, soundVolume,
} from '../../lib/card-sounds.mjs';
import { dataUrlParts, isSilentSoundChoice, mediaDataUrlMap } from '../../lib/event-media.mjs';
import { soundKeyOf } from '../../lib/event-recognition.mjs';
import { ownValue } from '../../lib/own.mjs';
import { rowSide } from './events.js';
import { newestRow } from './list-order.js';
import { command, guarded, pageApi } from './page.js';
import { cachedRowFacts } from './row-facts.js';

const SOUND_SEEN = new Map();
const SOUND_BLOBS = new Map();
let soundsAsked = false;

function heldSounds() {
  return window.__soundData instanceof Map ? window.__soundData : new Map();
}

export function loadSounds() {
  if (!pageApi() || !window.__soundSel || soundsAsked) return;
  const names = soundChoicesToFetch(window.__soundSel, heldSounds());
  if (names === null) return;
  soundsAsked = true;
  command('get_event_sounds', { names }).then((reply) => {
    const sounds = mediaDataUrlMap(reply, 'audio');
    if (sounds !== null) window.__soundData = sounds;
  }, logFailure('iso', 'get_event_sounds')).then(() => {
    soundsAsked = false;
  });
}

// A blob: URL of a sound's data, made once per data URL.
function soundBlobUrl(dataUrl) {
  if (SOUND_BLOBS.has(dataUrl)) return SOUND_BLOBS.get(dataUrl);
  const parts = dataUrlParts(dataUrl, 'audio');
  if (!parts) return null;
  const binary = atob(parts.base64);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  const url = URL.createObjectURL(new Blob([bytes], { type: parts.mime }));
  SOUND_BLOBS.set(dataUrl, url);
  return url;
}

function playEventSound(key) {
  if (window.__soundsEnabled === false) return;
  const choice = ownValue(window.__soundSel, key);
  if (isSilentSoundChoice(choice)) return;
  const data = heldSounds().get(choice);
  if (!data) {
    loadSounds();
    return;
  }
  guarded(() => {
    const url = soundBlobUrl(data);
    if (!url) return;
    const audio = new Audio(url);
    audio.volume = soundVolume(window.__masterVol);
    const playing = audio.play();
    if (playing && typeof playing.catch === 'function') playing.catch(logFailure('iso', 'playing a sound'));
  });
}

// A new event at the newest end of the list sounds once per incident; the rows present when the
// window opens never sound.
export function checkSound() {
  const newest = newestRow();
  if (!newest) return;
  const signature = String(newest.textContent || '').trim();
  if (signature === '') return;
  if (window.__lastCommentSig === undefined) {
    window.__lastCommentSig = signature;
    return;
  }
  if (signature === window.__lastCommentSig) return;
  window.__lastCommentSig = signature;
  const facts = cachedRowFacts(newest);
  const key = soundKeyOf(facts, window.__soundSel);
  const incident = soundIncidentKey(facts.time, key, rowSide(newest));
  if (!rememberIncident(SOUND_SEEN, incident, Date.now())) return;
  if (key) playEventSound(key);
}

function checkOddsAnnouncement(property, current, key) {
  const previous = window[property];
  window[property] = current;
  if (oddsAnnouncementSounds(previous, current)) playEventSound(key);
}

export function checkRtSound() {
  const rt = window.__oddsRt === undefined || window.__oddsRt === null ? '' : String(window.__oddsRt).trim();
  checkOddsAnnouncement('__lastRt', rt, 'rt');
}

export function checkSuspendedSound() {
  checkOddsAnnouncement('__lastSuspended', window.__oddsSuspended === true, 'suspended');
}

export function checkVarSound() {
  checkOddsAnnouncement('__lastVar', window.__oddsVar === true, 'var_active');
}
