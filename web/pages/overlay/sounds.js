// The page's sounds: the chosen sound of an event key, fetched once from the
// program's own assets (media cannot play from the program's scheme), played
// at the master volume unless sounds are off, muted or cooling down.
import { logFailure } from '../../lib/diagnostics.mjs';
import { soundAssetUrl } from '../../lib/event-media.mjs';
import { overlaySoundDue, overlayStateSounds } from '../../lib/overlay-odds.mjs';
import { overlay, setStateSoundMemory } from './state.js';

const overlaySoundUrls = new Map();
const soundLastPlayed = new Map();

async function overlaySoundBlobUrl(url) {
  let blobUrl = overlaySoundUrls.get(url);
  if (blobUrl === undefined) {
    const response = await fetch(url);
    if (!response.ok) return null;
    blobUrl = URL.createObjectURL(await response.blob());
    overlaySoundUrls.set(url, blobUrl);
  }
  return blobUrl;
}

export function playEventSound(key) {
  if (overlay.soundsMuted || !overlay.settings.enabledSounds) return;
  const url = soundAssetUrl(overlay.settings.soundSelections.get(key));
  if (url === null) return;
  const now = Date.now();
  if (!overlaySoundDue(soundLastPlayed, key, now)) return;
  soundLastPlayed.set(key, now);
  overlaySoundBlobUrl(url).then((blobUrl) => {
    if (blobUrl === null) return;
    const audio = new Audio(blobUrl);
    audio.volume = Math.min(1, Math.max(0, overlay.settings.masterVolume));
    return audio.play();
  }).catch(logFailure('overlay', 'playing a sound'));
}

// The stoppage-time and VAR sounds on their rising edges.
export function checkRtAndVarActiveSounds() {
  const { sounds, next } = overlayStateSounds(overlay.stateSoundMemory, overlay.oddsRecord);
  setStateSoundMemory(next);
  for (const key of sounds) playEventSound(key);
}
