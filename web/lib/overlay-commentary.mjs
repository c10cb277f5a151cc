// The overlay page's commentary rules (`commentary-overlay.html` as a game's
// commentary window): the settings it reads, the event key and icon file of a
// comment, the background layer and sound of the newest event, the match
// phase shown for the clock, the list's viewport, the statistics rows, the
// order of the window's sections and the height the window asks for.
import { clampNumber, frozenTable, isFiniteNumber, isPlainObject, ownValue } from './own.mjs';
import { checkedColour, rgbaText } from './colours.mjs';
import { clockHalf } from './commentary-time.mjs';
import { iconKeyFromStem } from './event-media.mjs';
import { cssUrlOf } from './event-recognition.mjs';

export const OVERLAY_NO_COLOUR = '#00143c';
export const OVERLAY_EMPTY_LIST_COLOUR = '#00142c';
export const OVERLAY_ICON_DIR = '/Images/Icons/';

// The commentary settings: number keys with their range and page default.
export const OVERLAY_COMMENTARY_NUMBERS = Object.freeze([
  ['lines', 'overlay_lines', 3, 50, 10],
  ['commentarySize', 'overlay_commentary_size', 8, 24, 13],
  ['teamsSize', 'overlay_teams_size', 9, 24, 12],
  ['scoreSize', 'overlay_score_size', 12, 28, 16],
  ['clockSize', 'overlay_clock_size', 10, 22, 14],
  ['commentSpacing', 'overlay_comment_spacing', -18, 25, 6],
  ['iconSize', 'overlay_icon_size', 12, 36, 18],
  ['timeSize', 'overlay_time_size', 8, 20, 11],
  ['statsSize', 'overlay_stats_size', 8, 24, 12],
  ['latestScale', 'overlay_latest_scale', 1, 1.5, 1],
  ['addedGap', 'overlay_added_time_gap_seconds', 10, 120, 55],
]);
export const OVERLAY_COMMENTARY_FLAGS = Object.freeze([
  ['showTeams', 'overlay_show_teams', true],
  ['showScore', 'overlay_show_score', true],
  ['showClock', 'overlay_show_clock', true],
  ['clockShowHalf', 'overlay_clock_show_half', false],
]);
export const OVERLAY_COMMENTARY_COLOURS = Object.freeze([
  ['teamsColour', 'overlay_teams_color', '#b0b0b8'],
  ['scoreColour', 'overlay_score_color', '#ffffff'],
  ['clockColour', 'overlay_clock_color', '#ffca18'],
  ['commentColour', 'overlay_commentary_color', '#e8e8ed'],
  ['timeColour', 'overlay_commentary_time_color', '#ffca18'],
]);

export function overlayCommentaryDefaults() {
  const s = { iconType: 'png', sectionOrder: null };
  for (const [field, , , , fallback] of OVERLAY_COMMENTARY_NUMBERS) s[field] = fallback;
  for (const [field, , fallback] of OVERLAY_COMMENTARY_FLAGS) s[field] = fallback;
  for (const [field, , fallback] of OVERLAY_COMMENTARY_COLOURS) s[field] = fallback;
  return s;
}

// The commentary settings after a settings answer: a value of the right type
// replaces the current one (numbers clamped; colours only when non-empty,
// through the colour rule); anything else keeps what the page had.
export function overlayReadCommentarySettings(stored, current) {
  const s = { ...current };
  if (!isPlainObject(stored)) return s;
  for (const [field, key, lo, hi] of OVERLAY_COMMENTARY_NUMBERS) {
    const v = ownValue(stored, key);
    if (isFiniteNumber(v)) s[field] = clampNumber(v, lo, hi);
  }
  for (const [field, key] of OVERLAY_COMMENTARY_FLAGS) {
    if (typeof ownValue(stored, key) === 'boolean') s[field] = ownValue(stored, key);
  }
  for (const [field, key] of OVERLAY_COMMENTARY_COLOURS) {
    const v = ownValue(stored, key);
    if (typeof v === 'string' && v !== '') s[field] = checkedColour(v, '#b0b0b8');
  }
  const iconType = ownValue(stored, 'icon_type');
  if (iconType === 'svg' || iconType === 'png') s.iconType = iconType;
  if (typeof ownValue(stored, 'overlay_section_order') === 'string') s.sectionOrder = ownValue(stored, 'overlay_section_order');
  return s;
}

// The file name in the url(...) of a row icon's style text: its last path
// segment, or null when the style has no url(...).
export function overlayIconFileName(iconStyle) {
  const url = cssUrlOf(iconStyle);
  if (url === null) return null;
  return url.slice(url.lastIndexOf('/') + 1);
}

// The event key of a comment: the icon's file name without ".svg" or ".png"
// and without the trailing "_sw" of the PNG variants (msg_goal_sw.png is a
// goal); null without an icon.
export function overlayEventKey(iconStyle) {
  const name = overlayIconFileName(iconStyle);
  if (name === null) return null;
  const key = iconKeyFromStem(name.replace(/\.(?:svg|png)$/i, ''));
  return key === '' ? null : key;
}

// The PNG asset of each SVG icon name.
export const OVERLAY_SW_PNG_STEMS = ['msg_ballsafe', 'msg_commentary', 'msg_dangerousfreekick', 'msg_freekick', 'msg_goal', 'msg_goalkick',
  'msg_kickoff', 'msg_shotblocked', 'msg_shotofftarget', 'msg_shotontarget', 'msg_shotwoodwork', 'msg_start1sthalf',
  'msg_throwin', 'msg_whistle'];
export const OVERLAY_SAME_PNG_STEMS = ['msg_awayattack', 'msg_awaydanger', 'msg_awaysafe', 'msg_corner', 'msg_homeattack', 'msg_homedanger',
  'msg_homesafe', 'msg_penalty', 'msg_redcard', 'msg_substitution', 'msg_yellowcard'];
export const OVERLAY_ICON_MAP_PNG = frozenTable(Object.fromEntries([
  ...OVERLAY_SAME_PNG_STEMS.map((stem) => [stem + '.svg', stem + '.png']),
  ...OVERLAY_SW_PNG_STEMS.map((stem) => [stem + '.svg', stem + '_sw.png']),
]));

// Icon file names the page loads: a plain name with an svg or png ending, so
// that no page text can point the image anywhere but the icon folder.
export const OVERLAY_PLAIN_ICON_NAME = /^[A-Za-z0-9_-]+\.(?:svg|png)$/i;

// The local icon of a comment for the chosen icon type, or null (no icon).
export function overlayIconPath(iconStyle, iconType) {
  const name = overlayIconFileName(iconStyle);
  if (name === null || !OVERLAY_PLAIN_ICON_NAME.test(name)) return null;
  if (iconType === 'svg') return OVERLAY_ICON_DIR + name.replace(/\.png$/i, '.svg');
  const svgForm = name.replace(/\.png$/i, '.svg');
  const mapped = ownValue(OVERLAY_ICON_MAP_PNG, svgForm) ?? ownValue(OVERLAY_ICON_MAP_PNG, name);
  if (mapped !== undefined) return OVERLAY_ICON_DIR + mapped;
  return OVERLAY_ICON_DIR + name.replace(/\.(?:svg|png)$/i, '') + '.png';
}

// The colour of the background layer for an event key; keys without a
// colour of their own borrow a related event's.
export function overlayBackgroundColour(key, colours) {
  const colourOf = (k) => {
    const c = ownValue(colours, k);
    return typeof c === 'string' && c !== '' ? c : null;
  };
  if (key === null || key === undefined || key === '') return OVERLAY_NO_COLOUR;
  let colour;
  if (key === 'msg_commentary') colour = colourOf('msg_homedanger') ?? colourOf('msg_awaydanger');
  else if (key === 'msg_shotwoodwork') colour = colourOf('msg_shotontarget');
  else if (['msg_start1sthalf', 'msg_kickoff', 'msg_awaysafe', 'msg_homesafe'].includes(key)) colour = colourOf('msg_ballsafe');
  else colour = colourOf(key);
  return colour ?? OVERLAY_NO_COLOUR;
}

// Red, green and blue of a hex colour; the short forms (#rgb, #rgba) are
// expanded first, so they blend like their long forms.
export function overlayColourRgb(colour) {
  let digits = String(colour ?? '').replace(/^#/, '');
  if (digits.length === 3 || digits.length === 4) digits = digits.slice(0, 3).split('').map((d) => d + d).join('');
  const channel = (i) => {
    const n = parseInt(digits.slice(i, i + 2), 16);
    return Number.isNaN(n) ? 0 : n;
  };
  return [channel(0), channel(2), channel(4)];
}

// The CSS background of the layer: transparent for the no-colour value, else
// the colour at the event opacity (0.2..1).
export function overlayBackgroundLayer(colour, opacity) {
  const digits = String(colour ?? '').replace(/^#/, '').toLowerCase();
  if (digits === OVERLAY_NO_COLOUR.slice(1)) return 'transparent';
  const alpha = clampNumber(isFiniteNumber(opacity) ? opacity : 0.5, 0.2, 1);
  return rgbaText(overlayColourRgb(colour), alpha);
}

// The key whose chosen sound an event plays.
export function overlaySoundKey(key) {
  if (key === 'msg_commentary') return 'msg_homedanger';
  if (key === 'msg_shotwoodwork') return 'msg_shotontarget';
  return key;
}

// Half ordinals at the start of a clock text ("2nd Half - 67:12").
export const OVERLAY_PHASE_FIRST_HALF = Object.freeze(['1st', '1er', '1ª']);

// The clock as the header shows it: the delivered text, or with the phase
// option the match phase in Portuguese. A clock that names its half decides
// by that half; only a clock that begins with the minute decides by it.
export function overlayClockToShow(clock, showHalf) {
  const text = typeof clock === 'string' ? clock : '';
  if (!showHalf) return text;
  const trimmed = text.trim();
  if (trimmed === '') return '';
  const upper = trimmed.toUpperCase();
  const words = upper.split(/\s+/);
  const edgeWord = (w) => words[0] === w || words[words.length - 1] === w;
  if (/HALF[ -]?TIME/.test(upper) || upper.includes('INTERVAL') || edgeWord('HT')) return 'Intervalo';
  if (/FULL[ -]?TIME/.test(upper) || upper.includes('FINISH') || upper.includes('ENDED') || edgeWord('FT')) return 'Fim de jogo';
  const half = clockHalf(trimmed, OVERLAY_PHASE_FIRST_HALF);
  if (half === 1) return '1ª parte';
  if (half === 2) return '2ª parte';
  const minute = /\d{1,3}/.exec(trimmed);
  if (minute) return Number(minute[0]) <= 45 ? '1ª parte' : '2ª parte';
  return text;
}

// The height of the list's viewport in px: `lines` lines, each as tall as a
// comment line or an icon, whichever is taller, plus a positive spacing.
export function overlayViewportHeight({ lines, commentarySize, iconSize, commentSpacing }) {
  const textLine = Math.round(commentarySize * 1.8);
  const line = Math.max(textLine, Math.max(iconSize, 12)) + (commentSpacing > 0 ? commentSpacing : 0);
  return lines * line;
}

// The height of the list that ends on a whole row: the lowest row bottom
// (from the top of the list's content) within `viewport`; the first row's
// bottom when even that one is taller; `viewport` itself without rows.
export function overlayWholeRowsHeight(rowBottoms, viewport) {
  if (rowBottoms.length === 0) return viewport;
  const within = rowBottoms.filter((bottom) => bottom <= viewport);
  return within.length > 0 ? Math.max(...within) : rowBottoms[0];
}

// The statistics rows of a delivery as texts: { label, values }.
export function overlayStatsRows(stats) {
  if (!Array.isArray(stats)) return [];
  const valueText = (v) => {
    if (typeof v === 'number' && Number.isFinite(v)) return String(v);
    return typeof v === 'string' && v !== '' ? v : '—';
  };
  return stats.map((entry, i) => {
    const label = typeof ownValue(entry, 'label') === 'string' ? ownValue(entry, 'label').trim() : '';
    return {
      label: label !== '' ? label : 'Stat ' + (i + 1),
      values: valueText(ownValue(entry, 'home')) + ' | ' + valueText(ownValue(entry, 'away')),
    };
  });
}

// The teams line of a delivery: the team names joined with " vs ", "—" when none.
export function overlayTeamsLine(teams) {
  const names = Array.isArray(teams) ? teams.filter((t) => typeof t === 'string' && t !== '') : [];
  return names.length > 0 ? names.join(' vs ') : '—';
}

// Whether a delivery carries anything for the header: a team, a score or a clock.
export function overlayHasHeader(delivery) {
  const teams = ownValue(delivery, 'teams');
  const hasText = (v) => typeof v === 'string' && v !== '';
  return (Array.isArray(teams) && teams.some(hasText)) || hasText(ownValue(delivery, 'score')) ||
    hasText(ownValue(delivery, 'clock'));
}

// The comments of a delivery (plain objects only).
export function overlayComments(delivery) {
  const list = ownValue(delivery, 'commentaries');
  return Array.isArray(list) ? list.filter(isPlainObject) : [];
}

// What makes a comment row the same row in the next delivery: its time, text
// and icon style.
export function overlayCommentKey(comment) {
  const text = (field) => {
    const value = ownValue(comment, field);
    return typeof value === 'string' ? value : '';
  };
  return text('time') + '\u0000' + text('comment') + '\u0000' + text('iconStyle');
}

// How a drawn list becomes the next one in place: for each new row (by key,
// in order), the index of the drawn row that shows it, or -1 for a row to
// build. A key given more than once takes the drawn rows of that key in
// order; drawn rows named by no index are the ones to remove.
export function overlayListReuse(drawnKeys, nextKeys) {
  const free = new Map();
  drawnKeys.forEach((key, index) => {
    const queue = free.get(key);
    if (queue) queue.push(index);
    else free.set(key, [index]);
  });
  return nextKeys.map((key) => {
    const queue = free.get(key);
    return queue && queue.length > 0 ? queue.shift() : -1;
  });
}

// The sections of the commentary window, top to bottom, when nothing is stored.
export const OVERLAY_DEFAULT_SECTION_ORDER = Object.freeze(['comments', 'score', 'clock', 'teams', 'odds', 'stats']);

// The layout position of each section: the stored order (split at ",",
// trimmed, empty parts dropped), or the default; the missing default keys are
// appended. A key that is not a section still takes its place; a key given
// twice keeps its later place.
export function overlaySectionPositions(orderText) {
  const stored = typeof orderText === 'string' ? orderText.split(',').map((k) => k.trim()).filter((k) => k !== '') : [];
  const order = stored.length > 0 ? stored : [...OVERLAY_DEFAULT_SECTION_ORDER];
  for (const key of OVERLAY_DEFAULT_SECTION_ORDER) if (!order.includes(key)) order.push(key);
  const positions = new Map();
  order.forEach((key, i) => {
    if (OVERLAY_DEFAULT_SECTION_ORDER.includes(key)) positions.set(key, i);
  });
  return positions;
}

export const OVERLAY_HEIGHT_MARGIN = 20;
export const ODDS_BOTTOM_MARGIN = 20;
export const OVERLAY_MIN_HEIGHT = 80;

// The physical height the commentary window asks for: 20 px below the odds
// while they show, or below the lowest section when one shows below them
// (the statistics, in the default order), else the whole body plus 20 px; at
// least 80.
export function overlayFitHeight({ oddsShown, oddsBottom, contentBottom, bodyTop, bodyHeight, scrollHeight, devicePixelRatio }) {
  let height;
  if (oddsShown) {
    const bottom = isFiniteNumber(contentBottom) ? Math.max(oddsBottom, contentBottom) : oddsBottom;
    height = Math.max(OVERLAY_MIN_HEIGHT, Math.round(bottom - bodyTop + ODDS_BOTTOM_MARGIN));
  } else {
    height = (bodyHeight || scrollHeight || 100) + OVERLAY_HEIGHT_MARGIN;
  }
  const ratio = isFiniteNumber(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1;
  return Math.max(OVERLAY_MIN_HEIGHT, Math.round(height * ratio));
}

// The scale popover's sliders: field, label, range, step, setting.
export const OVERLAY_SCALE_SLIDERS = Object.freeze([
  ['commentarySize', 'Commentary text', 8, 24, 1, 'overlay_commentary_size'],
  ['latestScale', 'Last commentary', 1, 1.5, 0.05, 'overlay_latest_scale'],
  ['teamsSize', 'Team names', 9, 24, 1, 'overlay_teams_size'],
  ['scoreSize', 'Score', 12, 28, 1, 'overlay_score_size'],
  ['clockSize', 'Clock', 10, 22, 1, 'overlay_clock_size'],
  ['timeSize', 'Added time / prediction', 8, 20, 1, 'overlay_time_size'],
]);

// A slider's label: its text, a space and the value ("1.00x" for the scale).
export function overlaySliderLabel(field, text, value) {
  return text + ' ' + (field === 'latestScale' ? Number(value).toFixed(2) + 'x' : String(value));
}
