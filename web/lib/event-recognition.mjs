// Which event a commentary row is, and which team it belongs to.
//
// A commentary row is handed in as plain data by the page script:
//   { time: the row's time text, text: the row's full text (its data-ft, else
//     its text), iconKey: the event key of the row's icon, or null }
import { iconKeyFromStem, isSilentSoundChoice } from './event-media.mjs';
import { hasOwnEntry, ownValue } from './own.mjs';

// The address inside the first CSS url( ) of a style text, without
// surrounding quotes; null when there is none.
export function cssUrlOf(styleText) {
  if (typeof styleText !== 'string') return null;
  const m = /url\(([^)]*)\)/i.exec(styleText);
  if (!m) return null;
  let inner = m[1].trim();
  if (inner.length >= 2 && (inner[0] === '"' || inner[0] === "'") && inner[inner.length - 1] === inner[0]) {
    inner = inner.slice(1, -1);
  }
  return inner === '' ? null : inner;
}

// The event key of an icon address: its last path segment without a trailing
// .svg, .png, .gif, .jpg or .jpeg (any case) and without every trailing "_sw".
// No address, a data: address or an empty result give null.
export function iconKeyFromUrl(url) {
  if (typeof url !== 'string') return null;
  const u = url.trim();
  if (u === '' || u.toLowerCase().startsWith('data:')) return null;
  const path = u.split(/[?#]/)[0];
  const segment = path.slice(path.lastIndexOf('/') + 1);
  const key = iconKeyFromStem(segment.replace(/\.(?:svg|png|gif|jpe?g)$/i, ''));
  return key === '' ? null : key;
}

// The phrase table, tested in order on the lowercased row text; the first line
// with a matching substring gives the key.
export const EVENT_PHRASES = Object.freeze([
  [['penalty miss', 'missed penalty'], 'msg_penaltymissed'],
  [['possible penalty'], 'msg_possiblepenalty'],
  [['woodwork', 'crossbar'], 'msg_shotwoodwork'],
  [['goal kick'], 'msg_goalkick'],
  [['dangerous free'], 'msg_dangerousfreekick'],
  [['free kick'], 'msg_freekick'],
  [['dangerous'], 'msg_homedanger'],
  [['corner'], 'msg_corner'],
  [['penalty'], 'msg_penalty'],
  [['yellow'], 'msg_yellowcard'],
  [['red card'], 'msg_redcard'],
  [['throw'], 'msg_throwin'],
  [['shot on'], 'msg_shotontarget'],
  [['shot off'], 'msg_shotofftarget'],
  [['block'], 'msg_shotblocked'],
  [['clearance', 'safe'], 'msg_ballsafe'],
  [['substitut'], 'msg_substitution'],
  [['goal'], 'msg_goal'],
  [['attack'], 'msg_homeattack'],
  [['half time', 'full time', 'whistle'], 'msg_whistle'],
].map(([phrases, key]) => Object.freeze([Object.freeze(phrases), key])));

// The event key that a row's text names, or null. It never gives an away key:
// which team acted comes from sideOf.
export function textToKey(text) {
  if (typeof text !== 'string' || text === '') return null;
  const t = text.toLowerCase();
  for (const [phrases, key] of EVENT_PHRASES) {
    if (phrases.some((p) => t.includes(p))) return key;
  }
  return null;
}

// "possible penalty" in the text wins over the icon where the override is consulted.
export function textOverrideKey(text) {
  if (typeof text !== 'string' || text === '') return null;
  return text.toLowerCase().includes('possible penalty') ? 'msg_possiblepenalty' : null;
}

// The colour of a row: the override, the icon key, the text key; the first of
// them with an entry in `eventColours` (a Map or an object) gives it; null
// when none does.
export function eventHexOf(row, eventColours) {
  const candidates = [textOverrideKey(row?.text), row?.iconKey ?? null, textToKey(row?.text)];
  for (const key of candidates) {
    if (key !== null && hasOwnEntry(eventColours, key)) return ownValue(eventColours, key);
  }
  return null;
}

// The sound key of a row: the override, else the icon key; when that gives no
// key, or a key without a sound choice in `selections` (no map, no entry,
// "none"), the text key takes its place when there is one.
export function soundKeyOf(row, selections) {
  const first = textOverrideKey(row?.text) ?? row?.iconKey ?? null;
  const chosen = first !== null && selections && !isSilentSoundChoice(ownValue(selections, first));
  if (chosen) return first;
  return textToKey(row?.text) ?? first;
}

// The key under which a row is counted in the statistics: the icon key, else
// the text key (the override is not consulted).
export function commentKey(row) {
  return row?.iconKey || textToKey(row?.text) || null;
}

// The side of a row: "home" when its text names only the home team, "away"
// when only the away team; otherwise the icon key decides ("away" in it gives
// away, "home" gives home); else "". Names of one character never count.
export function sideOf(row, homeName, awayName) {
  const text = String(row?.text ?? '').toLowerCase();
  const home = String(homeName ?? '').trim().toLowerCase();
  const away = String(awayName ?? '').trim().toLowerCase();
  const hasHome = home.length > 1 && text.includes(home);
  const hasAway = away.length > 1 && text.includes(away);
  if (hasHome && !hasAway) return 'home';
  if (hasAway && !hasHome) return 'away';
  const key = String(row?.iconKey ?? '');
  if (key.includes('away')) return 'away';
  if (key.includes('home')) return 'home';
  return '';
}

// The text that team-sensitive mode shows: the full text cut before the first
// word "by" or "for" (any case) that has white space on both sides and more
// text after it, trimmed.
export function shortCommentText(fullText) {
  const text = String(fullText ?? '');
  const cut = shortCommentCut(text);
  return (cut === null ? text : text.slice(0, cut)).trim();
}

// Where team-sensitive mode cuts a text: the index of the white space before
// that "by" or "for", or null when the text is not shortened (no such word,
// or nothing but white space before it).
export function shortCommentCut(fullText) {
  const text = String(fullText ?? '');
  const m = /\s(?:by|for)\s+(?=\S)/i.exec(text);
  return m && text.slice(0, m.index).trim() !== '' ? m.index : null;
}

// The gutter between the halves in team-sensitive mode, in px.
export const TEAM_SIDE_GUTTER = 8;

// Paddings of the rows in team-sensitive mode, measured from the window's
// centre: `rowBox` is the first row's {left, right, width} and `halfWidth`
// half the window's inner width. Without usable measurements both halves take
// half the row's width plus the gutter.
export function teamSidePaddings(rowBox, halfWidth) {
  const fallback = 'calc(50% + ' + TEAM_SIDE_GUTTER + 'px)';
  const ok = rowBox && Number.isFinite(rowBox.width) && rowBox.width > 0 && Number.isFinite(halfWidth) && halfWidth > 0;
  if (!ok) return { home: fallback, away: fallback };
  const away = Math.max(0, Math.round(halfWidth - rowBox.left + TEAM_SIDE_GUTTER));
  const home = Math.max(0, Math.round(rowBox.right - halfWidth + TEAM_SIDE_GUTTER));
  return { home: home + 'px', away: away + 'px' };
}

// Alignment of a row in team-sensitive mode. Outward alignment anchors the
// text at the divider instead of the outer edge.
export function teamSideAlignment(side, outward, paddings) {
  if (side === 'home') {
    return { paddingLeft: '0', paddingRight: paddings.home, justifyContent: outward ? 'flex-end' : 'flex-start', textAlign: outward ? 'right' : 'left' };
  }
  if (side === 'away') {
    return { paddingLeft: paddings.away, paddingRight: '0', justifyContent: outward ? 'flex-start' : 'flex-end', textAlign: outward ? 'left' : 'right' };
  }
  return { paddingLeft: '0', paddingRight: '0', justifyContent: 'center', textAlign: 'center' };
}
