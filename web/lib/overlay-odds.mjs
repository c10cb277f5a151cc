// The overlay page's rules for one game's odds: its identity, the feed key of
// its game, the merged odds record, the odds rows with their goals lines,
// VAR and suspension states, the settings it reads, the odds panel's tint,
// its sounds' cooldowns and where its menus and popovers go.
import { clampNumber, isFiniteNumber, isPlainObject, ownEntries, ownValue } from './own.mjs';
import { checkedColour, hexToRgb, rgbaText } from './colours.mjs';
import { PAGE_FIRST_HALF_MARKERS } from './commentary-time.mjs';
import { mergeStoredEventColours, readStoredSoundSelections } from './event-keys.mjs';

export const OVERLAY_FALLBACK_COLOUR = '#b0b0b8';
export const OVERLAY_PANEL_DEFAULT_RGB = Object.freeze([0, 20, 60]);
export const OVERLAY_STATIC_DEFAULT = '#00143c';
export const OVERLAY_SUSPENDED = 'Suspended';
export const OVERLAY_UNDER_COUNT_DEFAULT = 3;
export const OVERLAY_SOUND_COOLDOWN_MS = 2000;
export const OVERLAY_GOAL_SOUND_COOLDOWN_MS = 45000;
export const OVERLAY_SUSPENDED_SOUND_COOLDOWN_MS = 60000;
export const OVERLAY_MENU_MARGIN = Object.freeze({ right: 150, bottom: 80 });

// The page's colour rule: "#" and 3 to 8 hex digits as they are, the digits
// alone with a "#" in front; anything else (also 5 or 7 digits, which CSS does
// not read) is the grey fallback.
export function overlayColour(value) {
  return checkedColour(value, OVERLAY_FALLBACK_COLOUR);
}

// The built-in event colours of the overlay page (stored colours win key by key).
export const OVERLAY_EVENT_COLOURS = Object.freeze([
  ['msg_goal', '#33FFFF'], ['msg_corner', '#10b981'], ['msg_penalty', '#FF3333'], ['msg_redcard', '#FF0000'],
  ['msg_yellowcard', '#FFCA18'], ['msg_dangerousfreekick', '#FF5733'], ['msg_freekick', '#FF5733'],
  ['msg_homedanger', '#FF5733'], ['msg_awaydanger', '#FF5733'], ['msg_shotontarget', '#00143c'],
  ['msg_shotofftarget', '#00143c'], ['msg_shotblocked', '#00143c'], ['msg_substitution', '#00143c'],
  ['msg_goalkick', '#00143c'], ['msg_throwin', '#00143c'], ['msg_homeattack', '#00143c'],
  ['msg_awayattack', '#00143c'], ['msg_ballsafe', '#00143c'], ['msg_whistle', '#00143c'],
  ['msg_start1sthalf', '#00143c'], ['msg_commentary', '#00143c'],
]);

// Who the page is: a global from the window's start-up script wins over the
// page address's query parameter (a text global only when non-empty).
export function overlayIdentity(globals, query) {
  const pick = (value, param) => {
    if (typeof value === 'number' && Number.isFinite(value)) return String(value);
    if (typeof value === 'string' && value !== '') return value;
    const fromQuery = query && typeof query.get === 'function' ? query.get(param) : null;
    return typeof fromQuery === 'string' ? fromQuery : '';
  };
  const integer = (text) => (/^[+-]?\d+$/.test(text.trim()) ? Number(text.trim()) : 0);
  const g = globals || {};
  const gameIdText = pick(g.__OVERLAY_GAME_ID, 'gameId');
  const slotText = pick(g.__OVERLAY_SLOT_ID, 'slotId');
  const oddsOnly = g.__ODDS_ONLY === true;
  const gameId = integer(gameIdText);
  return {
    gameIdText, gameId, slotText, slotId: integer(slotText),
    gameUrl: pick(g.__OVERLAY_GAME_URL, 'gameUrl'), home: pick(g.__OVERLAY_HT, 'ht'), away: pick(g.__OVERLAY_AT, 'at'),
    oddsOnly,
    windowLabel: gameId === 0 ? null : (oddsOnly ? 'odds-' : 'commentary-') + gameId,
  };
}

// The feed key of a game: its address without the language parameter that
// the game window's opener appends, then without one trailing "?" or "&".
export function overlayOddsKey(gameUrl) {
  if (typeof gameUrl !== 'string' || gameUrl === '') return '';
  return gameUrl.replace(/[?&]locale=(?:pt-pt|es-es)(?=&|$)/g, '').replace(/[?&]$/, '');
}

// The first record of a feed message that belongs to the game, or null.
export function overlayMatchingRecord(data, keys) {
  if (!Array.isArray(data)) return null;
  const wanted = keys.filter((k) => typeof k === 'string' && k !== '');
  for (const record of data) {
    if (isPlainObject(record) && record.g_id !== undefined && record.g_id !== null &&
        wanted.includes(String(record.g_id))) return record;
  }
  return null;
}

// Merges a feed record into the page's record: every field it carries
// replaces the stored one (empty values too), the others stay. The record
// has no prototype, so no field name can reach one.
export function overlayMergeRecord(record, incoming) {
  const out = Object.assign(Object.create(null), record || {});
  for (const [key, value] of ownEntries(incoming)) out[key] = value;
  return out;
}

export function overlayPricePresent(value) {
  if (typeof value === 'string') return value !== '';
  if (typeof value === 'number') return value !== 0;
  return false;
}

export function overlayPriceText(value) {
  return overlayPricePresent(value) ? String(value) : '';
}

export function overlaySuspensionSet(value) {
  return value === true || (typeof value === 'number' && value !== 0) || (typeof value === 'string' && value !== '');
}

// VAR review: `var_active`, else `var` when the record has no `var_active`.
export function overlayVarActive(record) {
  const value = ownValue(record, 'var_active') !== undefined ? ownValue(record, 'var_active') : ownValue(record, 'var');
  if (typeof value === 'string') return ['t', 'true', '1', 'yes', 'y'].includes(value.trim().toLowerCase());
  return value === true || (typeof value === 'number' && value !== 0);
}

// The announced stoppage minutes of the record, trimmed ("" when none).
export function overlayStoppage(record) {
  const rt = ownValue(record, 'rt');
  if (rt === undefined || rt === null) return '';
  return String(rt).trim();
}

export function overlayFirstHalf(clock) {
  if (typeof clock !== 'string' || clock === '') return false;
  const lower = clock.toLowerCase();
  return PAGE_FIRST_HALF_MARKERS.some((marker) => lower.startsWith(marker.toLowerCase()));
}

export function overlayThreeWay(a, b, c) {
  if ([a, b, c].some((v) => v === OVERLAY_SUSPENDED)) return OVERLAY_SUSPENDED;
  return [a, b, c].map(overlayPriceText).join(' | ');
}

// Goals scored in a score text such as "2 - 1": NaN when a part is not a
// number, 0 when the text does not have exactly two parts.
export function overlayGoalTotal(score) {
  const parts = String(score ?? '').replace(/\s+/g, '').split('-');
  if (parts.length !== 2) return 0;
  return parseInt(parts[0], 10) + parseInt(parts[1], 10);
}

// How many goals lines show: the preference when it is at least 1, else 3.
export function overlayUnderCount(value) {
  return isFiniteNumber(value) && value >= 1 ? Math.floor(value) : OVERLAY_UNDER_COUNT_DEFAULT;
}

// The first `count` under prices of the lines above the goal total, lowest
// line first: "U2.5 - 1.80 | U3.5 - 1.20".
export function overlayGoalsText(lines, total, count) {
  let table = lines;
  if (typeof table === 'string') {
    try {
      table = JSON.parse(table);
    } catch {
      return '';
    }
  }
  if (!isPlainObject(table)) return '';
  return ownEntries(table)
    .map(([line, entry]) => ({ line, value: parseFloat(line), under: ownValue(entry, 'under') }))
    .filter((l) => overlayPricePresent(l.under) && l.value > total)
    .sort((a, b) => a.value - b.value)
    .slice(0, overlayUnderCount(count))
    .map((l) => 'U' + l.line + ' - ' + String(l.under))
    .join(' | ');
}

// The score for the full-time goals row: the record's own, else the last
// commentary delivery's.
export function overlayCurrentScore(record, deliveryScore) {
  for (const value of [ownValue(record, 'sc'), ownValue(record, 'score'), deliveryScore]) {
    if (typeof value === 'string' && value !== '') return value;
  }
  return '';
}

// The odds rows, in order, each { key, text, colour }. `clock` and
// `deliveryScore` come from the last commentary delivery ("" before any).
export function overlayOddsRows(record, prefs, colours, clock = '', deliveryScore = '') {
  const r = record || {};
  const field = (name) => ownValue(r, name);
  const anyPresent = (...names) => names.some((n) => overlayPricePresent(field(n)));
  const firstHalf = overlayFirstHalf(clock);
  const suspended = overlaySuspensionSet(field('susp_on'));
  const rows = [];
  const add = (key, text) => rows.push({ key, text, colour: overlayColour(ownValue(colours, key)) });
  if (prefs.bet365_match_odds && anyPresent('o_h', 'o_d', 'o_a')) {
    add('match', overlayThreeWay(field('o_h'), field('o_d'), field('o_a')));
  }
  if (prefs.wh_match_odds && anyPresent('o_h_w', 'o_d_w', 'o_a_w')) {
    add('wh', overlayThreeWay(field('o_h_w'), field('o_d_w'), field('o_a_w')));
  }
  if (firstHalf && prefs.bet365_ht_odds && anyPresent('ht_h', 'ht_d', 'ht_a')) {
    add('ht', 'HT: ' + overlayThreeWay(field('ht_h'), field('ht_d'), field('ht_a')));
  }
  if (prefs.bet365_under_ft) {
    const text = suspended ? OVERLAY_SUSPENDED
      : overlayGoalsText(field('mg_val'), overlayGoalTotal(overlayCurrentScore(r, deliveryScore)), prefs.under_count);
    if (text !== '') add('ft_u', 'FT U: ' + text);
  }
  if (firstHalf && prefs.bet365_under_ht) {
    add('ht_u', 'HT U: ' + (suspended ? OVERLAY_SUSPENDED : overlayGoalsText(field('hg_val'), 0, prefs.under_count)));
  }
  return rows;
}

// The settings the page starts with, before any answer arrives.
export function overlaySettingsDefaults() {
  return {
    eventColours: mergeStoredEventColours(new Map(OVERLAY_EVENT_COLOURS), null),
    soundSelections: new Map(),
    enabledSounds: true,
    masterVolume: 0.7,
    oddsSize: 12,
    eventOpacity: 0.5,
    rowColours: { match: OVERLAY_FALLBACK_COLOUR, wh: OVERLAY_FALLBACK_COLOUR, ht: OVERLAY_FALLBACK_COLOUR,
      ft_u: OVERLAY_FALLBACK_COLOUR, ht_u: OVERLAY_FALLBACK_COLOUR },
    prefs: { bet365_match_odds: true, wh_match_odds: true, bet365_ht_odds: true, bet365_under_ft: true,
      bet365_under_ht: true, under_count: OVERLAY_UNDER_COUNT_DEFAULT },
    showOdds: true,
    showStats: true,
    panelScale: 1,
    panelOpacity: 0.9,
    followColours: true,
    staticColour: OVERLAY_STATIC_DEFAULT,
  };
}

export const OVERLAY_ROW_COLOUR_KEYS = Object.freeze([
  ['match', 'overlay_odds_match_color'], ['wh', 'overlay_odds_wh_color'], ['ht', 'overlay_odds_ht_color'],
  ['ft_u', 'overlay_odds_ft_u_color'], ['ht_u', 'overlay_odds_ht_u_color'],
]);
export const OVERLAY_ODDS_PREF_FLAGS = Object.freeze(['bet365_match_odds', 'wh_match_odds', 'bet365_ht_odds', 'bet365_under_ft',
  'bet365_under_ht']);

// The page's settings after a settings answer: each value of the right type
// replaces the current one (numbers clamped, colours through the colour
// rule); anything else keeps what the page had.
export function overlayReadSettings(stored, current, slotText = '') {
  const s = { ...current, rowColours: { ...current.rowColours }, prefs: { ...current.prefs } };
  if (!isPlainObject(stored)) return s;
  const value = (key) => ownValue(stored, key);
  const number = (key, lo, hi, apply) => { if (isFiniteNumber(value(key))) apply(clampNumber(value(key), lo, hi)); };
  const flag = (key, apply) => { if (typeof value(key) === 'boolean') apply(value(key)); };
  if (isPlainObject(value('event_colors'))) {
    const merged = mergeStoredEventColours(new Map(OVERLAY_EVENT_COLOURS), value('event_colors'));
    s.eventColours = new Map([...merged].map(([k, c]) => [k, overlayColour(c)]));
  }
  if (isPlainObject(value('sound_selections'))) s.soundSelections = readStoredSoundSelections(value('sound_selections'));
  flag('enabled_sounds', (v) => { s.enabledSounds = v; });
  if (isFiniteNumber(value('master_volume'))) s.masterVolume = value('master_volume');
  number('overlay_odds_size', 8, 24, (v) => { s.oddsSize = v; });
  number('overlay_event_bg_opacity', 0.2, 1, (v) => { s.eventOpacity = v; });
  for (const [row, key] of OVERLAY_ROW_COLOUR_KEYS) if (typeof value(key) === 'string') s.rowColours[row] = overlayColour(value(key));
  const prefs = value('commentary_odds_preferences');
  if (isPlainObject(prefs)) {
    for (const key of OVERLAY_ODDS_PREF_FLAGS) if (typeof ownValue(prefs, key) === 'boolean') s.prefs[key] = ownValue(prefs, key);
    if (isFiniteNumber(ownValue(prefs, 'under_count'))) s.prefs.under_count = ownValue(prefs, 'under_count');
  }
  const perSlot = (mapKey, globalKey) => {
    const entry = slotText !== '' ? ownValue(value(mapKey), slotText) : undefined;
    if (typeof entry === 'boolean') return entry;
    return typeof value(globalKey) === 'boolean' ? value(globalKey) : undefined;
  };
  const odds = perSlot('commentary_show_odds_by_slot', 'commentary_show_odds');
  if (odds !== undefined) s.showOdds = odds;
  const stats = perSlot('commentary_show_stats_by_slot', 'commentary_show_stats');
  if (stats !== undefined) s.showStats = stats;
  number('odds_panel_scale', 0.6, 2, (v) => { s.panelScale = v; });
  number('odds_panel_opacity', 0.1, 1, (v) => { s.panelOpacity = v; });
  flag('odds_follow_colors', (v) => { s.followColours = v; });
  if (typeof value('odds_static_color') === 'string') s.staticColour = overlayColour(value('odds_static_color'));
  return s;
}

// The odds panel's background: the panel blue while following the
// commentary colour, else the static colour (3 or 6 digits; anything else
// the panel blue), at the panel opacity clamped to 0.05..1.
export function overlayPanelTint(followColours, staticColour, opacity) {
  let rgb = OVERLAY_PANEL_DEFAULT_RGB;
  const digits = String(staticColour ?? '').replace(/^#/, '');
  if (!followColours && /^(?:[0-9a-fA-F]{3}|[0-9a-fA-F]{6})$/.test(digits)) rgb = hexToRgb(digits);
  const alpha = clampNumber(isFiniteNumber(opacity) ? opacity : 0.9, 0.05, 1);
  return rgbaText(rgb, alpha);
}

// What the static colour picker shows: the stored colour when it is "#" and
// six hex digits, else the panel blue.
export function overlayPickerColour(staticColour) {
  return typeof staticColour === 'string' && /^#[0-9a-fA-F]{6}$/.test(staticColour) ? staticColour : OVERLAY_STATIC_DEFAULT;
}

// A slider's text as a number, or `fallback` when it does not read as one.
export function overlaySliderNumber(text, fallback) {
  const n = parseFloat(text);
  return Number.isFinite(n) ? n : fallback;
}

// Whether a key's sound may play at `now`, given when each key last played.
export function overlaySoundDue(lastPlayed, key, now) {
  const cooldown = key === 'suspended' ? OVERLAY_SUSPENDED_SOUND_COOLDOWN_MS
    : key === 'msg_goal' ? OVERLAY_GOAL_SOUND_COOLDOWN_MS : OVERLAY_SOUND_COOLDOWN_MS;
  const last = lastPlayed.get(key);
  return last === undefined || now - last >= cooldown;
}

// The stoppage and VAR sounds due on rising edges, with the states to remember.
export function overlayStateSounds(previous, record) {
  const stoppage = overlayStoppage(record);
  const varActive = overlayVarActive(record);
  const sounds = [];
  if (stoppage !== '' && previous.stoppage === '') sounds.push('rt');
  if (varActive && !previous.varActive) sounds.push('var_active');
  return { sounds, next: { stoppage, varActive } };
}

// Where the context menu opens: at the pointer, but inside the viewport.
export function overlayMenuPlace(x, y, viewportWidth, viewportHeight) {
  return {
    left: Math.max(0, Math.min(x, viewportWidth - OVERLAY_MENU_MARGIN.right)),
    top: Math.max(0, Math.min(y, viewportHeight - OVERLAY_MENU_MARGIN.bottom)),
  };
}

// The window size an open popover needs, and whether the viewport is smaller.
export function overlayPopoverNeed(viewportWidth, viewportHeight, popoverWidth, popoverBottom) {
  const width = Math.ceil(Math.max(viewportWidth, popoverWidth + 18));
  const height = Math.ceil(Math.max(viewportHeight, popoverBottom + 14));
  return { width, height, grow: width > viewportWidth || height > viewportHeight };
}
