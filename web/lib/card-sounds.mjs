// When the game window's card sounds: once per commentary incident, and on the odds feed's
// announcements (stoppage time, suspension, VAR).
import { isSilentSoundChoice } from './event-media.mjs';
import { clampNumber, isFiniteNumber, ownEntries } from './own.mjs';

// How long an incident that sounded is remembered.
export const SOUND_MEMORY_MS = 300000;

// The incident of a commentary row: its time, its event key ("?" without one) and its side. The
// page rewrites a row in place (a goal gains its scorer), which keeps all three. A row without a
// time has no incident key.
export function soundIncidentKey(timeText, eventKey, side) {
  const time = typeof timeText === 'string' ? timeText.trim() : '';
  if (time === '') return null;
  return time + '|' + (eventKey || '?') + '|' + (side || '');
}

// Records an incident in `memory` (a Map of incident key -> time it sounded), after dropping the
// entries older than the memory. Answers true when it is new and may sound, false when it sounded
// within the memory. A null incident (a row without a time) always sounds.
export function rememberIncident(memory, incident, now) {
  if (incident === null) return true;
  for (const [key, at] of memory) if (now - at > SOUND_MEMORY_MS) memory.delete(key);
  if (memory.has(incident)) return false;
  memory.set(incident, now);
  return true;
}

// The distinct chosen sounds to ask the core for, or null when nothing needs asking: no choice
// but silence, or every choice already held (`held` is a Map of choice -> data URL).
export function soundChoicesToFetch(selections, held) {
  const choices = [];
  for (const [, choice] of ownEntries(selections)) {
    if (isSilentSoundChoice(choice) || choices.includes(choice)) continue;
    choices.push(choice);
  }
  if (choices.length === 0) return null;
  return choices.every((c) => held instanceof Map && held.has(c)) ? null : choices;
}

// The playback volume: the master volume clamped to 0..1 (1 when it is not a number).
export function soundVolume(masterVolume) {
  return isFiniteNumber(masterVolume) ? clampNumber(masterVolume, 0, 1) : 1;
}

// One observation of an odds announcement. `previous` is undefined before the first one, which is
// only remembered. Stoppage time (text) sounds on every change to a non-empty value; the
// suspension and VAR flags sound on a change from false to true.
export function oddsAnnouncementSounds(previous, current) {
  if (previous === undefined) return false;
  if (typeof current === 'string') return current !== previous && current !== '';
  return current === true && previous !== true;
}
