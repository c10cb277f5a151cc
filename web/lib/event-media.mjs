// Names of the event icons and sounds: the event key of an icon file, and the
// sound file that a sound choice names.

// The event key of an icon file stem: every trailing "_sw" (the PNG variant's
// mark) is removed, repeatedly and case-sensitively, so msg_goal_sw and
// msg_goal_sw_sw both give msg_goal.
export function iconKeyFromStem(stem) {
  let key = String(stem ?? '');
  while (key.endsWith('_sw')) key = key.slice(0, -3);
  return key;
}

// The sound choices that the settings offer: "None" and "event 1" to "event 20".
export const SOUND_CHOICES = Object.freeze(['None', ...Array.from({ length: 20 }, (_, i) => 'event ' + (i + 1))]);

// True when a sound choice means silence: missing, empty, or "none" in any case.
export function isSilentSoundChoice(choice) {
  return typeof choice !== 'string' || choice.trim() === '' || choice.trim().toLowerCase() === 'none';
}

// The file that a sound choice names: the choice itself when it contains a
// ".", else the choice followed by ".mp3". Null for a silent choice.
export function soundFileOfChoice(choice) {
  if (isSilentSoundChoice(choice)) return null;
  return choice.includes('.') ? choice : choice + '.mp3';
}

// The front-end address of a sound choice ("event 3" -> /Sounds/event%203.mp3),
// or null for a silent choice. The file name is URL-encoded, so no choice can
// leave the sound folder.
export function soundAssetUrl(choice) {
  const file = soundFileOfChoice(choice);
  return file === null ? null : '/Sounds/' + encodeURIComponent(file);
}

// The sound file that the core would read for a requested name, or null when
// the name is skipped (empty, "none") or refused: only a bare file name with
// the extension mp3, wav or ogg, made of ASCII letters, digits, space, "-",
// "." and "_", and not a reserved device name (con, prn, aux, nul, com0-9,
// lpt0-9) passes. Pages use it to ask only for names that can be answered.
export function checkedSoundFileName(name) {
  if (typeof name !== 'string') return null;
  const trimmed = name.trim();
  if (trimmed === '' || trimmed.toLowerCase() === 'none') return null;
  const file = trimmed.includes('.') ? trimmed : trimmed + '.mp3';
  if (file === '.' || file === '..' || /[\\/:]/.test(file)) return null;
  const lastDot = file.lastIndexOf('.');
  if (lastDot <= 0) return null;
  const ext = file.slice(lastDot + 1).toLowerCase();
  if (ext !== 'mp3' && ext !== 'wav' && ext !== 'ogg') return null;
  if (!/^[A-Za-z0-9 ._-]+$/.test(file)) return null;
  const stem = file.slice(0, file.indexOf('.')).toLowerCase();
  if (stem !== '') {
    if (stem === 'con' || stem === 'prn' || stem === 'aux' || stem === 'nul') return null;
    if (/^(?:com|lpt)[0-9]$/.test(stem)) return null;
  }
  return file;
}

// The parts of a base64 data URL of the given media type ("image", "audio"):
// {mime, base64}, or null for anything else.
export function dataUrlParts(value, mediaType) {
  if (typeof value !== 'string') return null;
  const m = /^data:([a-z]+)\/([a-z0-9.+-]+);base64,([A-Za-z0-9+/]*={0,2})$/i.exec(value);
  if (!m || m[1].toLowerCase() !== mediaType) return null;
  return { mime: m[1].toLowerCase() + '/' + m[2].toLowerCase(), base64: m[3] };
}

// A reply of the icon or sound command as a Map of name -> data URL: only the reply's own
// entries whose value is a base64 data URL of the media type are kept. Null for a reply that is
// not an object.
export function mediaDataUrlMap(reply, mediaType) {
  if (reply === null || typeof reply !== 'object' || Array.isArray(reply)) return null;
  const out = new Map();
  for (const name of Object.keys(reply)) {
    const value = reply[name];
    if (dataUrlParts(value, mediaType)) out.set(name, value);
  }
  return out;
}
